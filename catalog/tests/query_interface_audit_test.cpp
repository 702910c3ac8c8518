// The query interface over a real catalog: full-text search, lookups that
// add, browse records, pending, tagged and queued lists, automatic category
// values, version codes of other catalogs, and rating states.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "catalog/tests/catalog_fixture.h"
#include "platform/xbase/code4.h"
#include "platform/xbase/data4.h"

namespace cat::test {
namespace {

using Words = std::vector<std::pair<std::string, int>>;

Words Scan(const std::string& text) {
    Words out;
    CDBSearchWordScanner scanner(text);
    std::string word;
    int op = 0;
    while (scanner.Next(word, op)) out.emplace_back(word, op);
    return out;
}

TEST(SearchWordScanner, WordsAndOperators) {
    const struct {
        const char* text;
        Words words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"cat", {{"cat", 0}}},
        {"   cat", {{"cat", 0}}},
        {"cat dog", {{"cat", 0}, {"dog", 1}}},
        {"cat | dog", {{"cat", 0}, {"dog", 2}}},
        {"cat -dog", {{"cat", 0}, {"dog", 3}}},
        {"cat+dog", {{"cat", 0}, {"dog", 1}}},
        {"cat|dog", {{"cat", 0}, {"dog", 2}}},
        {"+cat", {{"cat", 1}}},
        {"-cat", {{"cat", 3}}},
        {"|cat", {{"cat", 2}}},
        {"x-ray cat", {{"x-ray", 0}, {"cat", 1}}},  // a '-' inside a word belongs to it
        {"cat | -dog", {{"cat", 0}}},               // contradicting operators end the scan
        {"cat -|dog", {{"cat", 0}}},
        {"cat +-dog", {{"cat", 0}, {"dog", 3}}},
        {"cat |", {{"cat", 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.words, Scan(c.text)) << '"' << c.text << '"';
}

class QueryAuditTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        top = AddRoot();
        query = conn.GetQueryInterface();
        redBoat = Captioned("one.jpg", "red boat");
        redCar = Captioned("two.jpg", "red car");
        blueBoat = Captioned("three.jpg", "blue boat.");
    }
    std::int64_t Captioned(const std::string& name, const std::string& caption, std::int64_t folder = 0) {
        CDBAssetRec a;
        a.FOLDER_ID = folder ? folder : top;
        a.FILE_TP_ID = 2;
        a.NAME = name;
        a.CAPTION = caption;
        EXPECT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&a)) << name;
        return a.ASSET_ID;
    }
    CDBIDVector Search(const std::string& text, int options = 0) {
        CDBAssetList found;
        EXPECT_EQ(DB_OK, query->FullTextSearch(text, options, {}, AssetMask::NAME, &found, nullptr)) << text;
        return found.Ids();
    }
    std::int64_t top = 0, redBoat = 0, redCar = 0, blueBoat = 0;
    CDBQueryInterface* query = nullptr;
};

TEST_F(QueryAuditTest, FullTextSearchCombinesWords) {
    const struct {
        const char* text;
        CDBIDVector ids;
    } cases[] = {
        {"red boat", {redBoat}},
        {"red | blue", {redBoat, redCar, blueBoat}},
        {"boat -red", {blueBoat}},
        {"  red", {redBoat, redCar}},
        {"-red", {}},           // "and not" on nothing gives nothing
        {"+red", {}},
        {"|red", {redBoat, redCar}},
        {"red | -boat", {redBoat, redCar}},  // the scan stops after "red"
        {"boat,", {redBoat, blueBoat}},       // punctuation around a word is no part of it
        {"green", {}},
        {"green | car", {redCar}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ids, Search(c.text)) << c.text;
}

TEST_F(QueryAuditTest, FullTextSearchOptionsAndRecords) {
    const std::int64_t harbour = Captioned("Harbour-12.jpg", "");
    std::int64_t sub = 0;
    ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderIDByPath(rootId, "Harbour", 1, &sub));
    const std::int64_t inFolder = Captioned("x.jpg", "", sub);
    EXPECT_EQ(CDBIDVector{}, Search("harbour"));
    EXPECT_EQ(CDBIDVector{harbour}, Search("harbour", FTS_OPT_NAME_PREFIX));
    EXPECT_EQ(CDBIDVector{inFolder}, Search("harbour", FTS_OPT_FOLDER_NAME));

    // The caller's collection is emptied first and the records carry the masked columns.
    CDBAssetList found;
    ASSERT_EQ(DB_OK, query->FullTextSearch("car", 0, {}, AssetMask::NAME, &found, nullptr));
    ASSERT_EQ(DB_OK, query->FullTextSearch("blue", 0, {}, AssetMask::NAME, &found, nullptr));
    ASSERT_EQ(1u, found.Count());
    EXPECT_EQ("three.jpg", found.At(0)->NAME);
    EXPECT_EQ(DB_BAD_ARGUMENT, query->FullTextSearch("blue", 0, {}, AssetMask::NAME, nullptr, nullptr));
}

TEST_F(QueryAuditTest, FullTextSearchStreamsBatches) {
    for (int i = 0; i < 147; ++i) Captioned("many" + std::to_string(i) + ".jpg", "crowd");
    CQueryResultQueue queue(0);
    ASSERT_EQ(DB_OK, query->FullTextSearch("crowd", 0, {}, AssetMask::NAME, nullptr, &queue));
    std::vector<std::pair<int, int>> seen;
    std::size_t records = 0;
    void* payload = nullptr;
    int status = 0, progress = 0;
    while (queue.Count() > 0 && queue.Pop(payload, status, progress)) {
        auto* batch = static_cast<CDBAssetListPayload*>(payload);
        records += batch->Assets.Count();
        seen.emplace_back(status, progress);
        delete batch;
    }
    EXPECT_EQ(147u, records);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 68}, {REQUEST_OK, 100}}), seen);

    // A requester that went away cancels the search.
    CQueryResultQueue closed(0);
    closed.Close();
    EXPECT_EQ(DB_CANCELLED, query->FullTextSearch("crowd", 0, {}, AssetMask::NAME, nullptr, &closed));
}

TEST_F(QueryAuditTest, AssetIDListFindsAndAdds) {
    CDBAssetLookupItem items[3];
    items[0].FolderID = top;
    items[0].FileName = "ONE.jpg";  // names match whatever the case
    items[1].FolderID = 987654;     // no such folder: cannot be added
    items[1].FileName = "lost.jpg";
    items[1].FileTypeID = 2;
    items[2].FolderID = top;
    items[2].FileName = "new.jpg";
    items[2].FileTypeID = 2;
    items[2].Reserved = "kept";

    ASSERT_EQ(DB_OK, query->GetAssetIDList(items, 3, 0));
    EXPECT_EQ(redBoat, items[0].AssetID);
    EXPECT_EQ(0, items[2].AssetID);

    ASSERT_EQ(DB_OK, query->GetAssetIDList(items, 3, 1));
    EXPECT_EQ(redBoat, items[0].AssetID);
    EXPECT_EQ(0, items[0].Added);
    EXPECT_EQ(0, items[1].AssetID);
    EXPECT_EQ(0, items[1].Added);
    ASSERT_GT(items[2].AssetID, 0);
    EXPECT_EQ(1, items[2].Added);
    CDBAssetRec added;
    std::uint64_t mask = AssetMask::NAME | (1ull << 60);
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->GetAssetInfo(items[2].AssetID, mask, &added));
    EXPECT_EQ("new.jpg", added.NAME);
    EXPECT_EQ("kept", added.RSVDMEMO1);
}

TEST_F(QueryAuditTest, BrowseInfoOneRecordPerItem) {
    const std::int64_t rated = AddAsset(top, "rated.jpg", 4);
    // Rating as the first positional column; whether the caption holds a value.
    std::int64_t fieldIds[12] = {16};
    fieldIds[11] = 15;
    CDBAssetLookupItem items[3];
    items[0].FolderID = top;
    items[0].FileName = "one.jpg";
    items[1].FolderID = top;
    items[1].FileName = "rated.jpg";
    items[2].FolderID = top;
    items[2].FileName = "fresh.jpg";
    items[2].FileTypeID = 2;

    std::vector<CDBAssetBasicRec> out;
    ASSERT_EQ(DB_OK, query->GetBrowseInfo(items, 3, fieldIds, 12, 0, &out));
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(redBoat, out[0].ASSET_ID);
    EXPECT_EQ(1, out[0].HasValues);
    EXPECT_EQ(rated, out[1].ASSET_ID);
    EXPECT_EQ(4, out[1].Number);
    EXPECT_EQ(0, out[1].HasValues);
    EXPECT_EQ(0, out[2].ASSET_ID);  // not in the catalog, not added
    EXPECT_EQ("fresh.jpg", out[2].NAME);

    out.clear();
    ASSERT_EQ(DB_OK, query->GetBrowseInfo(items + 2, 1, fieldIds, 12, 0x02, &out));
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(1, items[2].Added);
    EXPECT_EQ(items[2].AssetID, out[0].ASSET_ID);
    EXPECT_GT(out[0].ASSET_ID, 0);

    std::int64_t listFirst[1] = {28};  // a list kind cannot be a positional column
    EXPECT_EQ(DB_BAD_ARGUMENT, query->GetBrowseInfo(items, 1, listFirst, 1, 0, &out));
    EXPECT_EQ(DB_BAD_ARGUMENT, query->GetBrowseInfo(items, 1, fieldIds, 12, 0, nullptr));
}

TEST_F(QueryAuditTest, AutoCategoryItems) {
    Captioned("again.jpg", "RED BOAT");  // the same value in another case
    Captioned("blank.jpg", "   ");
    const std::int64_t gone = Captioned("gone.jpg", "sunken");
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(gone, 0));
    std::vector<std::string> items;
    ASSERT_EQ(DB_OK, query->GetAutoCategoryItems(15, &items));  // "Caption"
    EXPECT_EQ((std::vector<std::string>{"blue boat.", "red boat", "red car"}), items);
    EXPECT_EQ(DB_BAD_ARGUMENT, query->GetAutoCategoryItems(16, &items));  // "Rating": a number
    EXPECT_EQ(DB_NOT_FOUND, query->GetAutoCategoryItems(987654, &items));
    EXPECT_EQ(DB_BAD_ARGUMENT, query->GetAutoCategoryItems(15, nullptr));
}

TEST_F(QueryAuditTest, RatingStates) {
    const std::int64_t r3a = AddAsset(top, "r3a.jpg", 3), r3b = AddAsset(top, "r3b.jpg", 3);
    const std::int64_t r5 = AddAsset(top, "r5.jpg", 5);
    const std::int64_t r2a = AddAsset(top, "r2a.jpg", 2), r2b = AddAsset(top, "r2b.jpg", 2);
    CDBAssetInterface* assets = conn.GetAssetInterface();
    std::map<int, int> states;
    const std::int64_t mixed[] = {r3a, r3b, r5};
    ASSERT_EQ(DB_OK, assets->GetRatingStatusList(mixed, 3, &states));
    EXPECT_EQ((std::map<int, int>{{3, 1}, {5, 1}}), states);
    states.clear();
    const std::int64_t same[] = {r2a, r2b};
    ASSERT_EQ(DB_OK, assets->GetRatingStatusList(same, 2, &states));
    EXPECT_EQ((std::map<int, int>{{2, 2}}), states);
    const std::int64_t missing[] = {r2a, 987654};
    EXPECT_EQ(DB_NOT_FOUND, assets->GetRatingStatusList(missing, 2, &states));
    EXPECT_EQ(DB_BAD_ARGUMENT, assets->GetRatingStatusList(same, 2, nullptr));
}

TEST_F(QueryAuditTest, PendingTaggedAndQueuedLists) {
    auto add = [&](const std::string& name, int edited, int faces, int tagged) {
        CDBAssetRec a;
        a.FOLDER_ID = top;
        a.FILE_TP_ID = 2;
        a.NAME = name;
        a.QELDBUPOFF = edited;
        a.FACEEBDPD = faces;
        a.TAGGED = tagged;
        EXPECT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&a)) << name;
        return a.ASSET_ID;
    };
    const std::int64_t e1 = add("e1.jpg", 1, 255, 0), e2 = add("e2.jpg", 255, 1, 0), e3 = add("e3.jpg", 1, 1, 0);
    const std::int64_t e4 = add("e4.jpg", 255, 255, 1);
    CDBAssetRec queued;
    queued.ASSET_ID = e4;
    queued.RSVDBOOL1 = 1;
    queued.FieldMask = 1ull << 57;
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->UpdateAssets(&queued, 1, nullptr, 0, 0, 0));

    CDBAssetInterface* assets = conn.GetAssetInterface();
    const struct {
        int metadata, faces;
        CDBIDVector a, b, c;
    } cases[] = {
        {0, 0, {}, {}, {}},
        {1, 0, {e1, e3}, {}, {}},
        {0, 1, {}, {e2, e3}, {}},
        {1, 1, {e1}, {e2}, {e3}},
    };
    for (const auto& c : cases) {
        CDBIDVector a, b, both;
        ASSERT_EQ(DB_OK, assets->GetAssetIDsForEmbedPending(c.metadata, c.faces, &a, &b, &both));
        EXPECT_EQ(c.a, a) << c.metadata << c.faces;
        EXPECT_EQ(c.b, b) << c.metadata << c.faces;
        EXPECT_EQ(c.c, both) << c.metadata << c.faces;
    }

    for (const auto& [pending, ids] : {std::pair{1, CDBIDVector{e1, e3}}, std::pair{0, CDBIDVector{e2, e4}}}) {
        CDBAssetList list;
        ASSERT_EQ(DB_OK, assets->GetOfflineEditList(&list, pending, AssetMask::NAME, {}));
        CDBIDVector got = list.Ids();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(ids, got) << pending;
    }

    CDBAssetList tagged;
    ASSERT_EQ(DB_OK, query->GetTaggedAssets({}, AssetMask::NAME | AssetMask::FOLDER_PATH, &tagged));
    ASSERT_EQ(CDBIDVector{e4}, tagged.Ids());
    EXPECT_EQ("e4.jpg", tagged.At(0)->NAME);
    EXPECT_EQ(rootId, tagged.At(0)->RootID);  // the folder path asked for without the folder id
    std::vector<CDBAssetRec> queue;
    ASSERT_EQ(DB_OK, query->GetQueuedAssets(&queue, AssetMask::NAME));
    ASSERT_EQ(1u, queue.size());
    EXPECT_EQ("e4.jpg", queue[0].NAME);

    // Deleted assets leave every list.
    ASSERT_EQ(DB_OK, assets->DeleteAsset(e3, 0));
    ASSERT_EQ(DB_OK, assets->DeleteAsset(e4, 0));
    CDBIDVector a, b, both;
    ASSERT_EQ(DB_OK, assets->GetAssetIDsForEmbedPending(1, 1, &a, &b, &both));
    EXPECT_EQ((CDBIDVector{e1}), a);
    EXPECT_EQ((CDBIDVector{e2}), b);
    EXPECT_EQ(CDBIDVector{}, both);
    CDBAssetList none;
    ASSERT_EQ(DB_OK, query->GetTaggedAssets({}, AssetMask::NAME, &none));
    EXPECT_EQ(0u, none.Count());
    queue.clear();
    ASSERT_EQ(DB_OK, query->GetQueuedAssets(&queue, AssetMask::NAME));
    EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

// A folder holding a Config table with one row of the version (none: empty).
void WriteConfig(const std::string& folder, int major, int minor, bool row = true) {
    xbase::Code4 code;
    code.safety = 0;
    xbase::Field4info fields;
    fields.add("MAJOR_VER", 'I', 10);
    fields.add("MINOR_VER", 'I', 10);
    xbase::Data4 d;
    ASSERT_EQ(0, d.create(code, (folder + "/Config.dbf").c_str(), fields));
    if (row) {
        ASSERT_EQ(0, d.appendStart());
        d.blank();
        xbase::Field4(d, "MAJOR_VER").assignLong(major);
        xbase::Field4(d, "MINOR_VER").assignLong(minor);
        ASSERT_EQ(0, d.append());
    }
    d.close();
}

TEST_F(QueryAuditTest, PhotoDiscVersionCodes) {
    const struct {
        int major, minor;
        bool row;
        int code;
    } cases[] = {
        {0, 7, true, 3}, {1, 0, true, 4}, {1, 2, true, 5}, {1, 3, true, 7},
        {1, 4, true, 8}, {1, 1, true, 0}, {2, 0, true, 0}, {1, 0, false, 0},
    };
    for (const auto& c : cases) {
        TempDir folder;
        WriteConfig(folder.path(), c.major, c.minor, c.row);
        int code = -1;
        ASSERT_EQ(DB_OK, query->GetPhotoDiscVersion(&code, folder.path()));
        EXPECT_EQ(c.code, code) << c.major << "." << c.minor;
    }
    TempDir empty;
    int code = -1;
    ASSERT_EQ(DB_OK, query->GetPhotoDiscVersion(&code, empty.path()));
    EXPECT_EQ(0, code);
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

class ReadOnlyAuditTest : public CatalogTest {};

TEST_F(ReadOnlyAuditTest, WritesAreRefusedBeforeAnyTableWork) {
    CreateAndConnect(DB_MODE_READONLY);
    CDBAssetRec rec;
    CDBAssetLookupItem item;
    item.FolderID = 1;
    item.FileName = "x.jpg";
    std::vector<CDBAssetBasicRec> basic;
    const struct {
        const char* what;
        int status;
    } cases[] = {
        {"CopyAsset", conn.GetAssetInterface()->CopyAsset(1, 1, "x.jpg", &rec)},
        {"UpdateFileAndImageTypes", conn.GetAssetInterface()->UpdateFileAndImageTypes({})},
        {"GetAssetIDList adding", conn.GetQueryInterface()->GetAssetIDList(&item, 1, 1)},
        {"GetBrowseInfo", conn.GetQueryInterface()->GetBrowseInfo(&item, 1, nullptr, 0, 0, &basic)},
        {"DeleteFolderRoot", conn.GetFolderInterface()->DeleteFolderRoot(1)},
    };
    for (const auto& c : cases) EXPECT_EQ(DB_READ_ONLY, c.status) << c.what;
    // Reads still answer.
    EXPECT_EQ(DB_OK, conn.GetQueryInterface()->GetAssetIDList(&item, 1, 0));
    int exists = 1;
    EXPECT_EQ(DB_OK, conn.GetFolderInterface()->DoesRootWithNameAndTypeExist("C:", "Local", &exists));
    EXPECT_EQ(0, exists);
}

}  // namespace
}  // namespace cat::test
