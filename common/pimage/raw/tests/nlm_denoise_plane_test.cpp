// Non-local-means plane denoising.
#include "common/pimage/raw/nlm_denoise_plane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// One level pass worked out pixel by pixel: each patch distance summed
// directly, each match spread over its square pair by pair.
std::vector<unsigned> DirectLevel(const CDIBPtr& img, double s, double b, double R, int r, int accumulation,
                                  bool tableFlag, int tableForm) {
    const int W = img->GetWidth(), H = img->GetHeight();
    const bool deep = img->GetBitCount() == 16;
    auto I = [&](int x, int y) { return static_cast<std::int64_t>(ft::Get(img, x, y)); };
    const std::uint64_t T = static_cast<std::uint64_t>(s * (deep ? 524280.0 : 2040.0) * (2 * r + 1) * (2 * r + 1) + 0.5);
    std::vector<std::uint64_t> sum(static_cast<size_t>(W) * H, 0), count(sum.size(), 0);
    const int E = static_cast<int>(std::ceil(R));
    const int inner = accumulation == kAccumulatePatch && r > 1 ? r - 1 : 0;
    for (int dy = -E; dy <= 0; ++dy)
        for (int dx = -E; dx <= E; ++dx) {
            const double len = std::sqrt(double(dx * dx + dy * dy));
            if (!(dy < 0 || dx < 0) || len <= 0 || len > R) continue;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    std::uint64_t D = 0;
                    for (int py = std::max(0, y - r); py <= std::min(H - 1, y + r); ++py) {
                        std::uint64_t row = 0;
                        for (int px = std::max(0, x - r); px <= std::min(W - 1, x + r); ++px) {
                            const std::int64_t d = I(std::clamp(px + dx, 0, W - 1), std::clamp(py + dy, 0, H - 1)) - I(px, py);
                            row += deep ? std::uint64_t(d * d) >> 8 : std::uint64_t(d * d);
                        }
                        D += deep ? row : std::min<std::uint64_t>(row, 65535);
                    }
                    if (D >= T) continue;
                    for (int qy = y - inner; qy <= y + inner; ++qy)
                        for (int qx = x - inner; qx <= x + inner; ++qx) {
                            if (qx < 0 || qy < 0 || qx >= W || qy >= H || qx + dx < 0 || qx + dx >= W || qy + dy < 0 ||
                                qy + dy >= H)
                                continue;
                            const size_t a = size_t(qy) * W + qx, c = size_t(qy + dy) * W + qx + dx;
                            sum[a] += std::uint64_t(I(qx + dx, qy + dy));
                            ++count[a];
                            sum[c] += std::uint64_t(I(qx, qy));
                            ++count[c];
                        }
                }
        }
    std::vector<unsigned> out(sum.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = size_t(y) * W + x;
            const std::uint64_t v = std::uint64_t(I(x, y)), n = count[i] + 1;
            const std::uint64_t m = (sum[i] + v + n / 2) / n;
            const std::uint64_t index = std::min<std::uint64_t>(deep ? m >> 8 : m, 255);
            const double u = tableForm == kTableBrightness ? index / 255.0 : std::fabs(double(index) - 127.5) / 127.5;
            const float f = tableFlag ? static_cast<float>(std::min((1.5 - 0.9 * u * u * u) * b, 1.0)) : float(b);
            const std::int64_t r2 = f == 1.0f ? std::int64_t(m)
                                              : std::int64_t(v) + std::int64_t(std::trunc((double(m) - double(v)) * f + 0.5));
            out[i] = static_cast<unsigned>(std::clamp<std::int64_t>(r2, 0, deep ? 65535 : 255));
        }
    return out;
}

// The level pass keeps the pair arithmetic exactly, borders and search
// offsets included, for both depths and both ways of accumulating.
TEST_F(NLMDenoisePlaneTest, LevelEqualsPairByPairSums) {
    struct Case {
        int bits, w, h, spread;
        double s, b, R;
        int r, accumulation, tableForm;
        bool tableFlag;
    } cases[] = {
        {8, 23, 17, 25, 0.4, 0.7, 2, 2, kAccumulatePatch, kTableBrightness, true},
        {8, 23, 17, 25, 0.2, 0.9, 3.5, 1, kAccumulatePixelPairs, kTableDistanceFromNeutral, true},
        {8, 5, 4, 40, 1.0, 0.8, 4, 2, kAccumulatePatch, kTableBrightness, false},
        {16, 19, 21, 6000, 0.5, 0.75, 2.5, 2, kAccumulatePatch, kTableBrightness, true},
        {16, 19, 21, 6000, 0.3, 1.2, 2, 1, kAccumulatePixelPairs, kTableDistanceFromNeutral, true},
        {16, 1, 9, 6000, 0.6, 0.5, 3, 2, kAccumulatePatch, kTableBrightness, true},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(c.w * 31 + c.bits);
        std::uniform_int_distribution<int> noise(-c.spread, c.spread);
        const int mid = c.bits == 8 ? 120 : 30000;
        CDIBPtr img = ft::Make(c.w, c.h, c.bits, [&](int x, int y, int) {
            return static_cast<unsigned>(mid + (x > c.w / 2 ? c.spread : 0) + noise(rng) + y);
        });
        const std::vector<unsigned> want =
            DirectLevel(img, c.s, c.b, c.R, c.r, c.accumulation, c.tableFlag, c.tableForm);
        int moved = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) moved += ft::Get(img, x, y) != want[size_t(y) * c.w + x];
        EXPECT_GT(moved, 0) << "the case denoises nothing";
        ASSERT_TRUE(NLMDenoiseLevel(img, c.s, c.b, c.R, c.r, c.accumulation, c.tableFlag, c.tableForm, nullptr,
                                    nullptr, 0, 1));
        int differing = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) differing += ft::Get(img, x, y) != want[size_t(y) * c.w + x];
        EXPECT_EQ(differing, 0) << c.bits << "-bit " << c.w << "x" << c.h << " R " << c.R << " r " << c.r;
    }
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
