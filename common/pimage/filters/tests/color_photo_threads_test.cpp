// The colour, tone and photo filters give the same picture on one thread,
// on all threads and in bands.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "common/pimage/filters/color/advanced_color_processor.h"
#include "common/pimage/filters/color/auto_color.h"
#include "common/pimage/filters/color/color_cube.h"
#include "common/pimage/filters/color/hsl_filter.h"
#include "common/pimage/filters/color/pixel_targeting_mask.h"
#include "common/pimage/filters/color/split_tone.h"
#include "common/pimage/filters/color/white_balance.h"
#include "common/pimage/filters/photo/red_eye.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/tone/clarity.h"
#include "common/pimage/filters/tone/gradient_map.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "platform/par/par.h"

namespace {

using Runner = std::function<CDIBPtr(const CDIBPtr&, int threadsAllowed)>;

template <class TFilter, class TParams>
Runner Through(std::function<void(TParams&, const CDIBPtr&)> set) {
    return [set](const CDIBPtr& src, int threadsAllowed) {
        TFilter f;
        TParams p;
        set(p, src);
        p.ThreadsAllowed = threadsAllowed;
        return f.Apply(src, p);
    };
}

CDIBPtr Picture(int bpp) {
    std::mt19937 rng(static_cast<unsigned>(bpp) + 7);
    return ft::Make(53, 77, bpp, [&](int x, int y, int c) {
        const unsigned v = (static_cast<unsigned>((x * 5 + y * 3 + c * 70) % 256) + (rng() & 15)) & 255;
        return bpp == 64 ? v * 257 + (rng() & 255) : v;
    });
}

}  // namespace

TEST(ColorPhotoFilters, SameResultOnOneThreadAllThreadsAndBands) {
    // Clarity blurs 64-bit pictures (and 32-bit ones, which it takes as 64)
    // on the graphics layer.
    pgpu::InitDirect2DManager();
    CAdvancedColorProcessor processor;
    CAdvancedColorProcessorParams prepared;
    prepared.Saturation = 0.3f;
    ASSERT_TRUE(processor.Prepare(prepared, false, 0, false));
    CHistogramData histogram;
    const std::vector<std::pair<const char*, Runner>> filters = {
        {"hue, saturation, lightness", Through<CHSL, CHSLParams>([](CHSLParams& p, const CDIBPtr&) {
             p.Hue = 20, p.Saturation = -30, p.Lightness = 10;
         })},
        {"colour cube", Through<CColorCube, CColorCubeParams>([&](CColorCubeParams& p, const CDIBPtr&) {
             p.Table = processor.GetColorTable();
         })},
        {"split tone", Through<CSplitTone, CSplitToningParams>([](CSplitToningParams& p, const CDIBPtr&) {
             p.ShadowsHue = 220, p.ShadowsSaturation = 60, p.HighlightsHue = 40, p.HighlightsSaturation = 50;
             p.Balance = -20;
         })},
        {"clarity", Through<CClarity, CClarityFilterParams>([](CClarityFilterParams& p, const CDIBPtr&) {
             p.Amount = 0.6, p.Radius = 5;
         })},
        {"gradient map", Through<CGradientMap, CGradientMapParams>([](CGradientMapParams&, const CDIBPtr&) {})},
        {"white balance", Through<CWhiteBalanceTintTemp, CWhiteBalanceTintTempParams>(
                              [](CWhiteBalanceTintTempParams& p, const CDIBPtr&) { p.Temp = 0.3f, p.Tint = -0.2f; })},
        {"auto colour", Through<CAutoColor, CAutoColorParams>([&](CAutoColorParams& p, const CDIBPtr& src) {
             histogram.Compute(src);
             p.Histogram = &histogram;
             p.ShadowClipPercent = p.HighlightClipPercent = 2.0;
         })},
        {"red eye", Through<CDevelopRedEye, CRedEyeParams>([](CRedEyeParams& p, const CDIBPtr&) {
             p.RedEyeCenterPoints = {{0.4, 0.5}};
             p.RedEyeSizes = {0.2};
             p.RedEyeDarkeningAmounts = {0.7};
         })},
        {"pixel targeting", [](const CDIBPtr& src, int) {
             PixelTargetingMaskParams settings;
             settings.ColorWeights = {30, 255, 200, 0, 255, 90, 255, 255};
             settings.ShadowPoint = 40;
             settings.SkinAmount = 60;
             CPixelTargetingMask m(settings);
             return m.BuildMask(src);
         }},
    };
    for (int bpp : {24, 32, 64}) {
        const CDIBPtr src = Picture(bpp);
        for (const auto& [name, run] : filters) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(bpp) + " bits");
            par::SetMaxThreads(1);
            const CDIBPtr one = run(src, 0);
            par::SetMaxThreads(4);
            const CDIBPtr four = run(src, 1);
            par::SetMaxThreads(0);
            const CDIBPtr all = run(src, 1);
            ASSERT_FALSE(one.IsEmpty());
            EXPECT_TRUE(ft::SamePixels(one, four));
            EXPECT_TRUE(ft::SamePixels(one, all));
        }
    }
    pgpu::ShutdownDirect2DManager();
}
