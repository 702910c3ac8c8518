// Time stamps, expression quoting and the id-keyed collection.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_table_base.h"
#include "catalog/engine/db_timestamp.h"

namespace cat {
namespace {

TEST(Timestamp, RoundTripsThroughTheKitHalves) {
    const DateParts cases[] = {{1601, 1, 2, 0, 0, 0, 0}, {2026, 2, 28, 23, 59, 59, 999}, {2024, 2, 29, 12, 0, 0, 1},
                               {3000, 12, 31, 0, 0, 0, 0}};
    for (const DateParts& p : cases) {
        const CDBTimestamp t = JoinTimestamp(p);
        std::int32_t jd, ms;
        ASSERT_TRUE(TimestampToJulian(t, jd, ms)) << p.year;
        EXPECT_EQ(t, TimestampFromJulian(jd, ms)) << p.year;
        const DateParts back = SplitTimestamp(t);
        EXPECT_EQ(p.year, back.year);
        EXPECT_EQ(p.day, back.day);
        EXPECT_EQ(p.msec, back.msec);
    }
    // 1 January 2000 is Julian day 2451545.
    std::int32_t jd, ms;
    ASSERT_TRUE(TimestampToJulian(JoinTimestamp({2000, 1, 1, 0, 0, 1, 0}), jd, ms));
    EXPECT_EQ(2451545, jd);
    EXPECT_EQ(1000, ms);
}

TEST(Timestamp, EmptyAndOutOfRange) {
    EXPECT_EQ(0u, TimestampFromJulian(0, 0));
    EXPECT_EQ(0u, TimestampFromJulian(0x20202020, 0x20202020));  // blank halves
    // The kit's days from 1601-01-01 to 9999-12-31 have a time; the days around them none.
    EXPECT_EQ(0u, TimestampFromJulian(2305813, 0));  // 1600-12-31
    EXPECT_EQ(10000u, TimestampFromJulian(2305814, 1));  // 1601-01-01, one millisecond in
    EXPECT_NE(0u, TimestampFromJulian(5373484, 86399999));  // 9999-12-31
    EXPECT_EQ(0u, TimestampFromJulian(5373485, 0));  // 10000-01-01
    EXPECT_EQ(0u, JoinTimestamp({2026, 4, 31, 0, 0, 0, 0}));
    std::string text;
    ASSERT_TRUE(FormatTimestamp(0, text));
    EXPECT_EQ("0000000000:00:00.000", text);
    ASSERT_TRUE(FormatTimestamp(JoinTimestamp({2026, 12, 17, 9, 5, 3, 7}), text));
    EXPECT_EQ("2026121709:05:03.007", text);
    EXPECT_FALSE(FormatTimestamp(JoinTimestamp({3001, 1, 1, 0, 0, 0, 0}), text));
    std::int32_t jd, ms;
    EXPECT_FALSE(TimestampToJulian(JoinTimestamp({3001, 1, 1, 0, 0, 0, 0}), jd, ms));
}

TEST(Timestamp, CompareFileTimesByLevel) {
    const CDBTimestamp a = JoinTimestamp({2026, 5, 10, 8, 0, 0, 0});
    const CDBTimestamp b = JoinTimestamp({2026, 5, 10, 9, 0, 0, 0});
    EXPECT_EQ(0, CompareFileTimes(a, b, 2));
    EXPECT_EQ(-1, CompareFileTimes(a, b, 3));
    EXPECT_EQ(1, CompareFileTimes(b, a, 3));
    EXPECT_EQ(-1, CompareFileTimes(a, a, 4));  // unknown level
}

TEST(QuoteString, ClosesAndReopensAroundDoubleQuotes) {
    EXPECT_EQ("\"plain\"", CDBTableBase::QuoteString("plain"));
    EXPECT_EQ("\"say \" + '\"' + \"hi\"", CDBTableBase::QuoteString("say \"hi"));
}

TEST(CollectionClass, KeepsInsertionOrderAndRefusesRepeatedIds) {
    CollectionClass<std::string> c;
    EXPECT_EQ(DB_OK, c.Add(30, std::make_unique<std::string>("c")));
    EXPECT_EQ(DB_OK, c.Add(10, std::make_unique<std::string>("a")));
    EXPECT_EQ(DB_DUPLICATE_KEY, c.Add(30, std::make_unique<std::string>("x")));
    ASSERT_EQ(2u, c.Count());
    EXPECT_EQ("c", *c.At(0));
    EXPECT_EQ("c", *c.Find(30));
    EXPECT_EQ(nullptr, c.Find(20));
    EXPECT_TRUE(c.Remove(30));
    EXPECT_EQ("a", *c.At(0));
}

}  // namespace
}  // namespace cat
