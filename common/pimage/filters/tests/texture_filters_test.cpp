// The row-and-column smoothing, line tables, sheet metal and add noise.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "common/pimage/filters/blur/blur_bits.h"
#include "common/pimage/filters/lines/line_table.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/texture/add_noise.h"
#include "common/pimage/filters/texture/sheet_metal.h"
#include "common/pimage/filters/tone/posterize.h"
#include "platform/par/crt_rand.h"

namespace {

TEST(BlurBits, WeightsEdgesAndRefusals) {
    struct Case {
        int bpp, radius;
        std::vector<unsigned> row, expect;
    };
    const Case cases[] = {
        // r = 1: weights 4, 1; the edge sample renormalised over 4 + 1.
        {8, 1, {0, 0, 90, 0, 0}, {0, 15, 60, 15, 0}},
        {8, 1, {90, 0, 0}, {72, 15, 0}},
        // r = 2: weights 9, 4, 1.
        {8, 2, {0, 0, 190, 0, 0}, {190 / 14, 190 * 4 / 18, 190 * 9 / 19, 190 * 4 / 18, 190 / 14}},
        {16, 1, {0, 60000, 0}, {12000, 40000, 12000}},
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(c.row.size());
        CDIBPtr src = ft::Make(w, 1, c.bpp, [&](int x, int, int) { return c.row[size_t(x)]; });
        CDIBPtr dst = ft::MakeConst(w, 1, c.bpp, 0);
        ASSERT_TRUE(BlurBits(src, dst, c.radius, nullptr, nullptr, 0, 1));
        for (int x = 0; x < w; ++x) EXPECT_EQ(ft::Get(dst, x, 0), c.expect[size_t(x)]) << c.bpp << " r" << c.radius << " x" << x;
    }
    // Columns the same way: a 1-wide column picture.
    CDIBPtr col = ft::Make(1, 5, 24, [](int, int y, int) { return y == 2 ? 90u : 0u; });
    CDIBPtr out = ft::MakeConst(1, 5, 24, 0);
    ASSERT_TRUE(BlurBits(col, out, 1, nullptr, nullptr, 0, 1));
    EXPECT_EQ(ft::Get(out, 0, 1, 2), 15u);
    EXPECT_EQ(ft::Get(out, 0, 2, 0), 60u);
    CDIBPtr a = ft::MakeConst(4, 4, 24, 1), b = ft::MakeConst(4, 4, 24, 1);
    EXPECT_FALSE(BlurBits(a, b, 0, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(BlurBits(a, b, 249, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(BlurBits(ft::MakeConst(4, 4, 32, 1), ft::MakeConst(4, 4, 32, 1), 2, nullptr, nullptr, 0, 1));
    ft::ProgressLog log;
    log.cancelAfter = 0;
    EXPECT_FALSE(BlurBits(a, b, 2, &ft::ProgressLog::Callback, &log, 0, 1));
}

TEST(LineTable, SectorsDirectionsAndCoverage) {
    CDIBPtr pic = ft::Make(13, 7, 24, [](int x, int y, int c) { return unsigned(x * 10 + y + c * 100) & 255u; });
    struct Case {
        int angle, lines, direction;
    };
    // Lines per sector: 13 x 1.414 = 18.4, 7 x 1.414 = 9.9.
    const Case cases[] = {{0, 18 + 7, -1},  {45, 18 + 7, -1},  {46, 9 + 13, -1},  {90, 9 + 13, -1},
                          {135, 9 + 13, -1}, {136, 18 + 7, 1},  {225, 18 + 7, 1},  {226, 9 + 13, 1},
                          {315, 9 + 13, 1},  {316, 18 + 7, -1}, {360, 18 + 7, -1}};
    for (const Case& c : cases) {
        LineTable t;
        ASSERT_TRUE(t.Build(13, 7, c.angle, &pic->GetInfo()->bmiHeader, pic->GetBits()));
        EXPECT_EQ(t.GetLineCount(), c.lines) << c.angle;
        EXPECT_EQ(t.GetDirection(), c.direction) << c.angle;
    }
    // Every pixel on some line for every angle 0 .. 360, with its colour.
    for (int angle = 0; angle <= 360; ++angle) {
        LineTable t;
        ASSERT_TRUE(t.Build(13, 7, angle, &pic->GetInfo()->bmiHeader, pic->GetBits()));
        std::set<std::pair<int, int>> seen;
        for (int i = 0; i < t.GetLineCount(); ++i) {
            const LineTable::Line& line = t.GetLine(i);
            EXPECT_EQ(line.Count(), line.first < 0 ? 0 : line.last - line.first + 1);  // one run
            for (int k = 0; k < line.Count(); ++k) {
                const LinePoint& p = t.GetPoints(i)[k];
                seen.insert({p.x, p.y});
                ASSERT_EQ(p.r, ft::Get(pic, p.x, p.y, 2));
            }
        }
        EXPECT_EQ(seen.size(), 13u * 7u) << angle;
    }
}

CDIBPtr Metal(const CDIBPtr& src, int angle, int indented, std::uint32_t metal, int rounding = 1, int detail = 5,
              FilterProgressCallback cb = nullptr, void* user = nullptr) {
    CSheetMetal f;
    CSheetMetalParams p;
    p.Angle = angle, p.Indented = indented, p.MetalColor = metal, p.Rounding = rounding, p.Detail = detail;
    p.ProgressCallback = cb, p.ProgressUserData = user;
    return f.Apply(src, p);
}

TEST(SheetMetal, StretchesShadeFromEndToEnd) {
    // A flat picture: every row (angle 0) is one stretch of 9 points, n = 8:
    // w = |4 - l| / 4, metal in the middle when raised, at the ends when
    // indented.
    const unsigned v = 200;
    const unsigned toned = CPosterize::BuildTable(5)[v];
    CDIBPtr flat = ft::MakeConst(9, 4, 24, v);
    struct Case {
        int indented, x;
        unsigned expect;  // red channel, metal red 40
    };
    const Case cases[] = {
        {0, 0, toned}, {0, 8, toned}, {0, 4, 40}, {0, 2, unsigned(toned * 0.5 + 40 * 0.5)},
        {0, 1, unsigned(toned * 0.75 + 40 * 0.25)},
        {1, 0, 40},    {1, 4, toned}, {1, 3, unsigned(toned * 0.75 + 40 * 0.25)},
    };
    for (const Case& c : cases) {
        CDIBPtr out = Metal(flat, 0, c.indented, 0x000028, 1);
        ASSERT_FALSE(out.IsEmpty());
        for (int y = 0; y < 4; ++y) EXPECT_EQ(ft::Get(out, c.x, y, 2), c.expect) << c.indented << " x" << c.x;
        if (c.expect == 40) {
            EXPECT_EQ(ft::Get(out, c.x, 1, 0), 0u);  // the metal's blue
        }
    }
    // Two points (n = 1) both keep the picture when raised: a 2-wide picture.
    CDIBPtr two = ft::MakeConst(2, 3, 24, v);
    CDIBPtr out = Metal(two, 0, 0, 0xFFFFFF, 1);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 0, 1, 1), toned);
    EXPECT_EQ(ft::Get(out, 1, 1, 1), toned);
    // Refusals and cancel.
    EXPECT_TRUE(Metal(flat, 0, 0, 0, 0).IsEmpty());
    EXPECT_TRUE(Metal(flat, 0, 0, 0, 249).IsEmpty());
    EXPECT_FALSE(Metal(flat, 100000, 0, 0, 2, 100000).IsEmpty());  // angle and levels held
    ft::ProgressLog log;
    log.cancelAfter = 3;
    EXPECT_TRUE(Metal(flat, 30, 0, 0, 2, 5, &ft::ProgressLog::Callback, &log).IsEmpty());
}

CDIBPtr Noise(const CDIBPtr& src, const std::function<void(CAddNoiseParams&)>& set) {
    CAddNoise f;
    CAddNoiseParams p;
    set(p);
    return f.Apply(src, p);
}

TEST(AddNoise, DrawsFollowTheSeededSequence) {
    CDIBPtr px = ft::Make(1, 1, 24, [](int, int, int c) { return c == 0 ? 30u : (c == 1 ? 60u : 90u); });
    const int seed = 5, d = 10, k = 32767 / (2 * d);
    {
        crt::Rand r(seed);
        const int test = r() / 32;
        ASSERT_LE(test, 1000);  // this seed's first draw lets the pixel take noise
        const int n = r() / k;
        const unsigned v = unsigned(std::clamp(90 + n - d, 0, 255));
        CDIBPtr out = Noise(px, [&](CAddNoiseParams& p) { p.RandomSeed = seed, p.ColorProximity = d, p.Intensity = 1000; });
        EXPECT_EQ(ft::RgbAt(out, 0), (ft::Rgb{v, v, v}));  // grey from the red channel
    }
    {
        crt::Rand r(seed);
        r();
        const int nr = r() / k, ng = r() / k, nb = r() / k;
        const int er = r() / (32767 / 7), eg = r() / (32767 / 1), eb = r() / (32767 / 200);
        CDIBPtr out = Noise(px, [&](CAddNoiseParams& p) {
            p.RandomSeed = seed, p.ColorProximity = d, p.Intensity = 1000, p.MonochromeNoise = 0, p.AdjustColor = 1;
            p.noiseColorAdjust = 0xC80007;  // blue 200, green 0 (counts as 1), red 7
        });
        EXPECT_EQ(ft::RgbAt(out, 0), (ft::Rgb{unsigned(std::clamp(90 + nr + er - d, 0, 255)),
                                              unsigned(std::clamp(60 + ng + eg - d, 0, 255)),
                                              unsigned(std::clamp(30 + nb + eb - d, 0, 255))}));
    }
    // Far from the protected colour (t = 3 x 765 >= 1024): always copied.
    CDIBPtr white = ft::MakeConst(40, 40, 24, 255);
    CDIBPtr kept = Noise(white, [](CAddNoiseParams& p) { p.Intensity = 1000, p.AdjustArea = 1, p.noiseSource = 0; });
    EXPECT_TRUE(ft::SamePixels(kept, white));
}

TEST(AddNoise, DensitySeedsAndFill) {
    CDIBPtr grey = ft::MakeConst(64, 64, 24, 128);
    auto changed = [&](const CDIBPtr& out) {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) n += ft::Get(out, x, y, 0) != 128;
        return n;
    };
    auto run = [&](int intensity, int seed) {
        return Noise(grey, [&](CAddNoiseParams& p) { p.Intensity = intensity, p.RandomSeed = seed, p.ColorProximity = 255; });
    };
    EXPECT_GT(changed(run(1000, 3)), 64 * 64 * 95 / 100);
    EXPECT_LT(changed(run(1, 3)), 64 * 64 / 100);
    EXPECT_TRUE(ft::SamePixels(run(300, 3), run(300, 3)));
    EXPECT_FALSE(ft::SamePixels(run(300, 3), run(300, 4)));
    EXPECT_TRUE(ft::SamePixels(run(300, 0), run(300, 1)));        // seeds up to 0 count as 1
    EXPECT_TRUE(ft::SamePixels(run(300, 5000), run(300, 999)));   // held within 1 .. 999
    EXPECT_TRUE(ft::SamePixels(run(-7, 3), run(1, 3)));

    CDIBPtr fill = Noise(grey, [](CAddNoiseParams& p) { p.FillWithNoise = 1, p.RandomSeed = 12; });
    std::mt19937 mt(12);
    std::set<unsigned> values;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const unsigned v = ft::Get(fill, x, y, 0);
            ASSERT_EQ(ft::Get(fill, x, y, 1), v);
            ASSERT_EQ(ft::Get(fill, x, y, 2), v);
            values.insert(v);
        }
    EXPECT_EQ(ft::Get(fill, 0, 0, 0), mt() % 256u);
    EXPECT_GT(values.size(), 240u);

    ft::ProgressLog log;
    log.cancelAfter = 5;
    EXPECT_TRUE(Noise(grey, [&](CAddNoiseParams& p) {
                    p.ProgressCallback = &ft::ProgressLog::Callback, p.ProgressUserData = &log;
                }).IsEmpty());
    EXPECT_TRUE(Noise(ft::MakeConst(4, 4, 8, 1), [](CAddNoiseParams& p) { p.ConversionAllowed = 0; }).IsEmpty());
}

}  // namespace
