// Typed metadata values, their display texts and the coordinate helpers.
#include "metadata/model/display_strings.h"
#include "metadata/model/metadata_value.h"
#include "platform/system/time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

namespace {

TEST(MetadataValueTest, SettersAcceptOnlyTheirFieldTypes) {
    const MetadataFieldDesc intF(62, MFT_INT), int3F(21, MFT_INT2), realF(70, MFT_REAL), dateF(88, MFT_DATE),
        textF(19, MFT_TEXT), longF(20, MFT_LONGTEXT), ratF(75, MFT_RATIONAL), lookF(140, MFT_LOOKUP),
        listF(150, MFT_TEXT_LIST), binF(103, MFT_BINARY), kwF(MDSF_DB_KEYWORDS, MFT_TEXT), catF(MDSF_DB_CATEGORIES, MFT_TEXT),
        snapF(MDSF_DB_SNAPSHOTS, MFT_TEXT_LIST);
    struct Case {
        const char* what;
        bool (*set)(MetadataValue&, const MetadataFieldDesc*);
        std::vector<const MetadataFieldDesc*> accepted;
    };
    const std::vector<const MetadataFieldDesc*> all = {&intF, &int3F, &realF, &dateF, &textF, &longF, &ratF,
                                                       &lookF, &listF, &binF, &kwF, &catF, &snapF};
    const Case cases[] = {
        {"int", [](MetadataValue& v, const MetadataFieldDesc* d) { return v.SetInt(d, 3); }, {&intF, &int3F}},
        {"double", [](MetadataValue& v, const MetadataFieldDesc* d) { return v.SetDouble(d, 1.5); }, {&realF}},
        {"int64", [](MetadataValue& v, const MetadataFieldDesc* d) { return v.SetInt64(d, 1); }, {&dateF}},
        {"string", [](MetadataValue& v, const MetadataFieldDesc* d) { return v.SetString(d, "t"); }, {&textF, &longF}},
        {"rational", [](MetadataValue& v, const MetadataFieldDesc* d) { return v.SetRational(d, 1, 3); }, {&ratF}},
        {"list", [](MetadataValue& v, const MetadataFieldDesc* d) { return v.SetStringList(d, {}); }, {&lookF, &listF, &snapF}},
        {"binary", [](MetadataValue& v, const MetadataFieldDesc* d) { return v.SetBinary(d, {1, 2}); }, {&binF}},
        {"keywords", [](MetadataValue& v, const MetadataFieldDesc* d) { return v.SetKeywordIds(d, {{7, 2}}); }, {&kwF}},
        {"snapshots", [](MetadataValue& v, const MetadataFieldDesc* d) { return v.SetTextList(d, {"a"}); }, {&snapF}},
    };
    for (const auto& c : cases) {
        for (const MetadataFieldDesc* d : all) {
            SCOPED_TRACE(std::string(c.what) + " on tag " + std::to_string(d->GetTag()));
            bool want = std::find(c.accepted.begin(), c.accepted.end(), d) != c.accepted.end();
            MetadataValue v;
            EXPECT_EQ(c.set(v, d), want);
            EXPECT_EQ(v.IsSet(), want);  // a refused setter leaves the value empty
        }
    }
    MetadataValue none;
    EXPECT_FALSE(none.SetInt(nullptr, 1));
}

TEST(MetadataValueTest, DisplayTextsByFieldType) {
    const MetadataFieldDesc exposure(75, MFT_RATIONAL, 0x829A), program(77, MFT_INT, 0x8822), bias(95, MFT_RATIONAL, 0x9204),
        plainInt(21, MFT_INT2), real(70, MFT_REAL), date(88, MFT_DATE), text(19, MFT_TEXT), ratio(200, MFT_RATIONAL),
        bin(103, MFT_BINARY), other(1, MFT_OTHER), look(140, MFT_LOOKUP);
    sys::SYSTEMTIME st{};
    st.wYear = 2022, st.wMonth = 3, st.wDay = 4, st.wHour = 5, st.wMinute = 6, st.wSecond = 7;
    sys::FILETIME ft;
    ASSERT_TRUE(sys::SystemTimeToFileTime(&st, &ft));
    struct Case {
        MetadataValue value;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        {MetadataValue(&exposure, MakeRational(1.9, 250)), true, "1/250 s"},
        {MetadataValue(&exposure, MetadataRational{1, 250}), true, "1/250 s"},
        {MetadataValue(&program, 3), true, "Aperture priority"},
        {MetadataValue(&bias, MetadataRational{-1, 3}), true, "-1/3 EV"},
        {MetadataValue(&plainInt, 4), true, "4"},
        {MetadataValue(&real, 2.5), true, "2.5"},
        {MetadataValue(&date, ft), true, "2022-03-04 05:06:07"},
        {MetadataValue(&text, std::string_view("hello")), true, "hello"},
        {MetadataValue(&text, std::string_view("")), false, ""},
        {MetadataValue(&ratio, MetadataRational{3, 1}), true, "3"},
        {MetadataValue(&ratio, MetadataRational{3, 4}), true, "3/4"},
        {MetadataValue(&bin, "ab", 2), false, ""},
        {MetadataValue(&look, LookupItemList{{1, 0, "k1", "Sunny"}, {2, 0, "k2", "Cloudy"}}), true, "Sunny; Cloudy"},
        {MetadataValue(), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out = "stale";
        EXPECT_EQ(c.value.ToDisplayString(&out), c.ok);
        EXPECT_EQ(out, c.text);
    }
    MetadataValue o;
    o.SetEmpty(&other);
    std::string out;
    EXPECT_FALSE(o.ToDisplayString(&out));
    EXPECT_TRUE(o.IsSet());  // an empty value of a field counts as set
}

TEST(MetadataValueTest, FromStringLookupsIdsAndEquality) {
    MetadataFieldDesc look(140, MFT_LOOKUP_MULTI);
    look.LookupList() = {{10, 1, "a", "Alpha"}, {11, 1, "b", "Beta"}};
    MetadataValue v;
    ASSERT_TRUE(v.SetFromString(&look, " Beta "));
    LookupItemList items;
    ASSERT_TRUE(v.GetStringList(&items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, 11u);
    EXPECT_FALSE(v.SetFromString(&look, "Gamma"));
    ASSERT_TRUE(v.SetLookupItemId(&look, 99));  // unknown id: that id, empty text
    ASSERT_TRUE(v.GetStringList(&items));
    EXPECT_EQ(items[0].id, 99u);
    EXPECT_EQ(items[0].value, "");

    const MetadataFieldDesc intF(62, MFT_INT), dateF(88, MFT_DATE), ratF(75, MFT_RATIONAL);
    MetadataValue n;
    EXPECT_TRUE(n.SetFromString(&intF, "6"));
    EXPECT_FALSE(n.SetFromString(&intF, "6x"));
    EXPECT_FALSE(n.SetFromString(&intF, "99999999999"));
    EXPECT_TRUE(n.SetFromString(&dateF, "2024:05:06 07:08:09"));
    EXPECT_TRUE(n.SetFromString(&dateF, "2024-05-06T07:08:09"));
    EXPECT_FALSE(n.SetFromString(&dateF, "yesterday"));
    EXPECT_TRUE(n.SetFromString(&ratF, "10/4"));
    std::int64_t a, b;
    ASSERT_TRUE(n.GetRationalValue(&a, &b));
    EXPECT_EQ(a * 100 + b, 1004);
    EXPECT_FALSE(n.GetStringList(&items));
    EXPECT_TRUE(items.empty());

    const MetadataFieldDesc kw(MDSF_DB_KEYWORDS, MFT_TEXT), cat(MDSF_DB_CATEGORIES, MFT_TEXT);
    MetadataValue k1, k2;
    ASSERT_TRUE(k1.SetKeywordIds(&kw, {{1, 2}, {5, 2}}));
    ASSERT_TRUE(k2.SetKeywordIds(&kw, {{5, 2}, {1, 2}}));
    EXPECT_TRUE(k1.Equals(k2));  // lists compare regardless of order
    ASSERT_TRUE(k2.SetKeywordIds(&kw, {{5, 2}}));
    EXPECT_FALSE(k1.Equals(k2));
    const AssignedItemId* ids = reinterpret_cast<const AssignedItemId*>(1);
    std::size_t count = 9;
    EXPECT_FALSE(k1.GetCategoryIDs(&ids, &count));  // another tag: null and 0
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(k1.GetKeywordIDs(&ids, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ids[1].id, 5u);
    ASSERT_TRUE(k1.GetKeywordList(&ids, &count, nullptr));
    EXPECT_EQ(count, 2u);
    MetadataValue emptyKeywords;
    EXPECT_FALSE(emptyKeywords.GetKeywordList(&ids, &count, nullptr));  // empty: outputs as they were
    EXPECT_EQ(count, 2u);
    MetadataValue categories;
    ASSERT_TRUE(categories.SetCategoryIds(&cat, {{3, 1}}));
    EXPECT_FALSE(categories.GetKeywordList(&ids, &count, nullptr));  // another tag: null and 0
    EXPECT_EQ(count, 0u);
    MetadataValue unset;
    unset = MetadataValue();
    EXPECT_FALSE(unset.Equals(unset));
    MetadataValue c(k1);
    EXPECT_TRUE(c.Equals(k1));
    EXPECT_FALSE(MetadataValue(&cat, std::string_view("x")).IsSet());  // categories are not plain text
}

TEST(Coordinates, ParseFormatAndBounds) {
    struct Case {
        const char* text;
        int sign;
        double expected;
    };
    const Case cases[] = {
        {"33, 51' 30.84\"", -1, -(33 + 51 / 60.0 + 30.84 / 3600)},
        {"151 12 40.5", 1, 151 + 12 / 60.0 + 40.5 / 3600},
        {"12", 0, 12},
        {"", 1, 0},
        {"N 45 deg 30' 0\"", 1, 45.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(GpsCoordinate(c.text, c.sign), c.expected, 1e-9);
    }
    std::string longRun(200, '1');
    EXPECT_TRUE(std::isfinite(GpsCoordinate(longRun, 1)));  // cut at 63 characters, no overrun

    GeoCoordinate g;
    g.SetDecimal(-33.858566);
    int sign = 0;
    EXPECT_EQ(g.FormatDegrees(&sign), "33, 51' 30.837600\"");
    EXPECT_EQ(sign, -1);
    g.ParseDegrees("10 20 30", -1);
    EXPECT_EQ(g.GetForm(), 1);
    EXPECT_EQ(g.FormatDegrees(&sign), "10, 20' 30.000000\"");
    EXPECT_EQ(sign, -1);
    g.Clear();
    EXPECT_EQ(g.GetDecimal(), 0);

    GeoBounds plain{10, 20, 30, 40}, wrap{-10, 170, 10, -170};
    EXPECT_TRUE(plain.Contains(15, 25));
    EXPECT_FALSE(plain.Contains(10, 25));  // edges are outside
    EXPECT_FALSE(plain.Contains(15, 45));
    EXPECT_TRUE(wrap.Contains(0, 175));
    EXPECT_TRUE(wrap.Contains(0, -175));
    EXPECT_FALSE(wrap.Contains(0, 0));
    EXPECT_EQ(MakeRational(2.5, 10).numerator, 2);
}

}  // namespace

#include "metadata/model/media_metadata.h"

namespace {

TEST(MediaProperties, KeysConversionsAndDecimalText) {
    MediaMetadata m;
    EXPECT_TRUE(m.SetInt(61440, 3));
    EXPECT_TRUE(m.SetDouble(61441, 12.5));
    EXPECT_TRUE(m.SetText(61713, "H.264"));
    EXPECT_FALSE(m.SetInt(61446, 1));
    EXPECT_FALSE(m.SetInt(61695, 1));
    std::int64_t i;
    double d;
    std::string s;
    EXPECT_TRUE(m.GetInt(61441, &i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(m.GetDouble(61440, &d));
    EXPECT_EQ(d, 3.0);
    EXPECT_FALSE(m.GetInt(61713, &i));
    EXPECT_TRUE(m.GetText(61713, &s));
    EXPECT_EQ(s, "H.264");
    EXPECT_FALSE(m.GetText(61700, &s));
    EXPECT_EQ(m.GetDecimalText(61440), "3");
    EXPECT_EQ(m.GetDecimalText(61441), "");
}

// Exposure program and metering mode show the program's own texts, through
// the installed string lookup when there is one, else in English.
TEST(MetadataValueTest, ExposureProgramAndMeteringTextsFromStringIds) {
    const MetadataFieldDesc program(77, MFT_INT, 0x8822), metering(78, MFT_INT, 0x9207), plain(21, MFT_INT);
    struct Case {
        const MetadataFieldDesc* desc;
        int value;
        const char* english;
        const char* translated;  // with the test lookup installed
    };
    const Case cases[] = {
        {&program, 0, "Not defined", "Not defined"},  // the lookup knows no 35185: English
        {&program, 1, "Manual", "[35186]"},
        {&program, 8, "Landscape mode", "[35193]"},
        {&metering, 0, "Unknown", "[35174]"},
        {&metering, 2, "Center-weighted average", "[35176]"},
        {&metering, 6, "Partial", "[35180]"},
        {&metering, 255, "Other", "[35181]"},
        {&plain, 3, "3", "3"},  // no EXIF tag: the number
    };
    auto show = [](const Case& c) {
        std::string out;
        EXPECT_TRUE(MetadataValue(c.desc, c.value).ToDisplayString(&out));
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(show(c), c.english);
    }
    SetMetadataStringLoader([](unsigned int id, std::string* out) {
        if (id == 35185) return false;
        *out = "[" + std::to_string(id) + "]";
        return true;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translated);
        EXPECT_EQ(show(c), c.translated);
    }
    SetMetadataStringLoader(nullptr);
    // Values without a text of their own fall back to the EXIF printing.
    EXPECT_EQ(ExifValueStringId(0x8822, 9), 0u);
    EXPECT_EQ(ExifValueStringId(0x9207, 7), 0u);
    EXPECT_EQ(ExifValueStringId(0x9207, -1), 0u);
    EXPECT_EQ(ExifValueStringId(0x829A, 1), 0u);
}

// The built-in English texts are the ones the resource library holds.
TEST(MetadataValueTest, BuiltInTextsMatchTheEnglishStringTable) {
    std::ifstream tsv(std::string(TOLVEX_SOURCE_DIR) + "/resources/strings/1033.tsv");
    ASSERT_TRUE(tsv.good());
    std::map<unsigned int, std::string> table;
    for (std::string line; std::getline(tsv, line);) {
        auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        table[static_cast<unsigned int>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
    }
    for (std::uint16_t tag : {std::uint16_t(0x8822), std::uint16_t(0x9207)})
        for (long long v = 0; v <= 255; ++v)
            if (unsigned int id = ExifValueStringId(tag, v)) {
                SCOPED_TRACE(id);
                ASSERT_TRUE(table.count(id));
                EXPECT_EQ(LoadMetadataString(id), table[id]);
            }
}

// Keyword ids: the vector is taken over as it stands, the caller's plain
// array is copied (it may be a local that goes away right after).
TEST(MetadataValueTest, KeywordIdsOwnTheirArray) {
    const MetadataFieldDesc kw(MDSF_DB_KEYWORDS, MFT_TEXT), cat(MDSF_DB_CATEGORIES, MFT_TEXT);
    const AssignedItemId* ids = nullptr;
    std::size_t count = 0;

    std::vector<AssignedItemId> moved{{7, 2}, {8, 2}};
    const AssignedItemId* buffer = moved.data();
    MetadataValue v;
    ASSERT_TRUE(v.SetKeywordIds(&kw, std::move(moved)));
    ASSERT_TRUE(v.GetKeywordIds(&ids, &count));
    EXPECT_EQ(ids, buffer);  // no copy made
    EXPECT_EQ(count, 2u);

    MetadataValue w;
    {
        AssignedItemId local[] = {{41, 2}, {42, 2}, {43, 2}};
        ASSERT_TRUE(w.SetKeywordIds(&kw, local, 3, nullptr));
        for (auto& p : local) p = {0, 0};  // the caller reuses its array
    }
    ASSERT_TRUE(w.GetKeywordIds(&ids, &count));
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(ids[0], (AssignedItemId{41, 2}));
    EXPECT_EQ(ids[2], (AssignedItemId{43, 2}));

    AssignedItemId one[] = {{1, 2}};
    EXPECT_FALSE(w.SetKeywordIds(&cat, one, 1, nullptr));  // keywords only
    EXPECT_FALSE(w.SetKeywordIds(&kw, nullptr, 2, nullptr));
    ASSERT_TRUE(w.SetKeywordIds(&kw, nullptr, 0, nullptr));  // an empty keyword list
    EXPECT_TRUE(w.IsSet());
}

}  // namespace
