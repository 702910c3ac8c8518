// Runs every edge, smart-blur and artistic filter with parameters read from
// the input (extremes included) on a small picture whose size, depth and
// pixels come from the input too. Nothing may crash, hang or read outside a
// bitmap; the outputs keep the picture's size.
#include <cstddef>
#include <cstdint>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/artistic/blinds_shift.h"
#include "common/pimage/filters/artistic/dauber.h"
#include "common/pimage/filters/artistic/emboss.h"
#include "common/pimage/filters/artistic/ripple.h"
#include "common/pimage/filters/artistic/scan_lines.h"
#include "common/pimage/filters/artistic/spread.h"
#include "common/pimage/filters/artistic/tiles.h"
#include "common/pimage/filters/blur/smart_blur.h"
#include "common/pimage/filters/edges/edge_effects.h"
#include "common/pimage/filters/edges/sobel.h"
#include "common/pimage/filters/edges/threshold.h"
#include "common/pimage/filters/fuzz/fuzz_input.h"

using fuzzin::Picture;
using fuzzin::Reader;
using fuzzin::Run;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzin::Input input(data, size);
    Reader& in = input.in;
    const CDIBPtr src = input.picture;
    if (src.IsEmpty()) return 0;
    switch (in.Byte() % 15) {
        case 0: {
            CThresholdParams p;
            p.Threshold = in.Int(), p.KeepColor = in.Int();
            Run<CThreshold>(src, p, in);
            CSobelParams s;
            Run<CSobel>(src, s, in);
            CEdgeDetectParams e;
            Run<CEdgeDetect>(src, e, in);
            break;
        }
        case 1: {
            CSmartBlurParams p;
            p.Radius = in.Int(), p.Threshold = in.Int();
            Run<CSmartBlur>(src, p, in);
            break;
        }
        case 2: {
            CRippleParams p;
            p.HorizontalPos = in.Int(), p.VerticalPos = in.Int(), p.Amplitude = in.Int(), p.Wavelength = in.Int();
            p.LightStrength = in.Int(), p.RippleHorizontally = in.Byte() & 1, p.RippleVertically = in.Byte() & 1;
            p.UseOriginalColor = in.Byte() & 1, p.Color = static_cast<std::uint32_t>(in.Int());
            Run<CRipple>(src, p, in);
            break;
        }
        case 3: {
            CSwirlParams p;
            p.HorizontalPos = in.Int(), p.VerticalPos = in.Int(), p.Radius = in.Int(), p.Strength = in.Int();
            p.Focus = in.Int(), p.SwirlHorizontally = in.Byte() & 1, p.SwirlVertically = in.Byte() & 1;
            p.UseOriginalColor = in.Byte() & 1;
            Run<CSwirl>(src, p, in);
            break;
        }
        case 4: {
            CBlindsParams p;
            p.Angle = in.Int(), p.Width = in.Int(), p.Opacity = in.Int(), p.Color = static_cast<std::uint32_t>(in.Int());
            Run<CBlinds>(src, p, in);
            break;
        }
        case 5: {
            CShiftParams p;
            p.Angle = in.Int(), p.Strength = in.Int(), p.Width = in.Int(), p.UseOriginalColor = in.Byte() & 1;
            p.RandomSeed = in.Int();
            Run<CShift>(src, p, in);
            break;
        }
        case 6: {
            CWeaveParams p;
            p.StripWidth = in.Int(), p.GapWidth = in.Int();
            Run<CWeave>(src, p, in);
            break;
        }
        case 7: {
            CPixelateParams p;
            p.HorizontalWidth = in.Int(), p.VerticalWidth = in.Int(), p.Square = in.Byte() & 1;
            Run<CPixelate>(src, p, in);
            break;
        }
        case 8: {
            CScatteredTilesParams p;
            p.HorizontalWidth = in.Int(), p.VerticalWidth = in.Int(), p.Square = in.Byte() & 1;
            p.ScatterAmount = in.Int(), p.RandomSeed = in.Int();
            Run<CScatteredTiles>(src, p, in);
            break;
        }
        case 9: {
            CEmbossParams p;
            p.Azimuth = in.Int(), p.Elevation = in.Int(), p.Weight = in.Int(), p.KeepOriginalFormat = in.Int();
            p.ConversionAllowed = in.Byte() & 1;
            CEmboss f;
            f.Apply(src, p);
            break;
        }
        case 10: {
            CSpreadParams p;
            p.HorizontalSpread = in.Int(), p.VerticalSpread = in.Int(), p.RandomSeed = in.Int();
            Run<CSpread>(src, p, in);
            break;
        }
        case 11: {
            CStainedGlassParams p;
            p.ChunkSize = in.Int(), p.RandomSeed = in.Int();
            Run<CStainedGlass>(src, p, in);
            break;
        }
        case 12: {
            CDauberParams p;
            p.Intensity = in.Int(), p.Frequency = in.Int(), p.UseOriginalColor = in.Byte() & 1, p.RandomSeed = in.Int();
            Run<CDauber>(src, p, in);
            break;
        }
        case 13: {
            CFurryEdgesParams p;
            p.Frequency = in.Int(), p.Threshold = in.Int(), p.FurLength = in.Int(), p.Angle = in.Int();
            p.Variance = in.Int(), p.RandomSeed = in.Int(), p.UseOriginalColor = in.Byte() & 1;
            p.UseOriginalCanvasColor = in.Byte() & 1;
            GetConvolutionPreset(&p.Filter, in.Byte() % kConvolutionPresetCount);
            Run<CFurryEdges>(src, p, in);
            break;
        }
        default: {
            CDIBPtr flat = ConvertDIBToFormat(src, kDIB_BGR24);
            if (flat.IsEmpty()) break;
            AngledScanLineTable lines;
            lines.Init(nullptr, nullptr, 1.0);
            lines.Build(flat->GetWidth(), flat->GetHeight(), in.Int(), &flat->GetInfo()->bmiHeader, flat->GetBits());
            PointPairList points;
            if (points.Init(in.Byte())) {
                while (points.Add(in.Int() % 1000, in.Int() % 1000)) {
                }
                points.Rotate(in.Int());
            }
            break;
        }
    }
    return 0;
}
