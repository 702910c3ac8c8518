#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/pimage/filters/resize/row_reducer.h"

namespace {
std::vector<RGBQUAD> GreyPalette() {
    std::vector<RGBQUAD> p(256);
    for (int i = 0; i < 256; ++i)
        p[i] = RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0};
    return p;
}
}  // namespace

TEST(RowReducer, VerticalWeights) {
    // 10 rows of one 24-bit pixel (value 10 i) to 5 rows: the first target
    // row is the first source row alone, the others average two rows.
    CRowReducer red;
    ASSERT_TRUE(red.Init({1, 10}, {1, 5}, 24, false, nullptr, false));
    EXPECT_EQ(red.GetVerticalStep(), 2048);
    std::vector<int> got;
    for (int i = 0; i < 10; ++i) {
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(10 * i), 0, static_cast<std::uint8_t>(10 * i), 0};
        std::uint8_t out[4] = {};
        if (red.PushRow(px, out)) got.push_back(out[0]);
    }
    EXPECT_EQ(got, (std::vector<int>{0, 15, 35, 55, 75}));  // (2048 + 2048 (a + b)) >> 12
    EXPECT_EQ(red.GetRowsDone(), 5);
}

TEST(RowReducer, HorizontalWeightsAndCopies) {
    CRowReducer red;
    // Equal widths: rows copied across unchanged.
    ASSERT_TRUE(red.Init({4, 2}, {4, 2}, 24, false, nullptr, false));
    std::vector<std::uint8_t> row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, out(12);
    red.ConvertRow(row.data(), out.data());
    EXPECT_EQ(out, row);
    // 4 -> 2: first pixel alone, then pairs.
    ASSERT_TRUE(red.Init({4, 1}, {2, 1}, 24, false, nullptr, false));
    std::vector<std::uint8_t> row2 = {10, 0, 0, 20, 0, 0, 31, 0, 0, 40, 0, 0}, out2(6);
    red.ConvertRow(row2.data(), out2.data());
    EXPECT_EQ(out2[0], 10);
    EXPECT_EQ(out2[3], 26);  // (2048 + 2048 (20 + 31)) >> 12
    // 5-5-5 rows convert by shifting.
    ASSERT_TRUE(red.Init({1, 1}, {1, 1}, 16, false, nullptr, false));
    const std::uint16_t v = (31 << 10) | (16 << 5) | 1;
    std::uint8_t px[2] = {static_cast<std::uint8_t>(v & 255), static_cast<std::uint8_t>(v >> 8)}, o[3];
    red.ConvertRow(px, o);
    EXPECT_EQ(o[0], 8);
    EXPECT_EQ(o[1], 128);
    EXPECT_EQ(o[2], 248);
}

TEST(RowReducer, PalettesAndGreyMode) {
    // 1-bit rows of width 10: the two pixels of the last byte count too.
    RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    CRowReducer red;
    ASSERT_TRUE(red.Init({10, 1}, {10, 1}, 1, false, bw, false));
    const std::uint8_t bits[4] = {0x00, 0xC0, 0, 0};
    std::uint8_t out[30] = {};
    ASSERT_EQ(red.PushRow(bits, out), 1);
    EXPECT_EQ(out[8 * 3], 255);
    EXPECT_EQ(out[9 * 3 + 2], 255);
    EXPECT_EQ(out[7 * 3], 0);
    // Grey mode: 8-bit output, first pixel of each row at full brightness.
    auto pal = GreyPalette();
    ASSERT_TRUE(red.Init({8, 4}, {4, 2}, 8, true, pal.data(), false));
    EXPECT_EQ(red.GetTargetBitCount(), 8);
    std::vector<std::uint8_t> white(8, 255), grey(4);
    int rows = 0;
    for (int i = 0; i < 4; ++i) {
        if (red.PushRow(white.data(), grey.data())) {
            ++rows;
            EXPECT_EQ(grey, std::vector<std::uint8_t>(4, 255));
        }
    }
    EXPECT_EQ(rows, 2);
}

TEST(RowReducer, SharpenerDelaysAndKeepsFlatAreas) {
    auto pal = GreyPalette();
    CRowReducer red;
    ASSERT_TRUE(red.Init({6, 8}, {6, 4}, 8, true, pal.data(), true));
    std::vector<std::uint8_t> flat(6, 90), out(6);
    int rows = 0;
    for (int i = 0; i < 8; ++i)
        if (red.PushRow(flat.data(), out.data())) {
            ++rows;
            EXPECT_EQ(out, flat);
        }
    rows += red.Flush(out.data());
    EXPECT_EQ(rows, 4);

    // The kernel on a bright centre: 28 x 100 - 8 x 10 ... over 16.
    CRowSharpener sh;
    sh.Init(3, 8);
    const std::uint8_t a[3] = {10, 10, 10}, b[3] = {10, 100, 10};
    std::uint8_t o[3];
    EXPECT_FALSE(sh.Push(a, o));
    EXPECT_TRUE(sh.Push(b, o));  // first row, unsharpened
    EXPECT_EQ(o[1], 10);
    EXPECT_TRUE(sh.Push(a, o));
    EXPECT_EQ(o[0], 10);
    EXPECT_EQ(o[1], (28 * 100 - 2 * 40 - 40 + 7) >> 4);
    EXPECT_TRUE(sh.Flush(o));
    EXPECT_FALSE(sh.Flush(o));
}

TEST(RowReducer, RefusesWhatItCannotDo) {
    CRowReducer red;
    RGBQUAD pal[256] = {};
    EXPECT_FALSE(red.Init({4, 4}, {5, 4}, 24, false, nullptr, false));
    EXPECT_FALSE(red.Init({4, 4}, {4, 0}, 24, false, nullptr, false));
    EXPECT_FALSE(red.Init({4, 4}, {2, 2}, 32, false, nullptr, false));
    EXPECT_FALSE(red.Init({4, 4}, {2, 2}, 8, false, nullptr, false));
    EXPECT_TRUE(red.Init({4, 4}, {2, 2}, 8, false, pal, false));
    CRowReducer empty;
    std::uint8_t row[16] = {};
    EXPECT_EQ(empty.PushRow(row, row), 0);
}

// Tall images reduced to a few rows: the rounded vertical step leaves the
// source rows short of the last target rows' weight. Every target row must
// still come out, at the source's level, with or without the sharpener.
TEST(RowReducer, RoundedStepLosesNoTargetRow) {
    struct Case {
        int srcH, dstH;
        bool sharpen;
    };
    const Case cases[] = {
        {10000, 3, false},  // step 1.23 rounded to 1: one row short
        {10000, 3, true},
        {50000, 25, false},  // step 2.048 rounded to 2
        {20000, 9, false},   // step 1.84 rounded to 2: enough weight
        {30000, 10, true},   // step 1.37 rounded to 1: more than two rows short
        {10, 5, true},
    };
    auto pal = GreyPalette();
    for (const Case& k : cases) {
        CRowReducer red;
        ASSERT_TRUE(red.Init({3, k.srcH}, {3, k.dstH}, 8, true, pal.data(), k.sharpen));
        const std::vector<std::uint8_t> row(4, 120);
        std::vector<std::uint8_t> out(6, 0);
        int rows = 0;
        auto check = [&] {
            ++rows;
            for (int x = 0; x < 3; ++x) EXPECT_EQ(out[x], 120) << k.srcH << "->" << k.dstH << " row " << rows;
        };
        for (int i = 0; i < k.srcH; ++i)
            if (red.PushRow(row.data(), out.data())) check();
        while (red.Flush(out.data())) check();
        EXPECT_EQ(rows, k.dstH) << k.srcH << "->" << k.dstH;
        EXPECT_EQ(red.GetRowsDone(), k.dstH);
    }
    // Two rows short (step 1.37 rounded to 1): the last source row completes
    // one, pushes past the source repeat that row for the others instead of
    // reading the caller's buffer.
    CRowReducer red;
    ASSERT_TRUE(red.Init({1, 30000}, {1, 10}, 24, false, nullptr, false));
    std::uint8_t px[4] = {30, 60, 90, 0}, out[4] = {};
    int rows = 0;
    for (int i = 0; i < 30000; ++i) rows += red.PushRow(px, out);
    EXPECT_EQ(rows, 8);
    for (int i = 0; i < 2; ++i) {
        std::fill(std::begin(out), std::end(out), 0);
        EXPECT_EQ(red.PushRow(nullptr, out), 1);
        EXPECT_EQ(out[0], 30);
        EXPECT_EQ(out[1], 60);
        EXPECT_EQ(out[2], 90);
    }
    EXPECT_EQ(red.PushRow(nullptr, out), 0);
    EXPECT_EQ(red.Flush(out), 0);
}
