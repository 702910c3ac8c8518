// Directory entries through the data manager: the cloud folders of each
// provider kind, the display names of portable-device roots learnt from the
// catalog, refreshed tables in their order, and where the desktop's
// cloud clients say their folders are.
#include <filesystem>
#include <fstream>
#include <map>

#include "catalog/datamanager/tests/data_manager_fixture.h"
#include "catalog/datamanager/tests/fake_entry.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

// A root tree that knows the paths it was given, one entry per path.
class PathTree : public IFolderRootTree {
public:
    void BuildRoots() override {}
    DirEntryRefCountPtr GetRoot(int) override { return {}; }
    DirEntryRefCountPtr GetDirEntryFromPath(const std::string& path, const DirEntryRefCountPtr&, int,
                                            const std::string*) override {
        auto found = entries.find(path);
        return found == entries.end() ? DirEntryRefCountPtr() : found->second;
    }
    DirEntryRefCountPtr GetDirEntryFromOnlinePath(const std::string&, const DirEntryRefCountPtr&, int) override {
        return {};
    }
    DirEntryRefCountPtr GetDirEntryFromAssetRec(CDBAssetRec&, const DirEntryRefCountPtr&) override { return {}; }
    std::recursive_mutex& Lock() override { return lock; }
    void ResetFolderCaches() override {}
    void NotifyFolderItem(const std::string&, const std::string&) override {}
    int IsFileKnown(const std::string&) override { return 0; }
    void SetFolderItemState(int, const std::string&) override {}
    void SetFolderItemText(const std::string&, const std::string&, int) override {}
    void ForgetPath(const std::string&, bool, CDirRefTable&) override {}
    void RenameItem(const DirEntryRefCountPtr&, const std::string&, const std::string&, const std::string&,
                    std::int64_t, CDirRefTable&) override {}
    DirEntryRefCountPtr GetUnmountedEntry(int, const std::string&) override { return {}; }
    void ShutDown() override {}

    void Know(const std::string& path) { entries[path] = FakeEntry::Make(0, path); }
    std::map<std::string, DirEntryRefCountPtr> entries;
    std::recursive_mutex lock;
};

// The tree the registered factory hands to the next data manager.
PathTree* gNextTree = nullptr;

class FixedCloud : public ICloudFolders {
public:
    std::string oneDrive, oneDriveWork, dropbox, dropboxWork;
    bool GetOneDriveFolder(std::string& p) override { return take(oneDrive, p); }
    bool GetOneDriveWorkFolders(std::string& p) override { return take(oneDriveWork, p); }
    bool GetDropboxFolder(std::string& p) override { return take(dropbox, p); }
    bool GetDropboxWorkFolder(std::string& p) override { return take(dropboxWork, p); }

private:
    static bool take(const std::string& from, std::string& to) {
        if (from.empty()) return false;
        to = from;
        return true;
    }
};

class Devices : public IDeviceNames {
public:
    std::map<std::string, std::string> keys, names;
    std::vector<std::pair<std::string, std::string>> registered;
    std::string GetDeviceKey(const std::string& lowerPath) override { return keys[lowerPath]; }
    std::string GetDeviceName(const std::string& key) override { return names[key]; }
    void RegisterDevice(const std::string& path, const std::string& key) override { registered.emplace_back(path, key); }
};

std::vector<std::string> pathsOf(const CDirRefTable& table) {
    std::vector<std::string> paths;
    for (const DirEntryRefCountPtr& e : table) {
        std::string p;
        if (e) e->GetPathText(p, 0);
        paths.push_back(e ? p : "(none)");
    }
    return paths;
}

class EntriesTest : public DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        static const bool registered = [] {
            CDataManagerServiceFactories f;
            f.FolderRootTree = [](CDataManager&) -> std::unique_ptr<IFolderRootTree> {
                PathTree* t = gNextTree;
                gNextTree = nullptr;
                return std::unique_ptr<IFolderRootTree>(t);
            };
            RegisterDataManagerServices(f);
            return true;
        }();
        (void)registered;
    }
    // A data manager over a tree that knows these paths.
    CDataManager& MakeWithTree(const std::vector<std::string>& known, std::shared_ptr<IDeviceNames> devices = {}) {
        auto* tree = new PathTree;
        for (const std::string& p : known) tree->Know(p);
        gNextTree = tree;
        CDataManager& m = Make();
        m.Initialize(std::move(devices), nullptr);
        return m;
    }
};

TEST_F(EntriesTest, CloudFoldersOfEachKind) {
    CDataManager& m = MakeWithTree({"/c/OneDrive", "/c/Work A", "/c/Work B", "/c/Dropbox", "/c/Dropbox (Team)"});
    auto cloud = std::make_unique<FixedCloud>();
    cloud->oneDrive = "/c/OneDrive";
    // The second work folder twice, and one the tree does not know.
    cloud->oneDriveWork = std::string("/c/Work A\n/c/Work B\n/c/Work B\n/c/gone");
    cloud->dropbox = "/c/Dropbox";
    cloud->dropboxWork = "/c/Dropbox (Team)";
    m.SetCloudFolders(std::move(cloud));
    struct Case {
        int kind;
        int answer;
        std::vector<std::string> paths;
    } cases[] = {
        {0, 1, {"/c/OneDrive", "/c/Work A", "/c/Work B", "/c/Dropbox", "/c/Dropbox (Team)"}},
        {2, 1, {"/c/OneDrive"}},
        {3, 1, {"/c/Work A", "/c/Work B"}},
        {4, 1, {"/c/Dropbox"}},
        {5, 1, {"/c/Dropbox (Team)"}},
        {1, 0, {}},
        {6, 0, {}},
        {7, 0, {}},
        {8, 0, {}},
        {-1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CDirRefTable table;
        EXPECT_EQ(c.answer, m.AddCloudSyncFolders(table, c.kind));
        EXPECT_EQ(c.paths, pathsOf(table));
    }
    // A work folder already in the table is not added again.
    CDirRefTable table;
    table.Add(m.GetDirEntryFromPath("/c/Work A"));
    EXPECT_EQ(1, m.AddCloudSyncFolders(table, 3));
    EXPECT_EQ((std::vector<std::string>{"/c/Work A", "/c/Work B"}), pathsOf(table));

    std::string folder;
    EXPECT_EQ(1, m.GetOneDriveFolder(folder, 0));
    EXPECT_EQ("/c/OneDrive", folder);
    EXPECT_EQ((std::vector<std::string>{"/c/OneDrive"}), pathsOf([&] {
                  CDirRefTable t;
                  t.Add(m.GetOneDriveRoot());
                  return t;
              }()));
    m.SetCloudFolders(std::make_unique<FixedCloud>());
    EXPECT_EQ(0, m.GetOneDriveFolder(folder, 1));
    EXPECT_FALSE(m.GetOneDriveRoot());
}

// The entry table holds no empty handle: what is gone leaves no slot, and
// the rest keep their order.
TEST_F(EntriesTest, RefreshingKeepsTheOrderOfWhatStillExists) {
    CDataManager& m = MakeWithTree({"/p/a.jpg", "/p/c.jpg"});
    CDirRefTable entries, refreshed;
    for (const char* p : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}) entries.Add(FakeEntry::Make(0, p));
    entries.Add(DirEntryRefCountPtr());
    m.RefreshDirEntries(entries, refreshed);
    EXPECT_EQ((std::vector<std::string>{"/p/a.jpg", "/p/c.jpg"}), pathsOf(refreshed));
    EXPECT_FALSE(m.RefreshDirEntry(DirEntryRefCountPtr()));
}

TEST_F(EntriesTest, DeviceRootNamesComeFromTheCatalogAndTheDeviceLearnsItsKey) {
    auto devices = std::make_shared<Devices>();
    CDataManager& m = MakeWithTree({}, devices);
    ASSERT_EQ(1, m.ConnectCatalog());
    CDBFolderRootRec root;
    root.NAME = "Pocket camera";
    root.ROOT_TYPE = "WPD";
    root.DISC_ID = "SN-42";
    std::int64_t top = 0;
    ASSERT_EQ(REQUEST_SUCCESS, m.GetCatalogAccess()->AddFolderRoot(&root, &top));
    const std::string key = root.GetDBRootPath();

    std::string name = "kept";
    EXPECT_EQ(1, m.GetRootDisplayName(key, 3, name));  // not a device root
    EXPECT_EQ("kept", name);

    // Unknown to the device manager: found by path, and the key registered.
    name.clear();
    EXPECT_EQ(1, m.GetRootDisplayName(key, 10, name));
    EXPECT_EQ("Pocket camera", name);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{key, key}}), devices->registered);

    // A key the manager has without a name: the catalog's name of that key.
    devices->keys["/media/camera"] = key;
    name.clear();
    EXPECT_EQ(1, m.GetRootDisplayName("/MEDIA/Camera", 10, name));
    EXPECT_EQ("Pocket camera", name);
    // A key the manager has a name for: nothing to add.
    devices->names[key] = "Camera";
    name.clear();
    EXPECT_EQ(0, m.GetRootDisplayName("/media/camera", 10, name));
    // Nothing in the catalog.
    name.clear();
    EXPECT_EQ(0, m.GetRootDisplayName("/media/other", 10, name));

    CDataManager& bare = Make();
    EXPECT_EQ(0, bare.GetRootDisplayName(key, 10, name));
}

TEST_F(EntriesTest, TheDesktopsCloudClientsSayWhereTheirFoldersAre) {
    const fs::path home = dir.file("home");
    ::setenv("TOLVEX_PROFILE_DIR", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    auto write = [](const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    };
    struct Folders {
        bool oneDrive, dropbox, dropboxWork;
        std::string oneDrivePath, dropboxPath, dropboxWorkPath;
    };
    auto look = [] {
        auto cloud = MakeDesktopCloudFolders();
        Folders f{};
        f.oneDrive = cloud->GetOneDriveFolder(f.oneDrivePath);
        f.dropbox = cloud->GetDropboxFolder(f.dropboxPath);
        f.dropboxWork = cloud->GetDropboxWorkFolder(f.dropboxWorkPath);
        std::string work;
        EXPECT_FALSE(cloud->GetOneDriveWorkFolders(work));
        return f;
    };
    // No client set up.
    Folders f = look();
    EXPECT_FALSE(f.oneDrive || f.dropbox || f.dropboxWork);

    // The OneDrive client's default folder, then its configured one.
    fs::create_directories(home / ".config/onedrive");
    fs::create_directories(home / "OneDrive");
    f = look();
    EXPECT_TRUE(f.oneDrive);
    EXPECT_EQ((home / "OneDrive").string(), f.oneDrivePath);
    write(home / ".config/onedrive/config", "# sync_dir = \"~/nowhere\"\nsync_dir = \"~/Cloud/Drive\"\n");
    EXPECT_FALSE(look().oneDrive);  // not made yet
    fs::create_directories(home / "Cloud/Drive");
    EXPECT_EQ((home / "Cloud/Drive").string(), look().oneDrivePath);

    // Dropbox's accounts; a damaged file or a missing folder finds nothing.
    fs::create_directories(home / "Dropbox");
    write(home / ".dropbox/info.json",
          "{\"personal\": {\"path\": \"" + (home / "Dropbox").string() + "\", \"is_team\": false},"
          " \"business\": {\"path\": \"" + (home / "Dropbox (Team)").string() + "\"}}");
    f = look();
    EXPECT_TRUE(f.dropbox);
    EXPECT_EQ((home / "Dropbox").string(), f.dropboxPath);
    EXPECT_FALSE(f.dropboxWork);
    for (const char* damaged : {"{\"personal\": {\"path\": ", "[1, 2]", "{\"personal\": {\"path\": 7}}"}) {
        SCOPED_TRACE(damaged);
        write(home / ".dropbox/info.json", damaged);
        EXPECT_FALSE(look().dropbox);
    }
    ::unsetenv("TOLVEX_PROFILE_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace cat::test
