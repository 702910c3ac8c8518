// Copies of the lookup values of assets into another folder: all rows, the
// rows of chosen assets, and the rows of mapped assets under their new ids.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class LookupValueCopyTest : public CatalogTest {
protected:
    using Row = std::tuple<std::int64_t, std::int64_t, std::int64_t>;  // row id, asset, item

    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        CDBTableManager* tm = conn.Core()->TableManager();
        values = tm->LookupValueItemTable();
        const std::int64_t top = AddRoot();
        a = AddAsset(top, "a.jpg");
        b = AddAsset(top, "b.jpg");
        c = AddAsset(top, "c.jpg");
        CDBFieldSetFieldRec kw;
        ASSERT_EQ(DB_OK, values->FindKeywordsField(kw));
        field = kw.FLD_SET_ID;
        CDBLookupListRec list;
        ASSERT_EQ(DB_OK, tm->LookupListTable()->GetLookupListByName("Keyword", list));
        for (int i = 0; i < 3; ++i) {
            CDBLookupListItemRec item;
            item.LUL_ID = list.LUL_ID;
            item.VALUE = "w" + std::to_string(i);
            ASSERT_EQ(DB_OK, tm->LookupListItemTable()->AddRecord(true, item, *tm->LookupListTable()));
            items[i] = item.LLITEM_ID;
        }
        ASSERT_EQ(DB_OK, values->SetAssetFieldValues(a, field, {items[0], items[1]}));
        ASSERT_EQ(DB_OK, values->SetAssetFieldValues(b, field, {items[2]}));
        ASSERT_EQ(DB_OK, values->SetAssetFieldValues(c, field, {items[0]}));
        ASSERT_EQ(DB_OK, values->DeleteAssetFieldValues(c, field));  // only deleted rows for c
        out = dir.file("copy");
        std::filesystem::create_directories(out);
    }
    // The rows of a copied table, opened from the folder.
    std::set<Row> Copied(const std::string& name) {
        CDBLookupValueItemTable copy(conn.Core());
        EXPECT_EQ(DB_OK, copy.FixDBFIsFileAccessible((out + "/" + name).c_str(), 0));
        std::set<Row> rows;
        copy.GetData4()->select(nullptr);
        for (int kit = copy.GetData4()->top(); kit == 0 && !copy.GetData4()->eof(); kit = copy.GetData4()->skip(1)) {
            if (copy.GetData4()->deleted()) continue;
            rows.emplace(copy.GetIDField("LV_ITEM_ID"), copy.GetIDField("ASSET_ID"), copy.GetIDField("LLITEM_ID"));
            EXPECT_EQ(CDBLookupValueItemTable::CombinedKey(field, copy.GetIDField("LLITEM_ID")), copy.GetFieldText("FSF_LLI_CB"));
        }
        copy.Close();
        return rows;
    }
    std::set<Row> Live() {
        std::set<Row> rows;
        EXPECT_EQ(DB_OK, values->Select("ID_ND_TAG"));
        for (int kit = values->GetData4()->top(); kit == 0 && !values->GetData4()->eof(); kit = values->GetData4()->skip(1))
            rows.emplace(values->GetIDField("LV_ITEM_ID"), values->GetIDField("ASSET_ID"), values->GetIDField("LLITEM_ID"));
        return rows;
    }

    CDBLookupValueItemTable* values = nullptr;
    std::int64_t a = 0, b = 0, c = 0, field = 0;
    std::int64_t items[3] = {};
    std::string out;
};

TEST_F(LookupValueCopyTest, RowsOfChosenAssetsOrOfAllKeepTheirIds) {
    const std::set<Row> live = Live();
    ASSERT_EQ(3u, live.size());
    ASSERT_EQ(DB_OK, values->CopyRowsOfAssets(out, {}, nullptr));
    EXPECT_EQ(live, Copied("LookupValueItem"));

    ASSERT_EQ(DB_OK, values->CopyRowsOfAssets(out, {b, c}, nullptr));
    std::set<Row> ofB;
    for (const Row& r : live)
        if (std::get<1>(r) == b) ofB.insert(r);
    EXPECT_EQ(ofB, Copied("LookupValueItem"));

    ASSERT_EQ(DB_OK, values->CopyWholeTable(out, "Whole", nullptr));
    EXPECT_EQ(live, Copied("Whole"));
}

TEST_F(LookupValueCopyTest, RemappedCopiesCarryTheNewAssetIds) {
    EXPECT_EQ(DB_NO_BACKUP_TABLE, values->CopyTableRemapped(out, nullptr, "Mapped", nullptr));
    const std::map<std::int64_t, std::int64_t> newIds{{a, 500}, {c, 700}};
    ASSERT_EQ(DB_OK, values->CopyTableRemapped(out, &newIds, "Mapped", nullptr));
    std::set<std::pair<std::int64_t, std::int64_t>> got;
    for (const Row& r : Copied("Mapped")) got.emplace(std::get<1>(r), std::get<2>(r));
    EXPECT_EQ((std::set<std::pair<std::int64_t, std::int64_t>>{{500, items[0]}, {500, items[1]}}), got);
    EXPECT_EQ(3u, Live().size());  // the table itself is untouched
}

}  // namespace
}  // namespace cat::test
