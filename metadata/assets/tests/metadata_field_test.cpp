// The field descriptor's kind rules and its cached lookup list.
#include "metadata/assets/metadata_field.h"

#include <gtest/gtest.h>

namespace {

cat::CDBLookupListItemRec item(std::int64_t id, const char* key, const char* value) {
    cat::CDBLookupListItemRec r;
    r.LLITEM_ID = id;
    r.KEY = key;
    r.VALUE = value;
    return r;
}


TEST(MetadataField, KindsSetValueClassAndLength) {
    MetadataField f(18, 4, 9, 0, 0, 0, 0, 1, 1u << 13, 3);
    EXPECT_EQ(MFT_TEXT, f.GetKind());
    EXPECT_EQ(0, f.GetMaxLength());
    f.SetKind(MFT_DATE);
    EXPECT_EQ(MVC_DATE, f.GetValueClass());
    EXPECT_EQ(0, f.GetMaxLength());
    f.SetKind(MFT_LONGTEXT);
    EXPECT_EQ(80, f.GetMaxLength());
}

TEST(MetadataField, OnlyListKindsKeepLookupItems) {
    struct Case {
        int kind;
        bool list, adds;
    };
    const Case cases[] = {{MFT_INT, false, false},        {MFT_TEXT, false, false},
                          {MFT_RATIONAL, false, false},   {MFT_LOOKUP, true, false},
                          {MFT_LOOKUP_MULTI, true, true}, {MFT_TEXT_LIST, true, true}};
    for (const Case& c : cases) {
        MetadataField f(22, 4, 9, 0, 1, 0, 0, 1, 0, 8);
        f.SetKind(c.kind);
        f.Bind(40);
        EXPECT_EQ(40, f.GetLookupListID());
        EXPECT_EQ(c.list, f.HasLookupList()) << c.kind;
        if (c.list) f.SetLookupItems({item(7, "k", "v")});
        EXPECT_EQ(c.adds, f.AddLookupItem(item(8, "k2", "v2"))) << c.kind;
        const cat::CDBLookupListItemRec* found = nullptr;
        EXPECT_EQ(c.list, f.FindLookupItemByID(7, &found)) << c.kind;
        EXPECT_EQ(c.list, f.FindLookupItemByKey("k", &found)) << c.kind;
        EXPECT_EQ(c.list, f.FindLookupItemByValue("v", &found)) << c.kind;
        EXPECT_EQ(c.list ? 7 : 0, found ? found->LLITEM_ID : 0) << c.kind;
    }
}

TEST(MetadataField, LookupSearchesTakeTheFirstInInsertionOrder) {
    MetadataField f(496, 6, 9, 3, 0, 0, 0, 0, 0, 0);
    f.SetKind(MFT_TEXT_LIST);
    f.Bind(3);
    EXPECT_FALSE(f.AddLookupItem(item(0, "none", "none")));  // an item needs its id
    ASSERT_TRUE(f.AddLookupItem(item(30, "same", "first")));
    ASSERT_TRUE(f.AddLookupItem(item(10, "same", "second")));
    EXPECT_FALSE(f.AddLookupItem(item(10, "again", "again")));  // one item per id
    const cat::CDBLookupListItemRec* found = nullptr;
    ASSERT_TRUE(f.FindLookupItemByKey("same", &found));
    EXPECT_EQ(30, found->LLITEM_ID);
    ASSERT_TRUE(f.FindLookupItemByValue("second", &found));
    EXPECT_EQ(10, found->LLITEM_ID);
    EXPECT_FALSE(f.FindLookupItemByValue("Second", &found));  // case counts
    EXPECT_EQ(nullptr, found);
    // Typed values find the same items.
    ASSERT_NE(nullptr, f.FindLookupItemById(std::uint64_t{10}));
    EXPECT_EQ("second", f.FindLookupItemById(std::uint64_t{10})->value);
    EXPECT_EQ(2u, f.GetLookupItems().size());
}

}  // namespace
