#include "catalog/engine/db_catalog_folder.h"

#include "platform/xbase/code4.h"
#include "platform/xbase/data4.h"

namespace cat {

namespace {

// The first record of the folder's table, handed to read while open.
template <class Read>
void ReadFirstRecord(const std::string& folder, const char* table, Read&& read) {
    xbase::Code4 code;
    code.readOnly = 1;
    code.errOpen = 0;
    code.autoOpen = 0;
    xbase::Data4 data;
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    if (data.open(code, (path + table).c_str()) != 0) return;
    if (data.top() == 0 && !data.eof()) read(data);
    data.close();
}

}  // namespace

int CatalogGenerationInFolder(const std::string& folder) {
    int generation = 0;
    ReadFirstRecord(folder, "Config.dbf", [&](xbase::Data4& config) {
        xbase::Field4 major(config, "MAJOR_VER"), minor(config, "MINOR_VER");
        if (!major.isValid() || !minor.isValid()) return;
        const long ma = major.getLong(), mi = minor.getLong();
        if (ma == 0) generation = 3;
        else if (ma == 1 && mi == 0) generation = 4;
        else if (ma == 1 && mi == 2) generation = 5;
        else if (ma == 1 && mi == 3) generation = 7;
        else if (ma == 1 && mi == 4) generation = 8;
    });
    return generation;
}

bool IsPhotoDiscCatalogFolder(const std::string& folder) {
    bool disc = false;
    ReadFirstRecord(folder, "FolderRoot.dbf", [&](xbase::Data4& roots) {
        xbase::Field4 name(roots, "NAME");
        disc = name.isValid() && name.str().rfind("CD", 0) == 0;
    });
    return disc;
}

}  // namespace cat
