// Every filter of the tone, colour, convolution, median and selection
// families gives the same picture on one thread, on all threads and in bands.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "common/pimage/filters/color/channel_mixer.h"
#include "common/pimage/filters/color/color_cast.h"
#include "common/pimage/filters/color/colorize.h"
#include "common/pimage/filters/color/vibrance.h"
#include "common/pimage/filters/convolution/convolve.h"
#include "common/pimage/filters/median/despeckle.h"
#include "common/pimage/filters/median/median.h"
#include "common/pimage/filters/select/magic_wand.h"
#include "common/pimage/filters/shape/antialias_around_circle.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/tone/curves.h"
#include "common/pimage/filters/levels/levels.h"
#include "platform/par/par.h"

namespace {

using Runner = std::function<CDIBPtr(const CDIBPtr&, int threadsAllowed)>;

template <class TFilter, class TParams>
Runner Through(std::function<void(TParams&)> set) {
    return [set](const CDIBPtr& src, int threadsAllowed) {
        TFilter f;
        TParams p;
        set(p);
        p.ThreadsAllowed = threadsAllowed;
        return f.Apply(src, p);
    };
}

CDIBPtr Picture(int bpp) {
    std::mt19937 rng(static_cast<unsigned>(bpp));
    const bool wide = bpp == 64;
    return ft::Make(61, 83, bpp, [&](int x, int y, int c) {
        const unsigned smooth = static_cast<unsigned>((x * 3 + y * 2 + c * 60) % 256);
        const unsigned v = (smooth + (rng() & 31)) & 255;
        return wide ? v * 257 + (rng() & 255) : v;
    });
}

}  // namespace

TEST(ToneColorFilters, SameResultOnOneThreadAllThreadsAndBands) {
    std::vector<int> ramp(65536);
    for (int i = 0; i < 65536; ++i) ramp[i] = 65535 - i;
    std::vector<int> hues(256);
    for (int i = 0; i < 256; ++i) hues[i] = (i * 7) % 60 - 30;
    const std::vector<std::pair<const char*, Runner>> filters = {
        {"curves", Through<CCurves, CCurvesParams>([&](CCurvesParams& p) {
             p.RGBCurve = p.RedCurve = p.GreenCurve = p.BlueCurve = ramp;
             p.ShowClipping = 1;
         })},
        {"channel mixer", Through<CChannelMixer, CChannelMixerParams>([](CChannelMixerParams& p) { p.Red = 70; })},
        {"colour cast", Through<CColorCast, CColorCastParams>([](CColorCastParams& p) { p.Color[2] = 90; })},
        {"saturation", Through<CSaturation, CSaturationParams>([](CSaturationParams& p) { p.Saturation = 35; })},
        {"colorize", Through<CColorize, CColorizeParams>([](CColorizeParams&) {})},
        {"vibrance", Through<CVibrance, CVibranceParams>([&](CVibranceParams& p) {
             p.Strength = 40;
             p.SaturationCurve = p.HueCurve = p.LightnessCurve = hues;
         })},
        {"convolution", Through<CConvolve, CConvolveParams>([](CConvolveParams& p) {
             p.Matrix = {2, 7, 12, 7, 2, 7, 31, 52, 31, 7, 15, 52, 127, 52, 15, 7, 31, 52, 31, 7, 2, 7, 12, 7, 2};
         })},
        {"despeckle", Through<CDespeckle, CDespeckleParams>([](CDespeckleParams&) {})},
        {"median", Through<CMedian, CMedianParams>([](CMedianParams& p) { p.MedianType = 1; })},
        {"magic wand", Through<CMagicWandSelector, CMagicWandSelectorParams>([](CMagicWandSelectorParams& p) {
             p.ReferenceColor[2] = 100;
             p.Tolerance = 40;
             p.ColorMetric = 3;
             p.Contiguous = 0;
             p.Soft = 1;
         })},
        {"circle", Through<CAntialiasAroundCircle, CAntialiasAroundCircleParams>(
                       [](CAntialiasAroundCircleParams& p) { p.BackgroundColor = 0x123456; })},
        {"levels", [](const CDIBPtr& src, int) {
             LevelsSettings s;
             s.WhitePoint = src->GetBitCount() == 64 ? 65535 : 255;
             s.Contrast = 20;
             s.FillLight = 0.5;
             CDIBPtr out = GetDIBFactory()->GetDIB(src->GetWidth(), src->GetHeight(), src->GetBitCount());
             return ApplyToneLevels(src, out, s, nullptr, nullptr, 1) ? out : CDIBPtr();
         }},
    };
    for (int bpp : {24, 32, 64}) {
        const CDIBPtr src = Picture(bpp);
        for (const auto& [name, run] : filters) {
            // The wand takes 24- and 32-bit pictures only (its mask cannot be
            // turned back into a 64-bit picture).
            if (bpp == 64 && std::string(name) == "magic wand") continue;
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(bpp) + " bits");
            par::SetMaxThreads(1);
            CDIBPtr one = run(src, 0);
            par::SetMaxThreads(4);
            CDIBPtr four = run(src, 1);
            par::SetMaxThreads(0);
            CDIBPtr all = run(src, 1);
            ASSERT_FALSE(one.IsEmpty());
            EXPECT_TRUE(ft::SamePixels(one, four));
            EXPECT_TRUE(ft::SamePixels(one, all));
        }
    }
}
