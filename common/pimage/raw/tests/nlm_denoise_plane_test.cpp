// Non-local-means plane denoising.
#include "common/pimage/raw/nlm_denoise_plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/raw/multistage_median.h"

namespace {

class NLMDenoisePlaneTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

// A step edge (dark left, light right) with seeded noise of the given spread.
CDIBPtr NoisyStep(int bits, int spread, int lo, int hi) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> noise(-spread, spread);
    return ft::Make(64, 48, bits, [&](int x, int, int) { return static_cast<unsigned>((x < 32 ? lo : hi) + noise(rng)); });
}

double Variance(const CDIBPtr& img, int x0, int x1) {
    double sum = 0, sq = 0;
    int n = 0;
    for (int y = 4; y < img->GetHeight() - 4; ++y)
        for (int x = x0; x < x1; ++x) {
            const double v = ft::Get(img, x, y);
            sum += v;
            sq += v * v;
            ++n;
        }
    const double mean = sum / n;
    return sq / n - mean * mean;
}

TEST_F(NLMDenoisePlaneTest, LowersNoiseAndKeepsTheEdge) {
    struct Case {
        int bits, spread, lo, hi;
    } cases[] = {{8, 12, 60, 180}, {16, 3000, 15000, 46000}};
    for (const Case& c : cases) {
        const CDIBPtr src = NoisyStep(c.bits, c.spread, c.lo, c.hi);
        const CDIBPtr out = DenoiseLumaPlane(src, 0.6, 0.75, 0.0, true, false, nullptr, nullptr, 0, 1, false);
        ASSERT_FALSE(out.IsEmpty()) << c.bits;
        EXPECT_LT(Variance(out, 4, 28), Variance(src, 4, 28) * 0.5) << c.bits;
        EXPECT_LT(Variance(out, 36, 60), Variance(src, 36, 60) * 0.5) << c.bits;
        // The edge stays sharp: two columns either side are still far apart.
        const double gap = std::fabs(double(ft::Get(out, 33, 20)) - double(ft::Get(out, 30, 20)));
        EXPECT_GT(gap, 0.8 * (c.hi - c.lo)) << c.bits;
        EXPECT_TRUE(ft::SamePixels(src, NoisyStep(c.bits, c.spread, c.lo, c.hi)));  // not in place
    }
}

TEST_F(NLMDenoisePlaneTest, FlatPlanesNoMatchesAndPrefilterOnly) {
    const CDIBPtr flat = ft::MakeConst(40, 30, 8, 90);
    const CDIBPtr out = DenoiseLumaPlane(flat, 0.8, 0.9, 0.0, true, false, nullptr, nullptr, 0, 1, false);
    EXPECT_TRUE(ft::SamePixels(out, flat));

    // A threshold of 0 lets no pair match: the level stays as it was.
    CDIBPtr noisy = NoisyStep(8, 20, 80, 140);
    const CDIBPtr copy = ft::Make(64, 48, 8, [&](int x, int y, int) { return ft::Get(noisy, x, y); });
    ASSERT_TRUE(NLMDenoiseLevel(noisy, 0.0, 0.8, 2, 1, kAccumulatePixelPairs, true, kTableBrightness, nullptr, nullptr,
                                0, 1));
    EXPECT_TRUE(ft::SamePixels(noisy, copy));

    // Strength 0 with a median blend: the median prefilter alone, rebuilt
    // exactly from its pyramid.
    const CDIBPtr prefiltered =
        PyramidNLMDenoisePlane(copy, 0.0, 0.8, 1.0, 2, 2, kAccumulatePatch, true, 4, 0.15, kTableBrightness, nullptr,
                               nullptr, 0, 1, false);
    ASSERT_FALSE(prefiltered.IsEmpty());
    const int stride = (64 + 3) & ~3;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * 48), median(rows.size());
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) rows[static_cast<std::size_t>(y) * stride + x] = static_cast<std::uint8_t>(ft::Get(copy, x, y));
    ASSERT_TRUE(MultistageMedianBlend(64, 48, rows.data(), median.data(), 1.0, nullptr, nullptr, 0, 1));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(ft::Get(prefiltered, x, y), median[static_cast<std::size_t>(y) * stride + x]) << x << "," << y;

    // Nothing to do: the input itself.
    EXPECT_EQ(PyramidNLMDenoisePlane(copy, 0, 0, 0, 2, 2, 1, true, 4, 0.15, 0, nullptr, nullptr, 0, 1, false).Get(),
              copy.Get());
    EXPECT_TRUE(PyramidNLMDenoisePlane(ft::MakeConst(4, 4, 24, 1), 1, 1, 0, 2, 2, 1, true, 4, 0.15, 0, nullptr, nullptr,
                                       0, 1, false)
                    .IsEmpty());
}

TEST_F(NLMDenoisePlaneTest, VisualisationAndCancel) {
    CDIBPtr plane = NoisyStep(8, 20, 80, 140);
    ASSERT_TRUE(AmplifyFinestDetail(plane, 0, 0, nullptr, nullptr));
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 9) EXPECT_EQ(ft::Get(plane, x, y), 127u);
    struct Stop {
        static int Call(void*, int, int) { return 0; }
    };
    EXPECT_TRUE(DenoiseLumaPlane(NoisyStep(8, 20, 80, 140), 0.6, 0.8, 0.5, true, false, Stop::Call, nullptr, 0, 1, false)
                    .IsEmpty());
}

}  // namespace
