// Palette reduction: median cut, the inverse colour map, error diffusion and
// the uniform palettes with their dithering.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "common/pimage/bitmap/dib_quantize.h"
#include "common/pimage/bitmap/dib_rows.h"

namespace {

using sys::RGBQUAD;

std::vector<std::uint8_t> Row(std::initializer_list<std::uint8_t> bgr, int repeat) {
    std::vector<std::uint8_t> r;
    for (int i = 0; i < repeat; ++i) r.insert(r.end(), bgr);
    return r;
}

TEST(OptimalPalette, FewerOccupiedCellsThanColoursGiveThatManyColours) {
    auto q = std::make_unique<COptimalPaletteQuantizer>();
    q->Init(256, 0, 3, nullptr);
    const std::vector<std::uint8_t> row = {0, 0, 0, 255, 255, 255, 8, 132, 200};  // three cells
    q->AddRow(row.data());
    q->BuildPalette();
    EXPECT_EQ(q->GetColorCount(), 3);
    RGBQUAD pal[256];
    ASSERT_EQ(q->GetPalette(pal), 3);
    // Each colour is its cell's centre; every pixel maps back to its own cell.
    std::set<std::tuple<int, int, int>> colors;
    for (int i = 0; i < 3; ++i) colors.insert({pal[i].rgbBlue, pal[i].rgbGreen, pal[i].rgbRed});
    EXPECT_TRUE(colors.count({4, 2, 4}));
    EXPECT_TRUE(colors.count({252, 254, 252}));
    EXPECT_TRUE(colors.count({12, 134, 204}));
    std::uint8_t idx[3];
    q->MapRow(row.data(), idx, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pal[idx[i]].rgbBlue, row[3 * i], 4);
        EXPECT_NEAR(pal[idx[i]].rgbRed, row[3 * i + 2], 4);
    }
}

TEST(OptimalPalette, CountsStopAt65535) {
    // One box (one colour) over two cells: the mean weighs the busy cell by
    // 65535, not by a count that wrapped round.
    const int busy = 70000, quiet = 5000;
    const std::uint8_t dark[3] = {0, 0, 0}, light[3] = {248, 0, 0};
    auto q = std::make_unique<COptimalPaletteQuantizer>();
    q->Init(1, 0, 1, nullptr);
    for (int i = 0; i < busy; ++i) q->AddRow(dark);
    for (int i = 0; i < quiet; ++i) q->AddRow(light);
    q->BuildPalette();
    RGBQUAD pal[1];
    q->GetPalette(pal);
    const long long expected = (65535LL * 4 + quiet * 252LL + (65535 + quiet) / 2) / (65535 + quiet);
    EXPECT_EQ(pal[0].rgbBlue, expected);
}

TEST(OptimalPalette, UniformImageMapsToOneIndexWithAndWithoutDiffusion) {
    RGBQUAD pal[4] = {{0, 0, 0, 0}, {90, 90, 90, 0}, {200, 10, 10, 0}, {255, 255, 255, 0}};
    for (int dither : {0, 1}) {
        auto q = std::make_unique<COptimalPaletteQuantizer>();
        q->Init(4, dither, 64, nullptr);
        q->SetPalette(pal);
        const auto row = Row({90, 90, 90}, 64);
        std::vector<std::uint8_t> idx(64);
        for (int y = 0; y < 5; ++y) {
            q->MapRow(row.data(), idx.data(), 64);
            EXPECT_TRUE(std::all_of(idx.begin(), idx.end(), [](std::uint8_t i) { return i == 1; })) << dither;
        }
        q->Release();
    }
}

TEST(OptimalPalette, DiffusionSpreadsAGreyBetweenBlackAndWhiteAndAlternatesDirection) {
    RGBQUAD pal[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    auto q = std::make_unique<COptimalPaletteQuantizer>();
    q->Init(2, 1, 40, nullptr);
    q->SetPalette(pal);
    const auto row = Row({128, 128, 128}, 40);
    std::vector<std::uint8_t> a(40), b(40);
    q->MapRow(row.data(), a.data(), 40);
    q->MapRow(row.data(), b.data(), 40);
    const int whitesA = static_cast<int>(std::count(a.begin(), a.end(), 1));
    EXPECT_GT(whitesA, 10);
    EXPECT_LT(whitesA, 30);
    EXPECT_NE(a, b);  // the second row runs right to left with the first row's errors
}

TEST(FixedPalette, LevelsByColourCount) {
    struct Case {
        int colors;
        int b, g, r, size;
    } cases[] = {{240, 5, 8, 6, 240}, {256, 6, 7, 6, 252}, {8, 2, 2, 2, 8}, {27, 3, 3, 3, 27}, {7, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        CFixedPaletteQuantizer q;
        q.Init(c.colors, 0, 4, 24, nullptr);
        EXPECT_EQ(q.GetPaletteSize(), c.size) << c.colors;
        if (c.size) {
            EXPECT_EQ(q.GetLevels()[0], c.b);
            EXPECT_EQ(q.GetLevels()[1], c.g);
            EXPECT_EQ(q.GetLevels()[2], c.r);
        }
    }
}

TEST(FixedPalette, HalftonePaletteHoldsTheUniformLevels) {
    CFixedPaletteQuantizer q;
    q.Init(240, 1, 1, 24, nullptr);
    RGBQUAD pal[256];
    ASSERT_EQ(q.GetPalette(pal), 240);
    // index = (blue x 8 + green) x 6 + red
    EXPECT_EQ(pal[(3 * 8 + 2) * 6 + 4].rgbBlue, 191);
    EXPECT_EQ(pal[(3 * 8 + 2) * 6 + 4].rgbGreen, 73);
    EXPECT_EQ(pal[(3 * 8 + 2) * 6 + 4].rgbRed, 204);
    gdi::HPALETTE h = CreateHalftonePalette(1.0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(gdi::GetPaletteEntries(h, 0, 0, nullptr), 240u);
    gdi::PALETTEENTRY e;
    gdi::GetPaletteEntries(h, 239, 1, &e);
    EXPECT_EQ(e.peRed, 255);
    EXPECT_EQ(e.peBlue, 255);
    gdi::DeleteObject(h);
}

TEST(FixedPalette, PlainOrderedAndDiffusedMappingOfAPureColour) {
    const auto row = Row({255, 0, 0}, 16);  // pure blue: a palette colour
    for (int mode : {0, 1, 2}) {
        CFixedPaletteQuantizer q;
        q.Init(240, mode, 16, 24, nullptr);
        std::vector<std::uint8_t> idx(16);
        q.MapRow(row.data(), idx.data(), 0, 0, -1);
        RGBQUAD pal[256];
        q.GetPalette(pal);
        for (std::uint8_t i : idx) {
            EXPECT_EQ(pal[i].rgbBlue, 255) << mode;
            EXPECT_EQ(pal[i].rgbRed, 0) << mode;
        }
    }
}

TEST(FixedPalette, FiveBitModesRoundToMultiplesOfEight) {
    // A value already on a multiple of 8 rounds up only where the matrix is 0:
    // the cell of row 7 (matrix row 0), column 0 has red matrix 0, green 51, blue 44.
    CFixedPaletteQuantizer q;
    q.Init(65536, 4, 2, 24, nullptr);
    const std::uint8_t px[6] = {8, 8, 8, 255, 255, 255};
    std::uint8_t out[6];
    q.MapRow(px, out, 7, 0, -1);
    EXPECT_EQ(out[2], 16);  // red
    EXPECT_EQ(out[1], 8);   // green
    EXPECT_EQ(out[0], 8);   // blue
    EXPECT_EQ(out[3], 255);
    // Mode 0 above 256 colours: plain 5-5-5 words.
    CFixedPaletteQuantizer w;
    w.Init(65536, 0, 2, 24, nullptr);
    const std::uint8_t bgr[6] = {0xF8, 0x00, 0x00, 0x00, 0xF8, 0xF8};
    std::uint8_t words[4];
    w.MapRow(bgr, words, 0, 0, -1);
    EXPECT_EQ(words[0] | (words[1] << 8), 0x001F);
    EXPECT_EQ(words[2] | (words[3] << 8), 0x7FE0);
}

TEST(Rows, PackingExpandingAndNearestScaling) {
    const std::uint8_t idx[11] = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1};
    std::uint8_t one[2] = {}, four[6] = {};
    PackRow8To1(idx, one, 11);
    EXPECT_EQ(one[0], 0xB1);
    EXPECT_EQ(one[1], 0xE0);  // the partial byte starts at the top bit
    const std::uint8_t nib[5] = {1, 2, 3, 4, 5};
    PackRow8To4(nib, four, 5);
    EXPECT_EQ(four[0], 0x12);
    EXPECT_EQ(four[2], 0x50);
    std::uint8_t back[5];
    ExpandRow4To8(four, back, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 5), std::vector<std::uint8_t>(nib, nib + 5));
    // 5-5-5 white reads as 248 per channel.
    const std::uint8_t white[2] = {0xFF, 0x7F};
    std::uint8_t bgr[3];
    ExpandRow555To24(white, bgr, 1);
    EXPECT_EQ(bgr[0], 248);
    EXPECT_EQ(bgr[2], 248);

    struct Case {
        int from, to;
        std::vector<std::uint8_t> expected;
    } cases[] = {{4, 2, {0, 2}}, {2, 4, {0, 0, 1, 1}}, {3, 3, {0, 1, 2}}, {5, 3, {0, 1, 3}}};
    const std::uint8_t src[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(c.to);
        ASSERT_TRUE(ScaleRowNearest(8, src, c.from, out.data(), c.to));
        EXPECT_EQ(out, c.expected) << c.from << " to " << c.to;
    }
    std::uint8_t bits[1] = {0x80 | 0x10};  // pixels 0 and 3 of 4
    std::uint8_t wide[1] = {0};
    ScaleRowNearest(1, bits, 4, wide, 8);
    EXPECT_EQ(wide[0], 0xC3);
    EXPECT_FALSE(ScaleRowNearest(2, bits, 4, wide, 8));
}

}  // namespace
