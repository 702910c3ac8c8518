// Field values and the buffer form that deep-copies a record's value map.
#include <gtest/gtest.h>

#include <vector>

#include "catalog/engine/db_codes.h"
#include "catalog/engine/db_field_value.h"

namespace cat {
namespace {

TEST(FieldValue, SettersKeepWhatTheKindHolds) {
    CDBFieldValueString s(1);
    CDBFieldValueMemo m(2);
    s.SetValue("abc   ");
    m.SetValue("abc   ");
    EXPECT_EQ("abc", s.GetValue());
    EXPECT_EQ("abc   ", m.GetValue());
    s.ClearModified();
    EXPECT_EQ(DB_OK, s.SetValue(nullptr));
    EXPECT_EQ("abc", s.GetValue());
    EXPECT_EQ(0, s.IsModified());

    CDBFieldValueBoolean b(3);
    b.SetValue(0x101);
    EXPECT_EQ(1, b.GetValue());

    CDBFieldValueRational r(4);
    EXPECT_EQ(0.0, r.GetValue());
    r.SetNumerator(3);
    ASSERT_EQ(DB_OK, r.SetDenominator(4));
    EXPECT_EQ(DB_BAD_ARGUMENT, r.SetDenominator(0));
    EXPECT_EQ(0.75, r.GetValue());

    CDBFieldValueBinaryMemo bin(5);
    bin.SetValue("\x01\x00\x02", 3);
    EXPECT_EQ(3u, bin.GetValue().size());
    bin.ClearModified();
    bin.SetValue(nullptr, 5);
    EXPECT_TRUE(bin.GetValue().empty());
    EXPECT_EQ(0, bin.IsModified());

    CDBFieldValueMultiLookupList multi(6);
    multi.SetIDs({4, 5});
    CDBIDVector out{99};
    multi.GetIDs(out);
    EXPECT_EQ((CDBIDVector{4, 5}), out);
}

TEST(FieldValue, BufferSizesPerKind) {
    CDBFieldValueMemo abc(1);
    abc.SetValue("abc");
    CDBFieldValueMultiStringList two(2);
    two.SetIDs({1, 2});
    CDBFieldValueString wide(3);
    wide.SetValue("\xF0\x9F\x93\xB7");  // one character outside the basic plane: two UTF-16 units
    std::vector<std::pair<int, std::size_t>> fresh = {{FV_INTEGER, 10}, {FV_BOOLEAN, 7}, {FV_ID, 14},        {FV_DOUBLE, 14},
                                                      {FV_DATETIME, 14}, {FV_RATIONAL, 14}, {FV_MEMO, 10}, {FV_MULTI_LOOKUP, 10},
                                                      {FV_BINARY_MEMO, 10}, {FV_SINGLE_LOOKUP, 14}};
    for (auto [kind, size] : fresh) EXPECT_EQ(size, MakeFieldValue(kind, 1)->GetSize()) << kind;
    EXPECT_EQ(16u, abc.GetSize());
    EXPECT_EQ(26u, two.GetSize());
    EXPECT_EQ(14u, wide.GetSize());
    EXPECT_EQ(nullptr, MakeFieldValue(12, 1));

    std::vector<unsigned char> small(abc.GetSize() - 1, 0xEE);
    EXPECT_EQ(0, abc.Write(small.data(), small.size()));
    EXPECT_EQ(0xEE, small[0]);  // nothing written
}

TEST(FieldValue, MapRoundTripsThroughItsBuffer) {
    CDBFieldValueRecMap map;
    auto* i = static_cast<CDBFieldValueInteger*>(CreateFieldValue(FV_INTEGER, 5, map, false));
    ASSERT_NE(nullptr, i);
    i->SetValue(7);
    i->SetStored(1);
    EXPECT_EQ(nullptr, CreateFieldValue(FV_MEMO, 9, map, false));  // memos only when asked for
    auto* m = static_cast<CDBFieldValueMemo*>(CreateFieldValue(FV_MEMO, 9, map, true));
    m->SetValue("abc");
    m->ClearModified();
    EXPECT_EQ(nullptr, CreateFieldValue(FV_INTEGER, 5, map, false));  // one value per field
    ASSERT_EQ(50u, map.GetBufferSize());

    std::vector<unsigned char> buf(map.GetBufferSize());
    ASSERT_EQ(1, map.ToBuffer(buf.data(), buf.size()));
    EXPECT_EQ(0, map.ToBuffer(buf.data(), buf.size() - 1));

    CDBFieldValueRecMap copy;
    CreateFieldValue(FV_DOUBLE, 77, copy, false);
    ASSERT_EQ(1, copy.FromBuffer(buf.data(), buf.size()));
    ASSERT_EQ((std::vector<std::int64_t>{5, 9}), copy.Ids());
    auto* ci = static_cast<CDBFieldValueInteger*>(copy.Find(5));
    EXPECT_EQ(7, ci->GetValue());
    EXPECT_EQ(1, ci->IsModified());
    EXPECT_EQ(1, ci->GetStored());
    auto* cm = static_cast<CDBFieldValueMemo*>(copy.Find(9));
    EXPECT_EQ("abc", cm->GetValue());
    EXPECT_EQ(0, cm->IsModified());

    // Every kind survives the trip.
    CDBFieldValueRecMap all;
    for (int k = 0; k <= 11; ++k) CreateFieldValue(k, 100 + k, all, true);
    static_cast<CDBFieldValueDateTime*>(all.Find(104))->SetValue(133000000000000000);
    static_cast<CDBFieldValueString*>(all.Find(105))->SetValue("Zoë");
    static_cast<CDBFieldValueBinaryMemo*>(all.Find(107))->SetValue("\0\1", 2);
    static_cast<CDBFieldValueRational*>(all.Find(110))->SetDenominator(-3);
    static_cast<CDBFieldValueMultiStringList*>(all.Find(111))->SetIDs({1, 1LL << 40});
    std::vector<unsigned char> big(all.GetBufferSize());
    ASSERT_EQ(1, all.ToBuffer(big.data(), big.size()));
    CDBFieldValueRecMap back;
    ASSERT_EQ(1, back.FromBuffer(big.data(), big.size()));
    ASSERT_EQ(12u, back.Count());
    EXPECT_EQ(133000000000000000, static_cast<CDBFieldValueDateTime*>(back.Find(104))->GetValue());
    EXPECT_EQ("Zoë", static_cast<CDBFieldValueString*>(back.Find(105))->GetValue());
    EXPECT_EQ(std::string("\0\1", 2), static_cast<CDBFieldValueBinaryMemo*>(back.Find(107))->GetValue());
    EXPECT_EQ(-3, static_cast<CDBFieldValueRational*>(back.Find(110))->GetDenominator());
    CDBIDVector ids;
    static_cast<CDBFieldValueMultiStringList*>(back.Find(111))->GetIDs(ids);
    EXPECT_EQ((CDBIDVector{1, 1LL << 40}), ids);

    // Empty buffers, stray bytes, counts that run past the end.
    EXPECT_EQ(1, back.FromBuffer(nullptr, 0));
    EXPECT_TRUE(back.Empty());
    EXPECT_EQ(0, back.FromBuffer(buf.data(), 10));
    std::vector<unsigned char> lying(buf);
    lying[12 + 10 + 12 + 6] = 0xFF;  // the memo's character count
    EXPECT_EQ(0, back.FromBuffer(lying.data(), lying.size()));
}

}  // namespace
}  // namespace cat
