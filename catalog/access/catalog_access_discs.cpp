// Catalogs burnt to a disc with their photos: importing one into the
// catalog, relabelling a disc's root, clearing a conversion folder.
#include <strings.h>

#include <filesystem>
#include <memory>

#include "catalog/access/catalog_access.h"
#include "catalog/access/catalog_file.h"

namespace cat {

namespace {
constexpr bool ok(unsigned answer) { return answer == REQUEST_SUCCESS; }
}  // namespace

bool CCatalogAccess::ImportCatalogFromCD(std::string folder, const std::string& displayText, const std::string& discId,
                                         const std::string& volumeName) {
    int version = 0;
    if (!ReadDiscCatalogVersion(folder, version)) {
        const unsigned answer = rm().GetPhotoDiscVersion(handle_.get(), &version, &folder);
        if (!ok(answer) || version == 0) return false;
    }
    if (version < kCatalogVersion) {
        // A disc catalog of an older version is imported from a converted
        // copy, which the conversion requests make; none is made here.
        return false;
    }
    CDBFolderRootRec root;
    root.NAME = displayText;
    root.SYS_PATH = displayText;
    root.DISC_ID = discId;
    root.ROOT_TYPE = "PhotoDisc";
    root.VOL_NAME = volumeName;
    const unsigned answer = rm().ImportCatalogFromCD(handle_.get(), folder.c_str(), &root, 0);
    return ok(answer);
}

int CCatalogAccess::EditFolderRoot(const std::string& label, const std::string& newLabel) {
    CDBFolderRootRec* all = nullptr;
    std::int64_t count = 0;
    if (!ok(rm().GetFolderRootList(handle_.get(), &all, &count))) return 0;
    std::unique_ptr<CDBFolderRootRec[]> roots(all);
    for (std::int64_t i = 0; i < count; ++i) {
        CDBFolderRootRec& r = roots[i];
        if (r.ROOT_TYPE != "PhotoDisc" || strcasecmp(r.NAME.c_str(), label.c_str()) != 0) continue;
        r.SYS_PATH = newLabel;
        r.NAME = newLabel;
        return ok(rm().EditFolderRoot(handle_.get(), &r)) ? 1 : 0;
    }
    return 0;
}

void CCatalogAccess::DeleteFolderFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (folder.empty() || !fs::exists(folder, ec)) return;
    bool found = false;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        found = true;
        // Files go; folders inside are not descended into, so they stay.
        if (e.is_directory(ec)) continue;
        fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write, ec);
        fs::remove(e.path(), ec);
    }
    if (found) fs::remove(folder, ec);  // fails while anything is left
}

}  // namespace cat
