// Backups, restores, exports and imports of whole catalogs: a restored
// catalog equals its backed-up state table by table, an exported catalog
// brought into an empty one gives the same trees and assignments, and a
// restore or an import that fails half-way leaves the catalog as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "catalog/api/db_category_interface.h"
#include "catalog/api/db_collection_interface.h"
#include "catalog/api/db_keyword_interface.h"
#include "catalog/api/db_maintenance_interface.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/engine/db_xml_file.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tables/db_thumb_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

const char* const kDocuments = "<Local\\0A0B0C0D>\\home\\Documents";
const char* const kDesktop = "<Local\\0A0B0C0D>\\home\\Desktop";

// Every live row of every table of the catalog, field by field.
std::string DumpCatalog(CDBConnection& conn) {
    CDBTableManager* tm = conn.Core()->TableManager();
    std::vector<CDBTableBase*> tables = tm->Tables();
    for (CDBSubTableBase* t : tm->SubTables()) tables.push_back(t);
    for (CDBThumbTable* t : tm->ThumbTables()) tables.push_back(t);
    std::ostringstream out;
    for (CDBTableBase* t : tables) {
        out << "== " << t->TableName() << "\n";
        if (!t->IsOpen()) continue;
        xbase::Data4& d = *t->GetData4();
        d.select(nullptr);
        for (int kit = d.top(); kit == 0 && !d.eof(); kit = d.skip(1)) {
            if (d.deleted()) continue;
            for (int i = 1; i <= d.numFields(); ++i) {
                xbase::Field4 f(d, i);
                out << f.name() << "=" << (f.type() == 'M' || f.type() == 'X' ? xbase::Field4memo(f).str() : f.str()) << ";";
            }
            out << "\n";
        }
    }
    return out.str();
}

// The trees and what every asset is assigned to, as text.
std::set<std::string> Organisation(CDBConnection& conn) {
    std::set<std::string> out;
    std::map<std::int64_t, std::string> names;
    auto nameOf = [&](std::int64_t asset) {
        CDBAssetRec rec;
        std::uint64_t mask = AssetMask::NAME;
        conn.GetAssetInterface()->GetAssetInfo(asset, mask, &rec);
        return rec.NAME;
    };
    auto walk = [&](const char* kind, const CDBTreeList& tree, CDBTreeInterface*,
                    const std::function<CDBIDVector(std::int64_t)>& assetsOf) {
        std::map<std::int64_t, std::string> path;
        for (std::size_t i = 0; i < tree.Count(); ++i) {
            const CDBTreeRec& n = *tree.At(i);
            const auto parent = path.find(n.PRNT_ID);
            path[n.ID] = (parent == path.end() ? std::string() : parent->second + "\\") + n.NAME;
            out.insert(std::string(kind) + " " + path[n.ID]);
            for (std::int64_t a : assetsOf(n.ID)) out.insert(std::string(kind) + " " + path[n.ID] + " holds " + nameOf(a));
        }
    };
    CDBKeywordInterface* ki = conn.GetKeywordInterface();
    CDBTreeList tops;
    ki->GetKeywordRootRecList(&tops);
    for (std::int64_t top : tops.Ids()) {
        CDBKeywordTree tree;
        ki->GetKeywordTree(top, 0, &tree);
        walk("keyword", tree, ki, [&](std::int64_t id) {
            CDBIDVector ids;
            ki->GetKeywordAssetIDs(id, &ids);
            return ids;
        });
    }
    CDBCategoryInterface* ci = conn.GetCategoryInterface();
    CDBCategoryRootList roots;
    ci->GetCategoryRootList(&roots);
    for (std::int64_t root : roots.Ids()) {
        std::int64_t top = 0;
        if (ci->GetCategoryIDByRootID(root, &top) != DB_OK) continue;
        CDBCategoryTree tree;
        ci->GetCategoryTree(0, top, 0, &tree);
        walk("category", tree, ci, [&](std::int64_t id) {
            CDBIDVector ids;
            ci->GetCategoryAssetIDs(id, &ids);
            return ids;
        });
    }
    return out;
}

class MaintenanceTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect(DB_MODE_EXCLUSIVE);
        mi = conn.GetMaintenanceInterface();
        Populate(conn);
    }
    // Assets in folders, a keyword tree, a category tree, assignments.
    void Populate(CDBConnection& c) {
        CDBFolderRootRec root;
        root.NAME = "/photos";
        root.SYS_PATH = "/photos";
        root.ROOT_TYPE = "Local";
        root.DISC_ID = "0A0B0C0D";
        std::int64_t top = 0;
        ASSERT_EQ(DB_OK, c.GetFolderInterface()->AddFolderRoot(&root, &top));
        std::int64_t trip = 0;
        int created = 0;
        ASSERT_EQ(DB_OK, c.GetFolderInterface()->GetFolderID(root.FOLD_RT_ID, top, "Trip", 1, 0, &created, &trip));
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            CDBAssetRec a;
            a.FOLDER_ID = trip;
            a.FILE_TP_ID = 2;
            a.NAME = name;
            a.CAPTION = std::string("caption of ") + name;
            ASSERT_EQ(DB_OK, c.GetAssetInterface()->AddAsset(&a));
            assets.push_back(a.ASSET_ID);
        }
        CDBKeywordRec animals, birds;
        animals.NAME = "Animals";
        ASSERT_EQ(DB_OK, c.GetKeywordInterface()->AddKeyword(0, &animals));
        birds.NAME = "Birds";
        ASSERT_EQ(DB_OK, c.GetKeywordInterface()->AddKeyword(animals.ID, &birds));
        ASSERT_EQ(DB_OK, c.GetKeywordInterface()->AddAssetsToKeyword(birds.ID, assets.data(), 2));
        CDBCategoryRootRec places;
        places.NAME = "Places";
        std::int64_t placesTop = 0;
        ASSERT_EQ(DB_OK, c.GetCategoryInterface()->AddCategoryRoot(&places, &placesTop, true));
        CDBCategoryRec europe;
        europe.ROOT_ID = places.CAT_ROOTID;
        europe.NAME = "Europe";
        ASSERT_EQ(DB_OK, c.GetCategoryInterface()->AddCategory(placesTop, 0, &europe));
        ASSERT_EQ(DB_OK, c.GetCategoryInterface()->AddAssetsToCategory(europe.ID, &assets[1], 2));
        keywordId = birds.ID;
    }
    std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    CDBMaintenanceInterface* mi = nullptr;
    CDBIDVector assets;
    std::int64_t keywordId = 0;
};

TEST_F(MaintenanceTest, ARestoredCatalogEqualsItsBackedUpStateTableByTable) {
    CBackupInfo unit;
    unit.Name = "Disk";
    unit.BackupPath = dir.file("backups") + "\\unit01";
    unit.RootFlags = BackupFlags::CATALOG_ONLY | BackupFlags::ALL_THUMBNAILS;
    ASSERT_EQ(DB_OK, mi->AddBackupUnit(0, &unit));
    const std::string before = DumpCatalog(conn);
    const std::string target = dir.file("unit01");
    ASSERT_EQ(DB_OK, mi->BackupCatalog(unit.UnitID, target, 0, nullptr));
    EXPECT_TRUE(fs::exists(fs::path(target) / "Asset.dbf"));
    EXPECT_TRUE(fs::exists(fs::path(target) / "Thumb1.dbf"));
    EXPECT_EQ(before, DumpCatalog(conn));  // the copy leaves the catalog as it was

    // Changes after the backup.
    CDBKeywordRec more;
    more.NAME = "Plants";
    ASSERT_EQ(DB_OK, conn.GetKeywordInterface()->AddKeyword(0, &more));
    ASSERT_EQ(DB_OK, conn.GetKeywordInterface()->DeleteKeyword(keywordId, true));
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(assets[0], 1));
    ASSERT_NE(before, DumpCatalog(conn));

    // A restored folder that is no catalog: everything stays as it is now.
    const std::string changed = DumpCatalog(conn);
    const std::string broken = dir.file("broken");
    fs::create_directories(broken);
    std::ofstream(broken + "/Config.dbf") << "not a table";
    EXPECT_NE(DB_OK, mi->RestoreCatalog(broken));
    EXPECT_EQ(changed, DumpCatalog(conn));
    EXPECT_TRUE(fs::exists(broken + "/Config.dbf"));

    // The backup restored: the catalog is the one backed up.
    const std::string restored = dir.file("restore");
    fs::copy(target, restored);
    ASSERT_EQ(DB_OK, mi->RestoreCatalog(restored));
    EXPECT_EQ(before, DumpCatalog(conn));
    EXPECT_FALSE(fs::exists(restored));
    // The catalog goes on working after the swap.
    CDBKeywordRec after;
    after.NAME = "After";
    EXPECT_EQ(DB_OK, conn.GetKeywordInterface()->AddKeyword(0, &after));
}

TEST_F(MaintenanceTest, CopiesAndRestoresNeedAnExclusiveConnection) {
    conn.Disconnect();
    ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED));
    mi = conn.GetMaintenanceInterface();
    EXPECT_EQ(DB_NEEDS_EXCLUSIVE, mi->BackupCatalog(1, dir.file("x"), 0, nullptr));
    EXPECT_EQ(DB_NEEDS_EXCLUSIVE, mi->RestoreCatalog(dir.file("x")));
    EXPECT_EQ(DB_NEEDS_EXCLUSIVE, mi->ImportCatalog(0, dir.file("x.xml"), 0, 1, 1, "", "", {}, nullptr));
    EXPECT_EQ(DB_NOTHING_TO_DO, CDBMaintenanceInterface(conn.Core()).AddBackupSpanDiscID(98765, 1));
}

TEST_F(MaintenanceTest, AnExportedDocumentBroughtIntoAnEmptyCatalogGivesTheSameTrees) {
    const std::string file = dir.file("export/catalog.xml");
    ASSERT_EQ(DB_OK, mi->ExportCatalog(0, 0, kXmlPartAssets | kXmlPartKeywords | kXmlPartCategories, file, nullptr, 0,
                                       "", "", nullptr));
    CXMLDocument doc;
    ASSERT_TRUE(ReadCatalogXml(ReadFile(file), doc));
    EXPECT_EQ("1.18.0", doc.Version);
    EXPECT_EQ(3u, doc.Assets.size());

    CDBConnection empty;
    const std::string other = dir.file("other");
    ASSERT_EQ(DB_OK, empty.CreateCatalog(other, false, false));
    ASSERT_EQ(DB_OK, empty.Connect(other, DB_MODE_EXCLUSIVE));
    // The importer's documents and desktop folders, in the document's form.
    ASSERT_EQ(DB_OK, empty.GetMaintenanceInterface()->ImportCatalog(0, file, 0, 1, 1, kDocuments, kDesktop, {}, nullptr));
    EXPECT_EQ(Organisation(conn), Organisation(empty));
    EXPECT_FALSE(Organisation(empty).empty());
}

TEST_F(MaintenanceTest, AnExportedCatalogFolderMergedIntoAnEmptyCatalogGivesTheSameTrees) {
    const std::string folder = dir.file("exported");
    ASSERT_EQ(DB_OK, mi->ExportCatalog(1, 0, 0, folder + "/", nullptr, 0, "docs", "desk", nullptr));
    EXPECT_TRUE(fs::exists(folder + "/ExportInfo.ini"));
    CDBConnection empty;
    const std::string other = dir.file("other");
    ASSERT_EQ(DB_OK, empty.CreateCatalog(other, false, false));
    ASSERT_EQ(DB_OK, empty.Connect(other, DB_MODE_EXCLUSIVE));
    ASSERT_EQ(DB_OK, empty.GetMaintenanceInterface()->ImportCatalog(1, folder, 0xFF, 0, 0, "", "", {}, nullptr));
    EXPECT_EQ(Organisation(conn), Organisation(empty));
}

TEST_F(MaintenanceTest, AnImportFailingHalfWayLeavesTheCatalogAsItWas) {
    // A document whose keywords and categories come in before its asset of
    // an unknown root stops the import.
    CXMLDocument doc;
    ASSERT_EQ(DB_OK, conn.Core()->TableManager()->GetVersionText(doc.Version));
    doc.AppendKeyword()->Name = "Imported keyword";
    doc.AppendCategory()->Name = "Imported category";
    CXMLAsset lost;
    lost.Name = "lost.jpg";
    lost.Folder = "<Local\\FFFFFFFF>\\nowhere";
    lost.FileType = "JPEG";
    doc.Assets.push_back(lost);
    const std::string file = dir.file("half.xml");
    std::ofstream(file, std::ios::binary) << WriteCatalogXml(doc);
    const std::string before = DumpCatalog(conn);
    EXPECT_EQ(DB_BAD_DOCUMENT, mi->ImportCatalog(0, file, 0, 1, 1, kDocuments, kDesktop, {}, nullptr));
    EXPECT_EQ(before, DumpCatalog(conn));

    // Cancelled by the requester after its first record: the same.
    const std::string good = dir.file("good.xml");
    ASSERT_EQ(DB_OK, mi->ExportCatalog(0, 0, kXmlPartAssets | kXmlPartKeywords | kXmlPartCategories, good, nullptr, 0,
                                       "", "", nullptr));
    CDBConnection target;
    const std::string other = dir.file("other");
    ASSERT_EQ(DB_OK, target.CreateCatalog(other, false, false));
    ASSERT_EQ(DB_OK, target.Connect(other, DB_MODE_EXCLUSIVE));
    const std::string empty = DumpCatalog(target);
    CQueryResultQueue queue(4);
    std::thread requester([&] {
        void* payload = nullptr;
        int status = 0, progress = 0;
        if (queue.Pop(payload, status, progress)) CQueryResultQueue::FreePayload(4, payload);
        queue.Close();
    });
    EXPECT_EQ(DB_CANCELLED,
              target.GetMaintenanceInterface()->ImportCatalog(0, good, 0, 1, 1, kDocuments, kDesktop, {}, &queue));
    requester.join();
    EXPECT_EQ(empty, DumpCatalog(target));
    // Missing or foreign documents are refused before anything changes.
    doc.Version = "0.9.0";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << WriteCatalogXml(doc);
    EXPECT_EQ(DB_BAD_DOCUMENT, mi->ImportCatalog(0, file, 0, 1, 1, "", "", {}, nullptr));
    EXPECT_EQ(DB_BAD_DOCUMENT, mi->ImportCatalog(0, dir.file("none.xml"), 0, 1, 1, "", "", {}, nullptr));
    EXPECT_EQ(before, DumpCatalog(conn));
}

TEST_F(MaintenanceTest, UpkeepFlagsAreCheckedAndThePassesLeaveTheDataAlone) {
    const std::string before = DumpCatalog(conn);
    EXPECT_EQ(DB_BAD_ARGUMENT, mi->OptimizeDB(kOptimizeMemos, nullptr));
    ASSERT_EQ(DB_OK, mi->OptimizeDB(kOptimizePack | kOptimizeMemos | kOptimizeReindex, nullptr));
    ASSERT_EQ(DB_OK, mi->OptimizeDB(kOptimizeReindex, nullptr));
    EXPECT_EQ(before, DumpCatalog(conn));
    int count = -1;
    ASSERT_EQ(DB_OK, mi->ResetRipInfo(&count));
    EXPECT_EQ(0, count);
    ASSERT_EQ(DB_OK, mi->RemoveUnusedSearchWords(nullptr));
}

}  // namespace
}  // namespace cat::test

namespace cat::test {
namespace {

// Another catalog folder with a Config and a FolderRoot table of one row each.
void WriteOldCatalog(const std::string& folder, int major, int minor, const char* rootName) {
    std::filesystem::create_directories(folder);
    xbase::Code4 code;
    xbase::Field4info config;
    config.add("MAJOR_VER", 'I', 4);
    config.add("MINOR_VER", 'I', 4);
    xbase::Data4 c;
    ASSERT_EQ(0, c.create(code, (folder + "/Config").c_str(), config));
    c.appendStart();
    c.blank();
    xbase::Field4(c, "MAJOR_VER").assignLong(major);
    xbase::Field4(c, "MINOR_VER").assignLong(minor);
    c.append();
    c.close();
    xbase::Field4info roots;
    roots.add("NAME", 'C', 40);
    xbase::Data4 r;
    ASSERT_EQ(0, r.create(code, (folder + "/FolderRoot").c_str(), roots));
    r.appendStart();
    r.blank();
    xbase::Field4(r, "NAME").assign(rootName);
    r.append();
    r.close();
}

TEST_F(MaintenanceTest, OtherCatalogFoldersAreLookedIntoWithoutConnecting) {
    struct Case {
        int major, minor, generation;
    } cases[] = {{0, 9, 3}, {1, 0, 4}, {1, 2, 5}, {1, 3, 7}, {1, 4, 8}, {1, 1, 0}, {2, 0, 0}};
    IDBCatalogWork* work = conn.Core()->CatalogWork();
    for (const Case& c : cases) {
        const std::string folder = dir.file("old-" + std::to_string(c.major) + "-" + std::to_string(c.minor));
        WriteOldCatalog(folder, c.major, c.minor, "C:");
        EXPECT_EQ(c.generation, work->GetCatalogVersionFromConfig(folder)) << c.major << "." << c.minor;
        EXPECT_FALSE(work->IsPhotoDiscCatalog(folder));
    }
    EXPECT_EQ(0, work->GetCatalogVersionFromConfig(dir.file("nothing")));
    const std::string disc = dir.file("disc");
    WriteOldCatalog(disc, 1, 4, "CD Photos");
    EXPECT_TRUE(work->IsPhotoDiscCatalog(disc));
    CDBFolderRootList roots;
    EXPECT_EQ(DB_PHOTO_DISC_CATALOG, mi->GetImportLocalFolderRootList(1, disc, &roots));
    EXPECT_EQ(DB_PHOTO_DISC_CATALOG, mi->ImportCatalog(1, disc, 0, 0, 0, "", "", {}, nullptr));
    EXPECT_EQ(DB_BAD_ARGUMENT, mi->GetImportLocalFolderRootList(2, disc, &roots));
    // Conversions: a kind without converter, and one whose converter this
    // catalog engine does not have, both answer that there is none.
    EXPECT_EQ(DB_NO_CATALOG, mi->ConvertDatabase(29, disc, "", nullptr, nullptr, nullptr, true));
    EXPECT_EQ(DB_NO_CATALOG, mi->ConvertDatabase(20, disc, "", nullptr, nullptr, nullptr, true));
    EXPECT_EQ(DB_BAD_ARGUMENT, mi->ConvertDatabase(3, disc, "", nullptr, nullptr, nullptr, true));
    EXPECT_EQ(DB_PHOTO_DISC_CATALOG, mi->ConvertDatabase(20, disc, "", nullptr, nullptr, nullptr, false));
    EXPECT_EQ(DB_BAD_ARGUMENT, mi->GetConversionFolderRootList(33, "", &roots));
}

}  // namespace
}  // namespace cat::test
