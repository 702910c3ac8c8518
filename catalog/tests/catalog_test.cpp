// Catalog creation, opening, version checks and the table layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_config_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_thumb_table.h"
#include "catalog/engine/db_records.h"
#include "catalog/tests/catalog_fixture.h"
#include "platform/xbase/data4.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST_F(CatalogTest, NewCatalogHasItsFilesVersionAndConfigRow) {
    ASSERT_EQ(DB_OK, conn.CreateCatalog(catalogPath, false, false));
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_EQ(dir.file("data") + "/QEL Systems/Catalogs/110Rir", catalogPath);
    for (const char* t : {"Asset", "Folder", "FolderRoot", "FileType", "Config"}) {
        EXPECT_TRUE(fs::exists(catalogPath + "/" + std::string(t) + ".dbf")) << t;
        EXPECT_TRUE(fs::exists(catalogPath + "/" + std::string(t) + ".cdx")) << t;
    }
    EXPECT_TRUE(fs::exists(catalogPath + "/Asset.fpt"));
    const std::string ver = readAll(catalogPath + "/ver.bin");
    EXPECT_EQ(std::string("\x01\0\0\0\x12\0\0\0\0\0\0\0", 12), ver);

    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    EXPECT_EQ('/', conn.GetDBPath().back());
    std::string version;
    ASSERT_EQ(DB_OK, conn.Core()->TableManager()->ConfigTable()->GetVersionString(version));
    EXPECT_EQ("1.18.0", version);
    CDBConfigRec rec;
    ASSERT_EQ(DB_OK, conn.Core()->TableManager()->ConfigTable()->GetRecord(rec));
    EXPECT_EQ(120, rec.BKUP_N_DYS);
    EXPECT_EQ(1, rec.FD_MAJ_VER);
    EXPECT_EQ(1, rec.FR_MAJ_VER);
    EXPECT_NE(0u, rec.BKUP_N_DT);
}

TEST_F(CatalogTest, AssetTableHasItsFieldsAndTagsAsListed) {
    CreateAndConnect();
    xbase::Data4* d = conn.Core()->TableManager()->AssetTable()->GetData4();
    const char* names[] = {"NAME", "FOLDER_ID", "FILE_TP_ID", "SIZE", "WIDTH", "HEIGHT", "BPP", "IMAGE_TYPE", "NUM_PAGES",
                           "ISREADONLY", "ISHIDDEN", "HASASAUDIO", "HASEMCPROF", "HASEXIFSCN", "SORT_ORDER", "CAPTION",
                           "RATING", "NOTES", "AUTHOR", "FTMODIFIED", "FTCREATED", "FTACCESSED", "QELDATE", "EXIFDATE",
                           "LMTSCNCMPL", "RECCREDATE", "CRC", "ATTRS", "RPP", "RAWDATE", "RPPUSED", "ISTHMBROT", "TAGGED",
                           "RSVDBOOL1", "RSVDBOOL2", "RSVDBOOL3", "RSVDMEMO1", "RSVDINT1", "RSVDINT2", "RSVDINT3",
                           "QELDBUPOFF", "HASQELDBSC", "IMGEDITED", "DEVELOPED", "QELONLINE", "QELDBLMT", "MDDIRTY",
                           "LABEL", "GEOLUNDONE", "SNAPSHOTS", "ISORPHAN", "ISREMOTE", "LMTFACESCN", "FACEEBDPD",
                           "ASSET_ID", "TS"};
    ASSERT_EQ(56, d->numFields());
    for (int i = 0; i < 56; ++i) EXPECT_EQ(names[i], d->fieldDesc(i).name) << i;
    EXPECT_EQ(781, d->fieldDesc(0).len);
    EXPECT_EQ('7', d->fieldDesc(55).type);
    EXPECT_EQ(xbase::r4autoIncrement, d->fieldDesc(54).attribute);

    struct TagCase { const char* name; const char* expr; const char* filter; };
    const TagCase tags[] = {
        {"NAME_TAG", "LEFT(UPPER(NAME), 240)", ""},
        {"F_ID_TAG", "FOLDER_ID", ""},
        {"FTYPID_TAG", "FILE_TP_ID", ""},
        {"IMAGE_TYPE", "IMAGE_TYPE", ""},
        {"SORT_ORDER", "SORT_ORDER", ""},
        {"RATING", "RATING", ""},
        {"FTMODIFIED", "FTMODIFIED", ""},
        {"FTCREATED", "FTCREATED", ""},
        {"FTACCESSED", "FTACCESSED", ""},
        {"QELDATE", "QELDATE", ""},
        {"EXIFDATE", "EXIFDATE", ""},
        {"RECCREDATE", "RECCREDATE", ""},
        {"TAGGEDTAG", "TAGGED", "TAGGED>0 .AND. .NOT. DELETED()"},
        {"QUEUED_TAG", "RSVDBOOL1", ".NOT. DELETED()"},
        {"DBUPOFFTAG", "QELDBUPOFF", ".NOT. DELETED()"},
        {"HASDBSCTAG", "HASQELDBSC", ".NOT. DELETED()"},
        {"ONLINE_TAG", "QELONLINE", "QELONLINE = 0"},
        {"FACEEPTAG", "FACEEBDPD", ".NOT. DELETED()"},
        {"ID_TAG", "ASSET_ID", ""},
        {"ID_ND_TAG", "ASSET_ID", ".NOT. DELETED()"},
    };
    ASSERT_EQ(20, d->numTags());
    for (const TagCase& t : tags) {
        xbase::Tag4 tag(*d, t.name);
        ASSERT_TRUE(tag.isValid()) << t.name;
        EXPECT_STREQ(t.expr, tag.expr()) << t.name;
        EXPECT_STREQ(t.filter, tag.filter() ? tag.filter() : "") << t.name;
    }
    EXPECT_EQ(xbase::r4unique, xbase::Tag4(*d, "ID_TAG").unique());
}

TEST_F(CatalogTest, CreateAndConnectRefusals) {
    ASSERT_EQ(DB_OK, conn.CreateCatalog(catalogPath, false, false));
    EXPECT_EQ(DB_CATALOG_EXISTS, conn.CreateCatalog(catalogPath, false, false));
    EXPECT_EQ(DB_NO_CATALOG, conn.Connect(dir.file("nothing-here"), DB_MODE_SHARED));
    std::ofstream(dir.file("plain-file")) << "x";
    EXPECT_EQ(DB_NOT_A_FOLDER, conn.Connect(dir.file("plain-file"), DB_MODE_SHARED));
    fs::create_directories(dir.file("empty"));
    EXPECT_EQ(DB_NO_CATALOG, conn.Connect(dir.file("empty"), DB_MODE_SHARED));
    EXPECT_FALSE(conn.IsConnected());
    // Overwriting replaces the catalog with an empty one.
    EXPECT_EQ(DB_CATALOG_EXISTS, conn.CreateCatalog(catalogPath, true, false));
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.CreateCatalog(catalogPath, true, true));
    EXPECT_TRUE(conn.IsConnected());
    EXPECT_NE(nullptr, conn.GetAssetInterface());
}

// The Config row's version decides whether a catalog can be opened.
TEST_F(CatalogTest, VersionCheck) {
    struct Case { int major, minor, expect; };
    const Case cases[] = {{1, 17, DB_OLDER_VERSION}, {0, 40, DB_OLDER_VERSION}, {1, 19, DB_NEWER_VERSION},
                          {2, 0, DB_NEWER_VERSION}, {1, 18, DB_OK}};
    ASSERT_EQ(DB_OK, conn.CreateCatalog(catalogPath, false, false));
    for (const Case& c : cases) {
        {
            xbase::Code4 code;
            xbase::Data4 d;
            ASSERT_EQ(0, d.open(code, (catalogPath + "/Config.dbf").c_str()));
            ASSERT_EQ(0, d.top());
            xbase::Field4(d, "MAJOR_VER").assignLong(c.major);
            xbase::Field4(d, "MINOR_VER").assignLong(c.minor);
            ASSERT_EQ(0, d.write());
            d.close();
        }
        EXPECT_EQ(c.expect, conn.Connect(catalogPath, DB_MODE_SHARED)) << c.major << "." << c.minor;
        EXPECT_EQ(c.expect == DB_OK, conn.IsConnected());
        conn.Disconnect();
    }
}

// A Config table without its row: the version cannot be read, the kit's
// answer is kept and the connection stays closed.
TEST_F(CatalogTest, ConfigWithoutItsRowIsAKitFailure) {
    ASSERT_EQ(DB_OK, conn.CreateCatalog(catalogPath, false, false));
    {
        xbase::Code4 code;
        xbase::Data4 d;
        ASSERT_EQ(0, d.open(code, (catalogPath + "/Config.dbf").c_str()));
        ASSERT_EQ(0, d.zap(1, 1000000000L));
        d.close();
    }
    EXPECT_EQ(DB_KIT_ERROR, conn.Connect(catalogPath, DB_MODE_SHARED));
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_NE(0, conn.Core()->LastKitError());
}

// The stored path always ends in one separator, given with or without it;
// optimisation windows open only on shared connections.
TEST_F(CatalogTest, PathFormAndWindowsOfTheOpenModes) {
    ASSERT_EQ(DB_OK, conn.CreateCatalog(catalogPath, false, false));
    struct Case {
        std::string path;
        int mode;
        bool window;
    };
    const std::vector<Case> cases = {{catalogPath, DB_MODE_SHARED, true},
                                     {catalogPath + "/", DB_MODE_EXCLUSIVE, false},
                                     {catalogPath, DB_MODE_READONLY, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(DB_OK, conn.Connect(c.path, c.mode));
        EXPECT_EQ(catalogPath + "/", conn.GetDBPath());
        EXPECT_EQ(c.mode, conn.GetOpenMode());
        EXPECT_EQ(c.window ? DB_BAD_ARGUMENT : DB_OK, conn.StartOptimization(8));
        EXPECT_FALSE(conn.IsOptimizing());
        EXPECT_EQ(DB_OK, conn.StartOptimization(1));
        EXPECT_EQ(c.window, conn.IsOptimizing());
        EXPECT_EQ(c.window ? DB_OPTIMIZING : DB_OK, conn.StartOptimization(1));
        EXPECT_EQ(DB_OK, conn.EndOptimization());
        EXPECT_FALSE(conn.IsOptimizing());
        conn.Disconnect();
    }
}

// Copying a table of another folder in: the data file may be optional, the
// index is required, the memo file is taken when there is one.
TEST_F(CatalogTest, CopyTableTakesTheFilesThatExist) {
    ASSERT_EQ(DB_OK, conn.CreateCatalog(catalogPath, false, false));
    const std::string src = dir.file("src");
    fs::create_directories(src);
    auto put = [](const std::string& f, const std::string& text) { std::ofstream(f, std::ios::binary) << text; };
    for (const char* ext : {"dbf", "cdx", "fpt"}) put(src + "/Full." + ext, std::string("full ") + ext);
    for (const char* ext : {"dbf", "cdx"}) put(src + "/NoMemo." + ext, std::string("nomemo ") + ext);
    put(src + "/NoIndex.dbf", "noindex dbf");
    // An older read-only copy in the catalog is replaced.
    put(catalogPath + "/Full.dbf", "old");
    fs::permissions(catalogPath + "/Full.dbf", fs::perms::owner_read);

    struct Case {
        const char* table;
        bool optional;
        int expect;
        std::vector<const char*> copied;  // extensions present afterwards
    };
    const std::vector<Case> cases = {
        {"Full", false, DB_OK, {"dbf", "cdx", "fpt"}},
        {"NoMemo", false, DB_OK, {"dbf", "cdx"}},
        {"NoIndex", false, DB_NOT_FOUND, {"dbf"}},
        {"Absent", true, DB_OK, {}},
        {"Absent", false, DB_NOT_FOUND, {}},
        {"../Full", false, DB_BAD_ARGUMENT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.optional ? " optional" : ""));
        EXPECT_EQ(c.expect, conn.Core()->CopyTable(src, c.table, c.optional));
        for (const char* ext : {"dbf", "cdx", "fpt"}) {
            const std::string f = catalogPath + "/" + c.table + "." + ext;
            const bool want = std::find_if(c.copied.begin(), c.copied.end(),
                                           [&](const char* e) { return std::string(e) == ext; }) != c.copied.end();
            EXPECT_EQ(want, fs::exists(f)) << f;
            if (want) {
                EXPECT_EQ(readAll(src + "/" + c.table + "." + ext), readAll(f));
            }
        }
    }
}

// Closing every table keeps the table objects; opening them again gives
// the same catalog (backup and restore copy the files in between).
TEST_F(CatalogTest, TablesCloseAndOpenAgain) {
    CreateAndConnect();
    const std::int64_t top = AddRoot();
    const std::int64_t id = AddAsset(top, "kept.jpg");
    CDBTableManager* m = conn.Core()->TableManager();
    ASSERT_EQ(DB_OK, m->CloseTables());
    EXPECT_FALSE(m->AssetTable()->IsOpen());
    EXPECT_FALSE(m->ThumbTable(1)->IsOpen());
    ASSERT_EQ(DB_OK, m->OpenTables(0));
    EXPECT_TRUE(m->ThumbTable(1)->IsOpen());
    std::int64_t found = 0;
    EXPECT_EQ(DB_OK, conn.GetQueryInterface()->GetAssetID(top, "kept.jpg", &found));
    EXPECT_EQ(id, found);
    EXPECT_EQ(id + 1, AddAsset(top, "next.jpg"));
}

TEST_F(CatalogTest, MissingTableFailsTheOpen) {
    ASSERT_EQ(DB_OK, conn.CreateCatalog(catalogPath, false, false));
    fs::remove(catalogPath + "/Folder.dbf");
    EXPECT_EQ(DB_TABLE_MISSING, conn.Connect(catalogPath, DB_MODE_SHARED));
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_FALSE(fs::exists(catalogPath + "/Folder.dbf"));  // nothing is re-created
}

TEST_F(CatalogTest, DeleteCatalogNeedsExclusiveMode) {
    CreateAndConnect(DB_MODE_SHARED);
    EXPECT_EQ(DB_NEEDS_EXCLUSIVE, conn.DeleteCatalog());
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_EXCLUSIVE));
    EXPECT_EQ(DB_OK, conn.DeleteCatalog());
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_FALSE(fs::exists(catalogPath + "/Asset.dbf"));
    EXPECT_FALSE(fs::exists(catalogPath + "/ver.bin"));
    EXPECT_EQ(DB_NO_CATALOG, conn.Connect(catalogPath, DB_MODE_SHARED));
}

// Every file directly or deeper under the folder, as names relative to it.
std::vector<std::string> filesUnder(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(fs::relative(it->path(), folder).string());
    return out;
}

TEST_F(CatalogTest, DeleteCatalogLeavesNothingOfTheCatalog) {
    CreateAndConnect(DB_MODE_EXCLUSIVE);
    CDBTableManager* tm = conn.Core()->TableManager();
    ASSERT_FALSE(tm->ThumbTables().empty());
    // A thumbnail table whose definition is gone still belongs to the catalog.
    std::ofstream(catalogPath + "/Thumb99.dbf") << "x";
    ASSERT_GT(filesUnder(catalogPath).size(), 30u);
    EXPECT_EQ(DB_OK, conn.DeleteCatalog());
    EXPECT_FALSE(fs::exists(catalogPath)) << ::testing::PrintToString(filesUnder(catalogPath));
}

TEST_F(CatalogTest, DeleteCatalogKeepsUserFilesAndNeverLeavesTheFolder) {
    CreateAndConnect(DB_MODE_EXCLUSIVE);
    // A stored table name that points outside the catalog folder.
    CDBFieldSetTableRec rec;
    rec.NAME = "../Escape";
    ASSERT_EQ(DB_OK, conn.Core()->TableManager()->FieldSetTableTable()->AddTable(rec));
    const std::string outside = fs::path(catalogPath).parent_path().string() + "/Escape.dbf";
    std::ofstream(outside) << "user data";
    std::ofstream(catalogPath + "/notes.txt") << "mine";
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_EXCLUSIVE));
    ASSERT_NE(nullptr, conn.Core()->TableManager()->SubTable(rec.FS_TABL_ID));

    EXPECT_EQ(DB_OK, conn.DeleteCatalog());
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(std::vector<std::string>{"notes.txt"}, filesUnder(catalogPath));
}

TEST_F(CatalogTest, DeleteCatalogOfAnotherFolderRemovesThatCatalogOnly) {
    const std::string other = dir.file("other");
    CDBConnection second;
    ASSERT_EQ(DB_OK, second.CreateCatalog(other, false, false));
    CreateAndConnect(DB_MODE_EXCLUSIVE);
    EXPECT_EQ(DB_OK, conn.DeleteCatalog(&other));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_TRUE(fs::exists(catalogPath + "/Asset.dbf"));
    EXPECT_TRUE(fs::exists(catalogPath + "/ver.bin"));
}

TEST_F(CatalogTest, ChangesAreNotifiedAndMergedUntilDrained) {
    CreateAndConnect();
    std::int64_t top = AddRoot();
    DrainUpdateNotifications();
    AddAsset(top, "a.jpg");
    AddAsset(top, "b.jpg");
    auto n = DrainUpdateNotifications();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ(DB_CHANGE_ALL, n[0].flags);
    EXPECT_EQ(conn.GetDBPath(), n[0].path);

    // Inside an optimisation window the changes are held back and posted once.
    ASSERT_EQ(DB_OK, conn.StartOptimization(1));
    EXPECT_EQ(DB_OPTIMIZING, conn.StartOptimization(1));
    AddAsset(top, "c.jpg");
    EXPECT_TRUE(DrainUpdateNotifications().empty());
    conn.EndOptimization();
    EXPECT_EQ(1u, DrainUpdateNotifications().size());
    EXPECT_EQ(DB_BAD_ARGUMENT, conn.StartOptimization(8));
    // A window with no change posts nothing.
    ASSERT_EQ(DB_OK, conn.StartOptimization(2));
    conn.EndOptimization();
    EXPECT_TRUE(DrainUpdateNotifications().empty());
}

// An optimisation window locks its tables whole: another connection cannot
// write them until the window ends, and the window's own writes need no
// record locks.
TEST_F(CatalogTest, OptimizationWindowLocksItsTables) {
    CreateAndConnect();
    const std::int64_t top = AddRoot();
    const std::int64_t id = AddAsset(top, "a.jpg");
    CDBConnection other;
    ASSERT_EQ(DB_OK, other.Connect(catalogPath, DB_MODE_SHARED));
    other.Core()->Code4()->lockAttempts = 1;

    ASSERT_EQ(DB_OK, conn.StartOptimization(1 | 2));
    EXPECT_TRUE(conn.IsOptimizing());
    for (int i = 0; i < 10; ++i) AddAsset(top, "w" + std::to_string(i) + ".jpg");
    CDBAssetRec r;
    std::uint64_t mask = AssetMask::DEFAULT_READ;
    ASSERT_EQ(DB_OK, other.GetAssetInterface()->GetAssetInfo(id, mask, &r));
    r.RATING = 2;
    r.FieldMask = 1ull << 25;
    EXPECT_EQ(DB_LOCKED, other.GetAssetInterface()->EditAsset(&r));
    // A second window on another connection cannot take the locks either.
    EXPECT_EQ(DB_LOCKED, other.StartOptimization(1));
    EXPECT_FALSE(other.IsOptimizing());
    conn.EndOptimization();
    EXPECT_FALSE(conn.IsOptimizing());

    ASSERT_EQ(DB_OK, other.GetAssetInterface()->GetAssetInfo(id, mask, &r));
    r.RATING = 2;
    r.FieldMask = 1ull << 25;
    EXPECT_EQ(DB_OK, other.GetAssetInterface()->EditAsset(&r));
    std::int64_t found = 0;
    EXPECT_EQ(DB_OK, other.GetQueryInterface()->GetAssetID(top, "w9.jpg", &found));
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

// Notifications of one kind merge whatever catalog they come from (the
// first one's path stays); the payload form carries the change flags.
TEST(UpdateNotif, MergeByKindAndPayloadRoundTrip) {
    CDBUpdateNotif first;
    first.path = "/a/";
    first.flags = 16;
    CDBUpdateNotif second;
    second.path = "/b/";
    second.flags = 128;
    second.delivery = 0;
    EXPECT_TRUE(first.Merge(second));
    EXPECT_EQ(144u, first.flags);
    EXPECT_EQ("/a/", first.path);
    EXPECT_EQ(1, first.delivery);
    CDBUpdateNotif other;
    other.kind = 0;
    other.flags = 1;
    EXPECT_FALSE(first.Merge(other));
    EXPECT_EQ(144u, first.flags);

    const std::string payload = first.Pack();
    EXPECT_EQ(std::string("\x90\0\0\0", 4), payload);
    CDBUpdateNotif back;
    EXPECT_FALSE(back.Unpack("abc"));
    EXPECT_TRUE(back.Unpack(payload));
    EXPECT_EQ(144u, back.flags);

    DrainUpdateNotifications();
    PostUpdateNotification(first);
    PostUpdateNotification(second);
    const auto queued = DrainUpdateNotifications();
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ("/a/", queued[0].path);
}

// Every entry of the error log: UTC time with milliseconds, the type
// ("Codebase" for kit errors, else the code), the severity and the
// description exactly as given.
TEST_F(CatalogTest, ErrorLogEntriesCarryTypeSeverityAndTheTextAsGiven) {
    CDBConnectionCore* core = conn.Core();
    core->LogError(DB_TABLE_MISSING, "Warning", "Thumb2.dbf is 100% gone %s %d");
    core->LogError(DB_KIT_ERROR, "Error", "bad header");
    std::ifstream log(dir.file("DBErrors.log"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    const std::regex entry(
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}; Error Type: 1055; Error Severity: Warning\n"
        "\tDescription: Thumb2\\.dbf is 100% gone %s %d\n\n"
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}; Error Type: Codebase; Error Severity: Error\n"
        "\tDescription: bad header\n\n");
    EXPECT_TRUE(std::regex_match(text, entry)) << text;
}

}  // namespace
}  // namespace cat::test
