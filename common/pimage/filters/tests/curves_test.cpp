#include <gtest/gtest.h>

#include <numeric>

#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/tone/curves.h"
#include "platform/par/par.h"

namespace {

std::vector<int> Identity(int n) {
    std::vector<int> t(static_cast<std::size_t>(n));
    std::iota(t.begin(), t.end(), 0);
    return t;
}

CCurvesParams IdentityCurves(int n) {
    CCurvesParams p;
    p.RGBCurve = p.RedCurve = p.GreenCurve = p.BlueCurve = Identity(n);
    return p;
}


}  // namespace

TEST(Curves, TablesAndClipping) {
    using Px = std::array<unsigned, 3>;
    const CDIBPtr src = ft::Row24({{0, 0, 0}, {100, 150, 250}, {255, 255, 255}, {0, 30, 200}});
    struct Case {
        const char* name;
        void (*edit)(CCurvesParams&);
        std::vector<Px> want;
    };
    const Case cases[] = {
        {"identity", [](CCurvesParams&) {}, {{0, 0, 0}, {100, 150, 250}, {255, 255, 255}, {0, 30, 200}}},
        {"composite up by 10 is added to every channel",
         [](CCurvesParams& p) {
             for (int i = 0; i < 256; ++i) p.RGBCurve[i] = i + 10;
         },
         {{10, 10, 10}, {110, 160, 255}, {255, 255, 255}, {10, 40, 210}}},
        {"red table all 0", [](CCurvesParams& p) { std::fill(p.RedCurve.begin(), p.RedCurve.end(), 0); },
         {{0, 0, 0}, {0, 150, 250}, {0, 255, 255}, {0, 30, 200}}},
        {"entry 256 is clamped", [](CCurvesParams& p) { p.GreenCurve[150] = 256; },
         {{0, 0, 0}, {100, 255, 250}, {255, 255, 255}, {0, 30, 200}}},
        {"red 0 with clipping: green where red fell, red where a channel rose to the top",
         [](CCurvesParams& p) {
             std::fill(p.RedCurve.begin(), p.RedCurve.end(), 0);
             p.BlueCurve[250] = 255;
             p.ShowClipping = 1;
         },
         // Pixel 1: red fell and blue rose 250 -> 255 (red wins); pixel 2
         // stays at 255 on green and blue (not flagged) but its red fell;
         // pixel 3's red was 0 already.
         {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 30, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCurvesParams p = IdentityCurves(256);
        c.edit(p);
        CCurves f;
        CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty());
        for (std::size_t x = 0; x < c.want.size(); ++x) EXPECT_EQ(ft::RgbAt(out, static_cast<int>(x)), c.want[x]) << x;
    }
}

TEST(Curves, AlphaAndSixteenBit) {
    // 32-bit keeps alpha.
    CDIBPtr src32 = ft::Make(2, 1, 32, [](int x, int, int c) { return c == 3 ? 17u + x : 100u; });
    CCurvesParams p = IdentityCurves(256);
    for (int i = 0; i < 256; ++i) p.RGBCurve[i] = 255 - i;  // composite inversion
    CCurves f;
    CDIBPtr out = f.Apply(src32, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 1, 0, 0), 155u);
    EXPECT_EQ(ft::Get(out, 1, 0, 3), 18u);
    // 64-bit needs 65,536-entry tables (shorter ones are refused) and keeps
    // its 16-bit alpha.
    CDIBPtr src64 = ft::Make(1, 1, 64, [](int, int, int c) { const unsigned v[4] = {1000, 2000, 65000, 4321}; return v[c]; });
    EXPECT_TRUE(f.Apply(src64, p).IsEmpty());
    CCurvesParams deep = IdentityCurves(65536);
    deep.RedCurve[1000] = 70000;
    deep.BlueCurve[65000] = -5;
    CDIBPtr out64 = f.Apply(src64, deep);
    ASSERT_FALSE(out64.IsEmpty());
    EXPECT_EQ(ft::Get(out64, 0, 0, 0), 65535u);
    EXPECT_EQ(ft::Get(out64, 0, 0, 1), 2000u);
    EXPECT_EQ(ft::Get(out64, 0, 0, 2), 0u);
    EXPECT_EQ(ft::Get(out64, 0, 0, 3), 4321u);
}

TEST(Curves, ProgressEveryTwentyRowsAndCancel) {
    CDIBPtr tall = ft::MakeConst(3, 50, 24, 9);
    CCurvesParams p = IdentityCurves(256);
    ft::ProgressLog log;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    par::SetMaxThreads(1);
    CCurves f;
    EXPECT_FALSE(f.Apply(tall, p).IsEmpty());
    EXPECT_EQ(log.positions, (std::vector<int>{0, 20, 40}));
    ft::ProgressLog stop;
    stop.cancelAfter = 0;
    p.ProgressUserData = &stop;
    EXPECT_TRUE(f.Apply(tall, p).IsEmpty());
    par::SetMaxThreads(0);
}
