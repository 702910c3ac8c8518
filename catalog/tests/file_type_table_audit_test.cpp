// File types with their extension lists, asset types and the join between
// them: filtered lists, stale edits, name lookups, pair checks and merges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

TEST(FileTypeGlob, SetsRangesNegationAndEscapes) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"*jpg*", "jpg,jpeg", true},   {"*jpg*", "png", false},     {"j?g", "jpg", true},
        {"j?g", "jg", false},          {"[a-c]x", "bx", true},      {"[a-c]x", "dx", false},
        {"[!a-c]x", "dx", true},       {"[!a-c]x", "ax", false},    {"a\\*b", "a*b", true},
        {"a\\*b", "axb", false},       {"*", "", true},             {"", "", true},
        {"*[0-9]", "mp4", true},       {"**a", "ba", true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.match, FileTypeGlobMatch(c.pattern, c.text)) << c.pattern << " / " << c.text;
}

class FileTypeTablesTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        types = conn.Core()->TableManager()->FileTypeTable();
        for (CDBTableBase* t : {static_cast<CDBTableBase*>(&assetTypes), static_cast<CDBTableBase*>(&joins)}) {
            ASSERT_EQ(DB_OK, t->Create());
            ASSERT_EQ(DB_OK, t->Open(0));
        }
        joins.SetSiblings(&assetTypes, types);
    }
    void TearDown() override {
        joins.Close();
        assetTypes.Close();
    }
    std::int64_t AddType(const std::string& name, const std::string& exts) {
        CDBFileTypeRec r;
        r.NAME = name;
        r.EXT_LIST = exts;
        EXPECT_EQ(DB_OK, types->AddRecord(r));
        return r.FILE_TP_ID;
    }
    std::vector<std::string> Names(const std::string* filter, const volatile unsigned char* cancel = nullptr) {
        CDBFileTypeList list;
        EXPECT_EQ(DB_OK, types->GetRecordList(filter, list, cancel));
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list.Count(); ++i) out.push_back(list.At(i)->NAME);
        return out;
    }

    CDBFileTypeTable* types = nullptr;
    CDBAssetTypeTable assetTypes{conn.Core()};
    CDBJoinAssetTypeFileTypeTable joins{conn.Core()};
};

TEST_F(FileTypeTablesTest, ListsFilterByExtensionAnywhereInAnyCase) {
    AddType("JPEG image", "JPG,JPEG,JPE");
    AddType("Movie", "mp4,mov");
    AddType("Tagged", "xjpgx");
    struct Case {
        std::string filter;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"jpg", {"JPEG image", "Tagged"}},
        {"*jpg", {"JPEG image", "Tagged"}},   // one leading asterisk, not two
        {"JPG*", {"JPEG image", "Tagged"}},
        {"MOV", {"Movie"}},
        {"m?4", {"Movie"}},
        {"tif", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.names, Names(&c.filter)) << c.filter;
    // Without a filter the types without extensions (folder entry, general) come too.
    EXPECT_EQ((std::vector<std::string>{"Folder", "File", "JPEG image", "Movie", "Tagged"}), Names(nullptr));
    const std::string none;
    EXPECT_EQ(5u, Names(&none).size());
    volatile unsigned char cancel = 1;
    EXPECT_TRUE(Names(nullptr, &cancel).empty());
}

TEST_F(FileTypeTablesTest, EditsCheckTheTimeStampAndNamesAreFoundCaseBlind) {
    const std::int64_t id = AddType("Say \"cheese\"", "chz");
    CDBFileTypeRec rec;
    ASSERT_EQ(DB_OK, types->GetRecordByName("SAY \"CHEESE\"", rec));
    EXPECT_EQ(id, rec.FILE_TP_ID);
    EXPECT_EQ("chz", rec.EXT_LIST);
    EXPECT_EQ(DB_NOT_FOUND, types->GetRecordByName("Say", rec));

    CDBFileTypeRec stale = rec;
    rec.EXT_LIST = "chz,ched";
    ASSERT_EQ(DB_OK, types->EditRecord(rec));
    EXPECT_NE(stale.TS, rec.TS);
    stale.EXT_LIST = "lost";
    EXPECT_EQ(DB_STALE_RECORD, types->EditRecord(stale));
    CDBFileTypeRec back;
    back.FILE_TP_ID = id;
    ASSERT_EQ(DB_OK, types->GetRecord(back));
    EXPECT_EQ("chz,ched", back.EXT_LIST);
    back.FILE_TP_ID = 999;
    EXPECT_EQ(DB_NOT_FOUND, types->EditRecord(back));

    CDBAssetTypeRec at;
    at.NAME = "Pictures";
    ASSERT_EQ(DB_OK, assetTypes.AddRecord(at));
    CDBAssetTypeRec atStale = at;
    at.DESCR = "Still images";
    ASSERT_EQ(DB_OK, assetTypes.EditRecord(at));
    EXPECT_EQ(DB_STALE_RECORD, assetTypes.EditRecord(atStale));
    CDBAssetTypeList all;
    ASSERT_EQ(DB_OK, assetTypes.GetRecordList(all));
    ASSERT_EQ(1u, all.Count());
    EXPECT_EQ("Still images", all.Find(at.ASST_TP_ID)->DESCR);
    EXPECT_EQ(DB_DUPLICATE_KEY, assetTypes.GetRecordList(all));  // the id is there already
}

TEST_F(FileTypeTablesTest, JoinsArePairsOfExistingTypes) {
    const std::int64_t jpeg = AddType("JPEG", "jpg");
    const std::int64_t png = AddType("PNG", "png");
    CDBAssetTypeRec pictures, movies;
    pictures.NAME = "Pictures";
    movies.NAME = "Movies";
    ASSERT_EQ(DB_OK, assetTypes.AddRecord(pictures));
    ASSERT_EQ(DB_OK, assetTypes.AddRecord(movies));

    std::int64_t join = 0, again = 0;
    ASSERT_EQ(DB_OK, joins.AddRecord(jpeg, pictures.ASST_TP_ID, join));
    EXPECT_EQ(DB_ALREADY_EXISTS, joins.AddRecord(jpeg, pictures.ASST_TP_ID, again));
    EXPECT_EQ(join, again);
    EXPECT_EQ(DB_NO_REFERENCED_ID, joins.AddRecord(jpeg, 77, again));
    EXPECT_EQ(DB_NO_REFERENCED_ID, joins.AddRecord(77, pictures.ASST_TP_ID, again));
    ASSERT_EQ(DB_OK, joins.AddRecord(png, pictures.ASST_TP_ID, again));
    long rows = 0;
    ASSERT_EQ(DB_OK, joins.GetRecordCount(false, rows));
    EXPECT_EQ(2, rows);

    CDBFileTypeList ofPictures;
    ASSERT_EQ(DB_OK, joins.GetFileTypesOfAssetType(pictures.ASST_TP_ID, ofPictures));
    ASSERT_EQ(2u, ofPictures.Count());
    EXPECT_EQ("PNG", ofPictures.Find(png)->NAME);
    std::vector<std::int64_t> ids;
    ASSERT_EQ(DB_OK, joins.GetJoinIDsOfFileType(jpeg, ids));
    EXPECT_EQ((std::vector<std::int64_t>{join}), ids);
    ids.clear();
    ASSERT_EQ(DB_OK, joins.GetJoinIDsOfAssetType(movies.ASST_TP_ID, ids));
    EXPECT_TRUE(ids.empty());

    const std::int64_t onlyMovies[] = {movies.ASST_TP_ID};
    const std::int64_t both[] = {movies.ASST_TP_ID, pictures.ASST_TP_ID};
    int in = 0;
    ASSERT_EQ(DB_OK, joins.IsFileTypeInAssetTypes(jpeg, onlyMovies, 1, in));
    EXPECT_EQ(0, in);
    ASSERT_EQ(DB_OK, joins.IsFileTypeInAssetTypes(jpeg, both, 2, in));
    EXPECT_EQ(1, in);
    ASSERT_EQ(DB_OK, joins.IsFileTypeInAssetTypes(jpeg, onlyMovies, 1, in));
    EXPECT_EQ(1, in);  // set, never cleared
    // A deleted join no longer counts.
    ASSERT_EQ(DB_OK, joins.DeleteRecordByID(join));
    in = 0;
    ASSERT_EQ(DB_OK, joins.IsFileTypeInAssetTypes(jpeg, both, 2, in));
    EXPECT_EQ(0, in);
}

class FileTypeMergeTest : public FileTypeTablesTest {
protected:
    void SetUp() override {
        FileTypeTablesTest::SetUp();
        ASSERT_EQ(DB_OK, other.CreateCatalog(dir.file("other"), true, false));
        for (CDBTableBase* t : {static_cast<CDBTableBase*>(&theirAssetTypes), static_cast<CDBTableBase*>(&theirJoins)}) {
            ASSERT_EQ(DB_OK, t->Create());
            ASSERT_EQ(DB_OK, t->Open(0));
        }
        theirs = other.Core()->TableManager()->FileTypeTable();
        theirJoins.SetSiblings(&theirAssetTypes, theirs);
    }
    void TearDown() override {
        theirJoins.Close();
        theirAssetTypes.Close();
        FileTypeTablesTest::TearDown();
    }
    std::int64_t AddTheirs(const std::string& name, const std::string& exts) {
        CDBFileTypeRec r;
        r.NAME = name;
        r.EXT_LIST = exts;
        EXPECT_EQ(DB_OK, theirs->AddRecord(r));
        return r.FILE_TP_ID;
    }
    CDBConnection other;
    CDBFileTypeTable* theirs = nullptr;
    CDBAssetTypeTable theirAssetTypes{other.Core()};
    CDBJoinAssetTypeFileTypeTable theirJoins{other.Core()};
};

TEST_F(FileTypeMergeTest, FileTypesMatchByFirstKnownExtensionOrByNameAndJoinsFollowTheMaps) {
    const std::int64_t jpeg = AddType("JPEG", "jpg,jpeg");
    const std::int64_t raw = AddType("Camera raw", "");
    const std::int64_t theirJpeg = AddTheirs("Photo", "TIF,JPEG");  // tif unknown here, jpeg known
    const std::int64_t theirRaw = AddTheirs("CAMERA RAW", "");
    const std::int64_t heic1 = AddTheirs("HEIC one", "heic");
    const std::int64_t heic2 = AddTheirs("HEIC two", "heic");

    CDBAssetTypeRec mine, theirsType, fresh;
    mine.NAME = "Pictures";
    mine.DESCR = "old";
    ASSERT_EQ(DB_OK, assetTypes.AddRecord(mine));
    theirsType.NAME = "PICTURES";
    theirsType.DESCR = "new";
    ASSERT_EQ(DB_OK, theirAssetTypes.AddRecord(theirsType));
    fresh.NAME = "Sounds";
    ASSERT_EQ(DB_OK, theirAssetTypes.AddRecord(fresh));
    std::int64_t j = 0;
    ASSERT_EQ(DB_OK, theirJoins.AddRecord(theirJpeg, theirsType.ASST_TP_ID, j));
    ASSERT_EQ(DB_OK, theirJoins.AddRecord(heic2, fresh.ASST_TP_ID, j));

    ASSERT_EQ(DB_OK, assetTypes.ImportFrom(theirAssetTypes, 0, nullptr));
    ASSERT_EQ(DB_OK, types->ImportFrom(*theirs, 0, nullptr));
    ASSERT_EQ(DB_OK, joins.ImportFrom(theirJoins, 0, nullptr));

    EXPECT_EQ(jpeg, types->MappedID(theirJpeg));
    EXPECT_EQ(raw, types->MappedID(theirRaw));
    EXPECT_EQ(1, types->MappedID(1));  // the folder entry type matches by name
    // The extension map is built once: both new HEIC types are added.
    const std::int64_t h1 = types->MappedID(heic1), h2 = types->MappedID(heic2);
    EXPECT_GT(h1, raw);
    EXPECT_GT(h2, h1);

    EXPECT_EQ(mine.ASST_TP_ID, assetTypes.MappedID(theirsType.ASST_TP_ID));
    CDBAssetTypeList all;
    ASSERT_EQ(DB_OK, assetTypes.GetRecordList(all));
    ASSERT_EQ(2u, all.Count());
    EXPECT_EQ("new", all.Find(mine.ASST_TP_ID)->DESCR);
    const std::int64_t sounds = assetTypes.MappedID(fresh.ASST_TP_ID);

    int in = 0;
    const std::int64_t pictures[] = {mine.ASST_TP_ID};
    ASSERT_EQ(DB_OK, joins.IsFileTypeInAssetTypes(jpeg, pictures, 1, in));
    EXPECT_EQ(1, in);
    CDBFileTypeList ofSounds;
    ASSERT_EQ(DB_OK, joins.GetFileTypesOfAssetType(sounds, ofSounds));
    ASSERT_EQ(1u, ofSounds.Count());
    EXPECT_EQ("HEIC two", ofSounds.At(0)->NAME);

    // A second merge finds the joins already there.
    ASSERT_EQ(DB_OK, joins.ImportFrom(theirJoins, 0, nullptr));
    long rows = 0;
    ASSERT_EQ(DB_OK, joins.GetRecordCount(false, rows));
    EXPECT_EQ(2, rows);
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

class FileTypeDefaults : public CatalogTest {};

TEST_F(FileTypeDefaults, ANewCatalogsTypeRowsComeInOrderWithTheirJoin) {
    CreateAndConnect();
    // Fresh type tables beside the catalog's own.
    struct Fresh : CDBFileTypeTable {
        using CDBFileTypeTable::CDBFileTypeTable;
        const char* TableName() const override { return "FileTypeFresh"; }
    } types(conn.Core());
    CDBAssetTypeTable assetTypes(conn.Core());
    CDBJoinAssetTypeFileTypeTable joins(conn.Core());
    for (CDBTableBase* t : std::initializer_list<CDBTableBase*>{&types, &assetTypes, &joins}) {
        ASSERT_EQ(DB_OK, t->Create());
        ASSERT_EQ(DB_OK, t->Open(0));
    }
    joins.SetSiblings(&assetTypes, &types);
    ASSERT_EQ(DB_OK, AddDefaultTypeRecords(assetTypes, types, joins));
    CDBFileTypeList list;
    ASSERT_EQ(DB_OK, types.GetRecordList(nullptr, list, nullptr));
    ASSERT_EQ((std::vector<std::int64_t>{1, 2}), list.Ids());
    CDBAssetTypeList all;
    ASSERT_EQ(DB_OK, assetTypes.GetRecordList(all));
    ASSERT_EQ((std::vector<std::int64_t>{1}), all.Ids());
    EXPECT_FALSE(all.At(0)->NAME.empty());
    const std::int64_t one[] = {1};
    int in = 0;
    ASSERT_EQ(DB_OK, joins.IsFileTypeInAssetTypes(1, one, 1, in));
    EXPECT_EQ(1, in);
    in = 0;
    ASSERT_EQ(DB_OK, joins.IsFileTypeInAssetTypes(2, one, 1, in));
    EXPECT_EQ(0, in);
    for (CDBTableBase* t : std::initializer_list<CDBTableBase*>{&types, &assetTypes, &joins}) t->Close();
}

}  // namespace
}  // namespace cat::test
