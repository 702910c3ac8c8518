// Perlin noise and the clouds filter, and the wavelet noise reduction.
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/noise/grain_texture.h"
#include "common/pimage/filters/noise/perlin_noise.h"
#include "common/pimage/filters/noise/wavelet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

class NoiseFiltersTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

TEST_F(NoiseFiltersTest, PerlinNoise) {
    CPerlinNoise2D n;
    n.width = 50;
    n.height = 40;
    n.octaves = 7;
    n.frequency = 0.033f;
    n.persistence = 0.56f;
    ASSERT_EQ(n.Init(), 1);
    ASSERT_EQ(n.octaves, 7);
    const float want[7] = {0.033f, 0.132f, 0.297f, 0.528f, 0.825f, 1.188f, 1.617f};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(n.frequencies[size_t(i)], want[i], 1e-6) << i;
    EXPECT_NEAR(n.amplitudes[2], 0.56f * 0.56f * 0.56f, 1e-6);
    EXPECT_EQ(n.margin, 32);
    EXPECT_EQ(n.columns, 50 + 64);
    // The hash: every octave the same.
    EXPECT_FLOAT_EQ(n.Noise(0, 0, 0), 1.0f - 1376312589.0f * 9.313226e-10f);
    EXPECT_EQ(n.Noise(3, 7, 0), n.Noise(3, 7, 5));
    EXPECT_EQ(n.tables[0], n.tables[6]);
    // Row 0 and column 0 get nothing; inside, the octaves add up.
    EXPECT_EQ(n.Evaluate(0, 17), 0.0f);
    EXPECT_EQ(n.Evaluate(12, 0), 0.0f);
    EXPECT_NE(n.Evaluate(12, 17), 0.0f);
    // Frequencies past 15 end the octaves: with 33 none remain.
    CPerlinNoise2D none;
    none.width = none.height = 10;
    none.octaves = 4;
    none.frequency = 33;
    none.persistence = 80;
    ASSERT_EQ(none.Init(), 1);
    EXPECT_EQ(none.octaves, 0);
    EXPECT_EQ(none.Evaluate(3, 3), 0.0f);
}

TEST_F(NoiseFiltersTest, Clouds) {
    CDIBPtr src = GetDIBFactory()->GetDIB(64, 48, 24);
    CClouds clouds;
    CCloudParams p;
    p.octaves = 7;
    p.persistence = 0.56;
    p.frequency = 0.033;
    p.cover = 103;
    p.sharpness = 0.91;
    const CDIBPtr out = clouds.Apply(src, p);
    ASSERT_TRUE(out);
    // Where the noise adds nothing (row 0, column 0) the density is the
    // curve's constant: trunc(255 - 0.91^(127 - 103) x 255).
    const int constant = int(std::trunc(255.0 - std::pow(0.91, 127 - 103) * 255.0));
    for (int x = 0; x < 64; ++x) EXPECT_EQ(out->GetScanLine(0)[x * 3], constant) << x;
    for (int r = 0; r < 48; ++r) EXPECT_EQ(out->GetScanLine(r)[0], constant) << r;
    int varied = 0;
    for (int r = 1; r < 48; ++r)
        for (int x = 1; x < 64; ++x) {
            const std::uint8_t* px = out->GetScanLine(r) + x * 3;
            EXPECT_TRUE(px[0] == px[1] && px[1] == px[2]);
            varied += px[0] != constant;
        }
    EXPECT_GT(varied, 1000);

    CCloudParams q = p;
    EXPECT_TRUE(q.Equals(p));
    q.value4 = 1;
    EXPECT_FALSE(q.Equals(p));
    CClouds direct;
    EXPECT_FALSE(direct.Run(GetDIBFactory()->GetDIB(8, 8, 32), p));
    p.ProgressCallback = [](void*, int, int) { return 0; };
    EXPECT_FALSE(clouds.Apply(src, p));
}

CDIBPtr Random24(int w, int h, unsigned seed, int lo, int hi) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 24);
    std::mt19937 rng(seed);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w * 3; ++x) dib->GetScanLine(r)[x] = std::uint8_t(lo + int(rng() % unsigned(hi - lo + 1)));
    return dib;
}

TEST_F(NoiseFiltersTest, Wavelet) {
    CWavelet wavelet;
    EXPECT_EQ(wavelet.GetFilterId(), 44);
    CWaveletParams p;
    EXPECT_EQ(wavelet.GetBandOverlap(100, p), 16);

    // A strength below 10 is threshold 0: every detail kept, the picture
    // back up to the float round trip.
    const CDIBPtr noisy = Random24(40, 30, 3, 30, 220);
    p.levels = 3;
    p.strength = 9;
    CDIBPtr out = wavelet.Apply(noisy, p);
    ASSERT_TRUE(out);
    for (int r = 0; r < 30; ++r)
        for (int x = 0; x < 120; ++x) EXPECT_NEAR(out->GetScanLine(r)[x], noisy->GetScanLine(r)[x], 2) << r << "," << x;

    // Grey stays grey.
    CDIBPtr grey = GetDIBFactory()->GetDIB(20, 20, 24);
    for (int r = 0; r < 20; ++r)
        for (int x = 0; x < 20; ++x) std::memset(grey->GetScanLine(r) + x * 3, 60 + 3 * ((x + r) % 17), 3);
    p.strength = 200;
    out = wavelet.Apply(grey, p);
    ASSERT_TRUE(out);
    for (int r = 0; r < 20; ++r)
        for (int x = 0; x < 20; ++x) {
            const std::uint8_t* px = out->GetScanLine(r) + x * 3;
            EXPECT_EQ(px[0], px[2]);
            EXPECT_NEAR(px[1], px[0], 1);
        }

    // A lone bright pixel on a flat ground is spread into its neighbours.
    CDIBPtr spot = GetDIBFactory()->GetDIB(21, 21, 24);
    for (int r = 0; r < 21; ++r) std::memset(spot->GetScanLine(r), 80, 63);
    std::memset(spot->GetScanLine(10) + 30, 230, 3);
    p.levels = 2;
    p.strength = 600;
    out = wavelet.Apply(spot, p);
    ASSERT_TRUE(out);
    EXPECT_LT(out->GetScanLine(10)[31], 200);
    EXPECT_GT(out->GetScanLine(10)[34], 81);
    EXPECT_GT(out->GetScanLine(11)[31], 81);
    EXPECT_NEAR(out->GetScanLine(0)[1], 80, 1);  // far away: the ground
}

TEST_F(NoiseFiltersTest, GrainTexture) {
    struct Case {
        int value;
        float scale, radius;
    };
    const Case cases[] = {{1, 1.0f, 0.06666667f}, {100, 3.0f, 6.6666670f}, {50, 1.989899f, 3.3333335f}, {30, 1.5858586f, 2.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(GrainSizeScale(c.value), c.scale) << c.value;
        EXPECT_FLOAT_EQ(GrainBlurRadius(c.value), c.radius) << c.value;
    }

    // Grey levels from the generator seeded with 97, one per pixel, rows from
    // the first in memory.
    const CDIBPtr texture = MakeGrainNoiseTexture(GetDIBFactory()->GetDIB(5, 3, 24));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetWidth(), 5);
    std::mt19937 generator(97);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t* px = texture->GetScanLine(r) + 3 * x;
            const auto expected = static_cast<std::uint8_t>(generator() >> 24);
            EXPECT_EQ(px[0], expected);
            EXPECT_EQ(px[1], expected);
            EXPECT_EQ(px[2], expected);
        }
    EXPECT_FALSE(MakeGrainNoiseTexture(GetDIBFactory()->GetDIB(5, 3, 32)));
    EXPECT_FALSE(MakeGrainNoiseTexture(CDIBPtr()));
}

}  // namespace
