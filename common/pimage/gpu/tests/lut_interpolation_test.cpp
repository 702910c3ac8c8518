// Lookup-grid interpolation: 16-bit results against Little CMS's own
// evaluation of the same grid for one to six inputs, the ends of the input
// range, trilinear against tetrahedral, float results and clamping, and the
// refused shapes.
#include "common/pimage/gpu/lut_interpolation.h"
#include "platform/system/eventlog.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace pgpu {
namespace {

struct Freed {
    void operator()(LutInterpParams* p) const { std::free(p); }
};
using Params = std::unique_ptr<LutInterpParams, Freed>;

TEST(LutInterpolation, SixteenBitMatchesLittleCms) {
    const struct {
        std::vector<uint32_t> samples;
        uint32_t outputs;
    } cases[] = {
        {{17}, 1}, {{9}, 3}, {{9, 5}, 3}, {{7, 5, 6}, 3}, {{28, 28, 28}, 3}, {{3, 5, 4, 6}, 3}, {{3, 28, 28, 28}, 3},
        {{3, 3, 4, 3, 5}, 2}, {{2, 3, 2, 3, 2, 3}, 4},
    };
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        const uint32_t n = uint32_t(c.samples.size());
        size_t points = 1;
        for (uint32_t s : c.samples) points *= s;
        // A colour grid: a ramp along the flattened index with bounded
        // noise (Little CMS sums in 32 bits, which steep random cells would
        // overflow).
        std::vector<uint16_t> table(points * c.outputs);
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = uint16_t(std::clamp<int64_t>(int64_t(i * 60000 / table.size()) + int64_t(rng() % 4000) - 2000, 0, 65535));
        Params p(ComputeLutInterpParamsEx(c.samples.data(), n, c.outputs, table.data(), 0));
        ASSERT_TRUE(p) << n;
        cmsPipeline* pipe = cmsPipelineAlloc(nullptr, n, c.outputs);
        cmsStage* stage = cmsStageAllocCLut16bitGranular(nullptr, c.samples.data(), n, c.outputs, table.data());
        ASSERT_TRUE(pipe && stage);
        cmsPipelineInsertStage(pipe, cmsAT_END, stage);
        for (int probe = 0; probe < 400; ++probe) {
            uint16_t in[8], ours[8], theirs[8];
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t r = rng();
                in[i] = probe < 2 ? uint16_t(probe ? 0xFFFF : 0) : (r % 7 == 0 ? 0xFFFF : r % 11 == 0 ? 0 : uint16_t(r));
            }
            p->interpolate(in, ours, p.get());
            cmsPipelineEval16(in, theirs, pipe);
            for (uint32_t o = 0; o < c.outputs; ++o) ASSERT_EQ(ours[o], theirs[o]) << n << " inputs, probe " << probe;
        }
        cmsPipelineFree(pipe);
    }
}

TEST(LutInterpolation, EndsOfTheRangeAndTrilinear) {
    // A 2 x 2 x 2 grid lit only at the far corner.
    std::vector<uint16_t> corner(8, 0);
    corner[7] = 0xFFFF;
    Params tetra(ComputeLutInterpParams(2, 3, 1, corner.data(), 0));
    Params tri(ComputeLutInterpParams(2, 3, 1, corner.data(), kLutInterpTrilinear));
    ASSERT_TRUE(tetra && tri);
    const uint16_t half[3] = {0x8000, 0x8000, 0x8000}, top[3] = {0xFFFF, 0xFFFF, 0xFFFF}, bottom[3] = {0, 0, 0};
    uint16_t out = 0;
    tetra->interpolate(half, &out, tetra.get());
    EXPECT_NEAR(out, 0x8000, 1);  // one corner's worth along the diagonal
    tri->interpolate(half, &out, tri.get());
    EXPECT_NEAR(out, 0x2000, 1);  // an eighth of it
    tetra->interpolate(top, &out, tetra.get());
    EXPECT_EQ(out, 0xFFFF);
    tetra->interpolate(bottom, &out, tetra.get());
    EXPECT_EQ(out, 0);
    // One input: 0xFFFF gives the last grid value exactly, 0 the first.
    const std::vector<uint16_t> ramp = {100, 2000, 60000, 12345};
    Params one(ComputeLutInterpParams(4, 1, 1, ramp.data(), 0));
    const uint16_t ends[2] = {0, 0xFFFF};
    for (int i = 0; i < 2; ++i) {
        one->interpolate(&ends[i], &out, one.get());
        EXPECT_EQ(out, i ? 12345 : 100);
    }
}

TEST(LutInterpolation, FloatEvaluationAndClamping) {
    const uint32_t samples[4] = {3, 4, 5, 6};
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (uint32_t n : {3u, 4u}) {
        size_t points = 1;
        for (uint32_t i = 0; i < n; ++i) points *= samples[i];
        std::vector<float> table(points * 3);
        for (auto& v : table) v = d(rng);
        Params p(ComputeLutInterpParamsEx(samples, n, 3, table.data(), kLutInterpFloat));
        ASSERT_TRUE(p);
        cmsPipeline* pipe = cmsPipelineAlloc(nullptr, n, 3);
        cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocCLutFloatGranular(nullptr, samples, n, 3, table.data()));
        for (int probe = 0; probe < 300; ++probe) {
            float in[4], ours[3], theirs[3];
            for (uint32_t i = 0; i < n; ++i) in[i] = d(rng);
            p->interpolate(in, ours, p.get());
            cmsPipelineEvalFloat(in, theirs, pipe);
            for (int o = 0; o < 3; ++o) ASSERT_NEAR(ours[o], theirs[o], 1e-5f) << n << " inputs, probe " << probe;
        }
        cmsPipelineFree(pipe);
    }
    // Three inputs clamp: 1.5 is taken as 1 and -0.5 as 0.
    std::vector<float> table(size_t(3) * 4 * 5 * 3);
    for (size_t i = 0; i < table.size(); ++i) table[i] = float(i);
    Params p(ComputeLutInterpParamsEx(samples, 3, 3, table.data(), kLutInterpFloat));
    const float outside[3] = {1.5f, -0.5f, 0.25f}, inside[3] = {1.0f, 0.0f, 0.25f};
    float a[3], b[3];
    p->interpolate(outside, a, p.get());
    p->interpolate(inside, b, p.get());
    for (int o = 0; o < 3; ++o) EXPECT_EQ(a[o], b[o]);
}

TEST(LutInterpolation, RefusedShapes) {
    const uint16_t table[4] = {};
    sys::ScopedDebugCapture capture;
    EXPECT_FALSE(ComputeLutInterpParams(2, 9, 3, table, 0));
    EXPECT_TRUE(capture.Contains("Too many input channels (9 channels, max=8)"));
    EXPECT_FALSE(ComputeLutInterpParams(2, 5, 128, table, 0));
    EXPECT_TRUE(capture.Contains("Unsupported interpolation (5->128 channels)"));
    Params many(ComputeLutInterpParams(2, 3, 300, table, 0));  // three inputs take any number of outputs
    EXPECT_TRUE(many);
    EXPECT_EQ(many ? many->opta[2] : 0, 300u * 2 * 2);
}

}  // namespace
}  // namespace pgpu
