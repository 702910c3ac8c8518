#include <gtest/gtest.h>

#include <cstring>

#include "common/vezidur/actions/mask_run_length.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

// A mask filled from a list of bytes in buffer order (padding included).
CDIBPtr MaskOf(int w, int h, const std::vector<std::uint8_t>& bytes) {
    CDIBPtr m = at::GreyMask(w, h, 0);
    std::memcpy(m->GetBits(), bytes.data(), std::min(bytes.size(), m->GetImageSize()));
    return m;
}

std::string Runs(bool binary, std::initializer_list<std::pair<int, std::uint64_t>> runs) {
    std::string s;
    for (auto [v, n] : runs) CRunLengthEncoding::FormatRun(s, binary, static_cast<std::uint8_t>(v), n);
    return s;
}

TEST(MaskRunLength, RunExamples) {
    EXPECT_EQ(Runs(true, {{0, 300}, {255, 45}}), "3000,451,");
    EXPECT_EQ(Runs(false, {{0x80, 12}}), "801,");
    EXPECT_EQ(Runs(false, {{0x80, 100}}), "80#2,");
    EXPECT_EQ(Runs(false, {{0x00, 87}}), "00#!,");
    EXPECT_EQ(CRunLengthEncoding::Base87(7569), "#!!");
    EXPECT_EQ(CRunLengthEncoding::Base87(0), "!");
}

TEST(MaskRunLength, WholeTexts) {
    at::EnsureFactory();
    struct Case {
        int w, h;
        std::vector<std::uint8_t> bytes;
        const char* text;
        int binary;
    };
    const Case cases[] = {
        {4, 1, {0x00, 0x80, 0x80, 0xFF}, "b87v1.0Width=4,Height=1,00#,80$,FF#,", 0},
        {1, 1, {0, 0, 0, 0}, "Width=1,Height=1,40,", 1},
        {1, 1, {255, 0, 0, 0}, "Width=1,Height=1,11,30,", 1},
        {3, 2, {0, 1, 0, 0, 0, 0, 0, 0}, "b87v1.0Width=3,Height=2,00#,01#,00),", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDIBPtr m = MaskOf(c.w, c.h, c.bytes);
        std::string text;
        int binary = -1;
        ASSERT_TRUE(CRunLengthEncoding::Encode(m, text, binary));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(binary, c.binary);
        CDIBPtr back = CRunLengthEncoding::Decode(text);
        ASSERT_FALSE(back.IsEmpty());
        EXPECT_EQ(std::memcmp(back->GetBits(), m->GetBits(), m->GetImageSize()), 0);
    }
    std::string text = "x";
    int binary = 0;
    EXPECT_FALSE(CRunLengthEncoding::Encode(CDIBPtr(), text, binary));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(binary, 1);
    EXPECT_FALSE(CRunLengthEncoding::Encode(at::Pattern(4, 4, 24), text, binary));
}

// The text is the same whatever the number of parts, also where runs cross
// part boundaries, and it decodes the same way in any number of parts.
TEST(MaskRunLength, SameTextForAnyPartCount) {
    at::EnsureFactory();
    std::string zeros;
    int binary = 0;
    ASSERT_TRUE(CRunLengthEncoding::Encode(at::GreyMask(64, 64, 0), zeros, binary, 1));
    EXPECT_EQ(zeros, "Width=64,Height=64,40960,");
    for (int parts : {2, 3, 8}) {
        std::string t;
        ASSERT_TRUE(CRunLengthEncoding::Encode(at::GreyMask(64, 64, 0), t, binary, parts));
        EXPECT_EQ(t, zeros);
    }
    for (bool soft : {false, true}) {
        CDIBPtr m = at::GreyMask(203, 97, 0);
        for (int y = 0; y < 97; ++y)
            for (int x = 0; x < 203; ++x) {
                const bool on = ((x / 17 + y / 5) % 3) == 0;
                m->GetScanLine(y)[x] = soft ? static_cast<std::uint8_t>(on ? (x * 7 + y) % 256 : 0) : (on ? 255 : 0);
            }
        std::string one;
        ASSERT_TRUE(CRunLengthEncoding::Encode(m, one, binary, 1));
        EXPECT_EQ(binary, soft ? 0 : 1);
        for (int parts : {2, 5, 16}) {
            std::string t;
            ASSERT_TRUE(CRunLengthEncoding::Encode(m, t, binary, parts));
            EXPECT_EQ(t, one) << parts;
            CDIBPtr back = CRunLengthEncoding::Decode(one, parts);
            ASSERT_FALSE(back.IsEmpty());
            EXPECT_EQ(std::memcmp(back->GetBits(), m->GetBits(), m->GetImageSize()), 0);
        }
        EXPECT_EQ(CRunLengthEncoding::IsBinaryMask(m, 3), !soft);
    }
}

TEST(MaskRunLength, HostileTexts) {
    at::EnsureFactory();
    struct Case {
        const char* text;
        bool mask;
    };
    const Case cases[] = {
        {"Width=2,Height=2,80,", true},
        {"Width=2,Height=2,90,", false},               // past the end of 8 bytes
        {"Width=2,Height=2,50,40,", false},            // together past the end
        {"Width=2,Height=2,30,", true},                // short is accepted
        {"Width=0,Height=2,80,", false},
        {"Width=-4,Height=2,80,", false},
        {"Width=2,Height=-1,80,", false},
        {"Width=2147483647,Height=1,10,", false},
        {"Width=300000,Height=300000,10,", false},    // past the bitmap limits
        {"Width=2,Height=2,0,", false},                // a run needs a count and a value
        {"Width=2,Height=2,82,", false},               // value digit
        {"Width=2,Height=2,8x0,", false},
        {"Width=2,Height=2,18446744073709551615000,", false},
        {"Width=2,Height=2", false},
        {"b87v1.0Width=2,Height=2,FF%,", true},
        {"b87v1.0Width=2,Height=2,FF!#!!,", false},   // 7569 bytes
        {"b87v1.0Width=2,Height=2,FF!!!!!!,", false},  // six digits
        {"b87v1.0Width=2,Height=2,GG%,", false},
        {"b87v1.0Width=2,Height=2,FF\",", false},
        {"b87v1.0Width=2,Height=2,FF%,F", true},       // one stray character
        {"anything=2,else=2,ff%,", true},              // any header is read as base 87
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (int parts : {1, 4}) EXPECT_EQ(!CRunLengthEncoding::Decode(c.text, parts).IsEmpty(), c.mask);
    }
    // A leading zero digit reads as the same count.
    CDIBPtr a = CRunLengthEncoding::Decode("b87v1.0Width=200,Height=100,7F#!!,");
    CDIBPtr b = CRunLengthEncoding::Decode("b87v1.0Width=200,Height=100,7F!#!!,");
    ASSERT_FALSE(a.IsEmpty());
    ASSERT_FALSE(b.IsEmpty());
    EXPECT_EQ(std::memcmp(a->GetBits(), b->GetBits(), a->GetImageSize()), 0);
    EXPECT_EQ(a->GetBits()[7568], 0x7F);
    EXPECT_EQ(a->GetBits()[7569], 0);
}

}  // namespace
