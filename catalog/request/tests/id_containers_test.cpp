// Id vectors, id sets and the catalog's date conversions.
#include <gtest/gtest.h>

#include "catalog/request/db_date_conversions.h"
#include "catalog/request/db_request_records.h"

namespace cat {
namespace {

TEST(IDVector, WalkWithTheCursorAndItsSetOperations) {
    CDBIDVector v;
    std::int64_t id = -1;
    EXPECT_EQ(0, v.GetFirst(id));
    v.Add(5);
    v.Add(7);
    v.Add(5);
    EXPECT_EQ(0, v.GetAt(3));
    ASSERT_EQ(1, v.GetFirst(id));
    EXPECT_EQ(5, id);
    ASSERT_EQ(1, v.GetNext(id));
    EXPECT_EQ(7, id);
    ASSERT_EQ(1, v.GetNext(id));
    EXPECT_EQ(5, id);
    EXPECT_EQ(0, v.GetNext(id));
    EXPECT_EQ(0, v.GetNext(id));  // stays at the end

    CDBIDVector other{5, 9};
    CDBIDVector both = v;
    both.Intersect(other);
    EXPECT_EQ((CDBIDVector{5, 5}), both);  // each occurrence kept on its own
    CDBIDVector none;
    both.Intersect(none);
    EXPECT_TRUE(both.empty());

    CDBIDVector removed = v;
    removed.RemoveAllOf(CDBIDVector{5});
    EXPECT_EQ((CDBIDVector{7, 5}), removed);  // only the first equal id goes
    CDBIDVector joined{1, 2};
    joined.UnionWith(CDBIDVector{2, 3, 3});
    EXPECT_EQ((CDBIDVector{1, 2, 3}), joined);

    CDBIDSet set;
    EXPECT_TRUE(set.Insert(4));
    EXPECT_FALSE(set.Insert(4));
    EXPECT_TRUE(set.Find(4));
    set.Clear();
    EXPECT_FALSE(set.Find(4));
}

TEST(DateConversions, ZeroRuleTextsAndMillisecondComparisons) {
    // Date 0 and the all-zero calendar time stand for each other.
    sys::SYSTEMTIME st{};
    CDBTimestamp t = 12345;
    SystemTimeToFileTimeOrZero(t, st);
    EXPECT_EQ(0u, t);
    EXPECT_EQ("00000000 00:00:00.000", FormatFileTime(0));
    EXPECT_EQ("00000000", FormatFileDate(0));
    CDBTimestamp parsed = 99;
    ParseFileTime(parsed, u"00000000 00:00:00.000");
    EXPECT_EQ(0u, parsed);
    CDBTimestamp zero = 0;
    TruncateToDate(zero);
    EXPECT_EQ(0u, zero);

    // A time with milliseconds makes the round trip to the millisecond.
    sys::SYSTEMTIME when{2023, 7, 0, 14, 9, 8, 7, 654};
    CDBTimestamp at = 0;
    SystemTimeToFileTimeOrZero(at, when);
    const std::string text = FormatFileTime(at);
    EXPECT_EQ("20230714 09:08:07.654", text);
    CDBTimestamp back = 0;
    ParseFileTime(back, std::u16string(text.begin(), text.end()));
    EXPECT_EQ(at, back);
    CDBTimestamp day = 0;
    ParseFileDate(day, u"20230714");
    CDBTimestamp cut = at;
    TruncateToDate(cut);
    EXPECT_EQ(cut, day);
    CDBTimestamp next = day;
    AddDays(next, 1);
    EXPECT_EQ("20230715", FormatFileDate(next));

    // Within one millisecond two dates are equal.
    EXPECT_TRUE(FileTimeEqual(at, at + 9999 - (at % 10000)));
    EXPECT_FALSE(FileTimeEqual(at, at + 10000));
    EXPECT_TRUE(FileTimeLess(at, at + 10000));
    EXPECT_TRUE(IsZeroFileTime(9999));
    EXPECT_FALSE(IsZeroFileTime(10000));
}

TEST(QueryPhrase, MultiValueTextAndTrimmedField) {
    CDBQueryPhraseRec p(" 42 ", 8, "AVI", nullptr, nullptr);
    EXPECT_EQ("42", p.Field);
    EXPECT_EQ(0u, p.Value1);
    EXPECT_EQ(1, p.GetValueCount());
    p.AppendValue("mov");
    EXPECT_EQ(std::string("AVI\x04mov"), p.Value);
    EXPECT_EQ(2, p.GetValueCount());
    EXPECT_EQ("mov", p.GetValue(2));
    EXPECT_EQ("", p.GetValue(3));
    p.MakeValueUpper();
    EXPECT_EQ("MOV", p.GetValue(2));
    CDBQueryPhraseRec empty;
    EXPECT_EQ(1, empty.GetValueCount());
    empty.AppendValue("x");
    EXPECT_EQ("x", empty.Value);
}

TEST(FolderRootList, KeysLookupsAndLocalRoots) {
    CDBFolderRootList list;
    CDBFolderRootRec roots[3];
    roots[0].FOLD_RT_ID = 1;
    roots[0].ROOT_TYPE = "Local";
    roots[0].DISC_ID = "ABCD";
    roots[1].FOLD_RT_ID = 2;
    roots[1].ROOT_TYPE = "Remote";
    roots[1].NAME = "\\\\server\\share";
    roots[2].FOLD_RT_ID = 3;
    roots[2].ROOT_TYPE = "LOCAL";
    ASSERT_TRUE(AddFolderRoots(list, roots, 3));
    EXPECT_FALSE(AddFolderRoots(list, roots, 1));  // id 1 is there and the list does not replace
    EXPECT_EQ(roots[1].FOLD_RT_ID, FindFolderRootByKey(list, "remote\\SERVER\\share")->FOLD_RT_ID);
    EXPECT_EQ(1, FindFolderRootByKey(list, "Local\\abcd")->FOLD_RT_ID);
    EXPECT_EQ(nullptr, FindFolderRootByKey(list, "Local\\other"));
    std::vector<CDBFolderRootRec*> local;
    GetLocalFolderRoots(list, local, false);
    ASSERT_EQ(2u, local.size());
    EXPECT_EQ(3, local[1]->FOLD_RT_ID);

    CDBFolderRootList remote;
    ASSERT_TRUE(AddFolderRoots(remote, &roots[1], 1));
    GetLocalFolderRoots(remote, local, false);
    EXPECT_TRUE(local.empty());
}

}  // namespace
}  // namespace cat
