// Runs the colour, tone and photo filters (hue / saturation / lightness and
// its cache, colour cube, pixel targeting, dehaze, skin tune, colour LUT, add
// colour, red eye, white balance and its estimates, auto colour, flip, split
// tone, clarity, gradient map, posterize, threshold, Sobel) and the tolerant
// comparison with parameters read from the input (extremes and NaN
// included) on a small picture made from the input too. Nothing may crash,
// hang or read outside a bitmap; outputs keep the source's size.
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/pimage/effects/flip.h"
#include "common/pimage/filters/color/advanced_color_processor.h"
#include "common/pimage/filters/color/auto_color.h"
#include "common/pimage/filters/color/color_cube.h"
#include "common/pimage/filters/color/color_lut.h"
#include "common/pimage/filters/color/hsl_filter.h"
#include "common/pimage/filters/color/pixel_targeting_mask.h"
#include "common/pimage/filters/color/split_tone.h"
#include "common/pimage/filters/color/white_balance.h"
#include "common/pimage/filters/develop/tolerant_compare.h"
#include "common/pimage/filters/edges/sobel.h"
#include "common/pimage/filters/edges/threshold.h"
#include "common/pimage/filters/fuzz/fuzz_input.h"
#include "common/pimage/filters/photo/add_color.h"
#include "common/pimage/filters/photo/dehaze.h"
#include "common/pimage/filters/photo/red_eye.h"
#include "common/pimage/filters/photo/skin_tune.h"
#include "common/pimage/filters/tone/clarity.h"
#include "common/pimage/filters/tone/gradient_map.h"
#include "common/pimage/filters/tone/posterize.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"

namespace {

using fuzzin::Reader;
using fuzzin::Run;

float Float(Reader& in) { return static_cast<float>(in.Real()); }
sys::COLORREF Colour(Reader& in) { return static_cast<sys::COLORREF>(in.Int()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool gpu = pgpu::InitDirect2DManager();
    (void)gpu;
    fuzzin::Input input(data, size);
    Reader& in = input.in;
    const CDIBPtr src = input.picture;
    if (src.IsEmpty()) return 0;

    switch (in.Byte() % 18) {
        case 0: {
            CHSLParams p;
            p.Hue = in.Int(), p.Saturation = in.Int(), p.Lightness = in.Int();
            Run<CHSL>(src, p, in);
            struct Owner : CHSL {
                CDIBPtr Cache(const CDIBPtr& s, int h, int sa, int l) {
                    SetCurrentSource(s);
                    return GetHSLCache(h, sa, l, nullptr, nullptr);
                }
            } owner;
            owner.Cache(src, p.Hue, p.Saturation, p.Lightness);
            break;
        }
        case 1: {
            CAdvancedColorProcessor processor;
            CAdvancedColorProcessorParams prepared;
            prepared.Saturation = Float(in), prepared.Vibrance = Float(in);
            const bool wide = in.Byte() & 1;
            if (!std::isfinite(prepared.Saturation) || !std::isfinite(prepared.Vibrance)) break;
            if (!processor.Prepare(prepared, wide, 0, false)) break;
            CColorCubeParams p;
            p.Table = in.Byte() & 1 ? processor.GetColorTable() : nullptr;
            Run<CColorCube>(src, p, in);
            break;
        }
        case 2: {
            PixelTargetingMaskParams settings;
            settings.BlackPoint = in.Int(), settings.ShadowPoint = in.Int(), settings.MidtonePoint = in.Int();
            settings.HighlightPoint = in.Int(), settings.WhitePoint = in.Int();
            for (int& w : settings.ColorWeights) w = in.Int();
            settings.SkinAmount = in.Int();
            CPixelTargetingMask m(settings);
            CDIBPtr mask = m.BuildMask(src);
            const int tonal[5] = {in.Int(), in.Int(), in.Int(), in.Int(), in.Int()};
            int colours[8];
            for (int& c : colours) c = in.Int();
            m.SetParameters(tonal, colours, in.Int(), in.Int());
            mask = m.BuildMask(src);
            if (!mask.IsEmpty() && (mask->GetWidth() != src->GetWidth() || mask->GetHeight() != src->GetHeight()))
                __builtin_trap();
            break;
        }
        case 3: {
            CDehazeParams p;
            p.Amount = Float(in);
            Run<CDehaze>(src, p, in);
            break;
        }
        case 4: {
            CSkinTuneParams p;
            p.Smoothing = Float(in), p.Glow = Float(in), p.Radius = Float(in);
            p.ReferenceSize = {in.Int(), in.Int()};
            Run<CSkinTune>(src, p, in);
            break;
        }
        case 5: {
            CColorLUTParams p;
            p.Extent0 = in.Byte() % 6;
            const std::size_t n = static_cast<std::size_t>(p.Extent0);
            const std::size_t count = in.Byte() & 1 ? 3 * n * n * n : in.Byte();
            for (std::size_t i = 0; i < count; ++i) p.Data.push_back(Float(in));
            if (in.Byte() & 1) p.Extent0 = in.Int();
            Run<CColorLUT>(src, p, in);
            break;
        }
        case 6: {
            CAddSolidColorParams p;
            p.Color = Colour(in);
            Run<CAddColor>(src, p, in);
            break;
        }
        case 7: {
            CRedEyeParams p;
            const int eyes = in.Byte() % 4;
            for (int i = 0; i < eyes; ++i) {
                p.RedEyeCenterPoints.push_back({in.Real(), in.Real()});
                if (in.Byte() % 8) p.RedEyeSizes.push_back(in.Real());
                if (in.Byte() % 8) p.RedEyeDarkeningAmounts.push_back(in.Real());
            }
            p.InPlace = in.Byte() & 1;
            CDevelopRedEye f;
            if (in.Byte() & 1)
                f.SetGeometry({in.Int(), in.Int(), in.Int(), in.Int()}, {in.Int(), in.Int()}, {in.Int(), in.Int()},
                              nullptr, nullptr);
            CDIBPtr out = f.Apply(src, p);
            (void)out;
            break;
        }
        case 8: {
            CWhiteBalanceTintTempParams p;
            p.Temp = Float(in), p.Tint = Float(in), p.Strength = Float(in);
            Run<CWhiteBalanceTintTemp>(src, p, in);
            float r, g, b;
            if (EstimateWhiteBalanceColor(src, &r, &g, &b)) {
                float temp, tint;
                WhiteBalanceControlsForLight(r, g, b, &temp, &tint);
            }
            double gains[4];
            ComputeChannelBalanceGains(src, in.Byte() & 1, gains);
            break;
        }
        case 9: {
            CHistogramData histogram;
            CAutoColorParams p;
            if (in.Byte() & 1 && histogram.Compute(src)) p.Histogram = &histogram;
            p.ShadowClipPercent = in.Real(), p.HighlightClipPercent = in.Real();
            p.ShowClipping = in.Byte() & 1;
            Run<CAutoColor>(src, p, in);
            break;
        }
        case 10: {
            CFlipParams p;
            p.Horizontal = in.Int(), p.Vertical = in.Int();
            Run<CFlip>(src, p, in);
            break;
        }
        case 11: {
            CSplitToningParams p;
            p.ShadowsHue = in.Int(), p.ShadowsSaturation = in.Int();
            p.HighlightsHue = in.Int(), p.HighlightsSaturation = in.Int(), p.Balance = in.Int();
            Run<CSplitTone>(src, p, in);
            break;
        }
        case 12: {
            CClarityFilterParams p;
            p.Amount = in.Real(), p.Radius = in.Int() % 40;
            p.InPlace = in.Byte() & 1;
            Run<CClarity>(src, p, in);
            break;
        }
        case 13: {
            CGradientMapParams p;
            p.Dark = Colour(in), p.Bright = Colour(in);
            Run<CGradientMap>(src, p, in);
            break;
        }
        case 14: {
            CPosterizeParams p;
            p.NumLevels = in.Int();
            Run<CPosterize>(src, p, in);
            break;
        }
        case 15: {
            CThresholdParams p;
            p.Threshold = in.Int(), p.KeepColor = in.Int();
            Run<CThreshold>(src, p, in);
            CSobelParams q;
            Run<CSobel>(src, q, in);
            break;
        }
        case 16: {
            ToneCurveChannel a, b;
            a.NodeCount = in.Int(), b.NodeCount = in.Byte() & 1 ? a.NodeCount : in.Int();
            for (int i = 0; i < ToneCurveChannel::kMaxNodes; i += 1 + in.Byte() % 64)
                a.NodesX[i] = in.Real(), b.NodesX[i] = in.Real(), a.NodesY[i] = in.Real();
            a.Gamma = in.Real(), b.Gamma = in.Real();
            a.IsEqual(b);
            NearlyEqual(in.Real(), in.Real(), in.Real(), in.Real());
            break;
        }
        default: {
            CSplitTone::BuildTintTable(in.Int(), in.Byte() & 1 ? 255 : 65535);
            CSplitTone::BuildBalanceCurve(in.Int(), 255);
            CAutoColor::BuildStretchTable(in.Int() % 300, in.Int() % 300, 255);
            break;
        }
    }
    return 0;
}
