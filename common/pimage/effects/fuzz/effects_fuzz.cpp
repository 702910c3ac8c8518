// Runs the effects (vignette, photo looks, border, clone brush, inpainting)
// and the OpenCV layer operations with parameters and pictures read from the
// input, extremes included. Nothing may crash, hang or read outside a
// bitmap. OpenCV's own refusals reach the caller as exceptions, as they reach
// the program's callers; they are caught here like there.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "common/pimage/effects/auto_align.h"
#include "common/pimage/effects/blended_clone_brush.h"
#include "common/pimage/effects/border.h"
#include "common/pimage/effects/focus_blend.h"
#include "common/pimage/effects/hdr_merge.h"
#include "common/pimage/effects/inpaint.h"
#include "common/pimage/effects/layer_selection.h"
#include "common/pimage/effects/photo_looks.h"
#include "common/pimage/effects/vignette.h"
#include "common/pimage/filters/fuzz/fuzz_input.h"

using fuzzin::Picture;
using fuzzin::Reader;

namespace {

// An 8-bit mask of the picture's size from the input.
CDIBPtr MaskFor(const CDIBPtr& src, Reader& in) {
    CDIBPtr m = GetDIBFactory()->GetGrayDIB(src->GetWidth(), src->GetHeight());
    if (m.IsEmpty()) return m;
    const int kind = in.Byte() % 3;
    for (int y = 0; y < m->GetHeight(); ++y)
        for (int x = 0; x < m->GetWidth(); ++x)
            m->GetScanLine(y)[x] = kind == 0 ? in.Byte() : ((x + y) % 5 == 0 ? 255 : 0);
    return m;
}

LayerMergeProgress Quiet() {
    LayerMergeProgress p;
    p.Step = [](int) {};
    p.Report = [](int, int) {};
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzin::Input input(data, size);
    Reader& in = input.in;
    const CDIBPtr src = input.picture;
    if (src.IsEmpty()) return 0;
    try {
        switch (in.Byte() % 8) {
            case 0: {
                CVignetteParams p;
                p.HorizontalPos = in.Int(), p.VerticalPos = in.Int(), p.ClearRadius = in.Int();
                p.TransitionRadius = in.Int(), p.Round = in.Byte() & 1, p.Outline = in.Byte() & 1;
                p.dwOperation = in.Int(), p.Stretch = in.Int(), p.Setting1 = in.Int() % 2000;
                CVignette f;
                f.Apply(src, p);
                break;
            }
            case 1: {
                CLomoParams l;
                l.ColorDistotion = in.Int(), l.VignetteStrength = in.Int();
                CLomo lomo;
                lomo.Apply(src, l);
                COrtonParams o;
                o.Blurring = in.Real(), o.Contrast = in.Int() % 200, o.Brightness = in.Int();
                COrton orton;
                orton.Apply(src, o);
                CDiffuseGlowParams g;
                g.GlowSize = in.Int();
                CDiffuseGlow glow;
                glow.Apply(src, g);
                break;
            }
            case 2: {
                CBorderParams p;
                p.BackgroundType = in.Byte() & 1, p.Background = static_cast<std::uint32_t>(in.Int());
                p.EdgeType = in.Byte() % 3, p.EdgeName = "e";
                p.TopMargin = in.Int() % 5000, p.BottomMargin = in.Int() % 5000;
                p.LeftMargin = in.Int() % 5000, p.RightMargin = in.Int() % 5000;
                p.DropShadowBlur = in.Int() % 1000, p.DropShadowOpacity = in.Int(), p.DropShadowAngle = in.Int();
                p.EdgeBlur = in.Int() % 1000, p.BevelSize = in.Int() % 1000, p.BevelStrength = in.Int();
                p.DropShadowDistance = in.Real(), p.ColoredBevel = in.Byte() & 1, p.BorderMode = in.Byte() % 3;
                p.PictureWidth = in.Int(), p.PictureHeight = in.Int();
                if (in.Byte() & 1) p.TextureDIB = Picture(in);
                if (in.Byte() & 1) p.EdgeDIB = MaskFor(src, in);
                CBorder f;
                f.Apply(src, p);
                break;
            }
            case 3: {
                CRepairBrushParams p;
                p.Mask = MaskFor(src, in);
                p.RepairRect = {in.Int() % 40, in.Int() % 40, in.Int() % 40, in.Int() % 40};
                p.SourceOffset = {in.Int() % 40, in.Int() % 40};
                CBlendedCloneBrush f;
                f.Apply(src, p);
                break;
            }
            case 4: {
                CInpaintDParams p;
                p.Mask = MaskFor(src, in);
                CInpaintD f;
                f.Apply(src, p);
                break;
            }
            case 5: {
                std::vector<CDIBPtr> images{src, Picture(in)};
                LayerMergeProgress progress = Quiet();
                AutoAlignLayerImages(images, progress);
                AlignLayerImagesByExposure(images, {1.0f, static_cast<float>(in.Real())}, progress);
                break;
            }
            case 6: {
                std::vector<CDIBPtr> images{src, Picture(in)};
                LayerMergeProgress progress = Quiet();
                FocusBlendLayerImages(images, progress);
                HDRBlendLayerImages(images, {static_cast<float>(in.Real()), static_cast<float>(in.Real())}, progress);
                break;
            }
            default: {
                ComputeRelativeExposureTimes({static_cast<float>(in.Real()), static_cast<float>(in.Real())},
                                             {in.Real(), in.Real()},
                                             {static_cast<unsigned>(in.Int()), static_cast<unsigned>(in.Int())});
                break;
            }
        }
    } catch (const cv::Exception&) {
    }
    return 0;
}
