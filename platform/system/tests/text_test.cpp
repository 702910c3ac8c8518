#include "platform/system/text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sys::Utf16ToUtf8;
using sys::Utf8ToUtf16;

TEST(Text, Utf8ToUtf16ValidAndRoundTrip) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xEF\xBF\xBD", u"\uFFFD"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\xF4\x8F\xBF\xBFz", u"a\U0010FFFFz"},
        {"\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
        EXPECT_EQ(sys::Utf16Length(c.utf8), c.utf16.size()) << c.utf8;
    }
}

TEST(Text, InvalidUtf8BecomesOneReplacementPerMaximalSubpart) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\x80", u"\uFFFD"},                        // stray continuation byte
        {"a\xFF" "b", u"a\uFFFDb"},                 // never valid
        {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong '/': C0 never valid
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},    // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                    // truncated at end: one replacement
        {"\xE2\x82z", u"\uFFFDz"},                  // truncated before ASCII
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\xC3", u"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(sys::Utf16Length(c.utf8), c.utf16.size());
    }
}

TEST(Text, LoneSurrogatesBecomeReplacement) {
    const std::u16string hi(1, char16_t(0xD83D)), lo(1, char16_t(0xDE00));
    EXPECT_EQ(Utf16ToUtf8(hi), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(lo + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(u"a" + hi + u"b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(Utf16ToUtf8(lo + hi), "\xEF\xBF\xBD\xEF\xBF\xBD");  // reversed pair
    EXPECT_EQ(Utf16ToUtf8(hi + lo), "\xF0\x9F\x98\x80");
}

TEST(Text, TruncateUtf16OnCodePointBoundaries) {
    const std::string s = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z: 1+1+2+1 units
    struct Case {
        size_t max;
        std::string expect;
    } cases[] = {
        {0, ""}, {1, "a"}, {2, "a\xC3\xA9"}, {3, "a\xC3\xA9"},  // pair does not fit in one unit
        {4, "a\xC3\xA9\xF0\x9F\x98\x80"}, {5, s}, {99, s},
    };
    for (const auto& c : cases) EXPECT_EQ(sys::TruncateUtf16(s, c.max), c.expect) << c.max;

    const std::u16string w = u"a\u00E9\U0001F600z";
    EXPECT_EQ(sys::TruncateUtf16(w, 3), u"a\u00E9");
    EXPECT_EQ(sys::TruncateUtf16(w, 4), u"a\u00E9\U0001F600");
    EXPECT_EQ(sys::TruncateUtf16(w, 0), u"");
    EXPECT_EQ(sys::TruncateUtf16(w, 10), w);
}

TEST(Text, UpperCaseSimpleMapping) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc xyz 123 @[`{", "ABC XYZ 123 @[`{"},
        {"\xC3\xA0\xC3\xA9\xC3\xBE\xC3\xBF", "\xC3\x80\xC3\x89\xC3\x9E\xC5\xB8"},  // àéþÿ -> ÀÉÞŸ
        {"stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"},                                    // ß stays ß
        {"\xC2\xB5", "\xCE\x9C"},                                                    // micro sign -> Greek Mu
        {"\xCE\xB1\xCE\xB2\xCF\x82\xCF\x83", "\xCE\x91\xCE\x92\xCE\xA3\xCE\xA3"},   // αβςσ -> ΑΒΣΣ
        {"\xCE\xAC", "\xCE\x86"},                                                    // ά -> Ά
        {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x91",
         "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2 \xD0\x81"},              // привет ё
        {"\xC4\xB1i", "II"},                                                         // dotless ı, i
        {"\xC4\xB0", "\xC4\xB0"},                                                    // İ unchanged
        {"\xC5\xBF", "S"},                                                           // long s
        {"\xC9\x90", "\xE2\xB1\xAF"},                                                // ɐ -> Ɐ (grows)
        {"\xE1\xBE\x80", "\xE1\xBE\x88"},                                            // ᾀ -> ᾈ
        {"\xEF\xAC\x80", "\xEF\xAC\x80"},                                            // ﬀ ligature unchanged
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},                                    // Deseret
        {"a\xFF" "b\xE2\x82", "A\xFF" "B\xE2\x82"},                                  // invalid bytes kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sys::UpperCase(c.in), c.out) << c.in;
        EXPECT_EQ(sys::UpperCase(Utf8ToUtf16(c.in)), Utf8ToUtf16(c.out)) << c.in;
    }
    EXPECT_EQ(sys::UpperCaseChar(U'\u01C6'), U'\u01C4');  // ǆ -> Ǆ
    EXPECT_EQ(sys::UpperCaseChar(U'\u01C5'), U'\u01C4');  // title-case ǅ -> Ǆ
    EXPECT_EQ(sys::UpperCaseChar(0x10FFFF), char32_t(0x10FFFF));
    const std::u16string lone(1, char16_t(0xDC00));
    EXPECT_EQ(sys::UpperCase(u"a" + lone), u"A" + lone);
}

TEST(Text, UpperCaseKeepsUtf16LengthAndIsStable) {
    // Keys are cut and compared in UTF-16 units: upper-casing must never move a
    // character between the BMP and the supplementary planes, and upper-casing
    // twice must give the same as once.
    int mapped = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const char32_t u = sys::UpperCaseChar(c);
        if (u != c) ++mapped;
        ASSERT_EQ(c < 0x10000, u < 0x10000) << std::hex << static_cast<unsigned>(c);
        ASSERT_FALSE(u >= 0xD800 && u <= 0xDFFF) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(sys::UpperCaseChar(u), u) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_GT(mapped, 1400);  // the whole table is in use, not only ASCII and Latin-1
}

TEST(Text, LowerCase) {
    EXPECT_EQ(sys::LowerCase("ABC \xC3\x80\xCE\xA3\xD0\x81"), "abc \xC3\xA0\xCF\x83\xD1\x91");
    EXPECT_EQ(sys::LowerCase("\xC4\xB0"), "i");  // İ -> i
    EXPECT_EQ(sys::LowerCase("I"), "i");
    EXPECT_EQ(sys::LowerCase(u"\u1E9E"), u"\u00DF");  // ẞ -> ß
}

TEST(Text, CompareNoCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"", "", 0},
        {"Hello", "hELLO", 0},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},
        {"\xCF\x82", "\xCF\x83", 0},  // final and medial sigma both upper-case to Σ
        {"abc", "abd", -1},
        {"abc", "ab", 1},
        {"ab", "abc", -1},
        {"a_", "AB", 1},  // compared upper-cased: '_' (0x5F) > 'B' (0x42); lower-cased it would sort first
        {"Z", "\xC3\xA4", -1},
        {"a\xFF", "a\xFE", 1},
        {"\xFF", "\xF4\x8F\xBF\xBF", 1},
    };
    for (const auto& c : cases) {
        const int r = sys::CompareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        const int rr = sys::CompareNoCase(c.b, c.a);
        EXPECT_EQ((rr > 0) - (rr < 0), -c.sign) << c.b << " vs " << c.a;
        EXPECT_EQ(sys::EqualsNoCase(c.a, c.b), c.sign == 0);
    }
    // UTF-16 compares by code point: a supplementary character sorts above U+FFFD.
    EXPECT_LT(sys::CompareNoCase(u"\uFFFD", u"\U00010000"), 0);
    EXPECT_EQ(sys::CompareNoCase(u"Stra\u00DFe", u"STRA\u00DFE"), 0);
    EXPECT_TRUE(sys::EqualsNoCase(u"\u0131", u"i"));
}

TEST(Text, AtoiWtoiSaturate) {
    struct Case {
        const char* s;
        int v;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"  \t-17xyz", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"0x10", 0},
        {"007", 7},
        {"3.9", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sys::Atoi(c.s), c.v) << c.s;
        EXPECT_EQ(sys::Wtoi(Utf8ToUtf16(c.s)), c.v) << c.s;
    }
    EXPECT_EQ(sys::Wtoi(u"\u3000 12"), 12);  // ideographic space is white space too
}

TEST(Text, StrtoulBasesAndOverflow) {
    struct Case {
        const char* s;
        int base;
        unsigned long v;
        size_t consumed;
    } cases[] = {
        {"123", 10, 123, 3},
        {"  123abc", 10, 123, 5},
        {"0x1F", 0, 0x1F, 4},
        {"0X1f", 16, 0x1F, 4},
        {"1f", 16, 0x1F, 2},
        {"017", 0, 017, 3},
        {"019", 0, 01, 2},
        {"0", 0, 0, 1},
        {"0x", 0, 0, 1},
        {"0xg", 16, 0, 1},
        {"ff", 10, 0, 0},
        {"", 0, 0, 0},
        {"-", 10, 0, 0},
        {"4294967295", 10, 0xFFFFFFFFul, 10},
        {"4294967296", 10, 0xFFFFFFFFul, 10},
        {"0x100000000", 0, 0xFFFFFFFFul, 11},
        {"-1", 10, 0xFFFFFFFFul, 2},
        {"-2", 0, 0xFFFFFFFEul, 2},
        {"-4294967296", 10, 0xFFFFFFFFul, 11},
        {"+7", 10, 7, 2},
        {"101", 2, 5, 3},
        {"zz", 36, 35 * 36 + 35, 2},
        {"12", 1, 0, 0},
        {"12", 37, 0, 0},
    };
    for (const auto& c : cases) {
        size_t used = 99;
        EXPECT_EQ(sys::Strtoul(c.s, &used, c.base), c.v) << c.s << " base " << c.base;
        EXPECT_EQ(used, c.consumed) << c.s << " base " << c.base;
        used = 99;
        EXPECT_EQ(sys::Wcstoul(Utf8ToUtf16(c.s), &used, c.base), c.v) << c.s;
        EXPECT_EQ(used, c.consumed) << c.s;
    }
    EXPECT_EQ(sys::Strtoul("12", nullptr, 0), 12u);
}

TEST(Text, StrtolSaturates) {
    EXPECT_EQ(sys::Strtol("-0x80000000", nullptr, 0), -2147483647L - 1);
    EXPECT_EQ(sys::Strtol("-0x80000001", nullptr, 0), -2147483647L - 1);
    EXPECT_EQ(sys::Strtol("0x80000000", nullptr, 0), 2147483647L);
    EXPECT_EQ(sys::Wcstol(u"-12", nullptr, 10), -12L);
}

// That parsing and formatting ignore a thread locale with a decimal comma is
// checked with a compiled German locale in locale_test.cpp.

TEST(Text, StrtodIsLocaleFree) {
    struct Case {
        const char* s;
        double v;
        size_t consumed;
    } cases[] = {
        {"1.5", 1.5, 3},       {"  -2.25e2x", -225.0, 9}, {"1,5", 1.0, 1}, {"0x1.8p1", 3.0, 7},
        {".5", 0.5, 2},        {"abc", 0.0, 0},           {"", 0.0, 0},    {"+3", 3.0, 2},
    };
    for (const auto& c : cases) {
        size_t used = 99;
        EXPECT_DOUBLE_EQ(sys::Strtod(c.s, &used), c.v) << c.s;
        EXPECT_EQ(used, c.consumed) << c.s;
        used = 99;
        EXPECT_DOUBLE_EQ(sys::Wcstod(Utf8ToUtf16(c.s), &used), c.v) << c.s;
        EXPECT_EQ(used, c.consumed) << c.s;
    }
    EXPECT_TRUE(std::isinf(sys::Strtod("1e999", nullptr)));
    EXPECT_TRUE(std::isnan(sys::Strtod("nan", nullptr)));
    size_t used = 0;
    EXPECT_DOUBLE_EQ(sys::Strtod(std::string_view("2.5\0" "9", 5), &used), 2.5);
    EXPECT_EQ(used, 3u);
}

TEST(Text, FormattingIsLocaleFree) {
    EXPECT_EQ(sys::FormatInt(0), "0");
    EXPECT_EQ(sys::FormatInt(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(sys::FormatUInt(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(sys::FormatDouble(1234.5678, 2), "1234.57");
    EXPECT_EQ(sys::FormatDouble(-0.125, 0), "-0");
    EXPECT_EQ(sys::FormatDouble(2.5, 3), "2.500");
    EXPECT_EQ(sys::FormatDouble(0.1, -1), "0.1");
    EXPECT_EQ(sys::FormatDouble(1e300, 0).size(), 301u);
    EXPECT_EQ(sys::Format("%d|%.2f|%s|%5.1e", 7, 3.14159, "x", 12345.0), "7|3.14|x|1.2e+04");
    const std::string big(1000, 'q');
    EXPECT_EQ(sys::Format("<%s>", big.c_str()), "<" + big + ">");
}

}  // namespace
