// Hostile metadata through the import into catalog fields: the bytes as a
// file's sidecar (the whole own-property path of an asset), and as an image
// file whose EXIF items and IPTC datasets are converted by their fields'
// kinds and set on an asset. A catalog in a temporary folder gives the
// fields their kinds and lookup lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "catalog/access/catalog_callbacks.h"
#include "catalog/datamanager/data_manager.h"
#include "metadata/assets/asset.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/assets/metadata_import.h"
#include "metadata/assets/tag_correspondence.h"
#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/metadata_item.h"
#include "plugins/image.h"

namespace {

struct Catalog {
    std::filesystem::path root;
    std::unique_ptr<CDataManager> dm;
    CMetadataHandler* handler = nullptr;
};

Catalog* g_catalog = nullptr;

class Folder : public IDirEntry {
public:
    explicit Folder(std::string path) : path_(std::move(path)) {}
    std::string GetFolderPath() const override { return path_; }

private:
    std::string path_;
};

void WriteBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Catalog catalog;
    char pattern[] = "/tmp/tolvex-import-fuzz-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    catalog.root = pattern;
    ::setenv("XDG_DATA_HOME", (catalog.root / "data").c_str(), 1);
    ::setenv("TMPDIR", catalog.root.c_str(), 1);
    std::filesystem::create_directories(catalog.root / "pictures");
    RegisterMetadataHandler();
    CDataManagerCreation creation;
    creation.catalogPath = (catalog.root / "catalog").string();
    creation.catalogTag = cat::LoadLayerString(1);
    catalog.dm = std::make_unique<CDataManager>(creation);
    if (catalog.dm->ConnectCatalog() != 1) std::abort();
    catalog.handler = dynamic_cast<CMetadataHandler*>(catalog.dm->GetMetadataHandler());
    if (!catalog.handler) std::abort();
    g_catalog = &catalog;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder = g_catalog->root / "pictures";
    CAsset asset("a.bmp", DirEntryRefCountPtr(), DirEntryRefCountPtr(new Folder(folder.string())), g_catalog->dm.get(),
                 false, false, "");

    // The bytes as the sidecar of a file the decoders do not know.
    WriteBytes(folder / "a.bmp", reinterpret_cast<const std::uint8_t*>("BM"), 2);
    WriteBytes(folder / "a.bmp.xmp", data, size);
    MetadataImportRequest request;
    request.image = std::make_shared<Image>((folder / "a.bmp").string(), 0);
    request.asset = &asset;
    request.handler = g_catalog->handler;
    request.includeLists = true;
    request.includeFaces = true;
    (void)ImportFileMetadata(request);
    request.tag = 19;
    (void)ImportFileMetadata(request);

    // The bytes as an image file: every EXIF item and IPTC dataset converted.
    CMetadataList* list = ReadMetadataFromMemory(data, size);
    if (auto exif = GetExifItemList(list)) {
        for (int i = 0; i < exif->GetCount(); ++i) {
            const ExifMetadataItem* item = exif->GetItem(i);
            const TagCorrespondence* row = item ? FindTagCorrespondence(TCK_EXIF, item->GetTag()) : nullptr;
            if (row && row->catalogTag != -1)
                ApplyExifMetadataItem(*item, row->catalogTag, &asset, g_catalog->handler->GetTagInfo(row->catalogTag),
                                      WRITE_RECORD);
        }
    }
    if (auto iptc = GetIptcTable(list)) {
        for (int i = 0; i < iptc->GetCount(); ++i) {
            const IptcMetadataItem* item = iptc->GetItem(i);
            const TagCorrespondence* row = item ? FindTagCorrespondence(TCK_IPTC, item->GetKey()) : nullptr;
            if (row && row->catalogTag != -1)
                ApplyIptcMetadataItem(*item, row->catalogTag, &asset, g_catalog->handler->GetTagInfo(row->catalogTag),
                                      g_catalog->handler, WRITE_RECORD);
            else if (item)
                ApplyIptcDateTime(item, item, 497, &asset, g_catalog->handler->GetTagInfo(497), WRITE_RECORD);
        }
    }
    if (list) list->Release();
    return 0;
}
