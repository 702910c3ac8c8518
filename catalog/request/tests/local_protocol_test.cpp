// Requests of every family through the local protocol on a catalog on disk:
// a table of requests and the answers they must give, then the frame's own
// rules (catalog creation, dedicated connections, result arrays, the
// exclusive-use forms, notification delivery).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "catalog/request/catalog_notifications.h"
#include "catalog/request/tests/request_fixture.h"

namespace cat::test {
namespace {

struct Case {
    const char* name;
    unsigned expected;
    std::function<unsigned()> request;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.request()) << c.name;
}

// Adds a tree root (category or collection) with its top item; answers the top item.
std::int64_t TopOf(CDatabaseRequestManager& rm, CAssetDatabase* db, bool collection, const char* name) {
    std::int64_t top = 0;
    if (collection) {
        CDBCollectionRootRec root;
        root.NAME = name;
        EXPECT_EQ(REQUEST_SUCCESS, rm.AddCollectionRoot(db, &root, &top, 1));
    } else {
        CDBCategoryRootRec root;
        root.NAME = name;
        EXPECT_EQ(REQUEST_SUCCESS, rm.AddCategoryRoot(db, &root, &top, 1));
    }
    return top;
}

class LocalProtocolTest : public RequestTest {};

TEST_F(LocalProtocolTest, EveryFamilyAnswersThroughTheLocalProtocol) {
    Populate();
    CDatabaseRequestManager& r = rm();
    CAssetDatabase* h = db.get();
    const std::int64_t missing = 987654;
    CDBAssetRec asset;
    CDBAssetList found;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    std::int64_t id = 0;
    int flag = -1;
    CDBThumbnailRec thumb;
    CDBFolderRootRec root;
    root.FOLD_RT_ID = 77;
    CDBFileTypeRec type;
    type.NAME = "Raw";
    type.EXT_LIST = "CR2,NEF";
    std::int64_t lastBackup = 5;
    std::string* texts = nullptr;
    std::int64_t count = -1;
    RunCases({
        // catalog level
        {"CreateCatalog on a catalog", REQUEST_CATALOG_EXISTS, [&] { return r.CreateCatalog(h); }},
        {"DeliverNotifications", REQUEST_SUCCESS, [&] { return r.DeliverNotifications(h); }},
        {"PrimePooledConnection", REQUEST_SUCCESS, [&] { return r.PrimePooledConnection(h); }},
        {"CreatePooledConnection", REQUEST_SUCCESS, [&] { return r.CreatePooledConnection(h); }},
        {"Reserved2", REQUEST_UNSUPPORTED, [&] { return r.Reserved2(h); }},
        {"Reserved266", REQUEST_UNSUPPORTED, [&] { return r.Reserved266(h); }},
        {"Reserved308", 0u, [&] { return r.Reserved308(h, "x"); }},
        {"Reserved309", 0u, [&] { return r.Reserved309(h, "x"); }},
        // assets
        {"GetAssetInfo by id", REQUEST_SUCCESS, [&] { return r.GetAssetInfo(h, assets[1], nullptr, 0, &asset, &mask); }},
        {"GetAssetInfo of no asset", static_cast<unsigned>(DB_NOT_FOUND),
         [&] { return r.GetAssetInfo(h, missing, nullptr, 0, &asset, &mask); }},
        {"GetOfflineEditList without a list", REQUEST_UNSUPPORTED,
         [&] { return r.GetOfflineEditList(h, nullptr, 1, &mask, nullptr); }},
        {"UpdateAssets of no ids", REQUEST_SUCCESS, [&] { return r.UpdateAssets(h, &missing, 0, &asset); }},
        {"SetAssetFolder to no folder", static_cast<unsigned>(DB_NO_SUCH_FOLDER_OR_TYPE),
         [&] { return r.SetAssetFolder(h, assets[0], missing); }},
        // queries
        {"GetAssetID", REQUEST_SUCCESS, [&] { return r.GetAssetID(h, top, "a1.jpg", &id); }},
        {"GetAssetIDList of nothing", REQUEST_SUCCESS, [&] { return r.GetAssetIDList(h, nullptr, 0, 1); }},
        {"GetMediaAssetCount", REQUEST_SUCCESS, [&] { return r.GetMediaAssetCount(h, &flag); }},
        {"GetAssetList of the top folder", REQUEST_SUCCESS,
         [&] {
             CDBSearchCriteria criteria;
             criteria.FolderIDs.Add(top);
             const unsigned rc = r.GetAssetList(h, &criteria, &found);
             return found.Count() == 3 ? rc : 0;
         }},
        {"GetAssetList without criteria", static_cast<unsigned>(DB_BAD_ARGUMENT),
         [&] { return r.GetAssetList(h, nullptr, &found); }},
        // thumbnails
        {"GetThumbnailBatch of none", REQUEST_UNSUPPORTED, [&] { return r.GetThumbnailBatch(h, 1, &thumb, 0); }},
        {"AddThumbDefn", static_cast<unsigned>(DB_NOT_IMPLEMENTED), [&] { return r.AddThumbDefn(h, nullptr); }},
        {"GetThumbnailInfo by record", static_cast<unsigned>(DB_NOT_IMPLEMENTED),
         [&] { return r.GetThumbnailInfo(h, std::int64_t{31}, &thumb); }},
        // folders
        {"GetFolderRootRecByPnPID of none", REQUEST_SUCCESS,
         [&] { return r.GetFolderRootRecByPnPID(h, "USB#none", &root); }},
        {"GetFolderID of the top folder", REQUEST_SUCCESS,
         [&] { return r.GetFolderID(h, rootId, std::int64_t{0}, "\\", 0, 0, &flag, &id); }},
        // file types
        {"AddFileType", REQUEST_SUCCESS, [&] { return r.AddFileType(h, &type); }},
        {"AddFileTypeToAssetType of no asset type", static_cast<unsigned>(DB_NOT_FOUND),
         [&] { return r.AddFileTypeToAssetType(h, type.FILE_TP_ID, missing); }},
        {"RemoveFileTypeFromAssetType", REQUEST_SUCCESS, [&] { return r.RemoveFileTypeFromAssetType(h, 1, 1); }},
        // collections, keywords
        {"AddCollection without a root", static_cast<unsigned>(DB_BAD_ARGUMENT),
         [&] {
             CDBCollectionRec c;
             c.NAME = "x";
             return r.AddCollection(h, 0, 0, &c);
         }},
        {"GetKeywordRootRecList without a list", static_cast<unsigned>(DB_BAD_ARGUMENT),
         [&] { return r.GetKeywordRootRecList(h, nullptr); }},
        // sync devices, activities, faces
        {"AddSyncDevice without a record", static_cast<unsigned>(DB_BAD_ARGUMENT),
         [&] { return r.AddSyncDevice(h, nullptr); }},
        {"GetJoinActivityAssetCount without ids", static_cast<unsigned>(DB_BAD_ARGUMENT),
         [&] {
             std::uint64_t n = 0;
             return r.GetJoinActivityAssetCount(h, 0, assets[0], &n);
         }},
        {"AssignPersonToFace without a person", static_cast<unsigned>(DB_BAD_ARGUMENT),
         [&] { return r.AssignPersonToFace(h, 5, 0, nullptr, 0); }},
        {"AddPerson without a name", static_cast<unsigned>(DB_BAD_ARGUMENT),
         [&] {
             CDBPersonRec p;
             return r.AddPerson(h, &p);
         }},
        {"GetPersonIDByName of no name", static_cast<unsigned>(DB_BAD_ARGUMENT),
         [&] { return r.GetPersonIDByName(h, "", &id); }},
        {"FaceDetectionRemoveAll", REQUEST_SUCCESS, [&] { return r.FaceDetectionRemoveAll(h); }},
        // maintenance
        {"GetLastFullBackupInfo", static_cast<unsigned>(DB_NOT_IMPLEMENTED),
         [&] { return r.GetLastFullBackupInfo(h, &lastBackup, 0); }},
        {"BackupCatalog without the exclusive connection", REQUEST_NOT_DEDICATED,
         [&] {
             const std::string to = dir.file("backup");
             return r.BackupCatalog(h, &to, 1, std::int64_t{0});
         }},
        {"ConvertDatabase without ids", REQUEST_NO_CONVERTER_IDS,
         [&] { return r.ConvertDatabase(h, 20, "old", "", nullptr, &texts, &count); }},
        {"UpgradeDatabase on its own exclusive connection", static_cast<unsigned>(DB_NEEDS_EXCLUSIVE),
         [&] { return r.UpgradeDatabase(h); }},
        {"OptimizeDB", REQUEST_SUCCESS, [&] { return r.OptimizeDB(h, 0); }},
    });
    EXPECT_EQ("a1.jpg", asset.NAME);
    EXPECT_EQ(31, thumb.THUMB_ID);  // written before the engine declined
    EXPECT_EQ(77, root.FOLD_RT_ID);  // no match leaves the record as it was
    EXPECT_GT(type.FILE_TP_ID, 0);
    EXPECT_EQ(0, lastBackup);
    EXPECT_EQ(nullptr, texts);
    EXPECT_EQ(0, count);
    // No exclusive connection is left behind by the requests that took one.
    CDBConnection* exclusive = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, r.OpenExclusiveConnection(h, &exclusive));
    h->SetConnection(reinterpret_cast<std::uint64_t>(exclusive));
    EXPECT_EQ(REQUEST_SUCCESS, r.CloseExclusiveConnection(h));
    h->ClearConnection();
}

TEST_F(LocalProtocolTest, NullHandlesRemoteHandlesAndNoCatalogYet) {
    CDatabaseRequestManager& r = rm();
    CDBAssetRec asset;
    EXPECT_EQ(REQUEST_UNSUPPORTED, r.AddAsset(nullptr, &asset));
    CDBAssetList list;
    std::uint64_t mask = 0;
    CLocalDatabase remote(path, &r.Remote());
    EXPECT_EQ(REQUEST_UNSUPPORTED, r.GetAssetInfo(&remote, &list, &mask, nullptr));
    EXPECT_EQ(REQUEST_UNSUPPORTED, r.CreateCatalog(&remote));
    EXPECT_EQ(0u, r.Reserved308(&remote, ""));
    // Before the catalog exists the pool's answer comes back unchanged and
    // its connection is not kept.
    EXPECT_EQ(static_cast<unsigned>(DB_NO_CATALOG), r.AddAsset(db.get(), &asset));
}

TEST_F(LocalProtocolTest, CreatingACatalogNeverWritesOverTheTablesOfOneThatLostItsConfiguration) {
    ASSERT_EQ(REQUEST_SUCCESS, rm().CreateCatalog(db.get()));
    ASSERT_EQ(REQUEST_SUCCESS, rm().ReleaseIdleConnections(db.get()));
    const auto config = std::filesystem::path(path) / "Config.dbf";
    ASSERT_TRUE(std::filesystem::remove(config));
    std::vector<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(path)) before.push_back(e.path().filename().string());
    EXPECT_EQ(static_cast<unsigned>(DB_TABLE_MISSING), rm().CreateCatalog(db.get()));
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(path)) after.push_back(e.path().filename().string());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    EXPECT_FALSE(std::filesystem::exists(config));
}

TEST_F(LocalProtocolTest, ResultArraysAndStatusListsBelongToTheCaller) {
    Populate();
    CDatabaseRequestManager& r = rm();
    CAssetDatabase* h = db.get();

    // Records in the engine's order, released with delete[].
    CDBAssetRec* recs = nullptr;
    std::int64_t n = 0;
    ASSERT_EQ(REQUEST_SUCCESS, r.GetAssetInfo(h, assets, 3, static_cast<const std::int64_t*>(nullptr), 0, 0, &recs, &n));
    ASSERT_EQ(3, n);
    EXPECT_EQ(assets[2], recs[2].ASSET_ID);
    EXPECT_EQ("a0.jpg", recs[0].NAME);
    delete[] recs;
    recs = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, r.GetAssetInfo(h, assets, 0, static_cast<const std::int64_t*>(nullptr), 0, 0, &recs, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(nullptr, recs);

    // Status lists in ascending id order; none leaves the pointer alone.
    const std::int64_t a = TopOf(r, h, true, "A"), b = TopOf(r, h, true, "B");
    ASSERT_EQ(REQUEST_SUCCESS, r.AddAssetsToCollection(h, b, assets, 2));
    ASSERT_EQ(REQUEST_SUCCESS, r.AddAssetsToCollection(h, a, assets, 1));
    StatusListEntry* entries = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, r.GetCollectionStatusList(h, 0, assets, 2, &entries, &n));
    ASSERT_EQ(2, n);
    EXPECT_EQ(a, entries[0].ID);
    EXPECT_EQ(1, entries[0].Status);
    EXPECT_EQ(b, entries[1].ID);
    EXPECT_EQ(2, entries[1].Status);
    delete[] entries;
    StatusListEntry marker{};
    entries = &marker;
    ASSERT_EQ(REQUEST_SUCCESS, r.GetKeywordStatusList(h, 0, assets, 3, &entries, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(&marker, entries);

    // A collection with others below it goes only when forced.
    CDBCollectionRec child;
    child.NAME = "child";
    ASSERT_EQ(REQUEST_SUCCESS, r.GetCollectionInfo(h, b, &child));
    child.ID = 0;
    child.NAME = "child";
    ASSERT_EQ(REQUEST_SUCCESS, r.AddCollection(h, b, 0, &child));
    EXPECT_EQ(static_cast<unsigned>(DB_IN_USE), r.DeleteCollection(h, b, 0));
    EXPECT_EQ(REQUEST_SUCCESS, r.DeleteCollection(h, b, 1));

    // Field lists leave out the table id and the full-text flag.
    CDBFieldSetFieldRec* fields = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, r.GetFieldSetFieldList(h, &fields, &n));
    ASSERT_GT(n, 0);
    bool anyFullText = false;
    for (std::int64_t i = 0; i < n; ++i) anyFullText |= fields[i].IS_FULLTXT != 255 || fields[i].FS_TABL_ID != 0;
    EXPECT_FALSE(anyFullText);
    delete[] fields;

    // A file type list for an asset type without file types is empty.
    CDBAssetTypeRec empty;
    empty.NAME = "Empty";
    ASSERT_EQ(REQUEST_SUCCESS, r.AddAssetType(h, &empty));
    CDBFileTypeRec* types = reinterpret_cast<CDBFileTypeRec*>(&marker);
    ASSERT_EQ(REQUEST_SUCCESS, r.GetFileTypeListForAssetType(h, empty.ASST_TP_ID, &types, &n));
    EXPECT_EQ(nullptr, types);
    EXPECT_EQ(0, n);
}

TEST_F(LocalProtocolTest, AChangeAppliedToManyAssetsStopsAtTheFirstMissingOne) {
    Populate();
    CDBAssetRec change;
    change.RATING = 5;
    change.FieldMask = 1ull << 25;  // the rating
    const std::int64_t ids[3] = {assets[0], 987654, assets[2]};
    EXPECT_EQ(static_cast<unsigned>(DB_NOT_FOUND), rm().UpdateAssets(db.get(), ids, 3, &change));
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    CDBAssetRec back;
    ASSERT_EQ(REQUEST_SUCCESS, rm().GetAssetInfo(db.get(), assets[0], nullptr, 0, &back, &mask));
    EXPECT_EQ(5, back.RATING);
    ASSERT_EQ(REQUEST_SUCCESS, rm().GetAssetInfo(db.get(), assets[2], nullptr, 0, &back, &mask));
    EXPECT_EQ(3, back.RATING);  // never reached
}

TEST_F(LocalProtocolTest, StructuralChangesTakeTheCatalogAloneForTheRequestOnly) {
    Populate();
    CDatabaseRequestManager& r = rm();
    CDBFieldSetFieldRec field;
    field.DISP_NAME = "Project";
    field.DATA_TYPE = 5;
    field.SIZE = 40;
    ASSERT_EQ(REQUEST_SUCCESS, r.AddFieldSetFields(db.get(), &field, 1, nullptr, 0));
    CDBFieldSetFieldRec found;
    ASSERT_EQ(REQUEST_SUCCESS, r.GetFieldSetFieldInfo(db.get(), field.FLD_SET_ID, &found));
    EXPECT_EQ("Project", found.DISP_NAME);
    EXPECT_EQ(nullptr, db->DedicatedConnection());

    // While an optimisation holds a connection the field is refused.
    CDBConnection* opt = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, r.StartOptimization(db.get(), 1, &opt));
    db->SetConnection(reinterpret_cast<std::uint64_t>(opt));
    CDBFieldSetFieldRec more = field;
    more.FLD_SET_ID = 0;
    more.DISP_NAME = "Other";
    EXPECT_EQ(REQUEST_MODE_ZERO, r.AddFieldSetFields(db.get(), &more, 1, nullptr, 0));
    EXPECT_EQ(REQUEST_SUCCESS, r.EndOptimization(db.get()));
    db->ClearConnection();

    // Another exclusive holder makes the request answer 618 at once.
    CDBConnection* exclusive = nullptr;
    ASSERT_EQ(REQUEST_SUCCESS, r.OpenExclusiveConnection(db.get(), &exclusive));
    CLocalDatabase other(path);
    EXPECT_EQ(REQUEST_BUSY, r.DeleteFieldSetFields(&other, &field.FLD_SET_ID, 1));
    db->SetConnection(reinterpret_cast<std::uint64_t>(exclusive));
    EXPECT_EQ(REQUEST_SUCCESS, r.DeleteFieldSetFields(db.get(), &field.FLD_SET_ID, 1));
    EXPECT_EQ(REQUEST_SUCCESS, r.CloseExclusiveConnection(db.get()));
    db->ClearConnection();
    EXPECT_NE(REQUEST_SUCCESS, r.GetFieldSetFieldInfo(db.get(), field.FLD_SET_ID, &found));
}

struct Counter : CNotificationHandlers {
    unsigned flags = 0;
    int calls = 0;
    int Handle(CNotification* n) override {
        ++calls;
        flags |= n->FirstValue();
        return 1;
    }
};

TEST_F(LocalProtocolTest, KeywordTreeChangesLeaveTheirNotificationsForTheNextRequest) {
    Populate();
    Counter counter;
    CLocalProtocols& local = rm().Local();
    CNotificationHandlers* before = local.NotificationHandler();
    local.SetNotificationHandler(&counter);
    CNotificationQueue::Instance().Reset();
    CDBKeywordRec kw;
    kw.NAME = "Beach";
    ASSERT_EQ(REQUEST_SUCCESS, rm().AddKeyword(db.get(), 0, &kw));
    EXPECT_EQ(0, counter.calls);
    ASSERT_EQ(REQUEST_SUCCESS, rm().AddAssetsToKeyword(db.get(), kw.ID, assets, 2));
    EXPECT_GE(counter.calls, 1);
    EXPECT_NE(0u, counter.flags);
    local.SetNotificationHandler(before);
}

}  // namespace
}  // namespace cat::test
