#include "common/pimage/filters/develop/develop_params.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_geometry.h"

const char* CDevelopParams::GroupKey(int group) {
    static const char* const kKeys[kGroupCount] = {"TuningBrushes",   "TuningGradients", "TuningRadialGradients",
                                                   "DetailBrushes",   "DetailGradients", "DetailRadialGradients"};
    return group >= 0 && group < kGroupCount ? kKeys[group] : "";
}

namespace {

std::atomic<DevelopRawDefaultsSource> g_rawDefaults{nullptr};

}  // namespace

void SetDevelopRawDefaultsSource(DevelopRawDefaultsSource source) { g_rawDefaults.store(source); }

CDevelopParams::CDevelopParams(std::int32_t defaultSharpening) {
    ResetSelectiveGroups();
    Reset(defaultSharpening);
}

void CDevelopParams::ResetSelectiveGroups() {
    for (int g = 0; g < kGroupCount; ++g) {
        CSelectiveAdjustmentGroup& group = GetGroup(g);
        const std::array<int, 14> state = group.EditorState;
        group = CSelectiveAdjustmentGroup();
        // The tool that draws the group's masks stays with the group.
        group.EditorState = state;
        group.EditorState[CSelectiveAdjustmentGroup::kToolKind] = 2 + g % 3;
        group.EditorState[CSelectiveAdjustmentGroup::kTarget] = g < kFirstDetailGroup ? 2 : 3;
        for (CSelectiveAdjustment& entry : group.Adjustments) entry = CSelectiveAdjustment::SettingsEntry();
    }
}

void CDevelopParams::Reset(std::int32_t defaultSharpening) {
    Platform = kPlatformWindows;
    // A whole-group copy carries the kind along; each group gets its own
    // back.
    ToneCurves.CurveKind = CDevelopToneCurveParams::kToneCurve;
    BrightnessContrastCurves.CurveKind = CDevelopToneCurveParams::kCameraCurve;
    for (CDevelopParamBase* g : std::initializer_list<CDevelopParamBase*>{
             &Exposure, &WhiteBalance, &AdvancedHSL, &AdvancedBlackAndWhite, &ColorProfile, &ToneCurves,
             &BrightnessContrastCurves, &Lighting, &NoiseReduction, &SkinTune, &LUT, &ChromaticAberration,
             &LensDistortion, &Rotation, &Perspective, &Vignette, &PostCropVignette, &SoftFocus, &CrossProcess, &Crop,
             &RedEye, &CloneHeal, &SplitTone})
        g->Init();
    Sharpening.InitWithDefaultSharpening(defaultSharpening);
    ResetSelectiveGroups();
    NoEffectStage = 0;
    if (!defaultSharpening) return;
    const DevelopRawDefaultsSource source = g_rawDefaults.load();
    if (!source) return;
    CDevelopParams defaults(0);
    DevelopGroupFlags groups;
    if (source(kGenericCamera, defaults, groups)) defaults.CopyGroups(*this, groups);
}

bool CDevelopParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CDevelopParams*>(&other);
    return o && Equals(*o);
}

bool CDevelopParams::Equals(const CDevelopParams& o) const {
    if (!EqualsExceptSelective(o)) return false;
    for (int g = 0; g < kGroupCount; ++g)
        if (!GetGroup(g).Equals(o.GetGroup(g))) return false;
    return true;
}

bool CDevelopParams::EqualsExceptSelective(const CDevelopParams& o) const {
    return Platform == o.Platform && NoEffectStage == o.NoEffectStage && OverlayColor == o.OverlayColor &&
           Exposure.Equals(o.Exposure) && WhiteBalance.Equals(o.WhiteBalance) && AdvancedHSL.Equals(o.AdvancedHSL) &&
           AdvancedBlackAndWhite.Equals(o.AdvancedBlackAndWhite) && ColorProfile.Equals(o.ColorProfile) &&
           ToneCurves.Equals(o.ToneCurves) && BrightnessContrastCurves.Equals(o.BrightnessContrastCurves) &&
           Lighting.Equals(o.Lighting) && Sharpening.Equals(o.Sharpening) && NoiseReduction.Equals(o.NoiseReduction) &&
           SkinTune.Equals(o.SkinTune) && LUT.Equals(o.LUT) && ChromaticAberration.Equals(o.ChromaticAberration) &&
           LensDistortion.Equals(o.LensDistortion) && Rotation.Equals(o.Rotation) &&
           Perspective.Equals(o.Perspective) && Vignette.Equals(o.Vignette) &&
           PostCropVignette.Equals(o.PostCropVignette) && SoftFocus.Equals(o.SoftFocus) &&
           CrossProcess.Equals(o.CrossProcess) && Crop.Equals(o.Crop) && RedEye.Equals(o.RedEye) &&
           CloneHeal.Equals(o.CloneHeal) && SplitTone.Equals(o.SplitTone);
}

std::array<CSelectiveAdjustmentGroup*, CDevelopParams::kGroupCount> CDevelopParams::GetSelectiveGroups() {
    std::array<CSelectiveAdjustmentGroup*, kGroupCount> groups{};
    for (int g = 0; g < kGroupCount; ++g) groups[static_cast<std::size_t>(g)] = &GetGroup(g);
    return groups;
}

bool CDevelopParams::HasActiveDetailAdjustments() const {
    for (int i = 0; i < 3; ++i) {
        const CSelectiveAdjustmentGroup& group = GetDetailGroup(i);
        if (!group.Active) continue;
        for (const CSelectiveAdjustment& a : group.Adjustments)
            if (a.Active && a.Enabled) return true;
    }
    return false;
}

void CDevelopParams::ReleaseSelectiveMasks() {
    for (CSelectiveAdjustmentGroup& group : Groups)
        for (CSelectiveAdjustment& a : group.Adjustments) a.Mask.Reset();
}

bool CDevelopParams::HasEffectStage() const {
    const CDevelopCrossProcessParams& style = CrossProcess;
    const bool lut = LUT.Active && LUT.Extents[0] != 0 && LUT.Extents[1] != 0 && LUT.Extents[2] != 0 && !LUT.Data.empty();
    return (SkinTune.Active && (SkinTune.Smoothing != 0 || SkinTune.Glow != 0)) ||
           (Exposure.Active && Exposure.Dehaze != 0) || lut ||
           (style.Active && (style.EnablePhotoEffect || style.EnableAddColor || style.EnableGradientMap ||
                             style.GrainAmount != 0));
}

CDevelopParams::SelectiveOverlay CDevelopParams::GetSelectiveOverlay(const std::array<bool, 3>& flags,
                                                                    int firstGroup) const {
    SelectiveOverlay o;
    const std::uint8_t bgr[3] = {static_cast<std::uint8_t>((OverlayColor >> 16) & 0xFF),
                                 static_cast<std::uint8_t>((OverlayColor >> 8) & 0xFF),
                                 static_cast<std::uint8_t>(OverlayColor & 0xFF)};
    for (int c = 0; c < 3; ++c) {
        o.Color[c] = bgr[c];
        o.Color16[c] = static_cast<std::uint16_t>(bgr[c] * 256);
    }
    for (int i = 0; i < 3 && o.Mask.IsEmpty(); ++i) {
        if (!flags[static_cast<std::size_t>(i)]) continue;
        if (firstGroup + i < 0 || firstGroup + i >= kGroupCount) continue;
        const CSelectiveAdjustmentGroup& group = GetGroup(firstGroup + i);
        const int index = group.FindFirstActive();
        if (index < 0) continue;
        const CDIBPtr& mask = group.Adjustments[static_cast<std::size_t>(index)].Mask;
        if (!mask.IsEmpty() && mask->GetBitCount() == 8) o.Mask = mask;
    }
    return o;
}

bool GetSelectiveMaskSize(int category, const CDevelopParams* settings, sys::SIZE* size) {
    if (!settings || (category != 2 && category != 3)) return false;
    const int first = category == 2 ? CDevelopParams::TuningBrushes : CDevelopParams::DetailBrushes;
    for (int g = first; g < first + 3; ++g) {
        const CSelectiveAdjustmentGroup& group = settings->GetGroup(g);
        if (!group.HasActiveAdjustments()) continue;
        for (const CSelectiveAdjustment& a : group.Adjustments) {
            if (!a.Enabled || a.Mask.IsEmpty()) continue;
            if (size) *size = {a.Mask->GetWidth(), a.Mask->GetHeight()};
            return true;
        }
        return false;
    }
    return false;
}

sys::RECT RelativeRect(const sys::RECT& b, const sys::RECT& a) {
    return {b.left - a.left, b.top - a.top, b.right - a.left, b.bottom - a.top};
}

DevelopRegion ComputeDevelopRegion(const DevelopRegionInput& in) {
    VignetteRegion io;
    io.q = in.OutputSize.cy;
    io.s = in.OutputSize.cx;
    MapVignetteRegion(in.MaskAreaRect, in.RenderRect, in.SourceRect, in.OutputSize, in.SourceSize, in.TargetWidth,
                      in.MaskSize, in.HasSettings, io);
    DevelopRegion r;
    r.FirstRow = io.p;
    r.LastRow = io.q;
    r.FirstCol = io.r;
    r.LastCol = io.s;
    r.RowOffset = io.t;
    r.ColOffset = io.u;
    r.MaskRowOffset = io.y0;
    r.MaskColOffset = io.x0;
    r.MaskScale = io.k;
    return r;
}

int DevelopMaskRow(const DevelopRegion& region, int k, int maskHeight) {
    const int row = region.MaskRowOffset + static_cast<int>(k * region.MaskScale);
    return std::clamp(row, 0, std::max(0, maskHeight - 1));
}

int DevelopMaskCol(const DevelopRegion& region, int x, int maskWidth) {
    const int col = region.MaskColOffset + static_cast<int>(std::rint(x * region.MaskScale));
    return std::clamp(col, 0, std::max(0, maskWidth - 1));
}

void MixColorIntoPixel(std::uint8_t* pixel, const std::uint8_t* color, int opacity) {
    for (int c = 0; c < 3; ++c) {
        if (opacity > 254) {
            pixel[c] = color[c];
            continue;
        }
        const int diff = color[c] - pixel[c];
        // floor, also for negative differences
        const int step = static_cast<int>(std::floor(opacity * diff / 256.0));
        pixel[c] = static_cast<std::uint8_t>(std::clamp(pixel[c] + step, 0, 255));
    }
}

bool CDevelopParams::HasChromaticCorrection() const {
    const CDevelopChromaticAberrationParams& ca = ChromaticAberration;
    if (ca.Active && (ca.RedCyan || ca.BlueYellow || ca.DefringeStrength)) return true;
    return LensDistortion.Active && LensDistortion.AutoCorrectionEnabled && LensDistortion.Auto &&
           LensDistortion.Auto->m_bDoTCA;
}

bool CDevelopParams::HasCloneHealStrokes() const { return CloneHeal.Active && !CloneHeal.Strokes.empty(); }

bool CDevelopParams::HasCrop() const {
    return Crop.Active && (Crop.Left != 0 || Crop.Top != 0 || Crop.Right != 1 || Crop.Bottom != 1);
}

bool CDevelopParams::HasToneCurves() const {
    if (!ToneCurves.Active) return false;
    for (const DevelopToneCurve& c : ToneCurves.Curves) {
        if (c.Gamma != 1.0 || c.NodeCount > 2) return true;
        if (c.NodeCount >= 1 && (c.NodesX[0] != 0 || c.NodesY[0] != 0)) return true;
        if (c.NodeCount >= 2 && (c.NodesX[1] != 1 || c.NodesY[1] != 1)) return true;
    }
    return false;
}

bool CDevelopParams::NeedsColorProcessing() const {
    if (Exposure.Active && (Exposure.Treatment == 1 || Exposure.Vibrance != 0 || Exposure.Saturation != 0))
        return true;
    if (!AdvancedHSL.Active) return false;
    auto any = [](const auto& values) {
        for (auto v : values)
            if (v != 0) return true;
        return false;
    };
    const CDevelopAdvancedHSLParams& h = AdvancedHSL;
    return any(h.SaturationCurve) || any(h.BrightnessCurve) || any(h.HueCurve) || any(h.SaturationSliders) ||
           any(h.BrightnessSliders) || any(h.HueSliders) || any(h.ContrastSliders);
}

bool CDevelopParams::HasLensDistortion() const {
    return LensDistortion.Active && (LensDistortion.AutoCorrectionEnabled || LensDistortion.Correction != 0);
}

bool CDevelopParams::NeedsLightCurve() const {
    if (!Lighting.Active) return false;
    switch (Lighting.Mode) {
        case 0: return Lighting.SimpleShadows != 0 || Lighting.SimpleMidtones != 0 || Lighting.SimpleHighlights != 0;
        case 1:
            for (std::size_t i = 0; i < Lighting.BrighteningEQPoints.size(); ++i)
                if (Lighting.BrighteningEQPoints[i] != 0 || Lighting.DarkeningEQPoints[i] != 0) return true;
            return false;
        case 2: return true;
        default: return false;
    }
}

bool CDevelopParams::HasPerspective() const { return Perspective.Active && Perspective.AnySet(); }
bool CDevelopParams::HasQuarterTurn() const { return Rotation.Active && Rotation.Rotate90 != 0; }
bool CDevelopParams::HasStraighten() const { return Rotation.Active && Rotation.StraightenAngle != 0; }
bool CDevelopParams::HasLensVignette() const { return Vignette.Active && Vignette.Strength != 0; }
