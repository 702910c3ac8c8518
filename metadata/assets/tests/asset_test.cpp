// The asset object on its own: serial numbers, composed paths, the folder
// answer of items without a parent, the fetch dispatchers' cached mode, the
// disk re-read of file members the catalog holds without a completed scan,
// and the type caches across renames.
#include "metadata/assets/asset.h"

#include <gtest/gtest.h>

#include <fstream>

#include "catalog/tests/catalog_fixture.h"

namespace {

using namespace AssetBit;

// A base entry that only knows its folder path.
class FolderEntry : public IDirEntry {
public:
    explicit FolderEntry(std::string folder) : folder_(std::move(folder)) {}
    std::string GetFolderPath() const override { return folder_; }

private:
    std::string folder_;
};

DirEntryRefCountPtr folderEntry(const std::string& folder) { return DirEntryRefCountPtr(new FolderEntry(folder)); }

TEST(Asset, FirstSerialIsOneAndEachAssetTakesTheNext) {
    // Each test runs in a process of its own: these are the first assets.
    CAsset first("a.jpg", {}, {}, nullptr, false, false, "");
    CAsset second("b.jpg", {}, {}, nullptr, false, false, "");
    EXPECT_EQ(1, first.GetSerial());
    EXPECT_EQ(2, second.GetSerial());
}

TEST(Asset, FullPathJoinsTheBaseFolderAndTheRelativePath) {
    struct Case {
        const char* folder;  // null: no base entry
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {nullptr, "IMG_1.jpg", "IMG_1.jpg"},
        {"", "sub/IMG_1.jpg", "sub/IMG_1.jpg"},  // no separator on an empty folder path
        {"/photos", "sub/IMG_1.jpg", "/photos/sub/IMG_1.jpg"},
        {"/photos/", "IMG_1.jpg", "/photos/IMG_1.jpg"},  // nor after one that ends in "/"
    };
    for (const Case& c : cases) {
        CAsset asset(c.path, {}, c.folder ? folderEntry(c.folder) : DirEntryRefCountPtr(), nullptr, false, false, "");
        std::string full, relative;
        asset.GetFullPath(full);
        asset.GetRelativePath(relative);
        EXPECT_EQ(c.full, full) << c.path;
        EXPECT_EQ(c.path, relative);
    }
    // A root item holds its path absolutely and is its own folder path.
    CAsset root("/media/disc", {}, nullptr, false, "");
    std::string full, relative, folder;
    root.GetFullPath(full);
    root.GetRelativePath(relative);
    root.GetFolderPath(folder);
    EXPECT_EQ("/media/disc", full);
    EXPECT_EQ("", relative);
    EXPECT_EQ("/media/disc", folder);
    EXPECT_TRUE(root.IsFolder());
}

TEST(Asset, WithoutParentOnlyTheRootNameIsAFolder) {
    CAsset root("qel root", {}, {}, nullptr, false, false, "");
    CAsset other("qel roots", {}, {}, nullptr, false, false, "");
    EXPECT_TRUE(root.IsFolder());
    EXPECT_FALSE(other.IsFolder());
    EXPECT_FALSE(other.IsFolder(true));  // the answer stands whatever the container flag says
}

TEST(Asset, DeviceLikeItemsCarryTheirMemoAndNoDevelopState) {
    CAsset device("DCIM/IMG_1.JPG", {}, {}, nullptr, false, false, "o1234");
    CAssetRecord& r = *device.Record();
    EXPECT_EQ("IMG_1.JPG", r.NAME);
    EXPECT_EQ("o1234", r.RSVDMEMO1);
    EXPECT_EQ(kTriNo, r.DEVELOPED);
    EXPECT_EQ(kTriNo, r.IMGEDITED);
    EXPECT_EQ(1, r.ISREMOTE);
    const std::uint64_t set = RSVDMEMO1 | DEVELOPED | IMGEDITED | RPP | SNAPSHOTS | ISREMOTE | NAME;
    EXPECT_EQ(set, r.m_changedFields & set);
    EXPECT_TRUE(device.IsDeviceItem());

    // Online items are never device items.
    CAsset online("x.jpg", {}, {}, nullptr, false, true, "o1");
    EXPECT_FALSE(online.IsDeviceItem());
    EXPECT_EQ(1, online.Record()->QELONLINE);
}

TEST(Asset, CachedModeAnswersWithoutCatalogOrDisk) {
    CAsset asset("missing/nothing.jpg", {}, {}, nullptr, false, false, "");
    EXPECT_TRUE(asset.GetCatalogField(AssetBit::Bit(22), 19, FETCH_CACHED));
    EXPECT_TRUE(asset.GetFileSystemField(SIZE, FETCH_CACHED));
    EXPECT_TRUE(asset.GetImageInfoField(WIDTH, FETCH_CACHED));
    EXPECT_FALSE(asset.GetFileSystemField(SIZE, 6));  // an unknown mode
    EXPECT_FALSE(asset.GetCatalogField(AssetBit::Bit(22), 19, -1));
}

TEST(Asset, FileMembersWithoutACompletedScanComeFromTheDisk) {
    cat::test::TempDir dir;
    {
        std::ofstream(dir.file("IMG_1.jpg"), std::ios::binary) << std::string(1234, 'x');
    }
    auto record = std::make_unique<CAssetRecord>();
    record->NAME = "IMG_1.jpg";
    record->m_fullPath = "IMG_1.jpg";
    record->SIZE = 99;  // what a catalog without a scan date holds
    record->SetValid(SIZE | NAME | PATH);
    CAsset asset(std::move(record), {}, folderEntry(dir.path()), nullptr, false);
    EXPECT_FALSE(asset.GetFileSystemField(SIZE, FETCH_CACHED_CATALOG));
    EXPECT_EQ(99, asset.Record()->SIZE);
    EXPECT_TRUE(asset.GetFileSystemField(SIZE, FETCH_CACHED_CATALOG_FILE));
    EXPECT_EQ(1234, asset.Record()->SIZE);
    EXPECT_TRUE(asset.Record()->m_changedFields & SIZE);

    // A file that is gone leaves the members as they were.
    CAsset gone("gone.jpg", {}, folderEntry(dir.path()), nullptr, false, false, "");
    gone.Record()->SIZE = 5;
    EXPECT_FALSE(gone.GetFileSystemField(SIZE, FETCH_FILE));
    EXPECT_EQ(5, gone.Record()->SIZE);
}

TEST(Asset, RenamesResetTheTypeOnlyWhenTheExtensionChanges) {
    struct Case {
        const char* newPath;
        std::int64_t fileType;  // after the rename
    };
    const Case cases[] = {
        {"b.JPG", 7},  // same extension: the type stays
        {"a.jpg", 0},  // the extension's letter case changed: the type is found again
        {"a.png", 0},
    };
    for (const Case& c : cases) {
        auto record = std::make_unique<CAssetRecord>();
        record->NAME = record->m_fullPath = "a.JPG";
        record->FILE_TP_ID = 7;
        record->SetValid(NAME | PATH | FILE_TP_ID);
        CAsset asset(std::move(record), {}, {}, nullptr, false);
        asset.SetPath(c.newPath);
        EXPECT_EQ(c.fileType, asset.Record()->FILE_TP_ID) << c.newPath;
        EXPECT_EQ(std::string(c.newPath), asset.Record()->NAME);
        EXPECT_TRUE(asset.Record()->m_changedFields & NAME);
    }
}

TEST(Asset, SidecarPathFollowsTheFileWhereverItIs) {
    const std::pair<const char*, const char*> cases[] = {
        {"IMG_1.CR2", "/photos/IMG_1.xmp"},
        {"photo.jpg", "/photos/photo.jpg.xmp"},
        {"notes.xmp", "/photos/notes.xmp"},
    };
    for (const auto& [name, sidecar] : cases) {
        CAsset asset(name, {}, folderEntry("/photos"), nullptr, false, false, "");
        std::string path;
        asset.GetSidecarPath(path);
        EXPECT_EQ(sidecar, path);
        EXPECT_EQ(std::string(name) == "notes.xmp", asset.IsSidecarFile()) << name;
        // A moved raw file finds its sidecar under its new name.
        asset.SetPath(std::string("moved/") + name);
        asset.GetSidecarPath(path);
        EXPECT_EQ(0u, path.find("/photos/moved/")) << path;
    }
}

TEST(Asset, FindDataFillsTheFileMembers) {
    sys::FindData found;
    found.name = "IMG_2.CR2";
    found.attributes = sys::FILE_ATTRIBUTE_READONLY;
    found.size = (std::uint64_t{1} << 33) + 5;
    found.lastWriteTime = {0x12345678, 0x01D00000};
    CAsset asset(found, {}, {}, nullptr, false);
    const CAssetRecord& r = *asset.Record();
    EXPECT_EQ("IMG_2.CR2", r.NAME);
    EXPECT_EQ("IMG_2.CR2", r.m_fullPath);
    EXPECT_EQ(kTriYes, r.ISREADONLY);
    EXPECT_EQ(kTriNo, r.ISHIDDEN);
    EXPECT_EQ(static_cast<std::int64_t>(found.size), r.SIZE);
    EXPECT_EQ(0x12345678u, r.m_lastWriteUtc.dwLowDateTime);
    EXPECT_EQ(0u, r.FTCREATED);  // a zero time leaves the member empty
    EXPECT_FALSE(asset.IsFolder());
    EXPECT_FALSE(asset.IsDeviceItem());
}

}  // namespace
