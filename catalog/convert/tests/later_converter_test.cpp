// Catalogs of table layouts 1.10 to 1.17, made here from their layouts,
// brought into the current layout by the converter of each version code;
// damaged ones refused with their codes, the old catalog left byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "catalog/api/db_maintenance_interface.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/convert/db_converters.h"
#include "catalog/convert/tests/old_catalog.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tests/catalog_fixture.h"
#include "platform/xbase/data4.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

struct Layout {
    int kind;   // the version code
    int minor;  // Config's MINOR_VER
    bool rowRoots;
    char assetForm;
    int exifForm;  // 0 copied, 1 makers' note dropped, 2 kept
};

const Layout kLayouts[] = {{19, 10, true, 'A', 1},  {20, 11, false, 'A', 1}, {22, 11, true, 'A', 2},
                           {24, 12, true, 'A', 2},  {27, 13, true, 'B', 2},  {31, 15, false, 'B', 0},
                           {35, 16, false, 'C', 0}, {38, 17, false, 'D', 0}};

using LaterConvertTest = ConverterTest;

TEST_F(LaterConvertTest, EveryLayoutComesIntoTheCurrentOne) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE("version code " + std::to_string(l.kind));
        const std::string oldFolder = dir.file("old-" + std::to_string(l.kind));
        OldCatalog old(oldFolder, l.minor, l.rowRoots);
        old.Write();
        const auto before = FolderBytes(oldFolder);
        CDBConnection c;
        OpenTarget(c, "new-" + std::to_string(l.kind));
        const CDBTimestamp start = TimestampNow();
        ASSERT_EQ(DB_OK, Convert(c, l.kind, oldFolder));
        EXPECT_EQ(before, FolderBytes(oldFolder)) << "the old catalog was written";
        CDBTableManager* tm = c.Core()->TableManager();

        // Assets by name with their old ids; an id with a fraction is cut.
        CDBAssetRec a, b, sea, cut;
        const std::uint64_t all = ~0ull;
        ASSERT_EQ(DB_OK, tm->AssetTable()->GetAssetInfo(10, all, a));
        ASSERT_EQ(DB_OK, tm->AssetTable()->GetAssetInfo(20, all, b));
        ASSERT_EQ(DB_OK, tm->AssetTable()->GetAssetInfo(35, all, sea));
        ASSERT_EQ(DB_OK, tm->AssetTable()->GetAssetInfo(41, all, cut));
        EXPECT_EQ("a.jpg", a.NAME);
        EXPECT_EQ("caf\xC3\xA9", a.CAPTION);
        EXPECT_EQ("Red", a.LABEL);
        EXPECT_EQ(3, a.RATING);
        EXPECT_EQ(1, a.TAGGED);
        EXPECT_EQ("d.jpg", cut.NAME) << "names lose trailing blanks";
        EXPECT_EQ("sea  ", sea.CAPTION) << "other texts keep them";
        // An empty modification time is the time of the conversion.
        EXPECT_GE(b.FTMODIFIED, start);
        EXPECT_EQ(0, sea.FTCREATED);
        EXPECT_GE(a.QELDBLMT, start);
        // Flags: -1 is no, 2 is unset.
        EXPECT_EQ(255, sea.ISHIDDEN & 0xFF);
        EXPECT_EQ(0, sea.ISREADONLY);
        EXPECT_EQ(l.assetForm >= 'B' ? "snap" : "", sea.SNAPSHOTS);
        EXPECT_EQ(l.assetForm >= 'C' ? "memo" : "", sea.RSVDMEMO1);
        EXPECT_EQ(l.assetForm >= 'C' ? 1 : 0, sea.ISREMOTE);
        EXPECT_EQ(l.assetForm == 'D' ? 1 : 0, sea.RSVDBOOL1);
        EXPECT_EQ(l.assetForm == 'D' ? JoinTimestamp({2021, 1, 1, 12, 0, 0, 0}) : 0, sea.LMTFACESCN);
        // Faces named by hand or recognised mark their assets.
        const int unset = CDBAssetRec().FACEEBDPD;
        EXPECT_EQ(l.assetForm == 'D' ? 1 : unset, b.FACEEBDPD);
        EXPECT_EQ(l.assetForm == 'D' ? 1 : unset, sea.FACEEBDPD);
        EXPECT_EQ(unset, a.FACEEBDPD);

        // Category roots: row by row they drop the temporary root and move
        // the icons; copied they are as stored.
        CDBCategoryRootRec family, temporary;
        ASSERT_EQ(DB_OK, tm->CategoryRootTable()->FindByName("Family", family));
        EXPECT_EQ(l.rowRoots ? 1005 : 5, family.ICON_ID);
        EXPECT_EQ(l.rowRoots ? DB_NOT_FOUND : DB_OK,
                  tm->CategoryRootTable()->FindByName("Temporary categories 2007", temporary) == DB_OK ? DB_OK
                                                                                                        : DB_NOT_FOUND);
        CDBFolderRootRec root;
        root.FOLD_RT_ID = 7;
        ASSERT_EQ(DB_OK, tm->FolderRootTable()->GetRecord(root));
        EXPECT_EQ("Disc caf\xC3\xA9", root.NAME);

        // The makers' note: dropped or kept, and the assets to scan again.
        CDBAssetRec scan10, scan35;
        ASSERT_EQ(DB_OK, tm->AssetTable()->GetAssetInfo(10, 1ull << 26, scan10));
        ASSERT_EQ(DB_OK, tm->AssetTable()->GetAssetInfo(35, 1ull << 26, scan35));
        if (l.exifForm != 0) {
            xbase::Data4* exif = nullptr;
            for (CDBSubTableBase* sub : tm->SubTables())
                if (std::string(sub->TableName()) == "AssetExif") exif = sub->GetData4();
            ASSERT_TRUE(exif);
            const int noteAt = exif->fieldNumber(old.noteColumn), makeAt = exif->fieldNumber(old.makeColumn);
            ASSERT_GT(noteAt, 0);
            const bool makeFirst = makeAt > 0 && makeAt < noteAt;
            EXPECT_EQ(l.exifForm == 1 || makeFirst ? 255 : 0, scan10.HASEXIFSCN & 0xFF);
            EXPECT_EQ(l.exifForm == 1 ? 255 : 0, scan35.HASEXIFSCN & 0xFF);
            // The note's text is kept only by the second form.
            exif->select(nullptr);
            ASSERT_EQ(0, exif->top());
            xbase::Field4 note(*exif, noteAt);
            const std::string kept =
                note.type() == 'M' || note.type() == 'X' ? xbase::Field4memo(note).str() : note.str();
            EXPECT_EQ(l.exifForm == 2 ? "note" : "", kept.substr(0, kept.find_last_not_of(' ') + 1));
        }

        if (l.minor == 13) {
            // Collection icons moved into the current range.
            for (auto [id, icon] : {std::pair{5, 18335}, {6, 18999}, {7, 18000}}) {
                CDBCollectionRec col;
                col.ID = id;
                ASSERT_EQ(DB_OK, tm->CollectionTable()->GetCollectionInfo(col)) << id;
                EXPECT_EQ(icon, col.ICON_ID) << id;
            }
        }
        c.Disconnect();
    }
}

TEST_F(LaterConvertTest, CollectionIconsFollowTheirAttributes) {
    struct Case {
        int icon, attribs, expected;
    } cases[] = {{0, 0x50, 18335}, {-1, 0x40, 18336}, {0, 0, 18334}, {17999, 0, 18999}, {18000, 0x10, 18000}, {5, 0, 1005}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CDBVrel90Converter::CollectionIcon(c.icon, c.attribs)) << c.icon << " " << c.attribs;
}

TEST_F(LaterConvertTest, DamagedCatalogsAreRefusedAndLeftAsTheyWere) {
    struct Refusal {
        const char* what;
        int kind;
        int minor;
        std::function<void(const std::string&)> damage;
        int code;
    };
    auto config = [](int major, int minor) {
        return [major, minor](const std::string& folder) {
            fs::remove(folder + "/Config.dbf");
            OldCatalog::MakeTable(folder + "/Config.dbf", {{"MAJOR_VER", 'I', 4}, {"MINOR_VER", 'I', 4}}, {},
                                  {{{"MAJOR_VER", major}, {"MINOR_VER", minor}}});
        };
    };
    const Refusal cases[] = {
        {"no Config.dbf", 38, 17, [](const std::string& f) { fs::remove(f + "/Config.dbf"); }, DB_NOT_FOUND},
        {"an empty Config.dbf", 38, 17,
         [](const std::string& f) {
             fs::remove(f + "/Config.dbf");
             OldCatalog::MakeTable(f + "/Config.dbf", {{"MAJOR_VER", 'I', 4}, {"MINOR_VER", 'I', 4}}, {}, {});
         },
         DB_KIT_ERROR},
        {"a newer major version", 38, 17, config(2, 17), DB_NEWER_VERSION},
        {"an older major version", 38, 17, config(0, 17), DB_OLDER_VERSION},
        {"a newer minor version is not this converter's", 31, 15, config(1, 16), DB_OLDER_VERSION},
        {"layout 1.14 has no converter", 31, 15, config(1, 14), DB_OLDER_VERSION},
        {"the keyword index is missing", 35, 16, [](const std::string& f) { fs::remove(f + "/Keyword.cdx"); },
         DB_NOT_FOUND},
        {"the asset table has no SIZE", 27, 13,
         [](const std::string& f) {
             fs::remove(f + "/Asset.dbf");
             OldCatalog::MakeTable(f + "/Asset.dbf", {{"ASSET_ID", 'B', 8}, {"NAME", 'C', 20}}, {},
                                   {{{"ASSET_ID", 1}, {"NAME", "x"}}});
         },
         DB_KIT_ERROR},
        {"the collections are missing", 27, 13, [](const std::string& f) { fs::remove(f + "/Collection.dbf"); },
         DB_NOT_FOUND},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.what);
        const std::string folder = dir.file(std::string("old-") + r.what);
        OldCatalog old(folder, r.minor);
        old.Write();
        r.damage(folder);
        const auto before = FolderBytes(folder);
        CDBConnection c;
        OpenTarget(c, std::string("new-") + r.what);
        const auto catalogBefore = FolderBytes(c.Core()->Path());
        EXPECT_EQ(r.code, Convert(c, r.kind, folder));
        EXPECT_EQ(before, FolderBytes(folder));
        long assets = -1;
        c.Core()->TableManager()->AssetTable()->GetRecordCount(false, assets);
        EXPECT_EQ(0, assets) << "the catalog took part of the conversion";
        c.Disconnect();
    }
    // Codes without a converter never reach one.
    CDBConnection c;
    OpenTarget(c, "new-none");
    for (int kind : {29, 33, 40}) EXPECT_EQ(DB_NO_CATALOG, Convert(c, kind, dir.file("old-no Config.dbf"))) << kind;
}

}  // namespace
}  // namespace cat::test
