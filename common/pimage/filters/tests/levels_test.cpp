// Levels: the tone curve and per-channel levels, clipping display, and the
// searches for automatic settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/levels/levels.h"

namespace {

class Levels : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    void TearDown() override { DestroyDIBFactory(); }

    // A 24-bit bitmap of one row holding the given values in all channels.
    static CDIBPtr Ramp(std::initializer_list<int> values) {
        CDIBPtr d = GetDIBFactory()->GetDIB(static_cast<int>(values.size()), 1, 24);
        int x = 0;
        for (int v : values) {
            std::memset(d->GetScanLine(0) + 3 * x, v, 3);
            ++x;
        }
        return d;
    }
    static CDIBPtr Like(const CDIBPtr& d) {
        return GetDIBFactory()->GetDIB(d->GetWidth(), d->GetHeight(), d->GetBitCount(), d->GetPaletteSize(),
                                       d->GetPalette(), nullptr, d->GetPixelFormat() == kDIB_Gray16);
    }
};

TEST_F(Levels, ToneCurveCases) {
    const CDIBPtr src = Ramp({0, 30, 50, 64, 128, 200, 230, 255});
    struct Case {
        const char* what;
        LevelsSettings s;
        std::vector<int> expected;  // at the inputs above
    } cases[] = {
        {"defaults keep every value", {}, {0, 30, 50, 64, 128, 200, 230, 255}},
        {"black 50 and white 200", {50, 200}, {0, 0, 0, 24, 133, 255, 255, 255}},
        {"full contrast is the sine curve", {0, 255, 50}, {0, 9, 23, 38, 128, 227, 249, 255}},
        {"brightness 10 percent", {0, 255, 0, 10}, {26, 56, 76, 90, 154, 226, 255, 255}},
    };
    for (const Case& c : cases) {
        const CDIBPtr out = Like(src);
        ASSERT_EQ(ApplyToneLevels(src, out, c.s, nullptr, nullptr, 0), 1) << c.what;
        std::vector<int> got;
        for (int x = 0; x < src->GetWidth(); ++x) got.push_back(out->GetScanLine(0)[3 * x + 1]);
        EXPECT_EQ(got, c.expected) << c.what;
    }
    LevelsSettings bad;
    bad.BlackPoint = 200;
    bad.WhitePoint = 100;
    EXPECT_EQ(ApplyToneLevels(src, Like(src), bad, nullptr, nullptr, 0), 0);
    EXPECT_EQ(ApplyToneLevels(src, GetDIBFactory()->GetDIB(8, 1, 32), LevelsSettings{}, nullptr, nullptr, 0), 0);
    EXPECT_DOUBLE_EQ(ApplyExposureCurve(0.0, 4.0), 0.0);
    EXPECT_NEAR(ApplyExposureCurve(0.3, 1.0), 0.3, 1e-12);
    EXPECT_GT(ApplyExposureCurve(0.3, 2.0), 0.3);
}

TEST_F(Levels, ClippingDisplayMarksNewlyClippedPixels) {
    CDIBPtr src = GetDIBFactory()->GetDIB(3, 1, 24);
    const std::uint8_t px[9] = {100, 100, 250, 255, 255, 255, 100, 100, 20};  // B, G, R
    std::memcpy(src->GetBits(), px, 9);
    LevelsSettings s;
    s.BlackPoint = 30;
    s.WhitePoint = 240;
    const CDIBPtr out = Like(src);
    ASSERT_EQ(ApplyToneLevels(src, out, s, nullptr, nullptr, 1), 1);
    const std::uint8_t* o = out->GetScanLine(0);
    EXPECT_EQ(std::vector<int>(o, o + 3), (std::vector<int>{0, 0, 255}));  // red 250 clipped: pure red
    EXPECT_EQ(std::vector<int>(o + 3, o + 6), (std::vector<int>{255, 255, 255}));  // white stays as mapped
    EXPECT_EQ(std::vector<int>(o + 6, o + 9), (std::vector<int>{0, 255, 0}));  // red 20 clipped at 0: pure green
    // Per-channel levels test the input against each channel's points.
    LevelsSettings r, g, b;
    r.WhitePoint = 240;
    const CDIBPtr perChannel = Like(src);
    ASSERT_EQ(ApplyChannelLevels(src, perChannel, r, g, b, nullptr, nullptr, 1), 1);
    EXPECT_EQ(perChannel->GetScanLine(0)[2], 255);
    EXPECT_EQ(perChannel->GetScanLine(0)[1], 0);
    ASSERT_EQ(ApplyChannelLevels(src, perChannel, r, g, b, nullptr, nullptr, 0), 1);
    EXPECT_EQ(perChannel->GetScanLine(0)[0], 100);  // blue untouched by red's levels
}

TEST_F(Levels, AutomaticPointsAndColours) {
    const CDIBPtr span = Ramp({10, 60, 120, 240});
    int black = 0, white = 0;
    ASSERT_EQ(FindAutoLevels(span, &black, &white, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(black, 11);
    EXPECT_EQ(white, 239);

    CDIBPtr grey16 = GetDIBFactory()->GetDIB(2, 1, 16, 0, nullptr, nullptr, true);
    const std::uint16_t v[2] = {0x1000, 0x1080};
    std::memcpy(grey16->GetBits(), v, 4);
    ASSERT_EQ(FindAutoLevels(grey16, &black, &white, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(black, 0x11 * 256);
    EXPECT_GT(white, black);

    const CDIBPtr flat = Ramp({90, 90, 90});
    CHistogramData hist;
    ASSERT_TRUE(hist.Compute(flat));
    int rb, rw, gb, gw, bb, bw;
    ASSERT_EQ(FindAutoChannelLevelsFromHistogram(&flat->GetInfo()->bmiHeader, &rb, &rw, &gb, &gw, &bb, &bw, hist, 0, 0,
                                                 nullptr, nullptr),
              1);
    EXPECT_EQ(rw, rb + 1);
    CHistogramData other;
    ASSERT_TRUE(other.Compute(span));
    EXPECT_EQ(FindAutoLevelsFromHistogram(flat, &black, &white, other, 0, 0, nullptr, nullptr), 0);  // another size

    int dr, lr, dg, lg, db, lb;
    const CDIBPtr two = Ramp({10, 10, 200, 200});
    ASSERT_EQ(FindDarkAndLightColors(&two->GetInfo()->bmiHeader, two->GetBits(), &dr, &lr, &dg, &lg, &db, &lb, 10, 10),
              1);
    EXPECT_EQ(dr, 10);
    EXPECT_EQ(lb, 200);
}

TEST_F(Levels, AutomaticExposureFromTheClippedLevel) {
    // 995 black pixels and 5 at 129: the search stops at level 128.
    CDIBPtr grey = GetDIBFactory()->GetGrayDIB(1000, 1);
    std::memset(grey->GetBits(), 0, 1000);
    std::memset(grey->GetBits() + 995, 129, 5);
    double stops = 0;
    int contrast = 9;
    ASSERT_EQ(ComputeAutoExposure(grey, &stops, &contrast, 0.1, nullptr, nullptr), 1);
    EXPECT_NEAR(stops, 2.224, 0.001);
    EXPECT_EQ(contrast, 0);
}

}  // namespace
