#include <gtest/gtest.h>

#include <limits>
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

namespace {

// A plain model of the blur, written from its description: per pass, every
// row and then every column of the row result, each pixel the interpolation
// of the whole-number box means of radius ceil(r) and ceil(r) - 1 (clipped at
// the ends), r = map / 255 * Radius * 0.7 / Iterations.
struct ModelImage {
    int w, h, p, c;  // size, samples per pixel, blurred samples
    std::vector<long long> v;
    long long& at(int x, int y, int k) { return v[(static_cast<std::size_t>(y) * w + x) * p + k]; }
};

void ModelLine(std::vector<long long*>& line, const std::vector<int>& mapv, int c, bool deep, const float* radius,
               const int* r) {
    const int len = static_cast<int>(line.size());
    std::vector<std::vector<long long>> in(len);
    for (int k = 0; k < len; ++k) in[k].assign(line[k], line[k] + c);
    auto mean = [&](int lo, int hi, int ch) {  // [lo, hi)
        long long s = 0;
        for (int k = lo; k < hi; ++k) s += in[k][ch];
        return s / (hi - lo);
    };
    for (int x = 0; x < len; ++x) {
        const int rr = r[mapv[x]];
        if (rr < 1) continue;
        const float frac = static_cast<float>(rr) - radius[mapv[x]];
        for (int ch = 0; ch < c; ++ch) {
            const long long outer = mean(std::max(x - rr, 0), std::min(x + rr + 1, len), ch);
            const long long inner = mean(std::max(x - rr + 1, 0), std::min(x + rr, len), ch);
            const float value = static_cast<float>(inner - outer) * frac + static_cast<float>(outer);
            line[x][ch] = static_cast<long long>(value);
        }
        if (deep) line[x][3] = 65535;
    }
}

ModelImage ModelBlur(const CDIBPtr& src, const CDIBPtr& map, float radiusParam, int iterations) {
    const bool deep = src->GetBitCount() == 64;
    ModelImage m{src->GetWidth(), src->GetHeight(), ft::Samples(src), deep ? 3 : ft::Samples(src), {}};
    m.v.resize(static_cast<std::size_t>(m.w) * m.h * m.p);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            for (int k = 0; k < m.p; ++k) m.at(x, y, k) = ft::Get(src, x, y, k);
    float radius[256];
    int r[256];
    const float scale = std::max(radiusParam, 0.0f) * 0.7f / static_cast<float>(iterations);
    for (int v = 0; v < 256; ++v) {
        radius[v] = static_cast<float>(v) * scale * (1.0f / 255.0f);
        r[v] = static_cast<int>(std::ceil(radius[v]));
    }
    for (int it = 0; it < iterations; ++it) {
        for (int y = 0; y < m.h; ++y) {
            std::vector<long long*> line;
            std::vector<int> mv;
            for (int x = 0; x < m.w; ++x) {
                line.push_back(&m.at(x, y, 0));
                mv.push_back(static_cast<int>(ft::Get(map, x, y)));
            }
            ModelLine(line, mv, m.c, deep, radius, r);
        }
        for (int x = 0; x < m.w; ++x) {
            std::vector<long long*> line;
            std::vector<int> mv;
            for (int y = 0; y < m.h; ++y) {
                line.push_back(&m.at(x, y, 0));
                mv.push_back(static_cast<int>(ft::Get(map, x, y)));
            }
            ModelLine(line, mv, m.c, deep, radius, r);
        }
    }
    return m;
}

}  // namespace

// The filter against the model on noisy pictures with noisy maps (zero
// stretches included): grey, colour and 16-bit colour, one to three passes,
// radii from a fraction of a pixel to wider than the picture.
TEST(VariableBlur, MatchesThePlainModelExactly) {
    struct Case {
        int bpp, w, h;
        float radius;
        int iterations;
    };
    const Case cases[] = {
        {24, 37, 29, 12.0f, 2}, {8, 41, 23, 5.0f, 1}, {64, 33, 27, 9.0f, 2},
        {24, 19, 45, 200.0f, 3}, {24, 50, 9, 1.3f, 1}, {8, 64, 64, 30.0f, 2},
        // Wide enough for several column groups, one of them with nothing to blur.
        {24, 300, 40, 8.0f, 2}, {64, 290, 21, 6.0f, 1}, {8, 270, 30, 4.0f, 2},
    };
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bit " << c.w << " x " << c.h << " radius " << c.radius
                                        << " passes " << c.iterations);
        const unsigned top = c.bpp == 64 ? 65535u : 255u;
        CDIBPtr src = ft::Make(c.w, c.h, c.bpp, [&](int, int, int) { return rng() % (top + 1); });
        CDIBPtr map = ft::Make(c.w, c.h, 8, [&](int x, int y, int) {
            if (x >= 128 && x < 256) return 0u;
            return (x / 7 + y / 5) % 4 == 0 ? 0u : static_cast<unsigned>(rng() % 256);
        });
        ModelImage m = ModelBlur(src, map, c.radius, c.iterations);
        for (bool vector : {true, false}) {
            SCOPED_TRACE(vector ? "vector kernels" : "portable code");
            SetVariableBlurVectorKernelsEnabled(vector);
            CDIBPtr out = VBlur(src, map, c.radius, c.iterations);
            SetVariableBlurVectorKernelsEnabled(true);
            ASSERT_FALSE(out.IsEmpty());
            int wrong = 0;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    for (int k = 0; k < m.p; ++k)
                        if (static_cast<long long>(ft::Get(out, x, y, k)) != m.at(x, y, k) && ++wrong <= 3)
                            ADD_FAILURE() << "pixel " << x << ", " << y << " sample " << k << ": "
                                          << ft::Get(out, x, y, k) << " model " << m.at(x, y, k);
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Radii beyond the picture give the whole-line mean, however large (even
// past the int range) or infinite; a radius that is not a number counts as
// none, like a negative one.
TEST(VariableBlur, OversizedAndNonFiniteRadii) {
    std::mt19937 rng(7);
    for (int bpp : {8, 24, 64}) {
        SCOPED_TRACE(bpp);
        const unsigned top = bpp == 64 ? 65535u : 255u;
        CDIBPtr src = ft::Make(300, 3, bpp, [&](int, int, int c) { return c == 3 ? top : rng() % (top + 1); });
        CDIBPtr map = Map(300, 3, 255);
        CDIBPtr whole = VBlur(src, map, 1e5f);
        ASSERT_FALSE(whole.IsEmpty());
        // Every pixel of a row holds the row's mean before the columns mix.
        EXPECT_EQ(ft::Get(whole, 0, 0), ft::Get(whole, 299, 0));
        for (float radius : {3.0678e9f, 1e10f, 1e30f, std::numeric_limits<float>::infinity()}) {
            CDIBPtr out = VBlur(src, map, radius);
            ASSERT_FALSE(out.IsEmpty()) << radius;
            EXPECT_TRUE(ft::SamePixels(out, whole)) << radius;
        }
        EXPECT_TRUE(ft::SamePixels(VBlur(src, map, std::numeric_limits<float>::quiet_NaN()), src));
    }
}
