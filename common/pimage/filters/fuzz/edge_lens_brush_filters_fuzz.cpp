// Runs the edge and line-drawing effects, posterize, the lens distortion
// correction, the lens blur and tilt shift, the retouch, clone, air, eraser,
// fill and canvas brushes, the skeleton thinning and the gradient mask with
// parameters read from the input (extremes and NaN included) on a small
// picture made from the input too. Nothing may crash, hang or read outside
// a bitmap.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/cached_scaled_image_factory.h"
#include "common/pimage/effects/expand_image.h"
#include "common/pimage/effects/fill_function.h"
#include "common/pimage/effects/lens_blur.h"
#include "common/pimage/effects/retouch_brushes.h"
#include "common/pimage/effects/tilt_shift.h"
#include "common/pimage/filters/brushes/air_brush.h"
#include "common/pimage/filters/brushes/heal_clone_brush.h"
#include "common/pimage/filters/edges/edge_effects.h"
#include "common/pimage/filters/fuzz/fuzz_input.h"
#include "common/pimage/filters/lens/distortion_correction.h"
#include "common/pimage/filters/shape/skeletonize.h"
#include "common/pimage/filters/tone/posterize.h"
#include "common/pimage/layers/linear_gradient_mask.h"

namespace {

using fuzzin::Picture;
using fuzzin::Reader;
using fuzzin::Run;

sys::COLORREF Colour(Reader& in) { return static_cast<sys::COLORREF>(in.Int()); }

RECT Rect(Reader& in) {
    RECT r;
    r.left = in.Int() % 40, r.top = in.Int() % 40, r.right = in.Int() % 40, r.bottom = in.Int() % 40;
    if (in.Byte() & 1) r.right = in.Int(), r.bottom = in.Int();
    return r;
}

ConvolutionKernel Kernel(Reader& in) {
    ConvolutionKernel k{};
    GetConvolutionPreset(&k, in.Byte() % 40);
    if (in.Byte() & 1) {
        k.Size = in.Int();
        for (int& v : k.Matrix) v = in.Int();
        k.DivisionFactor = in.Int(), k.Bias = in.Int();
    }
    return k;
}

// A lens object that maps positions by an input-chosen shift and scale,
// per channel or not, and sometimes refuses to be prepared.
class FuzzLens : public CLensFunModWrapper {
public:
    explicit FuzzLens(Reader& in)
        : m_dx(static_cast<float>(in.Real())), m_scale(static_cast<float>(in.Real())), m_perChannel(in.Byte() & 1),
          m_usable(in.Byte() & 3) {}
    int Prepare(int, int) override { return m_usable; }
    void MapRow(float x0, float y0, int count, int rows, float* out) override {
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < (m_perChannel ? 3 : 1); ++c) {
                    *out++ = (x0 + i) * m_scale + m_dx * static_cast<float>(c + 1);
                    *out++ = y0 + r - m_dx;
                }
    }
    int IsPerChannel() const override { return m_perChannel; }
    void SetPerChannel(int on) override { m_perChannel = m_perChannel && on; }

private:
    float m_dx, m_scale;
    int m_perChannel;
    int m_usable;
};

CDIBPtr Mask(Reader& in, const CDIBPtr& like) {
    if (!(in.Byte() & 1)) return {};
    const bool same = in.Byte() & 3;
    const int w = same ? like->GetWidth() : 1 + in.Byte() % 30, h = same ? like->GetHeight() : 1 + in.Byte() % 30;
    CDIBPtr m = GetDIBFactory()->GetGrayDIB(w, h);
    if (m.IsEmpty()) return m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m->GetScanLine(y)[x] = in.Byte();
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (CreateDIBFactory(), DIBSetAllocationLimit(std::size_t{64} << 20), true);
    (void)ready;
    Reader in(data, size);
    const CDIBPtr src = Picture(in);
    if (src.IsEmpty()) return 0;

    switch (in.Byte() % 20) {
        case 0: {
            CEdgeDetectParams a;
            Run<CEdgeDetect>(src, a, in);
            CPencilParams b;
            Run<CPencil>(src, b, in);
            CCrayonDrawingParams c;
            Run<CCrayonDrawing>(src, c, in);
            CCrosshatchParams d;
            Run<CCrosshatch>(src, d, in);
            break;
        }
        case 1: {
            CColoredEdgesParams p;
            p.Intensity = in.Int(), p.Color = Colour(in), p.UseBlurFilter = in.Byte() & 1;
            p.Filter = Kernel(in), p.BlurFilter = Kernel(in);
            Run<CColoredEdges>(src, p, in);
            break;
        }
        case 2: {
            CContoursParams p;
            p.Rounding = in.Int() % 64, p.Lines = in.Int(), p.JustOutline = in.Byte() & 1, p.Strength = in.Int();
            p.LineColor = Colour(in);
            Run<CContours>(src, p, in);
            break;
        }
        case 3: {
            COutlineParams p;
            p.LineWidth = in.Int() % 64, p.Threshold = in.Int(), p.UseOriginalLineColor = in.Byte() & 1;
            p.LineColor = Colour(in), p.UseOriginalBGColor = in.Byte() & 1, p.BGColor = Colour(in);
            Run<COutline>(src, p, in);
            CGlowingEdgesParams g;
            g.Intensity = in.Int(), g.Color = Colour(in);
            Run<CGlowingEdges>(src, g, in);
            break;
        }
        case 4: {
            CPosterizeParams p;
            p.NumLevels = in.Int();
            Run<CPosterize>(src, p, in);
            break;
        }
        case 5:
        case 6: {
            CDistortionCorrectionParams p;
            p.HorizontalDistortionCenter = in.Int(), p.VerticalDistortionCenter = in.Int();
            p.Strength = in.Int(), p.DistortionType = in.Int() % 4, p.UseOriginalColor = in.Byte() & 1;
            p.UseTransparentBg = in.Byte() & 1, p.AntialiasBorder = in.Byte() & 1, p.Color = Colour(in);
            p.Quality = in.Int() % 4, p.Scale = in.Int(), p.UseRegions = in.Byte() & 1;
            p.FullSize = {in.Int() % 100, in.Int() % 100};
            p.SourceRegion = Rect(in);
            p.IsAutoLensCorrectionEnabled = in.Byte() & 1, p.IsAutoTCACorrectionEnabled = in.Byte() & 1;
            p.RedCyan = in.Int(), p.BlueYellow = in.Int(), p.DefringeStrength = in.Int();
            p.DefringeRadius = in.Int() % 20, p.DefringeColor = in.Int(), p.ApplyWBForDefringing = in.Byte() & 1;
            for (double& m : p.WBMultipliers) m = in.Real();
            p.FilterFloat = static_cast<float>(in.Real());
            if (in.Byte() & 1) p.LensModWrapper.Reset(std::make_unique<FuzzLens>(in));
            Run<CDistortionCorrection>(src, p, in);
            sys::POINT points[3] = {{in.Int(), in.Int()}, {in.Int() % 50, in.Int() % 50}, {0, 0}};
            DistortionMapPointsToSource({in.Int() % 500, in.Int() % 500}, in.Int(), in.Int(), in.Int(), points, 3,
                                        p.LensModWrapper.Get());
            DistortionMapPointsFromSource({in.Int() % 500, in.Int() % 500}, in.Int(), in.Int(), in.Int(), points, 3,
                                          p.LensModWrapper.Get());
            DistortionSolveRadius(in.Real(), in.Real());
            break;
        }
        case 7: {
            CLensBlurParams p;
            p.Type = in.Int() % 24, p.Size = in.Real(), p.BokehBrightness = in.Int(), p.BokehFrequency = in.Int();
            p.Quality = in.Int() % 4;
            p.DepthMap = Mask(in, src);
            Run<CLensBlur>(src, p, in);
            break;
        }
        case 8: {
            CTiltShiftParams p;
            p.blurType = in.Int() % 3, p.Blur = in.Int(), p.Saturation = in.Int() % 200;
            p.FilterFloat = static_cast<float>(in.Real());
            for (TiltShiftPoint* q : {&p.StartGradient, &p.StopGradient, &p.RestartGradient, &p.RestartBlur})
                q->x = in.Real(), q->y = in.Real();
            p.LensBlur.Type = in.Int() % 22, p.LensBlur.Size = in.Real(), p.LensBlur.Quality = in.Int() % 3;
            Run<CTiltShift>(src, p, in);
            break;
        }
        case 9: {
            CDodgeAndBurnBrushParams p;
            p.ToneBand = in.Int() % 5, p.StrokeRect = Rect(in), p.Strength = in.Int(), p.Range = in.Int();
            if (in.Byte() & 1) p.TargetImage = Picture(in);
            CDodgeAndBurnBrush f;
            f.Apply(src, p);
            break;
        }
        case 10: {
            CSaturationBrushParams p;
            p.StrokeRect = Rect(in), p.Strength = in.Int(), p.UseVibrance = in.Byte() & 1;
            if (in.Byte() & 1) p.TargetImage = Picture(in);
            CSaturationBrush f;
            f.Apply(src, p);
            break;
        }
        case 11: {
            CBlurBrushParams p;
            p.StrokeRect = Rect(in), p.Strength = in.Int() % 100000;
            if (in.Byte() & 1) p.TargetImage = Picture(in);
            CBlurBrush f;
            f.Apply(src, p);
            break;
        }
        case 12: {
            CHealAndCloneBrushParams p;
            p.SourcePoint = {in.Int(), in.Int()}, p.DestinationPoint = {in.Int(), in.Int()};
            Run<CHealAndCloneBrush>(src, p, in);
            break;
        }
        case 13: {
            CAirBrushParams p;
            p.NibMask = Mask(in, src), p.Opacity = in.Int(), p.Color = Colour(in);
            CAirBrush f;
            f.Apply(src, p);
            CEraserBrushParams e;
            e.Color = Colour(in);
            Run<CEraserBrush>(src, e, in);
            break;
        }
        case 14: {
            CFillFunctionParams p;
            p.TargetX = static_cast<float>(in.Real()), p.TargetY = static_cast<float>(in.Real());
            p.Threshold = in.Int(), p.Contiguous = in.Byte() & 1, p.Fill = Colour(in), p.Opacity = in.Int();
            p.BlendMode = in.Int() % 40, p.AlphaBlend = in.Byte() & 1, p.SelectionMask = Mask(in, src);
            Run<CFillFunction>(src, p, in);
            break;
        }
        case 15: {
            CResizeCanvasParams p;
            p.Background = Colour(in), p.Alpha = static_cast<std::uint16_t>(in.Int());
            p.BottomMargin = in.Int(), p.LeftMargin = in.Int();
            p.FilteredImageSize = {in.Int() % 80, in.Int() % 80};
            p.SourceSize = (in.Byte() & 1) ? src->GetSize() : sys::SIZE{in.Int(), in.Int()};
            CExpandImage f;
            f.BackgroundMode = in.Int() % 5, f.FallbackColor = Colour(in), f.FixedColor = Colour(in);
            f.Apply(src, p);
            break;
        }
        case 16: {
            CSkeletonizeParams p;
            Run<CSkeletonize>(src, p, in);
            break;
        }
        case 17: {
            CCachedScaledImageFactory cache(src, in.Int() % 4);
            cache.HighQuality = in.Byte() & 1, cache.SharperFilter = in.Byte() & 1;
            for (int i = 0; i < 4; ++i) cache.GetScaledImage({in.Int() % 50, in.Int() % 50}, in.Byte() & 1);
            break;
        }
        default: {
            CreateGradientMask({1 + in.Byte() % 40, 1 + in.Byte() % 40}, {in.Int(), in.Int()}, {in.Int(), in.Int()});
            CDIBPtr relief = Mask(in, src);
            CDIBPtr copy = GetDIBFactory()->CloneDIB(src);
            AddReliefToImage(copy, relief);
            break;
        }
    }
    return 0;
}
