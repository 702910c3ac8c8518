// Empty copies of the Asset table: the same fields and tags, with or
// without the id counter and the time stamp kept.
#include <gtest/gtest.h>

#include <string>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tests/catalog_fixture.h"
#include "platform/xbase/code4.h"
#include "platform/xbase/data4.h"
#include "platform/xbase/xbase_codes.h"

namespace cat::test {
namespace {

class AssetTableCopyTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect(DB_MODE_EXCLUSIVE);
        assets = conn.Core()->TableManager()->AssetTable();
        const std::int64_t top = AddRoot();
        AddAsset(top, "a.jpg");
        AddAsset(top, "b.jpg");
    }
    CDBAssetTable* assets = nullptr;
};

TEST_F(AssetTableCopyTest, EmptyCopyKeepingIdsKeepsCountersFieldsAndTags) {
    const xbase::Field4info fields = assets->GetData4()->fieldInfo();
    const xbase::Tag4info tags = assets->GetData4()->tagInfo();
    struct Case {
        const char* name;
        bool keepIds;
    } const cases[] = {{"KeepingIds", true}, {"Plain", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_EQ(DB_OK, c.keepIds ? assets->CreateEmptyCopyKeepingIds(path, true) : assets->CopyStructure(path, true));

        xbase::Code4 code;
        xbase::Data4 copy;
        ASSERT_EQ(0, copy.open(code, (path + ".dbf").c_str()));
        EXPECT_EQ(0, copy.recCount());
        const xbase::Field4info got = copy.fieldInfo();
        ASSERT_EQ(fields.numFields(), got.numFields());
        for (int i = 0; i < got.numFields(); ++i) {
            const auto& want = fields.items[static_cast<size_t>(i)];
            const auto& have = got.items[static_cast<size_t>(i)];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(want.name, have.name);
            EXPECT_EQ(want.type, have.type);
            EXPECT_EQ(want.len, have.len);
            int nulls = want.nulls;
            if (!c.keepIds && (nulls == xbase::r4autoIncrement || nulls == xbase::r4autoTimestamp)) nulls = 0;
            EXPECT_EQ(nulls, have.nulls);
        }
        const xbase::Tag4info gotTags = copy.tagInfo();
        ASSERT_EQ(tags.numTags(), gotTags.numTags());
        for (int i = 0; i < gotTags.numTags(); ++i)
            EXPECT_EQ(tags.items[static_cast<size_t>(i)].name, gotTags.items[static_cast<size_t>(i)].name);

        // A row appended to the copy is numbered only where the counter stayed.
        ASSERT_EQ(0, copy.appendStart());
        copy.blank();
        ASSERT_EQ(0, copy.append());
        xbase::Field4 id(copy, "ASSET_ID");
        ASSERT_TRUE(id.isValid());
        EXPECT_EQ(c.keepIds, id.getDouble() > 0);
        copy.close();
    }
    EXPECT_EQ(DB_BAD_ARGUMENT, assets->CreateEmptyCopyKeepingIds("", true));
}

}  // namespace
}  // namespace cat::test
