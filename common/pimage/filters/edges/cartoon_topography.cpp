#include "common/pimage/filters/edges/cartoon_topography.h"

#include "common/pimage/filters/blur/smart_blur.h"
#include "common/pimage/filters/edges/edge_effects.h"
#include "common/pimage/filters/median/median.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"

namespace {

// A step of the chain: the caller's callback with its own slice of 0 .. 1.
template <class TFilter, class TParams>
CDIBPtr Step(const CDIBPtr& image, TParams& p, const CFilterParams& caller, double start, double end) {
    p.ProgressCallback = caller.ProgressCallback;
    p.ProgressUserData = caller.ProgressUserData;
    p.ProgressStart = start;
    p.ProgressEnd = end;
    TFilter f;
    return image.IsEmpty() ? CDIBPtr() : f.Apply(image, p);
}

}  // namespace

bool CCartoonParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CCartoonParams*>(&other);
    return o && o->USMStrength == USMStrength && o->USMRadius == USMRadius && o->USMThreshold == USMThreshold &&
           o->SBStrength == SBStrength && o->SBThreshold == SBThreshold && o->GEIntensity == GEIntensity &&
           o->RemoveSmallDetails == RemoveSmallDetails;
}
bool CTopographyParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CTopographyParams*>(&other);
    return o && o->Rounding == Rounding && o->NumLines == NumLines;
}

CDIBPtr CCartoon::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CCartoonParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr image = source;
    if (p->RemoveSmallDetails) {
        CMedianParams mp;
        mp.MedianType = 1;
        image = Step<CMedian>(image, mp, *p, 0.0, 0.1);
    }
    if (p->USMStrength > 0) {
        CUnsharpMaskParams up;
        up.Amount = p->USMStrength;
        up.Radius = static_cast<float>(p->USMRadius);
        up.Threshold = p->USMThreshold;
        image = Step<CUnsharpMask>(image, up, *p, 0.1, 0.2);
    }
    CSmartBlurParams sp;
    sp.Radius = p->SBStrength;
    sp.Threshold = 100 - p->SBThreshold;
    image = Step<CSmartBlur>(image, sp, *p, 0.2, 0.9);
    CGlowingEdgesParams gp;
    gp.Intensity = p->GEIntensity;
    gp.Color = 0;
    image = Step<CGlowingEdges>(image, gp, *p, 0.9, 1.0);
    ReleaseSource();
    if (!GetCaching()) SetCaching(0);
    return image;
}

CDIBPtr CTopography::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CTopographyParams*>(&baseParams);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CContoursParams cp;
    cp.Rounding = p->Rounding, cp.Lines = p->NumLines, cp.JustOutline = 1, cp.Strength = 50, cp.LineColor = 0;
    cp.ProgressCallback = p->ProgressCallback;
    cp.ProgressUserData = p->ProgressUserData;
    CContours contours;
    CDIBPtr out = contours.Apply(source, cp);
    ReleaseSource();
    return out;
}
