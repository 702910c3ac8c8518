#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filesystem/entries/dir_entry.h"
#include "metadata/assets/asset.h"
#include "metadata/model/metadata_value.h"
#include "platform/system/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

RefCountPtr<CAsset> FileAsset(const std::string& path, bool folder = false) {
    return RefCountPtr<CAsset>(new CAsset(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, folder, false, ""));
}

DirEntryRefCountPtr FileEntry(const std::string& path, bool folder = false,
                              DirEntryRefCountPtr parent = DirEntryRefCountPtr()) {
    return DirEntryRefCountPtr(new CDirEntry(FileAsset(path, folder), std::move(parent), nullptr));
}

CDirEntry& Of(const DirEntryRefCountPtr& h) { return *static_cast<CDirEntry*>(h.get()); }

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(DirEntryTest, EntriesOfOnePathAreDistinctButMayShareTheirAsset) {
    RefCountPtr<CAsset> asset = FileAsset("/photos/a.jpg");
    DirEntryRefCountPtr first(new CDirEntry(asset, {}, nullptr));
    DirEntryRefCountPtr second(new CDirEntry(asset, {}, nullptr));
    DirEntryRefCountPtr other = FileEntry("/photos/a.jpg");
    EXPECT_NE(first->GetUniqueID(), second->GetUniqueID());
    EXPECT_FALSE(first->IsSameEntry(second));
    EXPECT_TRUE(first->IsSameEntry(first));
    EXPECT_TRUE(Of(first).IsSameAsset(second));
    EXPECT_FALSE(Of(first).IsSameAsset(other));
    // The asset names its first entry only, until that entry goes.
    EXPECT_EQ(asset->GetOwnerEntry(), first.get());
    first.Release();
    EXPECT_EQ(asset->GetOwnerEntry(), nullptr);
}

TEST(DirEntryTest, DisplayNamesKeepCaseExtensionsAndTheBytesOfThePath) {
    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        {"/photos/photo.jpg", "photo.jpg"},      // extensions are never hidden
        {"/photos/A.JPG", "A.JPG"},              // case kept
        {"/photos/README", "README"},            // no extension
        {"/photos/setup.exe", "setup.exe"},
        {"/photos/link.lnk", "link.lnk"},        // a shortcut shows its own name
        {"/", "/"},                              // a mount root shows its path
        {"/photos/caf\xe9.jpg", "caf\xef\xbf\xbd.jpg"},  // Latin-1 byte shown as U+FFFD
    };
    for (const Case& c : cases) {
        DirEntryRefCountPtr entry = FileEntry(c.path);
        std::string shown, path;
        entry->GetDisplayName(shown, 0);
        Of(entry).GetPath(path, 0);
        EXPECT_EQ(shown, c.shown) << c.path;
        EXPECT_EQ(path, c.path);  // the path keeps every byte
        std::string text;
        entry->GetPathText(text, 1);
        EXPECT_EQ(text, c.shown);
    }
}

TEST(DirEntryTest, SetPathResetsTheIconIndexOnlyWhenTheExtensionChanges) {
    struct Case {
        std::string to;
        std::int64_t iconIndex;
    };
    const Case cases[] = {{"/p/b.jpg", 7}, {"/p/a.png", -1}, {"/p/a.JPG", -1}, {"/p/a", -1}};
    for (const Case& c : cases) {
        DirEntryRefCountPtr entry = FileEntry("/p/a.jpg");
        CDirEntry& e = Of(entry);
        std::string name;
        e.GetDisplayName(name, 0);
        e.SetIconIndexCache(7);
        e.Rename(c.to, c.to);
        EXPECT_EQ(e.GetIconIndexCache(), c.iconIndex) << c.to;
        e.GetDisplayName(name, 0);
        EXPECT_EQ("/p/" + name, c.to);  // the name cache was emptied
    }
}

TEST(DirEntryTest, ShortcutsResolveToWebAddressesOrToNothing) {
    sys::testing::TempDir dir("entries");
    Write(dir / "site.url", "[InternetShortcut]\r\nURL=https://example.org/a\r\n");
    Write(dir / "site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/b\n");
    Write(dir / "app.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
    Write(dir / "gone.url", "[InternetShortcut]\nURL=file:///no/such/file.jpg\n");
    Write(dir / "old.lnk", std::string("L\0\0\0", 4));
    Write(dir / "empty.url", "");
    struct Case {
        const char* name;
        const char* target;  // null: no target
    };
    const Case cases[] = {
        {"site.url", "https://example.org/a"}, {"site.desktop", "https://example.org/b"},
        {"app.desktop", nullptr}, {"gone.url", nullptr}, {"old.lnk", nullptr}, {"empty.url", nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        DirEntryRefCountPtr entry = FileEntry(path);
        CDirEntry& e = Of(entry);
        EXPECT_TRUE(e.IsShortcut()) << c.name;
        EXPECT_TRUE(e.GetShortcutTarget(0, 1).IsNull()) << "nothing cached before resolving";
        DirEntryRefCountPtr target = e.GetShortcutTarget(0, 0);
        std::string followed;
        e.GetPath(followed, 1);
        if (c.target) {
            ASSERT_TRUE(target) << c.name;
            std::string shown;
            target->GetDisplayName(shown, 0);
            EXPECT_EQ(shown, c.target);
            EXPECT_EQ(followed, c.target);
            EXPECT_TRUE(e.GetShortcutTarget(0, 1) == target);  // cached
            // A web address is inert: no parent, not a folder, no values.
            EXPECT_TRUE(target->GetParent().IsNull());
            EXPECT_FALSE(target->IsFolder());
            MetadataValue value;
            EXPECT_FALSE(target->GetMetadataValue(8, value, 0, 1));
        } else {
            EXPECT_TRUE(target.IsNull()) << c.name;
            EXPECT_EQ(followed, path);  // the shortcut answers for itself
        }
        // With follow 0, a shortcut's own name answers field 4.
        MetadataValue value;
        EXPECT_TRUE(e.GetMetadataValue(4, value, 3, 0));
    }

    // Once resolved, a shortcut is not resolved again until a refresh.
    DirEntryRefCountPtr entry = FileEntry((dir / "empty.url").string());
    EXPECT_TRUE(Of(entry).GetShortcutTarget(0, 0).IsNull());
    Write(dir / "empty.url", "[InternetShortcut]\nURL=https://example.org/c\n");
    EXPECT_TRUE(Of(entry).GetShortcutTarget(0, 0).IsNull());
    EXPECT_TRUE(Of(entry).GetShortcutTarget(1, 0));

    EXPECT_FALSE(Of(FileEntry((dir / "plain.jpg").string())).IsShortcut());
}

TEST(DirEntryTest, OnlySymbolicLinksToFoldersAreLinkFolders) {
    sys::testing::TempDir dir("entries");
    fs::create_directory(dir / "real");
    Write(dir / "file.jpg", "x");
    fs::create_directory_symlink(dir / "real", dir / "to-folder");
    fs::create_symlink(dir / "file.jpg", dir / "to-file");
    fs::create_symlink(dir / "missing", dir / "dangling");
    fs::create_directory_symlink(dir.path(), dir / "real" / "loop");
    struct Case {
        const char* name;
        bool linkFolder;
    };
    const Case cases[] = {{"real", false},     {"file.jpg", false}, {"to-folder", true},
                          {"to-file", false},  {"dangling", false}, {"real/loop", true}};
    for (const Case& c : cases) {
        DirEntryRefCountPtr entry = FileEntry((dir / c.name).string(), true);
        EXPECT_EQ(Of(entry).IsShellLinkFolder(), c.linkFolder) << c.name;
        // Without a data manager there is no entry for the link's target.
        EXPECT_TRUE(Of(entry).GetLinkTarget(0).IsNull()) << c.name;
    }
}

TEST(DirEntryTest, KindsAnswerForThemselvesAndAskTheirParents) {
    auto rooted = [](int kind, DirEntryRefCountPtr parent) {
        return DirEntryRefCountPtr(new CDirEntry(FileAsset("/k" + std::to_string(kind), true), std::move(parent),
                                                 nullptr, 1, kind));
    };
    DirEntryRefCountPtr desktop = rooted(DEK_DESKTOP, {});
    DirEntryRefCountPtr computer = rooted(DEK_COMPUTER, desktop);
    DirEntryRefCountPtr documents = rooted(DEK_DOCUMENTS, desktop);
    DirEntryRefCountPtr inDocuments = FileEntry("/k7/a", true, documents);
    DirEntryRefCountPtr onDisk = FileEntry("/mnt/a", true, computer);
    DirEntryRefCountPtr loose = FileEntry("/x");

    struct Case {
        const char* what;
        DirEntryRefCountPtr entry;
        bool desktop, kind7, computer, network, rootTree;
        int rootTreeFlag;
    };
    const Case cases[] = {
        {"desktop", desktop, true, false, false, false, true, 1},
        {"computer", computer, false, false, true, false, true, 1},
        {"documents", documents, true, true, false, false, true, 1},
        {"child of documents", inDocuments, true, true, false, false, false, 1},
        {"child of computer", onDisk, false, false, true, false, false, 1},
        {"no parent", loose, false, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        CDirEntry& e = Of(c.entry);
        EXPECT_EQ(e.IsUnderDesktop(), c.desktop) << c.what;
        EXPECT_EQ(e.IsUnderKind7(), c.kind7) << c.what;
        EXPECT_EQ(e.IsUnderComputer(), c.computer) << c.what;
        EXPECT_EQ(e.IsUnderNetwork(), c.network) << c.what;
        EXPECT_EQ(e.IsRootTreeItem(), c.rootTree) << c.what;
        EXPECT_EQ(e.GetRootTreeFlag(), c.rootTreeFlag) << c.what;
    }
}

TEST(DirEntryTest, FileTestIsCachedUntilRefreshed) {
    RefCountPtr<CAsset> asset = FileAsset("/p/a", false);
    DirEntryRefCountPtr entry(new CDirEntry(asset, {}, nullptr));
    EXPECT_TRUE(Of(entry).IsFile(0));
    asset->SetIsFolder(true);
    EXPECT_TRUE(Of(entry).IsFile(0));
    EXPECT_FALSE(Of(entry).IsFile(1));
}

TEST(UniqueIDSetTest, InsertsOnceAndFinds) {
    CUniqueIDSet ids;
    for (int id : {3, 3, 17, -1}) ids.Insert(id);
    for (int id : {3, 17, -1}) EXPECT_TRUE(ids.Contains(id));
    EXPECT_FALSE(ids.Contains(4));
}

}  // namespace
