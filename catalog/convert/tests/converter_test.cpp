// Old catalogs of every format 7.0 to Vrel 5.0, made here from their table
// layouts, brought into the current layout; damaged ones refused with the
// old catalog and the catalog left as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "catalog/api/db_maintenance_interface.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/convert/db_converters.h"
#include "catalog/convert/tests/old_catalog.h"
#include "catalog/tables/db_asset_join_table.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_date_info_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_fts_word_table.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tables/db_thumb_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

struct Format {
    int kind;   // the version code
    int minor;  // Config's MINOR_VER
    const char* name;
};

const Format kFormats[] = {{4, 0, "7.0"},      {5, 2, "8.0"},      {7, 3, "Vrel 1.x with develop settings"},
                           {8, 4, "9.0"},      {9, 5, "10"},       {11, 6, "Vrel 2.5"},
                           {13, 7, "Vrel 3.0"}, {15, 8, "Vrel 4.0"}, {17, 9, "Vrel 5.0"}};

class ConvertTest : public ConverterTest {
protected:
    static long Assets(CDBConnection& c) {
        long n = 0;
        c.Core()->TableManager()->AssetTable()->GetRecordCount(false, n);
        return n;
    }
};

CDBTimestamp Day(int y, int m, int d) { return JoinTimestamp({y, m, d, 12, 0, 0, 0}); }

TEST_F(ConvertTest, EveryFormatComesIntoTheCurrentLayout) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string oldFolder = dir.file(std::string("old-") + std::to_string(f.kind));
        OldCatalog old(oldFolder, f.minor);
        old.Write();
        const auto before = FolderBytes(oldFolder);
        CDBConnection c;
        OpenTarget(c, std::string("new-") + std::to_string(f.kind));
        ASSERT_EQ(DB_OK, Convert(c, f.kind, oldFolder));
        EXPECT_EQ(before, FolderBytes(oldFolder)) << "the old catalog was written";
        CDBTableManager* tm = c.Core()->TableManager();

        // Assets keep their ids, texts come as UTF-8 whatever the old encoding.
        CDBAssetRec a;
        const std::uint64_t mask = AssetMask::DEFAULT_READ | AssetMask::LABEL | (1ull << 34) | (1ull << 26);
        ASSERT_EQ(DB_OK, tm->AssetTable()->GetAssetInfo(10, mask, a));
        EXPECT_EQ("a.jpg", a.NAME);
        EXPECT_EQ(3, a.RATING);
        EXPECT_EQ("caf\xC3\xA9", a.CAPTION);
        EXPECT_EQ(Day(2020, 5, 1), a.EXIFDATE);
        EXPECT_EQ(12345, a.SIZE);
        for (std::int64_t id : {20, 35}) EXPECT_EQ(DB_OK, tm->AssetTable()->CheckAssetExists(id)) << id;
        // The word index knows the converted texts.
        CDBIDVector found;
        EXPECT_EQ(DB_OK, tm->FTSJoinTable()->FindAssetsByWord("CAF\xC3\x89", found, *tm->FTSWordTable()));
        EXPECT_EQ(CDBIDVector{10}, found);
        // New rows count on past the old ids.
        CDBAssetRec fresh;
        fresh.FOLDER_ID = 12;
        fresh.FILE_TP_ID = 2;
        fresh.NAME = "new.jpg";
        ASSERT_EQ(DB_OK, c.GetAssetInterface()->AddAsset(&fresh));
        EXPECT_GT(fresh.ASSET_ID, 35);

        // Roots and folders with their ids.
        CDBFolderRootRec root;
        root.FOLD_RT_ID = 7;
        ASSERT_EQ(DB_OK, tm->FolderRootTable()->GetRecord(root));
        EXPECT_EQ("Disc caf\xC3\xA9", root.NAME);
        CDBFolderRec folder;
        folder.FOLDER_ID = 12;
        ASSERT_EQ(DB_OK, tm->FolderTable()->GetRecord(folder));
        EXPECT_EQ(11, folder.PRNT_ID);

        // The legacy keyword list became keywords, assigned as the list was.
        int created = 0;
        std::int64_t dogs = 0;
        ASSERT_EQ(DB_OK, tm->KeywordTable()->FindOrCreatePath("Animals\\Dogs", false, created, dogs));
        ASSERT_GT(dogs, 0);
        CDBIDVector tagged;
        ASSERT_EQ(DB_OK, tm->JoinKeywordAssetTable()->GetGroupAssetIDs(dogs, tagged));
        EXPECT_EQ(CDBIDVector{10}, tagged);

        // Category roots: the temporary one stays behind, icons are renumbered.
        CDBCategoryRootRec family, temporary;
        ASSERT_EQ(DB_OK, tm->CategoryRootTable()->FindByName("Family", family));
        EXPECT_EQ(4, family.CAT_ROOTID);
        EXPECT_EQ(f.minor == 0 ? 5 + 16871 : 5 + 1000, family.ICON_ID);
        EXPECT_NE(DB_OK, tm->CategoryRootTable()->FindByName("Temporary categories 2007", temporary));
        CDBIDVector kids;
        ASSERT_EQ(DB_OK, tm->JoinCategoryAssetTable()->GetGroupAssetIDs(40, kids));
        EXPECT_EQ(CDBIDVector{10}, kids);
        if (old.RowByRow("Category")) {
            // Categories of the temporary root go with it, and their assignments.
            CDBCategoryRec scratch;
            scratch.ID = 60;
            EXPECT_NE(DB_OK, tm->CategoryTable()->GetRecord(scratch));
        }

        if (f.minor == 0) {
            // A device identified as "0" is dropped; " 0" is another identity.
            CDBSyncDeviceList devices;
            ASSERT_EQ(DB_OK, tm->SyncDeviceTable()->GetSyncDeviceList(devices));
            EXPECT_EQ((std::vector<std::int64_t>{1, 3}), devices.Ids());
            EXPECT_EQ("RULES", devices.Find(1)->Rules);
            // Thumbnails come only for assets on "PhotoDisc" roots (that spelling).
            for (std::int64_t table : {1, 2}) {
                CDBThumbnailRec t;
                EXPECT_EQ(DB_OK, tm->ThumbTable(table)->GetThumbnailByAssetID(20, t)) << table;
                EXPECT_EQ("abc", t.Image);
                EXPECT_NE(DB_OK, tm->ThumbTable(table)->GetThumbnailByAssetID(35, t)) << table;
            }
        }
        if (f.kind == 7) {
            EXPECT_NE(std::string::npos, a.RPP.find("<int id=\"WBTemperature\">5105</int>")) << a.RPP;
            EXPECT_NE(std::string::npos, a.RPP.find("<int id=\"ApplyWB\">1</int>")) << a.RPP;
        }
        if (f.minor >= 3 && f.kind != 7) {
            EXPECT_EQ(std::string::npos, a.RPP.find("ApplyWB"));
        }
        if (f.minor == 4) {
            CDBDateInfoRec day;
            EXPECT_EQ(DB_OK, tm->DateInfoTable()->GetDateInfoByDate(JoinTimestamp({2007, 3, 15, 0, 0, 0, 0}), day, {}));
            EXPECT_EQ("Trip", day.DESC);
        }
        // A metadata table of fewer fields: the asset is to be read again.
        if (f.minor >= 2) {
            EXPECT_EQ(255, a.HASEXIFSCN & 0xFF);
        }
        if (f.minor == 9) {
            EXPECT_EQ("Red", a.LABEL);
        }
        c.Disconnect();
    }
}

TEST_F(ConvertTest, ProgressGoesToTheQueue) {
    OldCatalog old(dir.file("old"), 0);
    old.Write();
    CDBConnection c;
    OpenTarget(c, "new");
    CQueryResultQueue queue(4);
    std::vector<std::tuple<std::string, int, int>> reports;
    std::thread reader([&] {
        for (;;) {
            void* payload = nullptr;
            int status = 0, percent = 0;
            if (!queue.Pop(payload, status, percent)) return;
            std::unique_ptr<std::string> text(static_cast<std::string*>(payload));
            reports.emplace_back(text ? *text : std::string(), status, percent);
            if (status != QUERY_IN_PROGRESS) return;
        }
    });
    EXPECT_EQ(DB_OK, Convert(c, 4, old.folder(), &queue));
    reader.join();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ("Converting the catalog", std::get<0>(reports.front()));
    EXPECT_EQ(std::make_tuple(std::string(), REQUEST_OK, 100), reports.back());
    for (std::size_t i = 2; i + 1 < reports.size(); ++i)
        EXPECT_LT(std::get<2>(reports[i - 1]), std::get<2>(reports[i])) << "percentages rise";
}

struct Refusal {
    const char* what;
    int kind, minor;
    std::function<void(const std::string& folder)> damage;
    int code;
};

void Overwrite(const std::string& file, std::size_t at, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(ConvertTest, DamagedOldCatalogsAreRefusedAndNothingChanges) {
    const Refusal cases[] = {
        {"asset table header garbage", 4, 0, [](const std::string& d) { Overwrite(d + "/Asset.dbf", 0, std::string(32, '\xFF')); },
         DB_TABLE_NOT_OPEN},
        {"asset table cut short", 11, 6,
         [](const std::string& d) { fs::resize_file(d + "/Asset.dbf", 40); }, DB_TABLE_NOT_OPEN},
        {"copied table of another layout", 5, 2,
         [](const std::string& d) {
             OldCatalog::MakeTable(d + "/FileType.dbf", {{"FILE_TP_ID", 'B', 8}, {"NAME", 'C', 10}}, {}, {});
         },
         DB_TABLE_NOT_OPEN},
        {"copied table without its index", 13, 7, [](const std::string& d) { fs::remove(d + "/Category.cdx"); },
         DB_TABLE_NOT_OPEN},
        {"no configuration", 8, 4, [](const std::string& d) { fs::remove(d + "/Config.dbf"); }, DB_NOT_FOUND},
        {"no asset table", 17, 9, [](const std::string& d) { fs::remove(d + "/Asset.dbf"); }, DB_NOT_FOUND},
        {"7.0 converter, 8.0 catalog", 4, 2, [](const std::string&) {}, DB_NEWER_VERSION},
        {"9.0 converter, 8.0 catalog", 8, 2, [](const std::string&) {}, DB_OLDER_VERSION},
        {"10 converter, 9.0 catalog", 9, 4, [](const std::string&) {}, DB_OLDER_VERSION},
        {"major version 2", 7, 3,
         [](const std::string& d) {
             OldCatalog::MakeTable(d + "/Config.dbf", {{"MAJOR_VER", 'I', 4}, {"MINOR_VER", 'I', 4}}, {},
                                   {{{"MAJOR_VER", 2}, {"MINOR_VER", 3}}});
         },
         DB_NEWER_VERSION},
    };
    int n = 0;
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.what);
        const std::string folder = dir.file("old-" + std::to_string(++n));
        OldCatalog old(folder, r.minor);
        old.Write();
        r.damage(folder);
        const auto oldBytes = FolderBytes(folder);
        CDBConnection c;
        OpenTarget(c, "new-" + std::to_string(n));
        EXPECT_EQ(r.code, Convert(c, r.kind, folder));
        EXPECT_EQ(oldBytes, FolderBytes(folder));
        EXPECT_EQ(0, Assets(c));
        CDBFolderRootList roots;
        EXPECT_EQ(DB_OK, c.Core()->TableManager()->FolderRootTable()->GetRecordList(roots, false));
        EXPECT_EQ(0u, roots.Count());
        c.Disconnect();
        // No work folder is left beside the catalog.
        int entries = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) entries += e.path().filename().string().find("new-" + std::to_string(n)) == 0;
        EXPECT_EQ(1, entries);
    }
}

TEST_F(ConvertTest, TheOldCatalogCannotBeTheCatalogItself) {
    CDBConnection c;
    OpenTarget(c, "self");
    OldCatalog old(dir.file("self"), 5);
    EXPECT_EQ(DB_BAD_ARGUMENT, Convert(c, 9, dir.file("self")));
}

TEST_F(ConvertTest, LocalFolderRootsOfAnOldCatalog) {
    OldCatalog old(dir.file("old"), 2);
    old.Write();
    OldCatalog::AppendRows(dir.file("old") + "/FolderRoot.dbf",
                           {{{"FOLD_RT_ID", 9}, {"NAME", "Stick"}, {"ROOT_TYPE", "LOCAL"}}});
    CDBConnection c;
    OpenTarget(c, "new");
    CDBFolderRootList roots;
    ASSERT_EQ(DB_OK, c.Core()->MaintenanceInterface()->GetConversionFolderRootList(5, dir.file("old"), &roots));
    EXPECT_EQ((std::vector<std::int64_t>{3, 9}), roots.Ids());
}

// The white balance of the old develop processing, and the fixed entries.
TEST(WhiteBalance, RemapsTemperatureAndTint) {
    CDBVrel1XConverter converter(nullptr, "/nowhere", nullptr, nullptr, nullptr, true);
    auto doc = [](int t, int n, int multipliers) {
        return "<parameters>\n\t\t<int id=\"WBTemperature\">" + std::to_string(t) + "</int>\n\t\t<int id=\"WBTint\">" +
               std::to_string(n) + "</int>\n\t\t<int id=\"UseMultipliersForAsShotWhiteBalance\">" +
               std::to_string(multipliers) + "</int>\n</parameters>";
    };
    struct Case {
        int t, n, temperature, tint;
    };
    const Case cases[] = {
        {1920, 0, 5000, 0},  {1920, 25, 5105, 6}, {1710, 0, 5000, 0},   {1709, 0, 4800, 10},
        {1500, -200, 4130, -9}, {1500, 200, 9483, 84}, {60000, 400, 50000, 150}, {1000, -150, 3980, -72},
    };
    for (const Case& c : cases) {
        std::string out;
        converter.RemapWhiteBalance(doc(c.t, c.n, 0), out);
        const DevelopParamsText p(out);
        EXPECT_EQ(c.temperature, p.GetInt("WBTemperature")) << c.t << "/" << c.n;
        EXPECT_EQ(c.tint, p.GetInt("WBTint")) << c.t << "/" << c.n;
        EXPECT_EQ(1, p.GetInt("ApplyWB"));
        EXPECT_NE(std::string::npos, out.find("\t\t<float id=\"Point1_Y\">0.500000</float>\n"));
        EXPECT_NE(std::string::npos, out.find("<int id=\"CroppedRotatedHeight\">0</int>\n</parameters>"));
    }
    // As-shot multipliers keep the white balance; the fixed entries still come.
    std::string out;
    converter.RemapWhiteBalance(doc(1920, 25, 1), out);
    const DevelopParamsText kept(out);
    EXPECT_EQ(1920, kept.GetInt("WBTemperature"));
    EXPECT_EQ(0, kept.GetInt("ApplyWB"));
    EXPECT_NE(std::string::npos, out.find("<int id=\"CroppedRotatedHeight\">0</int>"));
    // A text that is no parameters document stays as it is.
    converter.RemapWhiteBalance("x", out);
    EXPECT_EQ("x", out);
}

}  // namespace
}  // namespace cat::test
