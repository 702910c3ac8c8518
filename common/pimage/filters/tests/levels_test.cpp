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

// ---- depths, fill light, refusals and the large-picture sums -----------------------

#include "common/pimage/filters/tests/test_images.h"

namespace {

CDIBPtr Blank(const CDIBPtr& like) {
    return GetDIBFactory()->GetDIB(like->GetWidth(), like->GetHeight(), like->GetBitCount(), 0, nullptr, nullptr,
                                   like->GetPixelFormat() == kDIB_Gray16);
}

CDIBPtr Tone(const CDIBPtr& src, const LevelsSettings& s) {
    CDIBPtr out = Blank(src);
    return ApplyToneLevels(src, out, s, nullptr, nullptr, 0) ? out : CDIBPtr();
}

// Records the progress positions; answers 0 from call `stopAt` on.
struct Progress {
    std::vector<unsigned> positions;
    int stopAt = -1;
    static int Callback(void* self, unsigned done, unsigned) {
        auto* p = static_cast<Progress*>(self);
        p->positions.push_back(done);
        return p->stopAt >= 0 && static_cast<int>(p->positions.size()) > p->stopAt ? 0 : 1;
    }
};

}  // namespace

TEST(ToneLevels, FillLightAndDepths) {
    // Fill light 1 lifts 64 to 150 and 200/100/50 to 236/183/133; the
    // saturation factor 1.4 (weights -8, -62, -31) then gives these.
    LevelsSettings fill;
    fill.FillLight = 1.0;
    CDIBPtr out = Tone(ft::Row24({{64, 64, 64}, {200, 100, 50}}), fill);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::RgbAt(out, 0), (ft::Rgb{151, 151, 151}));
    EXPECT_EQ(ft::RgbAt(out, 1), (ft::Rgb{253, 179, 109}));
    // The same at 16 bits per channel, alpha kept.
    CDIBPtr deep = ft::Make(2, 1, 64, [](int x, int, int c) {
        const unsigned px[2][3] = {{64, 64, 64}, {200, 100, 50}};  // red, green, blue
        return c == 3 ? 1234u : px[x][c] * 257u;
    });
    fill.WhitePoint = 65535;
    CDIBPtr out16 = Tone(deep, fill);
    ASSERT_FALSE(out16.IsEmpty());
    const unsigned want16[2][3] = {{38851, 38851, 38851}, {65048, 45913, 28254}};
    for (int x = 0; x < 2; ++x) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(ft::Get(out16, x, 0, c), want16[x][c]) << x << "," << c;
        EXPECT_EQ(ft::Get(out16, x, 0, 3), 1234u);
    }
    // 16-bit grey with 16-bit points; an 8-bit colour table maps each
    // entry's green into a grey result.
    LevelsSettings points;
    points.BlackPoint = 12850;
    points.WhitePoint = 51400;
    CDIBPtr grey16 = Tone(ft::Make(3, 1, 16, [](int x, int, int) { const unsigned v[3] = {12850, 12851, 32125}; return v[x]; }), points);
    ASSERT_FALSE(grey16.IsEmpty());
    EXPECT_EQ(ft::Get(grey16, 0, 0), 0u);
    EXPECT_EQ(ft::Get(grey16, 1, 0), 2u);
    EXPECT_EQ(ft::Get(grey16, 2, 0), 32768u);
    RGBQUAD pal[2] = {{10, 100, 200, 0}, {0, 30, 0, 0}};
    CDIBPtr indexed = GetDIBFactory()->GetDIB(2, 1, 8, 2, pal);
    indexed->GetScanLine(0)[0] = 0;
    indexed->GetScanLine(0)[1] = 1;
    CDIBPtr mapped = GetDIBFactory()->GetDIB(2, 1, 8, 2, pal);
    LevelsSettings gamma;
    gamma.Gamma = 2.0;
    ASSERT_EQ(ApplyToneLevels(indexed, mapped, gamma, nullptr, nullptr, 0), 1);
    EXPECT_EQ(mapped->GetScanLine(0)[0], 160);  // sqrt(100 / 255) x 255 = 159.7
    EXPECT_EQ(mapped->GetScanLine(0)[1], 87);
    EXPECT_EQ(mapped->GetPixelFormat(), kDIB_Gray8);
}

TEST(ToneLevels, OutOfRangeSettings) {
    const CDIBPtr ramp = ft::Make(256, 1, 24, [](int x, int, int) { return static_cast<unsigned>(x); });
    // Levels brightness pushes below 0 stay black through an even power.
    LevelsSettings dark;
    dark.Brightness = -50;
    dark.Gamma = 0.5;
    CDIBPtr out = Tone(ramp, dark);
    ASSERT_FALSE(out.IsEmpty());
    for (auto [in, want] : {std::pair{0, 0u}, {10, 0u}, {100, 0u}, {200, 21u}}) EXPECT_EQ(ft::Get(out, in, 0, 1), want) << in;
    // Settings that are not numbers are refused; huge ones stay in range.
    CDIBPtr dst = Blank(ramp);
    for (double bad : {std::nan(""), HUGE_VAL}) {
        LevelsSettings s;
        s.FillLight = bad;
        EXPECT_EQ(ApplyToneLevels(ramp, dst, s, nullptr, nullptr, 0), 0);
        s = LevelsSettings{};
        s.Gamma = bad;
        EXPECT_EQ(ApplyToneLevels(ramp, dst, s, nullptr, nullptr, 0), 0);
        EXPECT_EQ(ApplyChannelLevels(ramp, dst, s, LevelsSettings{}, LevelsSettings{}, nullptr, nullptr, 0), 0);
    }
    LevelsSettings huge;
    huge.FillLight = 1e12;
    huge.Exposure = 1e6;
    huge.Brightness = 2147483647;
    huge.Contrast = -2147483647;
    EXPECT_EQ(ApplyToneLevels(ramp, dst, huge, nullptr, nullptr, 1), 1);
    LevelsSettings widest;
    widest.BlackPoint = -2147483647 - 1;
    widest.WhitePoint = 2147483647;
    EXPECT_EQ(ApplyToneLevels(ramp, dst, widest, nullptr, nullptr, 0), 1);
    EXPECT_EQ(ApplyChannelLevels(ramp, dst, widest, widest, widest, nullptr, nullptr, 1), 1);
    EXPECT_EQ(ft::Get(dst, 200, 0, 1), 128u);  // the whole range maps to mid grey
    int black = 0, white = 0;
    EXPECT_EQ(FindAutoLevels(ramp, &black, &white, -1e300, std::nan(""), nullptr, nullptr), 1);
    // Progress (percent, 100) grows; a 0 answer stops with 0.
    CDIBPtr tall = ft::MakeConst(4, 200, 24, 90);
    CDIBPtr tallOut = Blank(tall);
    Progress log;
    ASSERT_EQ(ApplyToneLevels(tall, tallOut, LevelsSettings{}, &Progress::Callback, &log, 0), 1);
    ASSERT_FALSE(log.positions.empty());
    for (std::size_t i = 1; i < log.positions.size(); ++i) EXPECT_GT(log.positions[i], log.positions[i - 1]);
    Progress stop;
    stop.stopAt = 0;
    EXPECT_EQ(ApplyToneLevels(tall, tallOut, LevelsSettings{}, &Progress::Callback, &stop, 0), 0);
}

TEST(ToneLevels, ChannelTablesAndDeepAlpha) {
    CDIBPtr src = ft::Make(5, 1, 24, [](int x, int, int) { const unsigned v[5] = {10, 20, 120, 220, 230}; return v[x]; });
    LevelsSettings r, g, b;
    r.BlackPoint = 20, r.WhitePoint = 220;
    b.WhitePoint = 200, b.Gamma = 0.5;
    CDIBPtr out = Blank(src);
    ASSERT_EQ(ApplyChannelLevels(src, out, r, g, b, nullptr, nullptr, 0), 1);
    const unsigned red[5] = {0, 0, 128, 255, 255};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ft::Get(out, x, 0, 2), red[x]) << x;
    EXPECT_EQ(ft::Get(out, 2, 0, 0), 92u);  // blue: (120 / 200)^2 x 255 = 91.8
    CDIBPtr deep = ft::Make(1, 1, 64, [](int, int, int c) { return c == 3 ? 99u : 30000u; });
    CDIBPtr deepOut = Blank(deep);
    LevelsSettings full;
    full.WhitePoint = 60000;
    ASSERT_EQ(ApplyChannelLevels(deep, deepOut, full, full, full, nullptr, nullptr, 0), 1);
    EXPECT_EQ(ft::Get(deepOut, 0, 0, 0), 32768u);
    EXPECT_EQ(ft::Get(deepOut, 0, 0, 3), 99u);
}

TEST(ToneLevels, DarkAndLightMeansOfLargeDeepPictures) {
    // 300 x 300 pixels of 60000 in one bin: its channel sums pass 2^32.
    CDIBPtr deep = ft::Make(300, 300, 64, [](int x, int y, int c) { return c == 3 ? 0u : (x + y == 0 ? 1000u + c : 60000u); });
    CDIBPtr flat = MakeContiguousDIB(deep);
    int dr, lr, dg, lg, db, lb;
    ASSERT_EQ(FindDarkAndLightColors(&flat->GetInfo()->bmiHeader, flat->GetBits(), &dr, &lr, &dg, &lg, &db, &lb, 0, 0), 1);
    EXPECT_EQ(dr, 1000);
    EXPECT_EQ(db, 1002);
    EXPECT_EQ(lr, 60000);
    EXPECT_EQ(lg, 60000);
    EXPECT_EQ(FindDarkAndLightColors(&flat->GetInfo()->bmiHeader, flat->GetBits(), &dr, &lr, &dg, &lg, &db, &lb, 100, 0), 0);
}
