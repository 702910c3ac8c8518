// Runs the noise-removal, channel-gain, spin and zoom blur, sheet metal, add
// noise, clouds, distortion and material filters with parameters read from
// the input (extremes, NaN and infinities included) on a small picture whose
// size, depth and pixels come from the input too. Nothing may crash, hang or
// read outside a bitmap; the outputs keep the picture's size.
#include <cstddef>
#include <cstdint>

#include "common/pimage/effects/material_effects.h"
#include "common/pimage/filters/blur/radial_zoom_blur.h"
#include "common/pimage/filters/color/rgb_gain.h"
#include "common/pimage/filters/denoise/hybrid_noise_removal.h"
#include "common/pimage/filters/denoise/pyramid_noise_removal.h"
#include "common/pimage/filters/distort/distortion_effects.h"
#include "common/pimage/filters/fuzz/fuzz_input.h"
#include "common/pimage/filters/resize/sharpen_row_window.h"
#include "common/pimage/filters/texture/add_noise.h"
#include "common/pimage/filters/texture/clouds.h"
#include "common/pimage/filters/texture/sheet_metal.h"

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
    switch (in.Byte() % 12) {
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
        default: {
            CGrainParams p;
            p.Amount = in.Int(), p.Sharpness = in.Int(), p.Size = in.Int();
            Run<CGrain>(src, p, in);
            break;
        }
    }
    return 0;
}
