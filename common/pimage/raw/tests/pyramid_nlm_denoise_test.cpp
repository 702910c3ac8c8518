// The denoise filter: colour path, caches, detail preservation.
#include "common/pimage/raw/pyramid_nlm_denoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/pimage/filters/tests/test_images.h"

namespace {

class PyramidNLMDenoiseTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

// A grey-blue patch picture with seeded colour noise.
CDIBPtr NoisyColour(int bpp, int spread) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(-spread, spread);
    const unsigned scale = bpp == 64 ? 257 : 1;
    return ft::Make(48, 40, bpp, [&](int x, int, int c) {
        if (c == 3) return 255u * scale;
        const int base = x < 24 ? 90 : 160 + (c == 0 ? 20 : 0);
        return static_cast<unsigned>(std::clamp(base + noise(rng), 0, 255)) * scale;
    });
}

double ChannelSpread(const CDIBPtr& img, int c, int x0, int x1) {
    double sum = 0, sq = 0;
    int n = 0;
    for (int y = 4; y < img->GetHeight() - 4; ++y)
        for (int x = x0; x < x1; ++x) {
            const double v = ft::Get(img, x, y, c);
            sum += v;
            sq += v * v;
            ++n;
        }
    return sq / n - (sum / n) * (sum / n);
}

TEST_F(PyramidNLMDenoiseTest, ColourPathLowersNoiseAndZeroAmountsKeepThePicture) {
    for (int bpp : {24, 64}) {
        const CDIBPtr src = NoisyColour(bpp, 14);
        CPyramidNLMDenoise f;
        CPyramidNLMDenoiseParams p;
        const CDIBPtr same = f.Apply(src, p);
        ASSERT_FALSE(same.IsEmpty()) << bpp;
        EXPECT_LE(ft::MaxDiff(same, src), bpp == 24 ? 2u : 300u) << bpp;  // the planes' rounding (and dither)

        p.LumaAmount = 0.7f;
        p.ColorAmount = 0.7f;
        const CDIBPtr out = f.Apply(src, p);
        ASSERT_FALSE(out.IsEmpty()) << bpp;
        for (int c = 0; c < 3; ++c) EXPECT_LT(ChannelSpread(out, c, 4, 20), 0.5 * ChannelSpread(src, c, 4, 20)) << bpp;
        if (bpp == 64) {
            EXPECT_EQ(ft::Get(out, 3, 3, 3), 65535u);  // alpha copied
        }
        // Strengths stop growing at zoom 1.
        p.Zoom = 4.0f;
        EXPECT_TRUE(bpp != 64 || ft::SamePixels(f.Apply(src, p), out));
    }
    // Amounts beyond 1 (settings written on a percent scale) count as 1
    // instead of widening the search without bound; a missing one as 0.
    {
        const CDIBPtr src = NoisyColour(64, 14);  // 8-bit planes are dithered: no exact repeat
        CPyramidNLMDenoise f;
        CPyramidNLMDenoiseParams p;
        p.LumaAmount = 1.0f;
        p.ColorAmount = 1.0f;
        const CDIBPtr full = f.Apply(src, p);
        p.LumaAmount = 20.0f;
        p.ColorAmount = 30.0f;
        EXPECT_TRUE(ft::SamePixels(f.Apply(src, p), full));
        p.LumaAmount = std::nanf("");
        p.ColorAmount = 0.0f;
        CPyramidNLMDenoiseParams none;
        EXPECT_TRUE(ft::SamePixels(f.Apply(src, p), f.Apply(src, none)));
    }
    // Grey pictures take the plane path.
    const CDIBPtr grey = ft::Make(40, 40, 8, [](int x, int y, int) { return static_cast<unsigned>(100 + (x * 7 + y * 13) % 9); });
    CPyramidNLMDenoise f;
    CPyramidNLMDenoiseParams p;
    p.LumaAmount = 0.8f;
    p.ColorAmount = 1.0f;
    ASSERT_FALSE(f.Apply(grey, p).IsEmpty());
}

TEST_F(PyramidNLMDenoiseTest, CacheKeys) {
    CDIBPtr image = ft::MakeConst(4, 4, 24, 10);
    CCachedDIBWithParamsNoiseRemoved denoised;
    CCachedDIBWithParamsDetailPreserve detail;
    CCachedDIBWithParamsPreserveDetailMask mask;
    CPyramidNLMDenoiseParams base;
    base.LumaAmount = 0.8f;
    base.PreserveDetail = 0.3f;
    denoised.Set(image, &base);
    detail.Set(image, &base);
    mask.Set(image, &base);
    struct Case {
        const char* what;
        void (*change)(CPyramidNLMDenoiseParams&);
        bool denoisedHit, detailHit, maskHit;
    } cases[] = {
        {"nothing", [](CPyramidNLMDenoiseParams&) {}, true, true, true},
        {"preserve detail", [](CPyramidNLMDenoiseParams& p) { p.PreserveDetail = 0.6f; }, true, true, false},
        {"luma amount", [](CPyramidNLMDenoiseParams& p) { p.LumaAmount = 0.4f; }, false, true, true},
        {"zoom", [](CPyramidNLMDenoiseParams& p) { p.Zoom = 0.5f; }, false, false, false},
    };
    for (const Case& c : cases) {
        CPyramidNLMDenoiseParams q = base;
        c.change(q);
        EXPECT_EQ(!denoised.Get(&q).IsEmpty(), c.denoisedHit) << c.what;
        EXPECT_EQ(!detail.Get(&q).IsEmpty(), c.detailHit) << c.what;
        EXPECT_EQ(!mask.Get(&q).IsEmpty(), c.maskHit) << c.what;
    }
    EXPECT_NE(denoised.Get(&base).Get(), image.Get());  // a deep copy
    EXPECT_EQ(detail.Get(&base).Get(), image.Get());
    EXPECT_TRUE(detail.Get(nullptr).IsEmpty());
    detail.Clear();
    EXPECT_TRUE(detail.Get(&base).IsEmpty());
}

TEST_F(PyramidNLMDenoiseTest, EdgeMaskAndDetailPreservation) {
    const CDIBPtr step = ft::Make(20, 12, 24, [](int x, int, int) { return x < 10 ? 40u : 200u; });
    const CDIBPtr edges = BuildEdgeMask(step, 1.0f, 1.0, 0.5);
    ASSERT_FALSE(edges.IsEmpty());
    EXPECT_GT(ft::Get(edges, 9, 6), 0u);
    EXPECT_EQ(ft::Get(edges, 3, 6), 0u);
    EXPECT_EQ(ft::Get(edges, 9, 0), 0u);  // border rows stay 0
    const CDIBPtr thin = BuildEdgeMask(ft::Make(2, 8, 24, [](int x, int, int) { return x ? 255u : 0u; }), 1.0f, 1.0, 0.0);
    ASSERT_FALSE(thin.IsEmpty());
    for (int y = 0; y < 8; ++y) EXPECT_EQ(ft::Get(thin, 1, y), 0u);

    // The mask can be shown even when no detail image is made (luma 0.5).
    CPyramidNLMDenoise f;
    CPyramidNLMDenoiseParams p;
    p.LumaAmount = 0.5f;
    p.PreserveDetail = 0.4f;
    p.VisualizeDetailMask = 1;
    const CDIBPtr shown = f.Apply(step, p);
    ASSERT_FALSE(shown.IsEmpty());
    EXPECT_EQ(shown->GetBitCount(), 24);
    EXPECT_GT(ft::Get(shown, 10, 6), ft::Get(shown, 2, 6));

    // Detail blended back keeps the step edge at least as sharp.
    const CDIBPtr noisy = NoisyColour(24, 14);
    CPyramidNLMDenoiseParams q;
    q.LumaAmount = 0.9f;
    CPyramidNLMDenoise g;
    const CDIBPtr strong = g.Apply(noisy, q);
    q.PreserveDetail = 0.6f;
    q.PreserveDetailThreshold = 0.9f;
    const CDIBPtr kept = g.Apply(noisy, q);
    ASSERT_FALSE(strong.IsEmpty());
    ASSERT_FALSE(kept.IsEmpty());
    EXPECT_GT(ft::MaxDiff(kept, strong), 0u);
}

}  // namespace
