// Asset lookups and lists: the name key, reads under a field mask with the
// membership flags, the lists by folder, file type, name and group, the
// basic records, and the index built from the field-set rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "catalog/api/db_field_set_interface.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

class AssetLookupsTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        tm = conn.Core()->TableManager();
        assets = tm->AssetTable();
        folder = AddRoot();
        CDBFolderRec sub;
        sub.NAME = "Second";
        sub.FOLD_RT_ID = rootId;
        ASSERT_EQ(DB_OK, tm->FolderTable()->AddFolder(folder, sub));
        second = sub.FOLDER_ID;
    }
    // A group of each kind: a category, a collection and a keyword.
    void MakeGroups() {
        CDBCategoryRec c;
        c.NAME = "Cat";
        c.ROOT_ID = 1;
        ASSERT_EQ(DB_OK, tm->CategoryTable()->AddRecord(0, c, false));
        category = c.ID;
        CDBCollectionRec col;
        col.NAME = "Col";
        col.ROOT_ID = 1;
        ASSERT_EQ(DB_OK, tm->CollectionTable()->AddRecord(0, col, false));
        collection = col.ID;
        CDBKeywordRec k;
        k.NAME = "Kw";
        ASSERT_EQ(DB_OK, tm->KeywordTable()->AddRecord(0, k, false));
        keyword = k.ID;
    }
    std::int64_t Add(std::int64_t f, const std::string& name, std::int64_t type = 2, std::uint64_t mask = 0,
                     CDBAssetRec r = {}) {
        r.FOLDER_ID = f;
        r.FILE_TP_ID = type;
        r.NAME = name;
        r.FieldMask = 7 | mask;
        EXPECT_EQ(DB_OK, assets->AddRecord(r)) << name;
        return r.ASSET_ID;
    }
    CDBTableManager* tm = nullptr;
    CDBAssetTable* assets = nullptr;
    std::int64_t folder = 0, second = 0;
    std::int64_t category = 0, collection = 0, keyword = 0;
};

TEST_F(AssetLookupsTest, NamesAreFoundCaseBlindAndLongNamesInFull) {
    const std::string at240(240, 'a');
    const std::string long1 = std::string(240, 'b') + "1.jpg";
    const std::string long2 = std::string(240, 'b') + "2.jpg";
    // Multi-byte letters: the key's width is in bytes.
    std::string wide;
    for (int i = 0; i < 130; ++i) wide += "\xc3\xa9";  // 260 bytes of e-acute
    const std::int64_t a = Add(folder, at240);
    const std::int64_t b1 = Add(folder, long1);
    const std::int64_t b2 = Add(folder, long2);
    const std::int64_t w = Add(folder, wide + ".jpg");
    const std::int64_t there = Add(second, "same.jpg");
    const std::int64_t here = Add(folder, "Same.JPG");

    struct Case { std::int64_t folder; std::string name; std::int64_t expect; };
    std::string wideUpper;
    for (int i = 0; i < 130; ++i) wideUpper += "\xc3\x89";  // E-acute
    const Case cases[] = {
        {folder, at240, a},
        {folder, std::string(240, 'A'), a},
        {folder, std::string(239, 'a'), 0},
        {folder, long1, b1},
        {folder, std::string(240, 'B') + "2.JPG", b2},
        {folder, std::string(240, 'b') + "3.jpg", 0},
        {folder, std::string(240, 'b'), 0},
        {folder, wideUpper + ".JPG", w},
        {folder, "same.jpg", here},
        {second, "SAME.jpg", there},
        {second, "Same.JPG", there},
        {second + 100, "same.jpg", 0},
    };
    for (const Case& c : cases) {
        std::int64_t id = -5;
        const int rc = assets->FindAssetID(c.folder, c.name, id);
        if (c.expect) {
            EXPECT_EQ(DB_OK, rc) << c.name.size() << " " << c.name.substr(c.name.size() - 6);
            EXPECT_EQ(c.expect, id);
        } else {
            EXPECT_EQ(DB_NOT_FOUND, rc) << c.name.size();
            EXPECT_EQ(-5, id);  // untouched
        }
    }
    // A deleted asset is not found; the name is free again.
    ASSERT_EQ(DB_OK, assets->DeleteRecord(here));
    std::int64_t id = 0;
    EXPECT_EQ(DB_NOT_FOUND, assets->FindAssetID(folder, "same.jpg", id));
}

TEST_F(AssetLookupsTest, ReadsHoldTheirMaskAndTheMembershipFlags) {
    CDBAssetRec with;
    with.CAPTION = "text";
    const std::int64_t captioned = Add(folder, "c.jpg", 2, AssetMask::CAPTION, with);
    const std::int64_t bare = Add(folder, "b.jpg");
    const std::int64_t keyworded = Add(folder, "k.jpg");

    CDBAssetRec r;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(bare, AssetMask::NAME | AssetMask::FOLDER_PATH, r));
    EXPECT_EQ(AssetMask::NAME, r.FieldMask);  // the folder path is the caller's to fill
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(bare, 1ull << 25, r));
    EXPECT_EQ(AssetMask::NAME | (1ull << 25), r.FieldMask);
    EXPECT_EQ(DB_NOT_FOUND, assets->GetAssetInfo(999999, AssetMask::NAME, r));

    // Annotated by a text needs no join row.
    CDBAssetRec ann;
    ASSERT_EQ(DB_OK, assets->GetAssetInfo(captioned, AssetMask::ANNOTATED, ann));
    EXPECT_EQ(1, ann.IsAnnotated);

    MakeGroups();
    ASSERT_EQ(DB_OK, tm->JoinCategoryAssetTable()->AddRecords(category, &bare, 1));
    ASSERT_EQ(DB_OK, tm->JoinKeywordAssetTable()->AddRecords(keyword, &keyworded, 1));
    struct Case { std::int64_t id; std::uint64_t mask; int cat, col, kw, annotated; };
    const Case cases[] = {
        {bare, AssetMask::MEMBERSHIP, 1, 0, 0, -1},
        {keyworded, AssetMask::MEMBERSHIP, 0, 0, 1, -1},
        {keyworded, AssetMask::HAS_KEYWORDS, -1, -1, 1, -1},
        {bare, AssetMask::IN_COLLECTION, -1, 0, -1, -1},
        {keyworded, AssetMask::ANNOTATED, -1, -1, -1, 1},
        {bare, AssetMask::ANNOTATED, -1, -1, -1, 0},
        {captioned, AssetMask::ANNOTATED, -1, -1, -1, 1},
    };
    for (const Case& c : cases) {
        CDBAssetRec x;
        x.IsCategorized = x.IsInCollection = x.HasKeywords = x.IsAnnotated = -1;
        ASSERT_EQ(DB_OK, assets->GetAssetInfo(c.id, c.mask, x)) << c.id << " " << c.mask;
        EXPECT_EQ(c.cat, x.IsCategorized) << c.id << " " << c.mask;
        EXPECT_EQ(c.col, x.IsInCollection) << c.id << " " << c.mask;
        EXPECT_EQ(c.kw, x.HasKeywords) << c.id << " " << c.mask;
        EXPECT_EQ(c.annotated, x.IsAnnotated) << c.id << " " << c.mask;
    }
    // Without its join table the test fails, and the read says so.
    tm->JoinKeywordAssetTable()->Close();
    EXPECT_EQ(DB_TABLE_NOT_OPEN, assets->GetAssetInfo(bare, AssetMask::MEMBERSHIP, r));
    EXPECT_EQ(DB_TABLE_NOT_OPEN, assets->GetAssetInfo(bare, AssetMask::ANNOTATED, r));
}

TEST_F(AssetLookupsTest, ListsByFolderTypeAndNameSkipWhatTheyShould) {
    CDBFileTypeRec other;
    other.NAME = "Other";
    ASSERT_EQ(DB_OK, tm->FileTypeTable()->AddRecord(other));
    CDBAssetRec online;
    online.QELONLINE = 1;
    CDBAssetRec remote;
    remote.ISREMOTE = 1;
    const std::int64_t img1 = Add(folder, "IMG_001.jpg");
    const std::int64_t img2 = Add(folder, "img_002.tif", other.FILE_TP_ID);
    const std::int64_t entry = Add(folder, "img_dir", 1);  // a sub-folder's entry
    const std::int64_t on = Add(folder, "img_on.jpg", 2, 1ull << 41, online);
    const std::int64_t rem = Add(second, "img_remote.jpg", 2, 1ull << 50, remote);
    const std::int64_t gone = Add(folder, "img_gone.jpg");
    const std::int64_t elsewhere = Add(second, "picture.jpg");
    ASSERT_EQ(DB_OK, assets->DeleteRecord(gone));

    CDBIDVector ids;
    ASSERT_EQ(DB_OK, assets->FindAssetsByNamePrefix("img", ids));
    EXPECT_EQ((CDBIDVector{img1, img2, entry}), ids);  // key order; never online, remote or deleted
    ASSERT_EQ(DB_OK, assets->FindAssetsByNamePrefix("nothing", ids));
    EXPECT_TRUE(ids.empty());

    CDBAssetList list;
    ASSERT_EQ(DB_OK, assets->GetAssetListByFolder(folder, false, list));
    EXPECT_EQ((std::vector<std::int64_t>{img1, img2, on}), list.Ids());
    EXPECT_EQ("img_002.tif", list.Find(img2)->NAME);
    EXPECT_EQ(other.FILE_TP_ID, list.Find(img2)->FILE_TP_ID);
    CDBAssetList all;
    ASSERT_EQ(DB_OK, assets->GetAssetListByFolder(folder, true, all));
    EXPECT_EQ(4u, all.Count());
    CDBAssetList empty;
    ASSERT_EQ(DB_OK, assets->GetAssetListByFolder(424242, true, empty));
    EXPECT_TRUE(empty.Empty());

    long count = -1;
    ASSERT_EQ(DB_OK, assets->CountFolderAssets(folder, count));
    EXPECT_EQ(4, count);
    ASSERT_EQ(DB_OK, assets->CountFolderAssets(424242, count));
    EXPECT_EQ(0, count);

    CDBAssetList typed;
    ASSERT_EQ(DB_OK, assets->GetAssetListByFileType(other.FILE_TP_ID, typed));
    EXPECT_EQ((std::vector<std::int64_t>{img2}), typed.Ids());

    ASSERT_EQ(DB_OK, assets->FindAssetsInFoldersNamed("Second", ids));
    EXPECT_EQ((CDBIDVector{elsewhere}), ids);  // the remote one is left out
    (void)rem;
}

TEST_F(AssetLookupsTest, GroupListsFollowTheGroupsOwnOrder) {
    const std::int64_t a = Add(folder, "a.jpg");
    const std::int64_t b = Add(folder, "b.jpg");
    const std::int64_t c = Add(second, "c.jpg");
    const std::int64_t gone = Add(second, "gone.jpg");
    MakeGroups();
    CDBJoinCategoryAssetTable* joins = tm->JoinCategoryAssetTable();
    // Sort orders 2, 0, 1 and an asset that is gone afterwards.
    for (const auto& [asset, order] : {std::pair{a, 2}, std::pair{c, 0}, std::pair{gone, 0}, std::pair{b, 1}}) {
        CDBJoinCategoryAssetRec rec;
        rec.CAT_ID = category;
        rec.ASSET_ID = asset;
        rec.SORT_ORDER = order;
        ASSERT_EQ(DB_OK, joins->AddRecord(rec, false));
    }
    ASSERT_EQ(DB_OK, assets->DeleteRecord(gone));
    CDBAssetList list;
    ASSERT_EQ(DB_OK, assets->GetAssetListByCategory(category, 0, list));
    EXPECT_EQ((std::vector<std::int64_t>{c, b, a}), list.Ids());
    EXPECT_EQ("c.jpg", list.Find(c)->NAME);
    EXPECT_EQ(second, list.Find(c)->FOLDER_ID);
    CDBAssetList none;
    ASSERT_EQ(DB_OK, assets->GetAssetListByCategory(category + 100, 0, none));
    EXPECT_TRUE(none.Empty());

    // The search form takes the categories below too.
    CDBCategoryRec child;
    child.NAME = "Child";
    child.ROOT_ID = 1;
    ASSERT_EQ(DB_OK, tm->CategoryTable()->AddRecord(category, child, false));
    const std::int64_t d = Add(second, "d.jpg");
    ASSERT_EQ(DB_OK, joins->AddRecords(child.ID, &d, 1));
    CDBAssetList wide;
    ASSERT_EQ(DB_OK, assets->GetAssetListByCategory(category, 1, wide));
    EXPECT_EQ((std::vector<std::int64_t>{a, b, c, d}), wide.Ids());

    // The query interface passes the lists on; a closed join table is said.
    CDBAssetList viaQuery;
    ASSERT_EQ(DB_OK, conn.GetQueryInterface()->GetAssetListByCategory(category, 0, &viaQuery));
    EXPECT_EQ(3u, viaQuery.Count());
    tm->CollectionAssetTable()->Close();
    EXPECT_EQ(DB_TABLE_NOT_OPEN, assets->GetAssetListByCollection(collection, 0, list));
}

TEST_F(AssetLookupsTest, BasicRecordsCarryTheNamedColumnsAndValueFlag) {
    CDBAssetRec r;
    r.SIZE = 123456789012LL;
    r.QELDATE = JoinTimestamp(DateParts{2022, 5, 6, 7, 8, 9, 0});
    r.NOTES = "a note";
    r.RATING = 4;
    r.WIDTH = 640;
    r.SORT_ORDER = 3;
    const std::int64_t id = Add(folder, "basic.jpg", 2,
                                (1ull << 16) | AssetMask::QELDATE | AssetMask::NOTES | (1ull << 25) | (1ull << 17) |
                                    AssetMask::SORT_ORDER,
                                r);
    const std::int64_t plain = Add(folder, "plain.jpg");
    const std::vector<std::string> names = {"SIZE", "QELDATE", "", "NOTES", "RATING", "", "WIDTH", "", "", "", ""};
    CDBAssetBasicRec b;
    ASSERT_EQ(DB_OK, assets->GetAssetBasicInfo(id, names, 0, 0, 0, b));
    EXPECT_EQ("basic.jpg", b.NAME);
    EXPECT_EQ(3, b.SORT_ORDER);
    EXPECT_EQ(123456789012LL, b.Number);
    EXPECT_EQ(r.QELDATE, b.Date1);
    EXPECT_EQ(0u, b.Date2);
    EXPECT_EQ("a note", b.Text);
    EXPECT_EQ(4, b.Ints[0]);
    EXPECT_EQ(640, b.Ints[2]);
    EXPECT_EQ(DB_NOT_FOUND, assets->GetAssetBasicInfo(999999, names, 0, 0, 0, b));

    // Through the interface the columns are named by field-set rows (a new
    // catalog's rows 3 "SIZE", 22 "QELDATE", 17 "NOTES"; 28 is a list).
    std::vector<CDBAssetBasicRec> out;
    const std::int64_t fieldIds[] = {3, 22, 0, 17};
    const std::int64_t idsIn[] = {id, 999999, plain};
    EXPECT_EQ(DB_NOT_FOUND, conn.GetAssetInterface()->GetAssetBasicInfo(idsIn, 3, fieldIds, 4, &out));
    ASSERT_EQ(1u, out.size());  // what came before the failure stays
    EXPECT_EQ(123456789012LL, out[0].Number);
    EXPECT_EQ(r.QELDATE, out[0].Date1);
    EXPECT_EQ("a note", out[0].Text);
    const std::int64_t listField[] = {28};
    EXPECT_EQ(DB_BAD_ARGUMENT, conn.GetAssetInterface()->GetAssetBasicInfo(idsIn, 1, listField, 1, &out));

    struct Case { std::int64_t asset; CDBBasicInfoField field; int has; };
    const Case cases[] = {
        {id, {FV_INTEGER, "RATING", 16}, 1},
        {plain, {FV_INTEGER, "RATING", 16}, 0},
        {id, {FV_DATETIME, "QELDATE", 22}, 1},
        {plain, {FV_DATETIME, "QELDATE", 22}, 0},
        {id, {FV_MEMO, "NOTES", 17}, 1},
        {plain, {FV_MEMO, "NOTES", 17}, 0},
        {id, {FV_DOUBLE, "SIZE", 3}, 1},
        {id, {FV_MULTI_STRING, "", 28}, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(DB_OK, assets->CheckAssetExists(c.asset));
        CDBAssetBasicRec x;
        ASSERT_EQ(DB_OK, assets->ReadAssetBasicInfo(x, {}, {c.field}, 0, 0, 0));
        EXPECT_EQ(c.has, x.HasValues) << c.field.ColName << " " << c.asset;
    }
}

TEST_F(AssetLookupsTest, IndexInfoNamesEveryIndexedColumn) {
    xbase::Tag4info tags;
    std::string id;
    unsigned flags = 99;
    ASSERT_EQ(DB_OK, assets->GetIndexInfo(tags, id, flags));
    EXPECT_EQ("ASSET_ID", id);
    EXPECT_EQ(0u, flags);
    std::vector<std::string> names;
    for (int i = 0; i < tags.numTags(); ++i) names.push_back(tags.items[static_cast<std::size_t>(i)].name);
    const std::vector<std::string> expected = {"NAME_TAG", "F_ID_TAG", "FTYPID_TAG", "TAGGEDTAG", "ONLINE_TAG",
                                               "IMAGE_TYPE", "SORT_ORDER", "RATING", "FTMODIFIED", "FTCREATED",
                                               "FTACCESSED", "QELDATE", "EXIFDATE", "RECCREDATE", "DBUPOFFTAG",
                                               "HASDBSCTAG", "QUEUED_TAG", "FACEEPTAG"};
    EXPECT_EQ(expected, names);

}

// A column added later with its index flag gets a tag, and an index rebuilt
// from scratch has it too.
TEST_F(AssetLookupsTest, RebuiltIndexKeepsTheTagsOfAddedColumns) {
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_EXCLUSIVE));
    tm = conn.Core()->TableManager();
    assets = tm->AssetTable();
    CDBFieldSetFieldRec f;
    f.DISP_NAME = "Shelf";
    f.DATA_TYPE = FV_INTEGER;
    f.IS_INDEXED = 1;
    ASSERT_EQ(DB_OK, conn.GetFieldSetInterface()->AddFieldSetFields(&f, 1, nullptr, 0));
    ASSERT_TRUE(xbase::Tag4(*assets->GetData4(), f.COL_NAME.c_str()).isValid());
    const int before = assets->GetData4()->numTags();
    EXPECT_EQ(21, before);
    const std::int64_t a = Add(folder, "shelved.jpg");

    // A table made from the field-set rows has the new column and its tag.
    fs::create_directories(dir.file("copy"));
    CDBAssetTable maker(conn.Core());
    ASSERT_EQ(DB_OK, maker.CreateFromFieldSets(dir.file("copy/Asset").c_str(), 0x30));
    {
        xbase::Data4 copy;
        ASSERT_EQ(0, copy.open(*conn.Core()->Code4(), dir.file("copy/Asset.dbf").c_str()));
        ASSERT_EQ(57, copy.numFields());
        EXPECT_EQ("NAME", std::string(copy.fieldDesc(0).name));
        EXPECT_EQ("FACEEBDPD", std::string(copy.fieldDesc(53).name));
        EXPECT_EQ(f.COL_NAME, std::string(copy.fieldDesc(54).name));
        EXPECT_EQ("TAGGED", std::string(copy.fieldDesc(32).name));
        EXPECT_EQ('I', copy.fieldDesc(32).type);
        EXPECT_EQ(21, copy.numTags());
        EXPECT_TRUE(xbase::Tag4(copy, f.COL_NAME.c_str()).isValid());
        copy.close();
    }
    conn.Disconnect();

    ASSERT_TRUE(fs::remove(catalogPath + "/Asset.cdx"));
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    assets = conn.Core()->TableManager()->AssetTable();
    xbase::Data4* d = assets->GetData4();
    EXPECT_EQ(before, d->numTags());
    for (const char* t : {"NAME_TAG", "RECCREDATE", "FACEEPTAG", "ID_ND_TAG"}) EXPECT_TRUE(xbase::Tag4(*d, t).isValid()) << t;
    EXPECT_TRUE(xbase::Tag4(*d, f.COL_NAME.c_str()).isValid());
    std::int64_t found = 0;
    ASSERT_EQ(DB_OK, assets->FindAssetID(folder, "SHELVED.JPG", found));
    EXPECT_EQ(a, found);
}

}  // namespace
}  // namespace cat::test
