#include "common/pimage/filters/develop/selective_adjustments.h"

#include <cmath>

namespace {
Curve IdentityCurve() { return {{0.0f, 0.0f}, {1.0f, 1.0f}}; }
bool Near(float a, float b) { return std::fabs(a - b) <= 0.001f; }
bool SameCurve(const Curve& a, const Curve& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!Near(a[i].x, b[i].x) || !Near(a[i].y, b[i].y)) return false;
    return true;
}
}  // namespace

bool IsIdentityCurve(const Curve& c) {
    return c.size() == 2 && Near(c[0].x, 0) && Near(c[0].y, 0) && Near(c[1].x, 1) && Near(c[1].y, 1);
}

bool HasNonIdentityCurves(const CSelectiveAdjustment& a) {
    return !IsIdentityCurve(a.CurveRGB) || !IsIdentityCurve(a.CurveR) || !IsIdentityCurve(a.CurveG) ||
           !IsIdentityCurve(a.CurveB);
}

CSelectiveAdjustment::CSelectiveAdjustment()
    : CurveRGB(IdentityCurve()), CurveR(IdentityCurve()), CurveG(IdentityCurve()), CurveB(IdentityCurve()) {}

CSelectiveAdjustment CSelectiveAdjustment::SettingsEntry() {
    CSelectiveAdjustment a;
    a.Feathering = 30;
    a.OverlayHue = 0.3f;
    for (auto& table : a.CurveTables)
        for (int k = 0; k < kCurveTableSize; ++k) table[static_cast<std::size_t>(k)] = k;
    return a;
}

bool CSelectiveAdjustment::Equals(const CSelectiveAdjustment& o) const {
    return std::fabs(Exposure - o.Exposure) < 1e-5 && std::fabs(FillLight - o.FillLight) < 1e-5 &&
           Contrast == o.Contrast && Saturation == o.Saturation && Vibrance == o.Vibrance && Bands == o.Bands &&
           FirstExtra == o.FirstExtra && SameCurve(CurveRGB, o.CurveRGB) && SameCurve(CurveR, o.CurveR) &&
           SameCurve(CurveG, o.CurveG) && SameCurve(CurveB, o.CurveB) && Clarity == o.Clarity &&
           Sharpness == o.Sharpness && Feature9 == o.Feature9 && Temp == o.Temp && Tint == o.Tint &&
           OverlaySaturation == o.OverlaySaturation && OverlayHue == o.OverlayHue;
}

void CSelectiveAdjustment::CopySettings(const CSelectiveAdjustment& o) {
    Exposure = o.Exposure;
    FillLight = o.FillLight;
    Contrast = o.Contrast;
    Saturation = o.Saturation;
    Vibrance = o.Vibrance;
    Clarity = o.Clarity;
    Sharpness = o.Sharpness;
    Feature9 = o.Feature9;
    Temp = o.Temp;
    Tint = o.Tint;
    OverlaySaturation = o.OverlaySaturation;
    OverlayHue = o.OverlayHue;
    Feathering = o.Feathering;
    LastExtra = o.LastExtra;
    Bands = o.Bands;
    FirstExtra = o.FirstExtra;
    CurveTables = o.CurveTables;
    CurveRGB = o.CurveRGB;
    CurveR = o.CurveR;
    CurveG = o.CurveG;
    CurveB = o.CurveB;
}

bool CSelectiveAdjustment::HasBandAdjustments() const {
    for (int v : Bands)
        if (v != 0) return true;
    return false;
}

bool CSelectiveAdjustment::UsesFeature(int code) const {
    switch (code) {
        case 0:
            for (int c : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14})
                if (UsesFeature(c)) return true;
            return false;
        case 1: return Exposure != 0;
        case 2: return FillLight != 0;
        case 3: return Contrast != 0;
        case 4: return Saturation != 0;
        case 5: return Clarity != 0;
        case 6: return Sharpness != 0;
        case 7: return Sharpness > 0;
        case 8: return Sharpness < 0;
        case 9: return Feature9 != 0;
        case 10: return Vibrance != 0;
        case 11: return HasBandAdjustments();
        case 12: return HasNonIdentityCurves(*this);
        case 13: return Temp != 0 || Tint != 0;
        case 14: return OverlaySaturation != 0;
        default: return false;
    }
}

CSelectiveAdjustmentGroup::CSelectiveAdjustmentGroup() : Adjustments(kRecords) {}

bool CSelectiveAdjustmentGroup::Equals(const CSelectiveAdjustmentGroup& o) const {
    if (Active != o.Active || Version != o.Version || Adjustments.size() != o.Adjustments.size() ||
        Compared != o.Compared)
        return false;
    for (std::size_t i = 0; i < Adjustments.size(); ++i) {
        const auto &a = Adjustments[i], &b = o.Adjustments[i];
        if (a.Active != b.Active || !a.Equals(b) || a.Strokes != b.Strokes) return false;
    }
    return true;
}

void CSelectiveAdjustmentGroup::SetAdjustment(int index, CDIBPtr mask, CSelectiveAdjustment settings, int enabled,
                                              int active) {
    if (index < 0 || index >= static_cast<int>(Adjustments.size())) return;
    auto& a = Adjustments[index];
    a.Mask = std::move(mask);
    a.CopySettings(settings);
    a.Enabled = enabled;
    a.Active = active;
}

void CSelectiveAdjustmentGroup::AddStroke(int index, const std::string& stroke) {
    if (index >= 0 && index < static_cast<int>(Adjustments.size())) Adjustments[index].Strokes.push_back(stroke);
}

std::string CSelectiveAdjustmentGroup::GetStroke(int record, int stroke) const {
    if (record < 0 || record >= static_cast<int>(Adjustments.size())) return {};
    const auto& s = Adjustments[record].Strokes;
    if (stroke < 0 || stroke >= static_cast<int>(s.size())) return {};
    return s[stroke];
}

void CSelectiveAdjustmentGroup::CopyAdjustmentsFrom(const CSelectiveAdjustmentGroup& o) {
    for (std::size_t i = 0; i < Adjustments.size() && i < o.Adjustments.size(); ++i)
        Adjustments[i].CopySettings(o.Adjustments[i]);
}

bool CSelectiveAdjustmentGroup::HasActiveAdjustments() const {
    if (!Active) return false;
    const bool anyFeature = IsFeatureUsed(0);
    for (const auto& a : Adjustments)
        if (!a.Mask.IsEmpty() && a.Active && a.Enabled && (anyFeature || a.LastExtra)) return true;
    return false;
}

int CSelectiveAdjustmentGroup::FindFirstActive() const {
    if (!Active) return -1;
    for (std::size_t i = 0; i < Adjustments.size(); ++i) {
        const auto& a = Adjustments[i];
        if (a.Active && a.Enabled && !a.Mask.IsEmpty() && a.LastExtra) return static_cast<int>(i);
    }
    return -1;
}

bool CSelectiveAdjustmentGroup::IsFeatureUsed(int code) const {
    if (!Active) return false;
    for (const auto& a : Adjustments)
        if (!a.Mask.IsEmpty() && a.Active && a.UsesFeature(code)) return true;
    return false;
}

CDevelopLensDistortionParams::CDevelopLensDistortionParams() : Auto(std::make_unique<AutoLensCorrectionParams>()) {}

CDevelopLensDistortionParams::CDevelopLensDistortionParams(const CDevelopLensDistortionParams& o)
    : Auto(std::make_unique<AutoLensCorrectionParams>()) {
    CopyFrom(o);
}

CDevelopLensDistortionParams& CDevelopLensDistortionParams::operator=(const CDevelopLensDistortionParams& o) {
    if (this != &o) CopyFrom(o);
    return *this;
}

void CDevelopLensDistortionParams::CopyFrom(const CDevelopLensDistortionParams& o) {
    Active = o.Active;
    Version = o.Version;
    Correction = o.Correction;
    LegacyScaleCalculation = o.LegacyScaleCalculation;
    AutoCorrectionEnabled = o.AutoCorrectionEnabled;
    *Auto = *o.Auto;
}

bool CDevelopLensDistortionParams::Equals(const CDevelopLensDistortionParams& o) const {
    if (Active != o.Active || Version != o.Version || Correction != o.Correction ||
        LegacyScaleCalculation != o.LegacyScaleCalculation || AutoCorrectionEnabled != o.AutoCorrectionEnabled)
        return false;
    return !AutoCorrectionEnabled || *Auto == *o.Auto;
}

void CDevelopLensDistortionParams::Init() {
    Active = 0;
    Version = 9;
    Correction = 0;
    LegacyScaleCalculation = 0;
    AutoCorrectionEnabled = 0;
    Auto = std::make_unique<AutoLensCorrectionParams>();
}
