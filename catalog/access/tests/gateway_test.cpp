// The gateway on a catalog on disk: answers of its requests, assets touched
// when their catalog metadata changes, the backup's own handle, and the
// texts the layer asks of the resource library.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include "catalog/access/catalog_access.h"
#include "catalog/access/catalog_callbacks.h"
#include "catalog/engine/db_codes.h"
#include "catalog/tests/catalog_fixture.h"
#include "common/pimage/bitmap/dib_factory.h"

namespace cat::test {
namespace {

class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOLVEX_ROAMINGAPPDATA_DIR", dir.file("data").c_str(), 1);
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        gate = std::make_unique<CCatalogAccess>(nullptr, dir.file("catalog"));
        ASSERT_EQ(REQUEST_SUCCESS, GetDatabaseRequestManager().CreateCatalog(gate->Handle()));
        CDBFolderRootRec root;
        root.NAME = "/";
        root.ROOT_TYPE = "Local";
        ASSERT_EQ(REQUEST_SUCCESS, gate->AddFolderRoot(&root, &top));
        for (int i = 0; i < 3; ++i) {
            CDBAssetRec a;
            a.FOLDER_ID = top;
            a.FILE_TP_ID = 2;
            a.NAME = "a" + std::to_string(i) + ".jpg";
            ASSERT_EQ(REQUEST_SUCCESS, GetDatabaseRequestManager().AddAsset(gate->Handle(), &a));
            assets[i] = a.ASSET_ID;
        }
    }
    void TearDown() override {
        (void)gate->ReleaseIdleConnections();
        gate.reset();
    }
    CDBAssetRec read(std::int64_t id) {
        CDBAssetRec rec;
        std::uint64_t mask = AssetMask::DEFAULT_READ;
        EXPECT_TRUE(gate->GetAssetInfo(id, nullptr, 0, &rec, &mask));
        return rec;
    }
    std::vector<bool> dirty() {
        std::vector<bool> marks;
        for (std::int64_t id : assets) marks.push_back(read(id).MDDIRTY != 0);
        return marks;
    }

    TempDir dir;
    std::unique_ptr<CCatalogAccess> gate;
    std::int64_t top = 0;
    std::int64_t assets[3] = {0, 0, 0};
};

TEST_F(GatewayTest, RenameAnswersWhatTheRenameDid) {
    EXPECT_TRUE(gate->EditAsset(assets[0], "renamed.jpg"));
    EXPECT_EQ("renamed.jpg", read(assets[0]).NAME);
    // The asset is found, the rename itself refused.
    EXPECT_FALSE(gate->EditAsset(assets[1], ""));
    EXPECT_EQ("a1.jpg", read(assets[1]).NAME);
    EXPECT_FALSE(gate->EditAsset(987654, "x.jpg"));

    std::int64_t id = -1;
    int found = -1;
    gate->GetAssetID(top, "renamed.jpg", &id, &found);
    EXPECT_EQ(1, found);
    EXPECT_EQ(assets[0], id);
    gate->GetAssetID(top, "a0.jpg", &id, &found);
    EXPECT_EQ(0, found);
}

TEST_F(GatewayTest, OrganisingChangesTouchTheAssetsUnlessAskedNotTo) {
    CDBCategoryRootRec root;
    root.NAME = "Places";
    std::int64_t places = 0, city = 0;
    ASSERT_TRUE(gate->AddCategoryRoot(&root, &places, 1));
    ASSERT_TRUE(gate->AddCategory(root.CAT_ROOTID, places, 0, "City", &city));

    ASSERT_TRUE(gate->AddAssetsToCategory(city, &assets[0], 1, 1));
    EXPECT_EQ((std::vector<bool>{false, false, false}), dirty());
    ASSERT_TRUE(gate->AddAssetsToCategory(city, &assets[1], 1, 0));
    EXPECT_EQ((std::vector<bool>{false, true, false}), dirty());
    const CDBAssetRec touched = read(assets[1]);
    EXPECT_NE(0, touched.QELDBLMT);

    // Renaming the parent touches the assets below it.
    CDBCategoryRec parent;
    ASSERT_TRUE(gate->GetCategoryInfo(places, &parent));
    parent.NAME = "Locations";
    ASSERT_TRUE(gate->EditCategory(&parent, 1));
    EXPECT_EQ((std::vector<bool>{true, true, false}), dirty());

    // Keywords: the change and its touch.
    std::int64_t word = 0;
    ASSERT_TRUE(gate->AddKeyword(0, "sea", &word));
    ASSERT_TRUE(gate->AddAssetsToKeywords(&word, 1, &assets[2], 1, 0));
    EXPECT_EQ((std::vector<bool>{true, true, true}), dirty());
    StatusListEntry* status = nullptr;
    std::int64_t count = 0;
    ASSERT_TRUE(gate->GetKeywordStatusList(0, assets, 3, &status, &count));
    std::unique_ptr<StatusListEntry[]> owned(status);
    ASSERT_EQ(1, count);
    EXPECT_EQ(word, owned[0].ID);
}

TEST_F(GatewayTest, RootsOfOneTypeAreListedByTheirExactType) {
    for (const char* type : {"Removable", "Network", "Removable"}) {
        CDBFolderRootRec root;
        root.NAME = std::string("/media/") + type + std::to_string(top++);
        root.ROOT_TYPE = type;
        std::int64_t rootTop = 0;
        ASSERT_EQ(REQUEST_SUCCESS, gate->AddFolderRoot(&root, &rootTop));
    }
    std::vector<std::unique_ptr<CDBFolderRootRec>> roots;
    ASSERT_TRUE(gate->GetFolderRootList("Removable", roots));
    EXPECT_EQ(2u, roots.size());
    ASSERT_TRUE(gate->GetFolderRootList("removable", roots));
    EXPECT_TRUE(roots.empty());
    ASSERT_TRUE(gate->GetFolderRootList("Local", roots));
    ASSERT_EQ(1u, roots.size());
    EXPECT_EQ("/", roots[0]->NAME);
}

TEST_F(GatewayTest, BackupRunsOnAHandleOfItsOwn) {
    ASSERT_TRUE(gate->BackupInit());
    // The shared handle stays free of the backup's exclusive connection.
    EXPECT_EQ(nullptr, gate->Handle()->DedicatedConnection());
    EXPECT_TRUE(gate->BackupAddAssetBackupRecs(assets[0], "/photos/a0.jpg"));
    EXPECT_TRUE(gate->BackupUninit());
    // Afterwards the shared handle reads as before.
    EXPECT_EQ("a0.jpg", read(assets[0]).NAME);
}

TEST_F(GatewayTest, PackedThumbnailsRoundTrip) {
    CreateDIBFactory();
    CDIBPtr image = GetDIBFactory()->GetDIB(7, 5, 24);
    ASSERT_TRUE(image);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            unsigned char* p = image->GetScanLine(y) + 3 * x;
            p[0] = static_cast<unsigned char>(x * 30);
            p[1] = static_cast<unsigned char>(y * 40);
            p[2] = 200;
        }
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(gate->EncodeThumbnail(image, bytes, kThumbnailPackedDIB));
    CDIBPtr back;
    ASSERT_EQ(1, gate->DecodeThumbnail(bytes.data(), bytes.size(), back, kThumbnailPackedDIB));
    ASSERT_EQ(7, back->GetWidth());
    ASSERT_EQ(5, back->GetHeight());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(0, std::memcmp(image->GetScanLine(y) + 3 * x, back->GetScanLine(y) + 3 * x, 3)) << x << "," << y;
    EXPECT_EQ(0, gate->DecodeThumbnail(nullptr, 0, back, kThumbnailPackedDIB));
}

// Every text the layer loads has its English text in the resource library,
// and the built-in fallback is that same text.
TEST(LayerStrings, BuiltInTextsMatchTheEnglishStringTable) {
    std::ifstream tsv(std::string(TOLVEX_SOURCE_DIR) + "/resources/strings/1033.tsv");
    ASSERT_TRUE(tsv.good());
    std::map<unsigned, std::string> table;
    for (std::string line; std::getline(tsv, line);) {
        const auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        table[static_cast<unsigned>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
    }
    for (unsigned id : {1u, 18094u, 18246u, 18294u, 18324u, 18331u, 18332u, 18333u, 18372u, 29726u, 40141u, 41641u}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(table.count(id));
        EXPECT_EQ(table[id], LoadLayerString(id));
    }
}

}  // namespace
}  // namespace cat::test
