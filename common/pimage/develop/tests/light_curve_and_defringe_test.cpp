// The light curve's joint histograms (picture and raw paths) and the
// defringe edge mask with its cache.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/develop/defringe_mask.h"
#include "common/pimage/develop/light_curve_histograms.h"

namespace {

class LightCurveHistograms : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    void TearDown() override { DestroyDIBFactory(); }

    static CDIBPtr Make(int w, int h, int bpp, const std::function<unsigned(int, int, int)>& fill) {
        auto f = GetDIBFactory();
        CDIBPtr img = bpp == 8 ? f->GetGrayDIB(w, h) : f->GetDIB(w, h, bpp, 0, nullptr, nullptr, bpp == 16);
        const int n = bpp == 8 || bpp == 16 ? 1 : bpp / (bpp == 64 ? 16 : 8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < n; ++c) {
                    std::uint8_t* row = img->GetScanLine(y);
                    if (bpp == 16 || bpp == 64)
                        reinterpret_cast<std::uint16_t*>(row)[x * n + c] = static_cast<std::uint16_t>(fill(x, y, c));
                    else
                        row[x * n + c] = static_cast<std::uint8_t>(fill(x, y, c));
                }
        return img;
    }
    static CDIBPtr Map(int w, int h, unsigned level) {
        return Make(w, h, 8, [level](int, int, int) { return level; });
    }

    std::vector<std::int32_t> a = std::vector<std::int32_t>(65536, -1);
    std::vector<std::int32_t> b = std::vector<std::int32_t>(65536, -1);
};

TEST_F(LightCurveHistograms, PicturePathCountsThreeForTheBrightestChannel) {
    // Blue 10, green 60, red 200 (24-bit memory order B, G, R).
    CDIBPtr img = Make(4, 3, 24, [](int, int, int c) { return c == 0 ? 10u : (c == 1 ? 60u : 200u); });
    DevelopColorSettings s;
    ASSERT_EQ(ComputeLightCurveHistogramsRgb(img, Map(4, 3, 7), Map(4, 3, 9), s, a.data(), b.data()), 1);
    EXPECT_EQ(a[7 * 256 + 200], 36);  // 12 pixels x 3
    EXPECT_EQ(a[7 * 256 + 60], 0);
    EXPECT_EQ(b[9 * 256 + 200], 12);
    EXPECT_EQ(b[9 * 256 + 60], 12);
    EXPECT_EQ(b[9 * 256 + 10], 12);
    EXPECT_EQ(b[7 * 256 + 10], 0);

    // Exposure +1 EV on the perceptual scale: level 100 becomes 160.
    CDIBPtr grey = Make(2, 2, 8, [](int, int, int) { return 100u; });
    s.exposureActive = 1;
    s.exposure = 1.0;
    ASSERT_EQ(ComputeLightCurveHistogramsRgb(grey, Map(2, 2, 0), Map(2, 2, 0), s, a.data(), b.data()), 1);
    EXPECT_EQ(a[160], 12);
    EXPECT_EQ(b[160], 12);
}

TEST_F(LightCurveHistograms, MapsOfAnotherSizeLeaveTheHistograms) {
    CDIBPtr img = Make(4, 3, 24, [](int, int, int) { return 5u; });
    DevelopColorSettings s;
    CDevelopColorState state;
    DevelopRawColorInfo raw;
    EXPECT_EQ(ComputeLightCurveHistogramsRgb(img, Map(3, 3, 0), Map(4, 3, 0), s, a.data(), b.data()), 0);
    EXPECT_EQ(ComputeLightCurveHistogramsRgb(img, Map(4, 3, 0), CDIBPtr(), s, a.data(), b.data()), 0);
    CDIBPtr rawImg = Make(4, 3, 64, [](int, int, int) { return 5u; });
    EXPECT_EQ(ComputeLightCurveHistogramsRaw(rawImg, Map(4, 2, 0), Map(4, 3, 0), state, s, raw, 1, a.data(), b.data()), 0);
    EXPECT_EQ(a[0], -1);
    EXPECT_EQ(b[0], -1);
}

TEST_F(LightCurveHistograms, RawPathCountsOncePerPixel) {
    CDIBPtr img = Make(5, 2, 64, [](int x, int, int c) { return 256u * (40 + x) + 17 * c; });
    DevelopColorSettings s;
    DevelopRawColorInfo raw;
    raw.isRaw = 1;
    raw.whiteLevel = 65535;
    for (int fullTone : {0, 1}) {
        raw.channelCount = 1;  // monochrome: the high byte of the first channel
        CDevelopColorState state;
        ASSERT_EQ(ComputeLightCurveHistogramsRaw(img, Map(5, 2, 3), Map(5, 2, 4), state, s, raw, fullTone, a.data(),
                                                 b.data()),
                  1);
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(a[3 * 256 + 40 + x], 2) << fullTone;
            EXPECT_EQ(b[4 * 256 + 40 + x], 6) << fullTone;
        }
    }
    // Colour without full tone: the raw high bytes of the three channels.
    raw.channelCount = 3;
    CDevelopColorState state;
    CDIBPtr colour = Make(2, 2, 64, [](int, int, int c) { return c == 0 ? 0x3000u : (c == 1 ? 0x9000u : 0x5000u); });
    ASSERT_EQ(ComputeLightCurveHistogramsRaw(colour, Map(2, 2, 0), Map(2, 2, 1), state, s, raw, 0, a.data(), b.data()), 1);
    EXPECT_EQ(a[0x90], 4);
    EXPECT_EQ(b[256 + 0x30], 4);
    EXPECT_EQ(b[256 + 0x50], 4);
    EXPECT_TRUE(state.channelTables[0]);  // left built for 16-bit output
}

TEST_F(LightCurveHistograms, DefringeMaskFollowsEdgesAndItsCache) {
    // A vertical step in the middle of a 40 x 20 picture.
    CDIBPtr img = Make(40, 20, 24, [](int x, int, int) { return x < 20 ? 30u : 220u; });
    CDIBPtr cache;
    CDIBPtr out;
    CDIBPtr mask = BuildDefringeMask(&out, img, 2, nullptr, nullptr, 1.0f, &cache, 1);
    ASSERT_FALSE(mask.IsEmpty());
    EXPECT_EQ(out.Get(), mask.Get());
    EXPECT_EQ(cache.Get(), mask.Get());
    EXPECT_EQ(mask->GetBitCount(), 8);
    EXPECT_EQ(mask->GetWidth(), 40);
    const std::uint8_t* row = mask->GetScanLine(10);
    EXPECT_GT(row[20], 0);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[37], 0);

    // The cached mask of this size comes back whatever the radius.
    EXPECT_EQ(BuildDefringeMask(&out, img, 30, nullptr, nullptr, 1.0f, &cache, 1).Get(), mask.Get());
    // Another size is built anew; without keepInCache the cache stays.
    CDIBPtr small = Make(20, 10, 24, [](int x, int, int) { return x < 10 ? 30u : 220u; });
    CDIBPtr other = BuildDefringeMask(&out, small, 0, nullptr, nullptr, 0.25f, &cache, 0);
    ASSERT_FALSE(other.IsEmpty());
    EXPECT_EQ(other->GetWidth(), 20);
    EXPECT_EQ(cache.Get(), mask.Get());
    // A wider radius spreads the mask further from the edge.
    CDIBPtr none, wide;
    CDIBPtr narrowMask = BuildDefringeMask(&none, img, 1, nullptr, nullptr, 1.0f, nullptr, 0);
    CDIBPtr wideMask = BuildDefringeMask(&wide, img, 8, nullptr, nullptr, 1.0f, nullptr, 0);
    EXPECT_EQ(narrowMask->GetScanLine(10)[14], 0);
    EXPECT_GT(wideMask->GetScanLine(10)[14], 0);
}

}  // namespace
