// Connecting to the catalog at start-up: a fresh home gets its default
// catalog, a later start finds it with its data, and a catalog that cannot
// be opened is refused untouched, with the dialog and the process exit.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "catalog/access/catalog_file.h"
#include "catalog/datamanager/tests/data_manager_fixture.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

// Every file under a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
}

class ConnectTest : public DataManagerTest {};

TEST_F(ConnectTest, FirstStartBuildsTheCatalogAndTheNextFindsItsData) {
    CDataManager& first = Make();
    EXPECT_FALSE(first.IsConnected());
    ASSERT_EQ(1, first.ConnectCatalog());
    std::string tag;
    int version = 0;
    ASSERT_TRUE(ReadCatalogFileHeader(catalogs + "/Default.dbin", tag, version));
    EXPECT_EQ("Tolvex", tag);
    EXPECT_EQ(kCatalogVersion, version);
    EXPECT_TRUE(fs::exists(catalog + "/Config.dbf"));
    EXPECT_TRUE(fs::exists(catalog + "/Asset.dbf"));

    CCatalogAccess* gate = first.GetCatalogAccess();
    ASSERT_NE(nullptr, gate);
    CDBFolderRootRec root;
    root.NAME = "/";
    root.ROOT_TYPE = "Local";
    std::int64_t top = 0;
    ASSERT_EQ(REQUEST_SUCCESS, gate->AddFolderRoot(&root, &top));
    std::int64_t keyword = 0;
    ASSERT_TRUE(gate->AddKeyword(0, "harbour", &keyword));
    const std::string catalogFile = snapshot(catalogs)[catalogs + "/Default.dbin"];

    // The next start: the catalog is there (622), nothing is built again.
    CDataManager& second = Make();
    CLocalDatabase probe(catalog);
    EXPECT_EQ(REQUEST_CATALOG_EXISTS, GetDatabaseRequestManager().CreateCatalog(&probe));
    ASSERT_EQ(1, second.ConnectCatalog());
    CDBKeywordRec back;
    ASSERT_TRUE(second.GetCatalogAccess()->GetKeywordInfo(keyword, &back));
    EXPECT_EQ("harbour", back.NAME);
    EXPECT_EQ(catalogFile, snapshot(catalogs)[catalogs + "/Default.dbin"]);
    EXPECT_TRUE(dialogCodes.empty());
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(ConnectTest, CatalogsThatCannotBeOpenedAreRefusedUntouched) {
    struct Case {
        const char* what;
        std::function<void()> damage;
        int code;
    };
    const Case cases[] = {
        {"configuration table gone", [&] { fs::remove(catalog + "/Config.dbf"); }, DB_TABLE_MISSING},
        {"another product's catalog file",
         [&] { ASSERT_TRUE(WriteCatalogFileHeader(catalogs + "/Default.dbin", "Other", kCatalogVersion, true)); },
         kCatalogFileForeign},
        {"an older catalog file",
         [&] { ASSERT_TRUE(WriteCatalogFileHeader(catalogs + "/Default.dbin", "Tolvex", 35, true)); },
         kCatalogFileOlder},
        {"a newer program's catalog file",
         [&] {
             std::ofstream(catalogs + "/Default.dbin", std::ios::binary)
                 << std::string("Tolvex\0\0\x01\0\0\0\x13\0\0\0\0\0\0\0", 20);
         },
         kCatalogFileNoHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(catalogs);
        ASSERT_EQ(1, Make().ConnectCatalog());
        Make();  // the first data manager and its connections are gone
        c.damage();
        const auto before = snapshot(catalogs);
        dialogCodes.clear();
        exitCodes.clear();
        EXPECT_EQ(0, dm->ConnectCatalog());
        EXPECT_EQ(std::vector<int>{c.code}, dialogCodes);
        EXPECT_EQ(LoadLayerString(29726), dialogLink);
        EXPECT_EQ(std::vector<int>{1}, exitCodes);
        EXPECT_TRUE(CDataManager::ExitingAfterFailedConnection());
        EXPECT_FALSE(dm->IsConnected());
        EXPECT_EQ(before, snapshot(catalogs));
    }
}

TEST_F(ConnectTest, OkInTheDialogSetsUpTheNextDefaultCatalog) {
    fs::create_directories(catalog);
    std::ofstream(catalog + "/notes.txt") << "not a catalog";
    dialogAnswer = kDialogOk;
    EXPECT_EQ(0, Make().ConnectCatalog());
    EXPECT_EQ(std::vector<int>{kCatalogFolderInUse}, dialogCodes);
    EXPECT_EQ(catalogs + "/Default1.dbin", currentCatalog);
    EXPECT_TRUE(fs::exists(catalogs + "/Default1.dbin"));
    EXPECT_EQ(std::vector<int>{1}, exitCodes);
}

TEST_F(ConnectTest, DefaultCatalogsTakeTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> present;
        std::string chosen;
    };
    const Case cases[] = {
        {{}, "Default"},
        {{"Default.dbin"}, "Default1"},
        {{"Default/"}, "Default1"},
        {{"Default/", "Default1/"}, "Default2"},
        {{"Default.dbin", "Default2.dbin"}, "Default1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        fs::remove_all(catalogs);
        fs::create_directories(catalogs);
        for (const std::string& p : c.present) {
            if (p.back() == '/') fs::create_directory(catalogs + "/" + p);
            else std::ofstream(catalogs + "/" + p) << "x";
        }
        CDataManager& made = Make(catalogs + "/Elsewhere");
        ASSERT_EQ(1, made.CreateDefaultCatalog());
        EXPECT_EQ(catalogs + "/" + c.chosen, made.CatalogPath());
        EXPECT_EQ(catalogs + "/" + c.chosen + ".dbin", currentCatalog);
        EXPECT_TRUE(made.IsConnected());
    }
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(ConnectTest, ADefaultCatalogThatCannotBeSetUpEndsTheProgram) {
    fs::create_directories(fs::path(catalogs).parent_path());
    std::ofstream(catalogs) << "a file where the catalogs folder would be";
    EXPECT_EQ(0, Make().CreateDefaultCatalog());
    ASSERT_EQ(2u, messages.size());  // the folder failure, then the catalog's
    EXPECT_NE(std::string::npos, messages[1].find(catalogs + "/Default.dbin"));
    EXPECT_EQ(std::vector<int>{1}, exitCodes);
}

TEST_F(ConnectTest, NoNotificationsNoConnection) {
    prepareAnswer = 0;
    EXPECT_EQ(0, Make().ConnectCatalog());
    EXPECT_FALSE(fs::exists(catalogs + "/Default.dbin"));
    EXPECT_EQ(1, closeRequests);
    EXPECT_TRUE(dialogCodes.empty());
    EXPECT_TRUE(exitCodes.empty());
}

}  // namespace
}  // namespace cat::test
