// Runs every tone, colour, convolution, median, selection and resize filter
// with parameters read from the input (extremes included) on a small picture
// whose size, depth and pixels come from the input too. Nothing may crash,
// hang or read outside a bitmap; the outputs are checked for their size.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/color/channel_mixer.h"
#include "common/pimage/filters/color/color_cast.h"
#include "common/pimage/color/color_temperature.h"
#include "common/pimage/filters/color/colorize.h"
#include "common/pimage/filters/color/vibrance.h"
#include "common/pimage/filters/convolution/convolution_presets.h"
#include "common/pimage/filters/convolution/convolve.h"
#include "common/pimage/filters/denoise/detail_mask.h"
#include "common/pimage/filters/median/despeckle.h"
#include "common/pimage/filters/median/median.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/levels/levels.h"
#include "common/pimage/filters/select/magic_wand.h"
#include "common/pimage/filters/shape/antialias_around_circle.h"
#include "common/pimage/filters/tone/curves.h"
#include "common/pimage/filters/fuzz/fuzz_input.h"

namespace {

using fuzzin::Reader;
using fuzzin::Picture;
using fuzzin::Run;

std::vector<int> Table(Reader& in, int n) {
    std::vector<int> t(static_cast<std::size_t>(n));
    const int shift = in.Int();
    for (int i = 0; i < n; ++i) {
        const long long v = static_cast<long long>(i) + (i % 17 == 0 ? in.Int() : shift % 300);
        t[i] = static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzin::Input input(data, size);
    Reader& in = input.in;
    const CDIBPtr src = input.picture;
    if (src.IsEmpty()) return 0;
    const int n = src->Is16BitPerChannel() ? 65536 : 256;

    switch (in.Byte() % 16) {
        case 0: {
            CCurvesParams p;
            p.RGBCurve = Table(in, n);
            p.RedCurve = Table(in, n);
            p.GreenCurve = Table(in, n);
            p.BlueCurve = Table(in, in.Byte() & 1 ? n : 10);
            p.ShowClipping = in.Byte() & 1;
            Run<CCurves>(src, p, in);
            break;
        }
        case 1: {
            CChannelMixerParams p;
            p.Red = in.Int(), p.Green = in.Int(), p.Blue = in.Int(), p.Brightness = in.Int();
            Run<CChannelMixer>(src, p, in);
            break;
        }
        case 2: {
            CColorCastParams p;
            p.Strength = in.Int();
            for (auto& c : p.Color) c = in.Byte();
            Run<CColorCast>(src, p, in);
            break;
        }
        case 3: {
            CSaturationParams p;
            p.Saturation = in.Int();
            Run<CSaturation>(src, p, in);
            break;
        }
        case 4: {
            CColorizeParams p;
            p.HuePer = in.Int(), p.SatPer = in.Int();
            Run<CColorize>(src, p, in);
            CNegativeParams q;
            Run<CNegative>(src, q, in);
            break;
        }
        case 5: {
            CVibranceParams p;
            p.Strength = in.Int();
            p.SaturationCurve = Table(in, 256);
            p.HueCurve = Table(in, 256);
            p.LightnessCurve = Table(in, 256);
            p.SkinFilterRange = in.Int(), p.LipFilterRange = in.Int();
            p.SkinAvoidingStrength = in.Int(), p.LipAvoidingStrength = in.Int();
            p.UseHSLCache = in.Byte() & 1;
            Run<CVibrance>(src, p, in);
            break;
        }
        case 6: {
            CConvolveParams p;
            const int count = in.Byte() % 60;
            p.Matrix.clear();
            for (int i = 0; i < count; ++i) p.Matrix.push_back(in.Int());
            p.DivisionFactor = in.Int(), p.Bias = in.Int(), p.RestoreEdges = in.Byte() & 1;
            Run<CConvolve>(src, p, in);
            break;
        }
        case 7: {
            CDespeckleParams p;
            p.ConversionAllowed = in.Byte() & 1;
            Run<CDespeckle>(src, p, in);
            CMedianParams q;
            q.MedianType = in.Int();
            q.ConversionAllowed = in.Byte() & 1;
            Run<CMedian>(src, q, in);
            break;
        }
        case 8: {
            CMagicWandSelectorParams p;
            for (auto& c : p.ReferenceColor) c = in.Byte();
            p.Tolerance = in.Int(), p.SeedX = in.Int() % 30, p.SeedY = in.Int() % 30;
            p.ColorMetric = in.Int(), p.Contiguous = in.Byte() & 1, p.Soft = in.Byte() & 1;
            CMagicWandSelector f;
            f.Apply(src, p);
            break;
        }
        case 9: {
            CAntialiasAroundCircleParams p;
            p.BackgroundColor = static_cast<std::uint32_t>(in.Int());
            Run<CAntialiasAroundCircle>(src, p, in);
            break;
        }
        case 10: {
            LevelsSettings s;
            s.BlackPoint = in.Int(), s.WhitePoint = in.Int(), s.Contrast = in.Int(), s.Brightness = in.Int();
            s.Exposure = in.Real(), s.Gamma = in.Real(), s.FillLight = in.Real();
            CDIBPtr out = GetDIBFactory()->GetDIB(src->GetWidth(), src->GetHeight(), src->GetBitCount(),
                                                  src->GetPaletteSize(), src->GetPalette(), nullptr,
                                                  src->GetPixelFormat() == kDIB_Gray16);
            ApplyToneLevels(src, out, s, nullptr, nullptr, in.Byte() & 1);
            LevelsSettings g, b;
            g.Gamma = in.Real(), b.BlackPoint = in.Int(), b.WhitePoint = in.Int();
            ApplyChannelLevels(src, out, s, g, b, nullptr, nullptr, in.Byte() & 1);
            break;
        }
        case 11: {
            int v[6];
            double e;
            const double low = in.Real(), high = in.Real();
            FindAutoLevels(src, &v[0], &v[1], low, high, nullptr, nullptr);
            FindAutoChannelLevels(src, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], low, high, nullptr, nullptr);
            if (CDIBPtr flat = MakeContiguousDIB(src); !flat.IsEmpty())
                FindDarkAndLightColors(&flat->GetInfo()->bmiHeader, flat->GetBits(), &v[0], &v[1], &v[2], &v[3], &v[4],
                                       &v[5], low, high);
            ComputeAutoExposure(src, &e, &v[0], in.Real(), nullptr, nullptr);
            CHistogramData hist;
            if (hist.Compute(src))
                FindAutoChannelLevelsFromHistogram(&src->GetInfo()->bmiHeader, &v[0], &v[1], &v[2], &v[3], &v[4],
                                                   &v[5], hist, low, high, nullptr, nullptr);
            break;
        }
        case 12: {
            CDIBPtr out;
            ResampleImage(src, out, sys::SIZE{in.Int() % 64, in.Int() % 64}, in.Byte() & 1);
            break;
        }
        case 13: {
            BuildDetailMask(src, static_cast<float>(in.Real()), static_cast<float>(in.Real()),
                            static_cast<float>(in.Real()));
            break;
        }
        case 14: {
            std::string text;
            while (!in.Done() && text.size() < 300) text.push_back(static_cast<char>(in.Byte()));
            ConvolutionKernel k{};
            if (ParseConvolutionKernel(text, &k)) {
                FormatConvolutionKernel(&text, k);
                ConvolutionKernel back{};
                ParseConvolutionKernel(text, &back);
            }
            break;
        }
        default: {
            CColorTemperature ct;
            ct.SetLimits(in.Int(), in.Int(), in.Int(), in.Int());
            ct.SetColorSystem(in.Int(), in.Int(), in.Int());
            ct.TemperatureToColor(in.Real() * 1000.0);
            std::uint8_t px[3] = {in.Byte(), in.Byte(), in.Byte()}, out[3];
            NeutralizeColor(out, in.Int(), px);
            float g[3];
            ColorToChannelGains(px, in.Int(), &g[0], &g[1], &g[2]);
            break;
        }
    }
    return 0;
}
