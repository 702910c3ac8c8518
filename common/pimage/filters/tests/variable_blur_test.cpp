#include <gtest/gtest.h>

#include <random>

#include "common/pimage/filters/blur/variable_blur.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

CDIBPtr Map(int w, int h, unsigned v) { return ft::MakeConst(w, h, 8, v); }

CDIBPtr VBlur(const CDIBPtr& src, const CDIBPtr& map, float radius, int iterations = 1) {
    CVariableBlur f;
    CVariableBlurParams p;
    p.RadiusMap = map;
    p.Radius = radius;
    p.Iterations = iterations;
    return f.Apply(src, p);
}

// Mean of samples [lo, hi] of a line (clipped), whole-number division.
int BoxMean(const std::vector<int>& v, int x, int r) {
    const int lo = std::max(0, x - r), hi = std::min(static_cast<int>(v.size()) - 1, x + r);
    int s = 0;
    for (int k = lo; k <= hi; ++k) s += v[k];
    return s / (hi - lo + 1);
}

}  // namespace

TEST(VariableBlur, ZeroMapAndZeroRadiusLeaveThePicture) {
    std::mt19937 rng(1);
    for (int bpp : {8, 16, 24, 64}) {
        SCOPED_TRACE(bpp);
        const unsigned top = bpp == 16 || bpp == 64 ? 65535u : 255u;
        CDIBPtr src = ft::Make(11, 9, bpp, [&](int, int, int) { return rng() % (top + 1); });
        CDIBPtr out = VBlur(src, Map(11, 9, 0), 50.0f, 2);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetPixelFormat(), src->GetPixelFormat());
        EXPECT_TRUE(ft::SamePixels(out, src));
        EXPECT_TRUE(ft::SamePixels(VBlur(src, Map(11, 9, 255), -4.0f, 2), src));
        EXPECT_TRUE(ft::SamePixels(VBlur(src, Map(11, 9, 255), 0.0f, 2), src));
    }
}

TEST(VariableBlur, InterpolatedBoxesByHand) {
    // One pass, map 255: radius = Radius * 0.7. Radius 24/7 -> 3.4285 (r 4);
    // a single row so the vertical stage sees lines of one pixel.
    std::vector<int> row = {0, 0, 0, 0, 200, 0, 0, 0, 0, 0, 90, 90, 90};
    const int w = static_cast<int>(row.size());
    CDIBPtr src = ft::Make(w, 1, 8, [&](int x, int, int) { return static_cast<unsigned>(row[x]); });
    for (float radiusParam : {3.0f / 0.7f, 2.4f / 0.7f, 1.0f}) {
        SCOPED_TRACE(radiusParam);
        CDIBPtr out = VBlur(src, Map(w, 1, 255), radiusParam);
        ASSERT_FALSE(out.IsEmpty());
        const float radius = 255.0f * (radiusParam * 0.7f / 1.0f) * (1.0f / 255.0f);
        const int r = static_cast<int>(std::ceil(radius));
        for (int x = 0; x < w; ++x) {
            const int outer = BoxMean(row, x, r), inner = BoxMean(row, x, r - 1);
            const auto want = static_cast<unsigned>(static_cast<float>(inner - outer) * (static_cast<float>(r) - radius) +
                                                    static_cast<float>(outer));
            EXPECT_EQ(ft::Get(out, x, 0), want) << x;
        }
    }
    // Default settings: 255 gives 17.500002, so r = 18.
    CVariableBlurParams p;
    const float scale = p.Radius * 0.7f / static_cast<float>(p.Iterations);
    EXPECT_FLOAT_EQ(255.0f * scale * (1.0f / 255.0f), 17.500002f);
}

TEST(VariableBlur, RadiusFollowsTheMapAndDeepAlphaIsOpaque) {
    CDIBPtr src = ft::Make(20, 10, 64, [](int x, int, int c) { return c == 3 ? 1000u : (x % 2 ? 60000u : 0u); });
    CDIBPtr map = ft::Make(20, 10, 8, [](int x, int, int) { return x < 10 ? 0u : 255u; });
    CDIBPtr out = VBlur(src, map, 10.0f, 2);
    ASSERT_FALSE(out.IsEmpty());
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(ft::Get(out, x, 5, 0), ft::Get(src, x, 5, 0));
        EXPECT_EQ(ft::Get(out, x, 5, 3), 1000u);
    }
    for (int x = 12; x < 18; ++x) {
        EXPECT_NEAR(static_cast<int>(ft::Get(out, x, 5, 0)), 30000, 4000);
        EXPECT_EQ(ft::Get(out, x, 5, 3), 65535u);
    }
}

TEST(VariableBlur, RefusalsAndCancel) {
    CDIBPtr src = ft::MakeConst(30, 20, 24, 10);
    EXPECT_TRUE(VBlur(src, CDIBPtr(), 5.0f).IsEmpty());
    EXPECT_TRUE(VBlur(src, Map(29, 20, 9), 5.0f).IsEmpty());
    EXPECT_TRUE(VBlur(src, ft::MakeConst(30, 20, 24, 9), 5.0f).IsEmpty());
    EXPECT_TRUE(VBlur(src, Map(30, 20, 9), 5.0f, 0).IsEmpty());
    CVariableBlur f;
    CVariableBlurParams p;
    p.RadiusMap = Map(30, 20, 100);
    ft::ProgressLog log;
    log.cancelAfter = 1;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_TRUE(f.Apply(src, p).IsEmpty());
    ft::ProgressLog full;
    p.ProgressUserData = &full;
    ASSERT_FALSE(f.Apply(src, p).IsEmpty());
    for (size_t i = 1; i < full.positions.size(); ++i) EXPECT_GE(full.positions[i], full.positions[i - 1]);
    EXPECT_LE(full.positions.back(), 100);
}
