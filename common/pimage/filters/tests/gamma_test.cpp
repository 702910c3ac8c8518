#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/tone/gamma.h"

TEST(GammaTable, TablesForAGamma) {
    struct Case {
        double gamma;
        int index;
        unsigned expected;
    };
    // 255 x (i / 255)^(1 / g) truncated; 0 and 1 give the identity.
    const Case cases[] = {{1.0, 128, 128}, {0.0, 128, 128}, {2.2, 128, 186}, {2.2, 0, 0},
                          {2.2, 255, 255}, {0.5, 128, 64}, {0.5, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gamma);
        CGammaTable t;
        t.SetGamma(c.gamma);
        EXPECT_EQ(t.channelTable[c.index], c.expected);
        EXPECT_EQ(t.GetGamma(), c.gamma == 0 ? 1.0 : c.gamma);
        // The 5-bit table keeps its ends for every gamma.
        EXPECT_EQ(t.fiveBitTable[0], 0);
        EXPECT_EQ(t.fiveBitTable[31], 31);
        EXPECT_EQ(t.fiveBitTable[16], static_cast<unsigned>(31.0 * std::pow(16 / 31.0, 1.0 / (c.gamma ? c.gamma : 1))));
    }
}

TEST(GammaTable, SameGammaDoesNotRebuild) {
    CGammaTable t;
    t.SetGamma(2.2);
    t.channelTable[10] = 99;
    t.SetGamma(2.2);
    EXPECT_EQ(t.channelTable[10], 99);
    t.SetGamma(1.8);
    EXPECT_NE(t.channelTable[10], 99);
}

TEST(GammaTable, PixelRoutines) {
    CGammaTable t;
    t.SetGamma(2.2);
    std::uint8_t bgra[8] = {128, 0, 255, 7, 128, 128, 128, 200};
    t.ApplyToBGRA(bgra, 2);
    EXPECT_EQ(bgra[0], 186);
    EXPECT_EQ(bgra[3], 7);  // alpha kept
    EXPECT_EQ(bgra[7], 200);
    std::uint8_t bgr[3] = {128, 0, 255};
    std::uint8_t out[3] = {};
    t.CopyBGR(bgr, out, 1);
    EXPECT_EQ(out[0], 186);
    EXPECT_EQ(bgr[0], 128);  // source untouched
    t.ApplyToBGR(bgr, 1);
    EXPECT_EQ(bgr[0], 186);
    // 5-5-5: each field through the table in its place, the top bit cleared.
    const std::uint16_t px = 0x8000 | (31 << 10) | (16 << 5) | 0;
    std::uint16_t mapped = 0;
    t.ApplyTo555(&px, &mapped, 1);
    EXPECT_EQ(mapped >> 15, 0);
    EXPECT_EQ((mapped >> 10) & 31, 31);
    EXPECT_EQ((mapped >> 5) & 31, t.fiveBitTable[16]);
    EXPECT_EQ(mapped & 31, 0);
}

TEST(GammaFilter, DepthsInPlaceAndPalettes) {
    CGammaTable t;
    t.SetGamma(2.2);
    // 24-bit: every byte mapped into a new bitmap, the source kept.
    const CDIBPtr src = ft::Make(3, 2, 24, [](int x, int y, int c) { return static_cast<unsigned>(40 * x + 20 * y + c); });
    CGammaParams p;
    p.Gamma = 2.2;
    CGamma f;
    CDIBPtr out = f.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_NE(out.Get(), src.Get());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(ft::Get(out, x, y, c), t.channelTable[ft::Get(src, x, y, c)]);
    // In place: the source itself is mapped and handed back.
    const CDIBPtr same = ft::Make(2, 1, 24, [](int, int, int) { return 128u; });
    p.InPlace = 1;
    CDIBPtr inPlace = f.Apply(same, p);
    ASSERT_FALSE(inPlace.IsEmpty());
    EXPECT_EQ(ft::Get(same, 0, 0, 0), 186u);
    p.InPlace = 0;

    // A palette image keeps its indices and takes the mapped palette.
    const CDIBPtr grey = ft::Make(2, 1, 8, [](int x, int, int) { return x ? 128u : 255u; });
    CGammaParams pal;
    pal.Gamma = 2.2;
    for (int i = 0; i < 256; ++i) pal.Palette.push_back(RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0});
    CDIBPtr mapped = CGamma().Apply(grey, pal);
    ASSERT_FALSE(mapped.IsEmpty());
    EXPECT_EQ(pal.Palette[128].rgbBlue, 186);
    EXPECT_EQ(mapped->GetScanLine(0)[1], 128);  // the index stays
    EXPECT_EQ(mapped->GetPalette()[128].rgbRed, 186);
    // Without a palette in the parameters a palette image is refused.
    CGammaParams none;
    none.Gamma = 2.2;
    EXPECT_TRUE(CGamma().Apply(grey, none).IsEmpty());
}
