#include "common/vezidur/actions/adjustment_actions.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/color/color_temperature.h"
#include "common/pimage/imaging/levels_dib.h"

using qel::CXMLNode;

bool CExposureBrightnessAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const LevelsSettings& l = m_levels;
    if (!CXMLNode::AddIntChild(e, "Auto", m_auto) || !CXMLNode::AddIntChild(e, "BlackPoint", l.BlackPoint) ||
        !CXMLNode::AddIntChild(e, "WhitePoint", l.WhitePoint) || !CXMLNode::AddIntChild(e, "Brightness", l.Brightness))
        return false;
    if (m_auto == 0 &&
        (!CXMLNode::AddIntChild(e, "Contrast", l.Contrast) || !CXMLNode::AddDoubleChild(e, "Exposure", l.Exposure)))
        return false;
    if (!CXMLNode::AddDoubleChild(e, "Gamma", l.Gamma) || !CXMLNode::AddDoubleChild(e, "FillLight", l.FillLight))
        return false;
    return CFilterAction::WriteParams(e, stepIndex, store);
}

bool CExposureBrightnessAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    LevelsSettings l;
    int autoFlag = 0;
    auto inRange = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
    bool ok = CXMLNode::GetIntChild(element, "Auto", autoFlag) && (autoFlag == 0 || autoFlag == 1) &&
              CXMLNode::GetIntChild(element, "BlackPoint", l.BlackPoint) && inRange(l.BlackPoint, 0, 65535) &&
              CXMLNode::GetIntChild(element, "WhitePoint", l.WhitePoint) && inRange(l.WhitePoint, 0, 65535) &&
              CXMLNode::GetIntChild(element, "Brightness", l.Brightness) && inRange(l.Brightness, -100, 100);
    if (ok && autoFlag == 0)
        ok = CXMLNode::GetDoubleChild(element, "Exposure", l.Exposure) && inRange(l.Exposure, -20, 20) &&
             CXMLNode::GetIntChild(element, "Contrast", l.Contrast) && inRange(l.Contrast, -100, 100);
    ok = ok && CXMLNode::GetDoubleChild(element, "Gamma", l.Gamma) && inRange(l.Gamma, 0.01, 100) &&
         CXMLNode::GetDoubleChild(element, "FillLight", l.FillLight) && inRange(l.FillLight, -100, 100) &&
         CFilterAction::ReadParams(element, stepIndex, reader);
    if (!ok) {
        m_levels = LevelsSettings{};  // the automatic flag stays as it was
        return false;
    }
    m_auto = autoFlag;
    m_levels = l;
    return true;
}

CDIBPtr CExposureBrightnessAction::RunFilter(const CDIBPtr& source) {
    LevelsSettings l = m_levels;
    if (m_auto != 0) {
        double exposure = l.Exposure;
        int contrast = l.Contrast;
        if (ComputeAutoExposure(source, &exposure, &contrast, 0.1, nullptr, nullptr)) {
            l.Exposure = exposure;
            l.Contrast = 0;
        }
    }
    if (source->GetBitCount() == 16 || source->GetBitCount() == 64) l.WhitePoint = 65535;
    return ApplyLevelsToDIB(source, l, &CFilterAction::BitmapProgressProc, static_cast<CFilterAction*>(this), 0);
}

std::span<const actions::EffectField<CChannelMixerParams>> CChannelMixerAction::Fields() {
    using F = actions::EffectField<CChannelMixerParams>;
    using P = CChannelMixerParams;
    static constexpr F f[] = {F::Int("Red", &P::Red, -200, 200), F::Int("Green", &P::Green, -200, 200),
                              F::Int("Blue", &P::Blue, -200, 200), F::Int("Brightness", &P::Brightness, -255, 255)};
    return f;
}

// ---- colour cast ----

namespace {
constexpr int kSliderKelvin[11] = {1850, 2850, 3350, 3800, 4200, 4990, 5500, 6500, 7500, 9300, 50000};
}

int TemperatureSliderToKelvin(int s) {
    s = std::clamp(s, -100, 100);
    const int i = (s + 100) / 20;
    const int j = std::min(i + 1, 10);
    const double f = s == 100 ? 1.0 : ((s + 100) % 20) / 20.0;
    return kSliderKelvin[i] + static_cast<int>(f * f * (kSliderKelvin[j] - kSliderKelvin[i]) + 0.5);
}

int KelvinToTemperatureSlider(int k) {
    int i = 0;
    for (int j = 1; j <= 10; ++j)
        if (kSliderKelvin[j] >= k) {
            i = j - 1;
            break;
        }
    const double t = std::clamp(static_cast<double>(k - kSliderKelvin[i]) / (kSliderKelvin[i + 1] - kSliderKelvin[i]),
                                0.0, 1.0);
    return static_cast<int>(std::lround((i + std::sqrt(t)) * 20.0)) - 100;
}

bool CColorCastAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const CWhiteBalanceTintTempParams& p = GetParams();
    if (!CXMLNode::AddDoubleChild(e, "Strength", p.Strength) || !CXMLNode::AddIntChild(e, "Auto", p.Auto)) return false;
    if (p.Auto == 0 && (!CXMLNode::AddDoubleChild(e, "Temp", p.Temp) || !CXMLNode::AddDoubleChild(e, "Tint", p.Tint)))
        return false;
    return CFilterAction::WriteParams(e, stepIndex, store);
}

bool CColorCastAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    CWhiteBalanceTintTempParams read = GetParams();
    bool ok = CXMLNode::GetFloatChild(element, "Strength", read.Strength) && read.Strength >= 0.0f &&
              read.Strength <= 1.0f && CXMLNode::GetIntChild(element, "Auto", read.Auto) &&
              (read.Auto == 0 || read.Auto == 1);
    if (ok && read.Auto == 0)
        ok = CXMLNode::GetFloatChild(element, "Temp", read.Temp) && read.Temp >= -1.0f && read.Temp <= 1.0f &&
             CXMLNode::GetFloatChild(element, "Tint", read.Tint) && read.Tint >= -1.5f && read.Tint <= 1.5f;
    if (ok) {
        CWhiteBalanceTintTempParams& p = MutableParams();
        p.Strength = read.Strength;
        p.Auto = read.Auto;
        p.Temp = read.Temp;
        p.Tint = read.Tint;
    }
    if (ok && CFilterAction::ReadParams(element, stepIndex, reader)) return true;
    MutableParams().Init();
    return false;
}

void CColorCastAction::EstimateTemperatureAndTint(const CDIBPtr& image, int& kelvin, int& tint) {
    CColorTemperature model;
    model.SetLimits(kSliderKelvin[0], kSliderKelvin[10], -100, 100);
    model.SetColorSystem(4, 2, 2);
    float red = 1, green = 1, blue = 1;
    EstimateWhiteBalanceColor(image, &red, &green, &blue);
    kelvin = 4990;
    tint = 0;
    model.FindTemperatureAndTint(red, green, blue, &kelvin, &tint);
    const bool kelvinAtEnd = kelvin <= kSliderKelvin[0] || kelvin >= kSliderKelvin[10];
    const bool tintAtEnd = tint <= -100 || tint >= 100;
    if (kelvinAtEnd && tintAtEnd) {
        kelvin = 4920;
        tint = 5;
    }
}

CDIBPtr CColorCastAction::Run(CWhiteBalanceTintTemp& filter, const CDIBPtr& source,
                              const std::shared_ptr<StepImageScaling>&) {
    CWhiteBalanceTintTempParams& p = MutableParams();
    const float temp = p.Temp, tint = p.Tint;
    if (p.Auto == 1) {
        int kelvin = 0, t = 0;
        EstimateTemperatureAndTint(source, kelvin, t);
        p.Temp = static_cast<float>(KelvinToTemperatureSlider(kelvin)) / 100.0f;
        p.Tint = static_cast<float>(t) / 100.0f;
    }
    CDIBPtr result = filter.Apply(source, p);
    // An automatic estimate is never kept.
    p.Temp = temp;
    p.Tint = tint;
    return result;
}

// ---- colour HSL ----

CColorHSLAction::CColorHSLAction() : CRunFilterAction(1, 0, 1) { Hook(); }

CColorHSLAction::CColorHSLAction(const CVibranceParams& vibrance, const CRGBParams& rgb)
    : CRunFilterAction(1, 0, 1), m_vibrance(vibrance), m_rgb(rgb) {
    Hook();
}

void CColorHSLAction::Hook() {
    for (CFilterParams* p : {static_cast<CFilterParams*>(&m_vibrance), static_cast<CFilterParams*>(&m_rgb)}) {
        p->ProgressCallback = &ColorHSLProgressRelay;
        p->ProgressUserData = this;
    }
}

int CColorHSLAction::ColorHSLProgressRelay(void* user, int row, int rows) {
    auto* self = static_cast<CColorHSLAction*>(user);
    if (!self) return 0;
    if (!self->HasRGBAdjustment()) return FilterProgressProc(user, row, rows);
    const double f = rows > 0 ? static_cast<double>(row) / rows : 1.0;
    const int p = self->m_firstPass ? static_cast<int>(f * kPassSplit)
                                    : kPassSplit + static_cast<int>(f * (1000 - kPassSplit));
    return FilterProgressProc(user, p, 1000);
}

namespace {

struct HslInt {
    std::string_view name;
    int CVibranceParams::*field;
    int low, high;
};
constexpr HslInt kHead[] = {{"VibranceStrength", &CVibranceParams::Strength, -100, 100},
                            {"VibranceHue", &CVibranceParams::Hue, -1000, 1000},
                            {"VibranceRange", &CVibranceParams::Range, -1000, 1000}};
constexpr HslInt kTail[] = {{"VibranceCurveWidth", &CVibranceParams::CurveWidth, 0, 1000},
                            {"VibranceSkinFilterRange", &CVibranceParams::SkinFilterRange, 0, 1000},
                            {"VibranceLipFilterRange", &CVibranceParams::LipFilterRange, 0, 1000},
                            {"VibranceSkinAvoidingStrength", &CVibranceParams::SkinAvoidingStrength, 0, 100},
                            {"VibranceLipAvoidingStrength", &CVibranceParams::LipAvoidingStrength, 0, 100}};
struct HslCurve {
    std::string_view name;
    std::vector<int> CVibranceParams::*field;
};
constexpr HslCurve kCurves[] = {{"VibranceSaturationCurveValue", &CVibranceParams::SaturationCurve},
                                {"VibranceHueCurveValue", &CVibranceParams::HueCurve},
                                {"VibranceLightnessCurveValue", &CVibranceParams::LightnessCurve}};
constexpr std::pair<std::string_view, int CRGBParams::*> kRgb[] = {
    {"RGBPercentRed", &CRGBParams::Red}, {"RGBPercentGreen", &CRGBParams::Green}, {"RGBPercentBlue", &CRGBParams::Blue}};

}  // namespace

bool CColorHSLAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    bool ok = true;
    for (const HslInt& f : kHead) ok = ok && CXMLNode::AddIntChild(e, f.name, m_vibrance.*(f.field));
    for (const HslCurve& c : kCurves) {
        const std::vector<int>& curve = m_vibrance.*(c.field);
        if (!curve.empty()) ok = ok && CXMLNode::AddIntChild(e, c.name, curve.front());
    }
    for (const HslInt& f : kTail) ok = ok && CXMLNode::AddIntChild(e, f.name, m_vibrance.*(f.field));
    for (const auto& [name, field] : kRgb) ok = ok && CXMLNode::AddIntChild(e, name, m_rgb.*field);
    return ok && CFilterAction::WriteParams(e, stepIndex, store);
}

bool CColorHSLAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    CVibranceParams v = m_vibrance;
    CRGBParams rgb = m_rgb;
    auto readInt = [&](std::string_view name, int& out, int lo, int hi) {
        int value = 0;
        if (!CXMLNode::GetIntChild(element, name, value) || value < lo || value > hi) return false;
        out = value;
        return true;
    };
    bool ok = true;
    for (const HslInt& f : kHead) ok = ok && readInt(f.name, v.*(f.field), f.low, f.high);
    for (const HslCurve& c : kCurves) {
        if (!ok || !element->FindChild(c.name)) continue;
        int value = 0;
        ok = readInt(c.name, value, -256, 256);
        (v.*(c.field)).assign(256, value);
    }
    for (const HslInt& f : kTail) ok = ok && readInt(f.name, v.*(f.field), f.low, f.high);
    for (const auto& [name, field] : kRgb) ok = ok && readInt(name, rgb.*field, -100, 100);
    if (ok && CFilterAction::ReadParams(element, stepIndex, reader)) {
        m_vibrance = v;
        m_rgb = rgb;
        Hook();
        return true;
    }
    m_vibrance.Init();
    m_rgb.Init();
    return false;
}

CDIBPtr CColorHSLAction::RunFilter(const CDIBPtr& source) {
    m_firstPass = 1;
    m_vibrance.UseHSLCache = 0;
    CDIBPtr out = CVibrance().Apply(source, m_vibrance);
    if (!out.IsEmpty() && HasRGBAdjustment()) {
        m_firstPass = 0;
        out = CRGB().Apply(out, m_rgb);
    }
    return out;
}

std::span<const actions::EffectField<CSplitToningParams>> CSplitToneAction::Fields() {
    using F = actions::EffectField<CSplitToningParams>;
    using P = CSplitToningParams;
    // Hues in degrees (-360: none), strengths in percent, the balance signed.
    static constexpr F f[] = {F::Int("ShadowsHue", &P::ShadowsHue, -360, 360),
                              F::Int("ShadowsSaturation", &P::ShadowsSaturation, 0, 100),
                              F::Int("HighlightsHue", &P::HighlightsHue, -360, 360),
                              F::Int("HighlightsSaturation", &P::HighlightsSaturation, 0, 100),
                              F::Int("Balance", &P::Balance, -100, 100)};
    return f;
}
