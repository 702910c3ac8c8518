// Runs the noise-removal, channel-gain, spin and zoom blur, sheet metal, add
// noise, clouds, distortion, material, painting, collage, tone-recipe and
// graphics-layer look filters with parameters read from
// the input (extremes, NaN and infinities included) on a small picture whose
// size, depth and pixels come from the input too. Nothing may crash, hang or
// read outside a bitmap; the outputs keep the picture's size.
#include <cstddef>
#include <cstdint>

#include "common/pimage/effects/collage.h"
#include "common/pimage/effects/gpu_looks.h"
#include "common/pimage/effects/material_effects.h"
#include "common/pimage/effects/painting.h"
#include "common/pimage/effects/tone_recipes.h"
#include "common/pimage/filters/blur/radial_zoom_blur.h"
#include "common/pimage/filters/color/rgb_gain.h"
#include "common/pimage/filters/denoise/hybrid_noise_removal.h"
#include "common/pimage/filters/denoise/pyramid_noise_removal.h"
#include "common/pimage/filters/distort/displacement_effects.h"
#include "common/pimage/filters/edges/cartoon_topography.h"
#include "common/pimage/filters/distort/distortion_effects.h"
#include "common/pimage/filters/fuzz/fuzz_input.h"
#include "common/pimage/filters/resize/sharpen_row_window.h"
#include "common/pimage/filters/texture/add_noise.h"
#include "common/pimage/filters/noise/perlin_noise.h"
#include "common/pimage/filters/texture/sheet_metal.h"
#include "common/pimage/filters/photo/turbulence.h"
#include "common/pimage/filters/photo/weather_effects.h"
#include "common/pimage/filters/tone/solarize.h"

using fuzzin::Reader;
using fuzzin::Run;

namespace {

PyramidNoiseLevel Level(Reader& in) {
    PyramidNoiseLevel l;
    l.Strength = in.Real(), l.CoringThreshold = in.Real(), l.MedianWeight = in.Real(), l.RangeScale = in.Real();
    l.Radius = in.Int(), l.Passes = in.Int();
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzin::Input input(data, size);
    Reader& in = input.in;
    const CDIBPtr src = input.picture;
    if (src.IsEmpty()) return 0;
    switch (in.Byte() % 22) {
        case 0: {
            CHybridNoiseRemovalParams p;
            p.Size = in.Int(), p.LuminanceTolerance = in.Real(), p.ChromaTolerance = in.Real();
            p.ConversionAllowed = in.Byte() & 1;
            Run<CHybridNoiseRemoval>(src, p, in);
            break;
        }
        case 1: {
            CPyramidNoiseRemovalParams p;
            p.Scale = in.Real(), p.LuminanceStrength = in.Real(), p.ChromaStrength = in.Real();
            p.LuminanceBlend = in.Real();
            for (auto& l : p.LuminanceLevels) l = Level(in);
            for (auto& l : p.ChromaLevels) l = Level(in);
            p.ConversionAllowed = in.Byte() & 1, p.InPlace = in.Byte() & 1;
            Run<CPyramidNoiseRemoval>(src, p, in);
            break;
        }
        case 2: {
            CRGBParams p;
            p.Red = in.Int(), p.Green = in.Int(), p.Blue = in.Int();
            p.ConversionAllowed = in.Byte() & 1;
            Run<CRGB>(src, p, in);
            // The row window on the picture's rows as they stand (8 or 24 bits).
            const int bits = src->GetBitCount();
            SharpenRowWindow window;
            if ((bits == 8 || bits == 24) && window.Init(src->GetWidth(), src->GetHeight(), bits)) {
                std::vector<std::uint8_t> row(static_cast<size_t>(window.GetRowSize()));
                for (int y = 0; y <= src->GetHeight(); ++y)
                    window.PushRow(src->GetScanLine(std::min(y, src->GetHeight() - 1)), row.data());
            }
            break;
        }
        case 3: {
            CRadialBlurParams p;
            p.HorizontalPos = in.Int(), p.VerticalPos = in.Int(), p.Angle = in.Int(), p.Clockwise = in.Byte() & 1;
            Run<CRadialBlur>(src, p, in);
            CZoomBlurParams z;
            z.HorizontalPos = in.Int(), z.VerticalPos = in.Int(), z.Intensity = in.Int(), z.ZoomIn = in.Byte() & 1;
            Run<CZoomBlur>(src, z, in);
            break;
        }
        case 4: {
            CSheetMetalParams p;
            p.Rounding = in.Int(), p.Detail = in.Int(), p.Angle = in.Int(), p.Indented = in.Byte() & 1;
            p.MetalColor = static_cast<std::uint32_t>(in.Int());
            Run<CSheetMetal>(src, p, in);
            break;
        }
        case 5: {
            CAddNoiseParams p;
            p.Intensity = in.Int(), p.ColorProximity = in.Int(), p.AdjustColor = in.Byte() & 1;
            p.AdjustArea = in.Byte() & 1, p.MonochromeNoise = in.Byte() & 1;
            p.noiseColorAdjust = static_cast<std::uint32_t>(in.Int()), p.noiseSource = static_cast<std::uint32_t>(in.Int());
            p.RandomSeed = in.Int(), p.FillWithNoise = in.Byte() & 1;
            Run<CAddNoise>(src, p, in);
            break;
        }
        case 6: {
            CCloudParams p;
            p.octaves = in.Int(), p.persistence = in.Real(), p.frequency = in.Real(), p.cover = in.Int();
            p.sharpness = in.Real();
            Run<CClouds>(src, p, in);
            break;
        }
        case 7: {
            CBathroomWindowParams b;
            b.Privacy = in.Int(), b.Horizontal = in.Byte() & 1;
            Run<CBathroomWindow>(src, b, in);
            CMirrorParams m;
            m.MirrorPos = in.Int(), m.Horizontal = in.Byte() & 1;
            Run<CMirror>(src, m, in);
            break;
        }
        case 8: {
            CBulgeParams p;
            p.HorizontalPos = in.Int(), p.VerticalPos = in.Int(), p.Radius = in.Int(), p.Strength = in.Int();
            p.BulgeHorizontally = in.Byte() & 1, p.BulgeVertically = in.Byte() & 1;
            p.UseOriginalColor = in.Byte() & 1, p.Color = static_cast<std::uint32_t>(in.Int()), p.Quality = in.Int();
            Run<CBulge>(src, p, in);
            CPixelExplosionParams e;
            e.HorizontalPos = in.Int(), e.VerticalPos = in.Int(), e.Intensity = in.Int();
            e.ExplodeHorizontally = in.Byte() & 1, e.ExplodeVertically = in.Byte() & 1, e.RandomSeed = in.Int();
            Run<CPixelExplosion>(src, e, in);
            break;
        }
        case 9: {
            COilPaintParams p;
            p.BrushWidth = in.Int(), p.Intensity = in.Int(), p.Vibrance = in.Int();
            Run<COilPaint>(src, p, in);
            break;
        }
        case 10: {
            CGraniteParams g;
            g.Angle = in.Int();
            Run<CGranite>(src, g, in);
            COldParams o;
            o.Age = in.Int();
            Run<COld>(src, o, in);
            break;
        }
        case 12: {
            CPaintingParams p;
            p.BrushSize = in.Int(), p.Density = in.Int(), p.PaintThickness = in.Int(), p.Colorfulness = in.Int();
            p.UseOriginalColor = in.Byte() & 1, p.Color = static_cast<std::uint32_t>(in.Int()), p.RandomSeed = in.Int();
            p.UseFullSize = in.Byte() & 1, p.FullWidth = in.Int(), p.FullHeight = in.Int();
            p.FilterFloat = static_cast<float>(in.Real());
            Run<CPainting>(src, p, in);
            break;
        }
        case 13: {
            CCollageParams p;
            p.NumPhotos = in.Int() % 64, p.PhotoSize = in.Int(), p.Quality = in.Int(), p.RandomSeed = in.Int();
            p.BGColor = static_cast<std::uint32_t>(in.Int());
            Run<CCollage>(src, p, in);
            break;
        }
        case 14: {
            CSolarizeParams s;
            s.Threshold = in.Int(), s.Solarize = in.Byte() & 1;
            Run<CSolarize>(src, s, in);
            CChildhoodParams c;
            c.FilterType = in.Int() % 7;
            Run<CChildhood>(src, c, in);
            CDramaticParams d;
            d.Strength = in.Int(), d.Radius = in.Int(), d.UseReferenceSize = in.Byte() & 1;
            d.ReferenceSize = {in.Int(), in.Int()};
            d.FilterFloat = static_cast<float>(in.Real());
            Run<CDramatic>(src, d, in);
            break;
        }
        case 15: {
            // Without a graphics context these give nothing; their settings
            // must still be read safely.
            CTurbulenceParams t;
            t.Octaves = in.Int(), t.BaseFrequency = static_cast<float>(in.Real()), t.RandomSeed = in.Int();
            Run<CTurbulence>(src, t, in);
            CJiggleParams j;
            j.Strength = in.Int();
            Run<CJiggle>(src, j, in);
            CGrungeParams g;
            g.Color = in.Int();
            Run<CGrunge>(src, g, in);
            CPhotoEffectParams e;
            e.Filter = in.Int();
            Run<CPhotoEffect>(src, e, in);
            break;
        }
        case 16: {
            CRadialWavesParams r;
            r.HorizontalPos = in.Int(), r.VerticalPos = in.Int(), r.Amplitude = in.Int(), r.Wavelength = in.Int();
            r.LightStrength = in.Int(), r.WaveHorizontally = in.Byte() & 1, r.WaveVertically = in.Byte() & 1;
            r.UseOriginalColor = in.Byte() & 1, r.Color = static_cast<std::uint32_t>(in.Int());
            Run<CRadialWaves>(src, r, in);
            CShearParams s;
            s.Amount = in.Int(), s.Fulcrum = in.Int(), s.Horizontal = in.Byte() & 1, s.Quality = in.Int();
            Run<CShear>(src, s, in);
            break;
        }
        case 17: {
            CWaterParams w;
            w.MirrorPos = in.Int(), w.VAmplitude = in.Int(), w.VWavelength = in.Int(), w.VPerspective = in.Int();
            w.Lighting = in.Int();
            Run<CWater>(src, w, in);
            CWavesParams v;
            v.Angle = in.Int(), v.WaveLength = in.Int(), v.Amplitude = in.Int(), v.UseOriginalColor = in.Byte() & 1;
            Run<CWaves>(src, v, in);
            CLinearBlurParams l;
            l.Angle = in.Int(), l.Strength = in.Int();
            Run<CLinearBlur>(src, l, in);
            break;
        }
        case 18: {
            CSunspotParams s;
            s.HorizontalPos = in.Int(), s.VerticalPos = in.Int(), s.Brightness = in.Int();
            Run<CSunspot>(src, s, in);
            CRainParams r;
            r.Angle = in.Int(), r.Strength = in.Int() % 4000, r.Opacity = in.Int(), r.Amount = in.Int() % 200;
            r.AngleVariance = in.Int(), r.StrengthVariance = in.Int(), r.BackgroundBlur = in.Int() % 64;
            Run<CRain>(src, r, in);
            break;
        }
        case 19: {
            CWaterDropsParams d;
            d.DropDensity = in.Int() % 400, d.Radius = in.Int(), d.Strength = in.Int(), d.RandomSeed = in.Int();
            d.Quality = in.Int();
            Run<CWaterDrops>(src, d, in);
            CWindParams w;
            w.Angle = in.Int(), w.Strength = in.Int(), w.Threshold = in.Int(), w.ChanceOfWind = in.Int();
            w.UseOriginalColor = in.Byte() & 1, w.UseOriginalBGColor = in.Byte() & 1, w.RandomSeed = in.Int();
            w.Filter.Size = in.Int(), w.Filter.DivisionFactor = in.Int(), w.Filter.Bias = in.Int();
            Run<CWind>(src, w, in);
            break;
        }
        case 20: {
            CCartoonParams c;
            c.USMStrength = in.Int(), c.USMRadius = in.Int() % 100, c.USMThreshold = in.Int(), c.SBStrength = in.Int();
            c.SBThreshold = in.Int(), c.GEIntensity = in.Int(), c.RemoveSmallDetails = in.Byte() & 1;
            Run<CCartoon>(src, c, in);
            CTopographyParams t;
            t.Rounding = in.Int() % 100, t.NumLines = in.Int();
            Run<CTopography>(src, t, in);
            break;
        }
        default: {
            CGrainParams p;
            p.Amount = in.Int(), p.Sharpness = in.Int(), p.Size = in.Int();
            Run<CGrain>(src, p, in);
            break;
        }
    }
    return 0;
}
