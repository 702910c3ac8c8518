// A catalog with a folder of assets for the tests of the tables that
// organise assets (categories, keywords, collections, faces), and a second
// catalog to merge from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/connection/db_table_manager.h"
#include "catalog/engine/db_update_notif.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_tree_tables.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {

class OrganisingTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        top = AddRoot();
        for (int i = 0; i < 6; ++i) assets.push_back(AddAsset(top, "img" + std::to_string(i) + ".jpg"));
    }
    CDBTableManager* T() { return conn.Core()->TableManager(); }
    // The second catalog, made on first use, with its own assets.
    CDBTableManager* Other() {
        if (!other.IsConnected()) {
            EXPECT_EQ(DB_OK, other.CreateCatalog(dir.file("other"), true, false));
            CDBFolderRootRec root;
            root.NAME = "D:";
            root.ROOT_TYPE = "Local";
            root.DISC_ID = "other-disc";
            EXPECT_EQ(DB_OK, other.GetFolderInterface()->AddFolderRoot(&root, &otherTop));
            for (int i = 0; i < 4; ++i) {
                CDBAssetRec a;
                a.FOLDER_ID = otherTop;
                a.FILE_TP_ID = 2;
                a.NAME = "theirs" + std::to_string(i) + ".jpg";
                EXPECT_EQ(DB_OK, other.GetAssetInterface()->AddAsset(&a));
                otherAssets.push_back(a.ASSET_ID);
            }
        }
        return other.Core()->TableManager();
    }
    // Merges the other catalog's file types, folder roots, folders and
    // assets into this one, as a catalog merge does before the tables that
    // refer to assets; every asset of the other catalog is then mapped.
    void MergeAssetsFromOther(unsigned short flags = 0) {
        CDBTableManager* o = Other();
        ASSERT_EQ(DB_OK, T()->AssetTypeTable()->MergeFrom(*o->AssetTypeTable(), 0, nullptr));
        ASSERT_EQ(DB_OK, T()->FileTypeTable()->MergeFrom(*o->FileTypeTable(), 0, nullptr));
        ASSERT_EQ(DB_OK, T()->FolderRootTable()->MergeFromWithRootMap(*o->FolderRootTable(), 0, nullptr, nullptr, nullptr));
        ASSERT_EQ(DB_OK, T()->FolderTable()->MergeFolderTreeFrom(*o->FolderTable(), 0, nullptr, nullptr, nullptr));
        ASSERT_EQ(DB_OK, T()->AssetTable()->MergeFrom(*o->AssetTable(), flags, nullptr));
        for (std::int64_t a : otherAssets) ASSERT_GT(T()->AssetTable()->MappedID(a), 0) << a;
    }
    // The change flags posted since the last call, OR-ed.
    static unsigned Notices() {
        unsigned flags = 0;
        for (const CDBUpdateNotif& n : DrainUpdateNotifications()) flags |= n.flags;
        return flags;
    }
    // The names of a tree list, in its order.
    static std::vector<std::string> Names(const CDBTreeList& list) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list.Count(); ++i) out.push_back(list.At(i)->NAME);
        return out;
    }

    std::int64_t top = 0;
    std::vector<std::int64_t> assets;
    CDBConnection other;
    std::int64_t otherTop = 0;
    std::vector<std::int64_t> otherAssets;
};

}  // namespace cat::test
