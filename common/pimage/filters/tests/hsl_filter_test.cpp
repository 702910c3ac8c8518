// The hue / saturation / lightness filter, its result cache and the colour
// cube, on small generated pictures with pixels worked out by hand.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "common/pimage/filters/color/color_cube.h"
#include "common/pimage/filters/color/hsl_filter.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

CDIBPtr RunHSL(const CDIBPtr& src, int hue, int saturation, int lightness, CHSL* filter = nullptr) {
    CHSL own;
    CHSLParams p;
    p.Hue = hue, p.Saturation = saturation, p.Lightness = lightness;
    return (filter ? *filter : own).Apply(src, p);
}

TEST(HSLFilter, ShiftsOfOnePixel) {
    struct Case {
        ft::Rgb in;
        int hue, saturation, lightness;
        ft::Rgb out;
    } cases[] = {
        {{200, 100, 50}, 0, 0, 0, {200, 100, 50}},       // round trip
        {{200, 100, 50}, 0, -100, 0, {125, 125, 125}},   // grey (200 + 50) / 2
        {{201, 100, 50}, 0, -100, 0, {126, 126, 126}},   // 125.5 rounded half up
        {{200, 100, 50}, 0, 0, 100, {255, 255, 255}},
        {{200, 100, 50}, 0, 0, -100, {0, 0, 0}},
        {{90, 90, 90}, 37, 0, 0, {90, 90, 90}},          // a grey has no hue to shift
        {{90, 90, 90}, 0, 50, 0, {90, 90, 90}},          // ... nor saturation to raise
        {{255, 0, 0}, 0, 0, 0, {255, 0, 0}},             // hue 1: sector 6 counts as sector 0
        {{255, 0, 0}, 50, 0, 0, {0, 255, 255}},          // half a turn: cyan
        {{255, 0, 0}, -50, 0, 0, {0, 255, 255}},
        {{0, 0, 255}, 100, 0, 0, {0, 0, 255}},           // a whole turn
        {{255, 0, 0}, INT_MAX, 0, 0, {255, 0, 0}},       // held to one turn
        {{128, 64, 64}, 0, 100, 0, {192, 0, 0}},         // full saturation: q = 2 l, p = 0
    };
    for (const Case& c : cases) {
        CDIBPtr out = RunHSL(ft::Row24({c.in}), c.hue, c.saturation, c.lightness);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::RgbAt(out, 0), c.out) << c.in[0] << "," << c.in[1] << "," << c.in[2] << " by " << c.hue << "/"
                                            << c.saturation << "/" << c.lightness;
    }
}

TEST(HSLFilter, SixteenBitKeepsAlphaAndOtherDepthsAreConverted) {
    CDIBPtr wide = ft::Make(3, 2, 64, [](int x, int, int c) { return c == 3 ? 1000u * (x + 1) : (c == 0 ? 60000u : 3000u); });
    CDIBPtr out = RunHSL(wide, 0, -100, 0);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetBitCount(), 64);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(ft::Get(out, x, 1, 3), 1000u * (x + 1));
        EXPECT_EQ(ft::Get(out, x, 1, 0), 31500u);  // (60000 + 3000) / 2
        EXPECT_EQ(ft::Get(out, x, 1, 2), 31500u);
    }
    // 32-bit pictures go through 24 bits and get their alpha back.
    CDIBPtr rgba = ft::Make(2, 2, 32, [](int, int, int c) { return c == 3 ? 77u : 40u * (c + 1); });
    CDIBPtr back = RunHSL(rgba, 0, -100, 0);
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_EQ(back->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(back, 1, 1, 3), 77u);
    EXPECT_EQ(ft::Get(back, 1, 1, 0), 80u);  // (120 + 40) / 2
}

TEST(HSLFilter, CancelInTheColourPassAndTheTableKeptForTheSameSource) {
    par::SetMaxThreads(1);
    CDIBPtr src = ft::Make(4, 30, 24, [](int x, int y, int c) { return static_cast<unsigned>((x * 40 + y * 7 + c * 50) % 256); });
    CHSLParams p;
    p.Hue = 10;
    ft::ProgressLog log;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    // The table build reports its 30 rows first, then the colour pass its own.
    log.cancelAfter = 35;
    EXPECT_TRUE(CHSL().Apply(src, p).IsEmpty());
    EXPECT_EQ(log.positions.size(), 36u);
    // A filter keeps the table of its source: its next run reports the colour pass alone.
    CHSL f;
    f.SetCaching(1);
    for (std::size_t expected : {60u, 30u}) {
        log = {};
        ASSERT_FALSE(f.Apply(src, p).IsEmpty());
        EXPECT_EQ(log.positions.size(), expected);
    }
    par::SetMaxThreads(0);
}

TEST(HSLFilter, ResultCacheKeysOnTheThreeShifts) {
    CDIBPtr src = ft::Make(5, 5, 24, [](int x, int, int c) { return static_cast<unsigned>(40 * x + 30 * c); });
    struct Owner : CHSL {
        void Use(const CDIBPtr& s) { SetCurrentSource(s); }
    } owner;
    owner.Use(src);
    CDIBPtr grey = owner.GetHSLCache(0, -100, 0, nullptr, nullptr);
    ASSERT_FALSE(grey.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(grey, RunHSL(src, 0, -100, 0)));
    EXPECT_EQ(owner.GetHSLCache(0, -100, 0, nullptr, nullptr).Get(), grey.Get());
    CDIBPtr other = owner.GetHSLCache(0, -100, 10, nullptr, nullptr);
    EXPECT_NE(other.Get(), grey.Get());
    EXPECT_FALSE(ft::SamePixels(other, grey));
}

// A table of 2 points a side: (r, g, b) -> (g, b, r) for 16-bit corners.
struct RotatedCube {
    std::vector<std::uint16_t> samples;
    std::unique_ptr<TableInterpolation> table;
    RotatedCube() {
        for (int r = 0; r < 2; ++r)
            for (int g = 0; g < 2; ++g)
                for (int b = 0; b < 2; ++b) samples.insert(samples.end(), {std::uint16_t(g * 65535), std::uint16_t(b * 65535), std::uint16_t(r * 65535)});
        const int points[3] = {2, 2, 2};
        table = CreateTableInterpolation(points, 3, 3, samples.data(), 0);
    }
};

// Records what the table was asked.
std::vector<std::uint16_t> g_asked;
void Record(const TableInterpolation&, const std::uint16_t* in, std::uint16_t* out) {
    g_asked.insert(g_asked.end(), in, in + 3);
    out[0] = out[1] = out[2] = 0;
}

TEST(ColorCube, MapsThroughTheTableAtEveryDepth) {
    RotatedCube cube;
    ASSERT_TRUE(cube.table);
    CColorCube f;
    CColorCubeParams p;
    p.Table = cube.table.get();
    // 24 bits: the channels enter at the middle of their 16-bit step and the
    // outputs' high bytes come back.
    CDIBPtr out = f.Apply(ft::Row24({{200, 40, 0}, {255, 255, 255}}), p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::RgbAt(out, 0), (ft::Rgb{40, 0, 200}));
    EXPECT_EQ(ft::RgbAt(out, 1), (ft::Rgb{255, 255, 255}));
    CDIBPtr wide = ft::Make(2, 1, 64, [](int x, int, int c) { return c == 3 ? 1234u : (x == 0 ? 1000u * (c + 1) : 65535u * (c & 1)); });
    CDIBPtr wideOut = f.Apply(wide, p);
    ASSERT_FALSE(wideOut.IsEmpty());
    EXPECT_NEAR(ft::Get(wideOut, 0, 0, 0), 2000u, 1);
    EXPECT_NEAR(ft::Get(wideOut, 0, 0, 1), 3000u, 1);
    EXPECT_NEAR(ft::Get(wideOut, 0, 0, 2), 1000u, 1);
    EXPECT_EQ(ft::Get(wideOut, 0, 0, 3), 1234u);
    EXPECT_EQ(ft::Get(wideOut, 1, 0, 0), 65535u);

    TableInterpolation recorder;
    recorder.Inputs = 3, recorder.Outputs = 3, recorder.Evaluate = &Record;
    p.Table = &recorder;
    g_asked.clear();
    ASSERT_FALSE(f.Apply(ft::Row24({{0, 0, 0}, {255, 255, 255}}), p).IsEmpty());
    EXPECT_EQ(g_asked, (std::vector<std::uint16_t>{127, 127, 127, 65407, 65407, 65407}));

    p.Table = nullptr;
    EXPECT_TRUE(f.Apply(ft::Row24({{1, 2, 3}}), p).IsEmpty());
}

TEST(ColorCube, CancelAtTheFirstReportEmptiesTheResult) {
    par::SetMaxThreads(1);
    RotatedCube cube;
    CColorCube f;
    CColorCubeParams p;
    p.Table = cube.table.get();
    ft::ProgressLog log;
    log.cancelAfter = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_TRUE(f.Apply(ft::MakeConst(3, 250, 24, 9), p).IsEmpty());
    EXPECT_EQ(log.positions, (std::vector<int>{99}));  // the row of the 100th finished row
    par::SetMaxThreads(0);
}

}  // namespace
