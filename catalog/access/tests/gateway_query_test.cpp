// The gateway's asset queries on a catalog on disk: the browse as directory
// entries with their full paths, counts, folder entries left out, one
// folder's assets, the browse and the full-text search handed to the
// background, and date queries that have nothing to ask.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "catalog/access/catalog_access.h"
#include "catalog/access/i_data_manager.h"
#include "catalog/engine/db_codes.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

// An entry of an asset record: its path, and whether its format was resolved.
class RecordEntry : public IDirEntry {
public:
    explicit RecordEntry(const CDBAssetRec& r) : path(r.FolderPath), id(r.ASSET_ID), mask(r.FieldMask) {}
    void GetPathText(std::string& out, int) const override { out = path; }
    std::int64_t GetAssetID(int) const override { return id; }
    void ResolveImageFormat() override { resolved = true; }
    std::string path;
    std::int64_t id;
    std::uint64_t mask;
    bool resolved = false;
};

// A folder entry with its catalog folder id.
class FolderEntry : public IDirEntry {
public:
    explicit FolderEntry(std::int64_t id) : id_(id) {}
    bool GetFolderID(std::int64_t& folderId, int) const override {
        if (!id_) return false;
        folderId = id_;
        return true;
    }

private:
    std::int64_t id_;
};

class Entries : public IDataManager {
public:
    void NotifyItemState(const CFolderItemState&) override {}
    DirEntryRefCountPtr GetDirEntryFromPath(const std::string&) override { return {}; }
    std::recursive_mutex& GetRootTreeLock() override { return lock; }
    DirEntryRefCountPtr GetDirEntryFromAssetRec(CDBAssetRec& record, const DirEntryRefCountPtr&) override {
        if (record.NAME == "skipped.jpg") return {};
        return DirEntryRefCountPtr(new RecordEntry(record));
    }
    int GetColorProfileState() override { return 0; }
    bool GetTagFieldSetFieldID(int, std::int64_t&) override { return false; }
    bool GetTagLookupListID(int, std::int64_t&) override { return false; }
    void GetFieldSelectionIDs(int, CDBIDVector&, std::uint64_t&) override {}
    std::recursive_mutex lock;
};

class GatewayQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOLVEX_ROAMINGAPPDATA_DIR", dir.file("data").c_str(), 1);
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        gate = std::make_unique<CCatalogAccess>(&entries, dir.file("catalog"));
        ASSERT_EQ(REQUEST_SUCCESS, rm().CreateCatalog(gate->Handle()));
        CDBFolderRootRec root;
        root.NAME = "/";
        root.ROOT_TYPE = "Local";
        ASSERT_EQ(REQUEST_SUCCESS, gate->AddFolderRoot(&root, &top));
        ASSERT_TRUE(gate->GetFolderID(root.FOLD_RT_ID, "Photos", &photos, 1, 0));
        ASSERT_TRUE(gate->GetFolderID(root.FOLD_RT_ID, "Photos/Trip", &trip, 1, 0));
        add(top, "top.jpg");
        add(photos, "a.jpg");
        add(photos, "skipped.jpg");
        add(trip, "b.jpg");
        add(photos, "Trip", 1);  // the folder's own entry in its parent
    }
    void TearDown() override {
        (void)gate->ReleaseIdleConnections();
        gate.reset();
    }
    static CDatabaseRequestManager& rm() { return GetDatabaseRequestManager(); }
    void add(std::int64_t folder, const std::string& name, std::int64_t fileType = 2) {
        CDBAssetRec a;
        a.FOLDER_ID = folder;
        a.FILE_TP_ID = fileType;
        a.NAME = name;
        ASSERT_EQ(REQUEST_SUCCESS, rm().AddAsset(gate->Handle(), &a));
    }
    static std::set<std::string> pathsOf(const CDirRefTable& table) {
        std::set<std::string> paths;
        for (const DirEntryRefCountPtr& e : table) {
            std::string p;
            e->GetPathText(p, 0);
            paths.insert(p);
        }
        return paths;
    }

    TempDir dir;
    Entries entries;
    std::unique_ptr<CCatalogAccess> gate;
    std::int64_t top = 0, photos = 0, trip = 0;
};

TEST(AssetFullPath, OneSeparatorBetweenFolderAndName) {
    struct Case {
        const char* folder;
        const char* expected;
    } cases[] = {
        {"Photos/Trip/", "Photos/Trip/a.jpg"}, {"Photos/Trip", "Photos/Trip/a.jpg"}, {"/", "/a.jpg"},
        {"", "a.jpg"},                         {"/home/u/", "/home/u/a.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, AssetFullPath(c.folder, "a.jpg")) << c.folder;
}

TEST_F(GatewayQueryTest, TheBrowseGivesEntriesWithFullPathsAndLeavesFolderEntriesOut) {
    CDirRefTable folders;
    folders.Add(DirEntryRefCountPtr(new FolderEntry(photos)));
    CCatalogBrowseCriteria criteria;
    criteria.Folders = &folders;
    criteria.Flags = SearchFlag::FOLDERS_BELOW;
    CDirRefTable out;
    ASSERT_TRUE(gate->GetAssetEntries(criteria, nullptr, 0, 0, out));
    // The folder's own entry is left out, and the data manager made no entry for "skipped.jpg".
    EXPECT_EQ((std::set<std::string>{"Photos/a.jpg", "Photos/Trip/b.jpg"}), pathsOf(out));
    for (const DirEntryRefCountPtr& e : out) {
        auto* r = static_cast<RecordEntry*>(e.get());
        EXPECT_TRUE(r->resolved);
        EXPECT_TRUE(r->mask & AssetMask::FOLDER_PATH);
    }
    // The count keeps the caller's flags: the folder entry and skipped one count.
    std::int64_t count = -1;
    ASSERT_TRUE(gate->GetAssetCount(criteria, &count));
    EXPECT_EQ(4, count);

    CDBAssetList list;
    ASSERT_TRUE(gate->GetFolderAssets(photos, 0, &list));
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.Count(); ++i) names.insert(list.At(i)->NAME);
    EXPECT_EQ((std::set<std::string>{"a.jpg", "skipped.jpg", "Trip"}), names);
}

// What the background requests hand to their call-back.
struct Collected {
    std::mutex lock;
    std::set<std::int64_t> ids;
    std::atomic<int> finished{0};
    std::atomic<std::uint32_t> result{0};
    static int Proc(std::uint64_t user, const CDBRequestProgress* progress, CDBAssetList* batch, int done) {
        auto* self = reinterpret_cast<Collected*>(user);
        std::unique_ptr<CDBAssetList> owned(batch);
        {
            std::lock_guard<std::mutex> l(self->lock);
            if (batch)
                for (std::size_t i = 0; i < batch->Count(); ++i) self->ids.insert(batch->At(i)->ASSET_ID);
        }
        if (done) {
            self->result = progress ? progress->Result : 0;
            ++self->finished;
        }
        return 1;
    }
    bool Wait() {
        for (int i = 0; i < 1000 && !finished.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return finished.load() == 1;
    }
};

TEST_F(GatewayQueryTest, BrowseAndFullTextSearchInTheBackground) {
    static const int started = StartCatalogRequestLayer(nullptr);
    ASSERT_EQ(1, started);
    CDirRefTable folders;
    folders.Add(DirEntryRefCountPtr(new FolderEntry(trip)));
    CCatalogBrowseCriteria criteria;
    criteria.Folders = &folders;
    Collected browse;
    ASSERT_TRUE(gate->GetAssetListAsync(&Collected::Proc, reinterpret_cast<std::uint64_t>(&browse), criteria, nullptr,
                                        0, AssetMask::DEFAULT_READ));
    ASSERT_TRUE(browse.Wait());
    EXPECT_EQ(REQUEST_SUCCESS, browse.result.load());
    EXPECT_EQ(1u, browse.ids.size());

    Collected found;
    ASSERT_TRUE(gate->FullTextSearchAsync(&Collected::Proc, reinterpret_cast<std::uint64_t>(&found), "skipped",
                                          FTS_OPT_NAME_PREFIX, nullptr, 0, 0));
    ASSERT_TRUE(found.Wait());
    EXPECT_EQ(REQUEST_SUCCESS, found.result.load());
    EXPECT_EQ(1u, found.ids.size());
}

TEST_F(GatewayQueryTest, DateQueriesWithNoTypeToAskAskNothing) {
    CAssetTypeFilter nothing;
    nothing.Folders = 1;  // a folder type alone does not make the query run
    CDBDateCountRec* counts = reinterpret_cast<CDBDateCountRec*>(1);
    int n = -1;
    EXPECT_TRUE(gate->GetDateCount(0, nullptr, nullptr, 0, 0, &counts, &n, nothing, 0));
    EXPECT_EQ(nullptr, counts);
    EXPECT_EQ(0, n);
    CDBTimestamp earliest = 7, latest = 9;
    EXPECT_TRUE(gate->GetDateRange(0, 0, nullptr, nullptr, &earliest, &latest, nothing));
    EXPECT_EQ(7u, earliest);
    EXPECT_EQ(9u, latest);
}

}  // namespace
}  // namespace cat::test
