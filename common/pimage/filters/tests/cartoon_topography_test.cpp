// Cartoon and topography: chains of other filters.
#include <gtest/gtest.h>

#include <random>

#include "common/pimage/filters/blur/smart_blur.h"
#include "common/pimage/filters/edges/cartoon_topography.h"
#include "common/pimage/filters/edges/edge_effects.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

CDIBPtr Picture() {
    std::mt19937 rng(6);
    return ft::Make(48, 36, 24, [&](int x, int y, int c) { return unsigned(((x / 8 + y / 6) % 3) * 80 + c * 10) + rng() % 9u; });
}

TEST(Cartoon, ChainOfFilters) {
    const CDIBPtr src = Picture();
    CCartoonParams p;
    p.USMStrength = 0, p.RemoveSmallDetails = 0, p.SBThreshold = 100;
    const CDIBPtr two = CCartoon().Apply(src, p);
    ASSERT_FALSE(two.IsEmpty());
    // Only the smart blur (threshold 100 - 100 = 0) and the glowing edges.
    CSmartBlurParams sp;
    sp.Radius = 75, sp.Threshold = 0;
    CGlowingEdgesParams gp;
    gp.Intensity = 60;
    EXPECT_TRUE(ft::SamePixels(two, CGlowingEdges().Apply(CSmartBlur().Apply(src, sp), gp)));
    CCartoonParams full;
    const CDIBPtr all = CCartoon().Apply(src, full);
    ASSERT_FALSE(all.IsEmpty());
    EXPECT_FALSE(ft::SamePixels(all, two));
    // The steps report through the caller's callback; a cancel gives nothing.
    ft::ProgressLog stop;
    stop.cancelAfter = 0;
    full.ProgressCallback = &ft::ProgressLog::Callback, full.ProgressUserData = &stop;
    EXPECT_TRUE(CCartoon().Apply(src, full).IsEmpty());
}

TEST(Topography, ContoursWithFixedSettings) {
    const CDIBPtr src = Picture();
    for (int lines : {7, 0}) {
        CTopographyParams p;
        p.NumLines = lines, p.Rounding = 3;
        const CDIBPtr out = CTopography().Apply(src, p);
        CContoursParams cp;
        cp.Rounding = 3, cp.Lines = lines, cp.JustOutline = 1, cp.Strength = 50, cp.LineColor = 0;
        const CDIBPtr direct = CContours().Apply(src, cp);
        EXPECT_EQ(out.IsEmpty(), direct.IsEmpty()) << lines;
        if (!out.IsEmpty()) {
            EXPECT_TRUE(ft::SamePixels(out, direct)) << lines;
        }
    }
}

}  // namespace
