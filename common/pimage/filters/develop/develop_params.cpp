#include "common/pimage/filters/develop/develop_params.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_geometry.h"

const char* CDevelopParams::GroupKey(int group) {
    static const char* const kKeys[kGroupCount] = {"TuningBrushes",   "TuningGradients", "TuningRadialGradients",
                                                   "DetailBrushes",   "DetailGradients", "DetailRadialGradients"};
    return group >= 0 && group < kGroupCount ? kKeys[group] : "";
}

void CDevelopParams::CopyFrom(const CDevelopParams& other) {
    Groups = other.Groups;
    LensDistortion.CopyFrom(other.LensDistortion);
    Crop = other.Crop;
    ToneCurves = other.ToneCurves;
    ChromaticAberration = other.ChromaticAberration;
    Rotation = other.Rotation;
    Perspective = other.Perspective;
    LensVignette = other.LensVignette;
    CloneHeal = other.CloneHeal;
    SkinTune = other.SkinTune;
    Exposure = other.Exposure;
    LUT = other.LUT;
    CrossProcess = other.CrossProcess;
    OverlayColor = other.OverlayColor;
    GlobalSharpness = other.GlobalSharpness;
}

bool CDevelopParams::Equals(const CDevelopParams& other) const {
    for (int g = 0; g < kGroupCount; ++g)
        if (!GetGroup(g).Equals(other.GetGroup(g))) return false;
    return LensDistortion.Equals(other.LensDistortion) && Crop.Equals(other.Crop) &&
           ToneCurves.Equals(other.ToneCurves) && ChromaticAberration.Equals(other.ChromaticAberration) &&
           Rotation.Equals(other.Rotation) && Perspective.Equals(other.Perspective) &&
           LensVignette.Equals(other.LensVignette) && CloneHeal.Equals(other.CloneHeal) &&
           OverlayColor == other.OverlayColor && GlobalSharpness == other.GlobalSharpness;
}

CDevelopParams::SelectiveOverlay CDevelopParams::GetSelectiveOverlay(const std::array<bool, 3>& flags) const {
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
        const CSelectiveAdjustmentGroup& group = GetDetailGroup(i);
        const int index = group.FindFirstActive();
        if (index < 0) continue;
        const CDIBPtr& mask = group.Adjustments[static_cast<std::size_t>(index)].Mask;
        if (!mask.IsEmpty() && mask->GetBitCount() == 8) o.Mask = mask;
    }
    return o;
}

void BuildSelectiveMaskList(const CDevelopParams* settings, int detailGroup, SelectiveMaskList& list) {
    list = SelectiveMaskList{};
    if (!settings || detailGroup < 0 || detailGroup > 2) return;
    for (const CSelectiveAdjustment& a : settings->GetDetailGroup(detailGroup).Adjustments) {
        // Only 8-bit masks are read pixel by pixel; anything else would be
        // read past its rows.
        if (!a.Enabled || a.Mask.IsEmpty() || a.Mask->GetBitCount() != 8) continue;
        list.Masks.push_back(a.Mask);
        list.Weights.push_back(a.Sharpness);
    }
    list.Count = static_cast<int>(list.Masks.size());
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
