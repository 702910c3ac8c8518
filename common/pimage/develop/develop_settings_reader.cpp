#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/pimage/develop/develop_legacy_settings.h"
#include "common/pimage/develop/develop_settings_edits.h"
#include "common/pimage/develop/develop_settings_fields.h"
#include "common/pimage/develop/develop_settings_text.h"
#include "common/pimage/filters/tone/cubic_spline.h"

using namespace devtext;

namespace {

constexpr std::size_t kWholeText = std::numeric_limits<std::size_t>::max();

// The group's version for the conversions of older values: -1, then the
// text's own.
void ReadVersion(const SettingsDocument& doc, const char* key, CDevelopParamBase& g) {
    g.Version = -1;
    doc.GetInt(key, g.Version);
}

template <class G, std::size_t N>
bool ReadGroup(const SettingsDocument& doc, G& g, const SimpleGroup<G, N>& s) {
    bool found = doc.GetInt(s.active, g.Active);
    found |= ReadFields(doc, g, s.fields);
    if (found) ReadVersion(doc, s.version, g);
    return found;
}

std::int32_t Held(std::int32_t count, std::int32_t capacity) { return std::clamp<std::int32_t>(count, 0, capacity); }

// The node counts, nodes, gammas, black and white points of four curves
// after `prefix`. A node array sets its curve's count to the number of
// values it holds.
bool ReadCurveKeys(const SettingsDocument& doc, const std::string& prefix, CDevelopToneCurveParams& g) {
    bool found = false;
    for (std::size_t c = 0; c < kCurveNames.size(); ++c)
        found |= doc.GetInt(prefix + kCurveNames[c] + "NodeCount", g.Curves[c].NodeCount);
    for (std::size_t c = 0; c < kCurveNames.size(); ++c) {
        DevelopToneCurve& curve = g.Curves[c];
        found |= doc.GetFloatArray(prefix + kCurveNames[c] + "NodesX", curve.NodesX.data(),
                                   DevelopToneCurve::kMaxNodes, curve.NodeCount);
        found |= doc.GetFloatArray(prefix + kCurveNames[c] + "NodesY", curve.NodesY.data(),
                                   DevelopToneCurve::kMaxNodes, curve.NodeCount);
        // A count from the text never claims more nodes than a curve holds.
        curve.NodeCount = Held(curve.NodeCount, DevelopToneCurve::kMaxNodes);
    }
    for (std::size_t c = 0; c < kCurveNames.size(); ++c)
        found |= doc.GetFloat(prefix + kCurveNames[c] + "Gamma", g.Curves[c].Gamma);
    for (std::size_t c = 0; c < kCurveNames.size(); ++c)
        found |= doc.GetInt(prefix + kCurveNames[c] + "BlackPoint", g.Curves[c].BlackPoint);
    for (std::size_t c = 0; c < kCurveNames.size(); ++c)
        found |= doc.GetInt(prefix + kCurveNames[c] + "WhitePoint", g.Curves[c].WhitePoint);
    return found;
}

void ReadExposure(const SettingsDocument& doc, CDevelopExposureParams& e, DevelopGroupFlags& f) {
    doc.GetInt(kExposureActive, e.Active);
    for (const ExposureKey& k : kExposureKeys)
        if (ReadFields(doc, e, std::array<Field<EX>, 1>{k.field})) f.*k.flag = 1;
    if (f.AnyExposure()) ReadVersion(doc, kExposureVersion, e);
}

void ReadToneCurves(const SettingsDocument& doc, CDevelopParams& p, DevelopGroupFlags& f) {
    bool found = doc.GetInt("ToneCurves.Active", p.ToneCurves.Active);
    found |= ReadCurveKeys(doc, "ToneCurves.", p.ToneCurves);
    if (found) {
        f.ToneCurves = 1;
        ReadVersion(doc, "ToneCurves.Version", p.ToneCurves);
    }
    CDevelopToneCurveParams& camera = p.BrightnessContrastCurves;
    if (doc.HasInt("CameraCurves.Active")) {
        // Camera curves of an earlier version: always the legacy curve.
        camera.Active = 1;
        camera.UseLegacyCameraCurve = 1;
        f.BrightnessContrastCurves = 1;
        ReadCurveKeys(doc, "CameraCurves.", camera);
        return;
    }
    found = doc.GetInt("BrightnessContrastCurves.Active", camera.Active);
    found |= doc.GetInt("BrightnessContrastCurves.UseLegacyCameraCurve", camera.UseLegacyCameraCurve);
    found |= ReadCurveKeys(doc, "BrightnessContrastCurves.", camera);
    if (found) {
        f.BrightnessContrastCurves = 1;
        ReadVersion(doc, "BrightnessContrastCurves.Version", camera);
    }
}

void ReadColorProfile(const SettingsDocument& doc, CDevelopColorProfileParams& g, DevelopGroupFlags& f) {
    if (doc.GetString("ColorProfile.ProfileName", g.ProfileName, CDevelopColorProfileParams::kMaxName))
        f.ColorProfile = 1;
    std::int32_t active = 0;
    doc.GetInt("ColorProfile.Active", active);
    if (IsWorkingColorSpaceProfile(g.ProfileName) && active != 0) {
        if (doc.GetInt("ColorProfile.Active", g.Active)) f.ColorProfile = 1;
        ReadVersion(doc, "ColorProfile.Version", g);
        return;
    }
    // Only a working colour space that the text switches on is kept.
    g.Active = 0;
    g.ProfileName.clear();
    f.ColorProfile = 0;
}

void ReadAdvancedHSL(const SettingsDocument& doc, CDevelopAdvancedHSLParams& g, DevelopGroupFlags& f) {
    using H = CDevelopAdvancedHSLParams;
    std::int32_t n = 0;
    bool found = doc.GetInt("AdvancedHSL.Active", g.Active);
    found |= doc.GetInt("AdvancedHSL.Mode", g.Mode);
    found |= doc.GetIntArray("AdvancedHSL.SaturationCurve", g.SaturationCurve.data(), H::kCurveSize, n);
    found |= doc.GetIntArray("AdvancedHSL.BrightnessCurve", g.BrightnessCurve.data(), H::kCurveSize, n);
    found |= doc.GetIntArray("AdvancedHSL.HueCurve", g.HueCurve.data(), H::kCurveSize, n);
    found |= doc.GetIntArray("AdvancedHSL.SaturationSliders", g.SaturationSliders.data(), H::kBands, n);
    found |= doc.GetIntArray("AdvancedHSL.BrightnessSliders", g.BrightnessSliders.data(), H::kBands, n);
    found |= doc.GetIntArray("AdvancedHSL.HueSliders", g.HueSliders.data(), H::kBands, n);
    found |= doc.GetIntArray("AdvancedHSL.ContrastSliders", g.ContrastSliders.data(), H::kBands, n);
    found |= doc.GetIntArray("AdvancedHSL.BalanceSliders", g.BalanceSliders.data(), H::kBands, n);
    found |= doc.GetInt("AdvancedHSL.NumSaturationNodes", g.NumSaturationNodes);
    found |= doc.GetInt("AdvancedHSL.iNumBrightnessNodes", g.iNumBrightnessNodes);
    found |= doc.GetInt("AdvancedHSL.iNumHueNodes", g.iNumHueNodes);
    found |= doc.GetFloatArray("AdvancedHSL.SaturationNodesX", g.SaturationNodesX.data(), H::kMaxNodes,
                               g.NumSaturationNodes);
    found |= doc.GetFloatArray("AdvancedHSL.SaturationNodesY", g.SaturationNodesY.data(), H::kMaxNodes,
                               g.NumSaturationNodes);
    found |= doc.GetFloatArray("AdvancedHSL.BrightnessNodesX", g.BrightnessNodesX.data(), H::kMaxNodes,
                               g.iNumBrightnessNodes);
    found |= doc.GetFloatArray("AdvancedHSL.BrightnessNodesY", g.BrightnessNodesY.data(), H::kMaxNodes,
                               g.iNumBrightnessNodes);
    found |= doc.GetFloatArray("AdvancedHSL.HueNodesX", g.HueNodesX.data(), H::kMaxNodes, g.iNumHueNodes);
    found |= doc.GetFloatArray("AdvancedHSL.HueNodesY", g.HueNodesY.data(), H::kMaxNodes, g.iNumHueNodes);
    g.NumSaturationNodes = Held(g.NumSaturationNodes, H::kMaxNodes);
    g.iNumBrightnessNodes = Held(g.iNumBrightnessNodes, H::kMaxNodes);
    g.iNumHueNodes = Held(g.iNumHueNodes, H::kMaxNodes);
    found |= doc.GetInt("AdvancedHSL.VerticalSaturation", g.VerticalSaturation);
    found |= doc.GetInt("AdvancedHSL.VerticalBrightness", g.VerticalBrightness);
    found |= doc.GetInt("AdvancedHSL.VerticalHue", g.VerticalHue);
    if (!found) return;
    f.AdvancedHSL = 1;
    ReadVersion(doc, "AdvancedHSL.Version", g);
    // Before version 6 no mode meant the curves.
    if (g.Version < 6 && g.Mode == -1) g.Mode = 0;
}

void ReadBlackAndWhite(const SettingsDocument& doc, CDevelopAdvancedBlackAndWhiteParams& g, DevelopGroupFlags& f) {
    using B = CDevelopAdvancedBlackAndWhiteParams;
    std::int32_t n = 0;
    bool found = doc.GetInt("AdvancedBlackAndWhite.Active", g.Active);
    found |= doc.GetIntArray("AdvancedBlackAndWhite.BrightnessBandValues", g.BrightnessBandValues.data(), B::kBands, n);
    found |= doc.GetIntArray("AdvancedBlackAndWhite.ContrastStrengthBandValues", g.ContrastStrengthBandValues.data(),
                             B::kBands, n);
    found |= doc.GetIntArray("AdvancedBlackAndWhite.ContrastBalanceBandValues", g.ContrastBalanceBandValues.data(),
                             B::kBands, n);
    found |= doc.GetInt("AdvancedBlackAndWhite.TintAmount", g.TintAmount);
    found |= doc.GetInt("AdvancedBlackAndWhite.TintHue", g.TintHue);
    if (!found) return;
    f.AdvancedBlackAndWhite = 1;
    ReadVersion(doc, "AdvancedBlackAndWhite.Version", g);
}

void ReadLighting(const SettingsDocument& doc, CDevelopLightingParams& g, DevelopGroupFlags& f) {
    using L = CDevelopLightingParams;
    bool found = doc.GetInt("Lighting.Active", g.Active);
    found |= doc.GetInt("Lighting.Mode", g.Mode);
    std::int32_t brightening = 0, darkening = 0;
    const bool curves = doc.GetFloatArray("Lighting.BrighteningCurve", g.BrighteningCurve.data(), L::kCurveSize,
                                          brightening) &&
                        doc.GetFloatArray("Lighting.DarkeningCurve", g.DarkeningCurve.data(), L::kCurveSize,
                                          darkening) &&
                        brightening == L::kCurveSize && darkening == L::kCurveSize;
    g.CurvesValid = curves ? 1 : 0;
    found |= curves;
    found |= doc.GetFloat("Lighting.Simple.Shadows", g.SimpleShadows);
    found |= doc.GetFloat("Lighting.Simple.Midtones", g.SimpleMidtones);
    found |= doc.GetFloat("Lighting.Simple.Highlights", g.SimpleHighlights);
    found |= doc.GetFloat("Lighting.ZevodOD.Brightening", g.ZevodODBrightening);
    found |= doc.GetFloat("Lighting.ZevodOD.Darkening", g.ZevodODDarkening);
    found |= doc.GetInt("Lighting.ZevodOD.IsAutoBrightenCurve", g.ZevodODIsAutoBrightenCurve);
    found |= doc.GetInt("Lighting.ZevodOD.IsAutoDarkenCurve", g.ZevodODIsAutoDarkenCurve);
    if (doc.GetInt("Lighting.ZevodOD.NumEQPoints", g.NumEQPoints)) {
        g.NumEQPoints = std::min(g.NumEQPoints, L::kMaxEQPoints);
        std::int32_t nb = 0, nd = 0;
        const bool b = doc.GetFloatArray("Lighting.ZevodOD.BrighteningEQPoints", g.BrighteningEQPoints.data(),
                                         L::kMaxEQPoints, nb);
        const bool d = doc.GetFloatArray("Lighting.ZevodOD.DarkeningEQPoints", g.DarkeningEQPoints.data(),
                                         L::kMaxEQPoints, nd);
        found |= b && d && nb == g.NumEQPoints && nd == g.NumEQPoints;
    }
    found |= doc.GetInt("Lighting.Advanced.IsAutoBrightenCurve", g.AdvancedIsAutoBrightenCurve);
    found |= doc.GetInt("Lighting.Advanced.IsAutoDarkenCurve", g.AdvancedIsAutoDarkenCurve);
    found |= doc.GetFloat("Lighting.Advanced.BrighteningComp", g.BrighteningComp);
    found |= doc.GetFloat("Lighting.Advanced.DarkeningComp", g.DarkeningComp);
    found |= doc.GetFloat("Lighting.Advanced.BrighteningAmp", g.BrighteningAmp);
    found |= doc.GetFloat("Lighting.Advanced.DarkeningAmp", g.DarkeningAmp);
    if (!found) return;
    f.Lighting = 1;
    ReadVersion(doc, "Lighting.Version", g);
}

void ReadNoiseReduction(const SettingsDocument& doc, CDevelopNoiseReductionParams& g, DevelopGroupFlags& f) {
    if (!ReadGroup(doc, g, kNoiseReduction)) return;
    f.NoiseReduction = 1;
    if (g.Version < 6 && doc.GetFloat("NoiseReduction.LumaStrength", g.LumaStrength)) g.Version = 6;
    if (g.Version < 6) {
        // Older amounts were on another scale and had no strength.
        g.LumaStrength = 0.5;
        g.Luma *= 0.5;
        g.Color *= 0.75;
    }
}

void ReadLensDistortion(const SettingsDocument& doc, CDevelopLensDistortionParams& g, DevelopGroupFlags& f) {
    AutoLensCorrectionParams& a = *g.Auto;
    const std::string p = "LensDistortion.AutoLensCorrectionParams.";
    bool found = doc.GetInt("LensDistortion.bActive", g.Active);
    found |= doc.GetInt("LensDistortion.nCorrection", g.Correction);
    found |= doc.GetInt("LensDistortion.bIsAutoCorrectionEnabled", g.AutoCorrectionEnabled);
    if (found) {
        f.LensDistortion = 1;
        g.Version = -1;
        doc.GetString(p + "strCameraMaker", a.strCameraMaker, kWholeText);
        doc.GetString(p + "m_strCameraModel", a.m_strCameraModel, kWholeText);
        doc.GetString(p + "m_strLensMaker", a.m_strLensMaker, kWholeText);
        if (doc.GetString(p + "m_strLensModel", a.m_strLensModel, kWholeText))
            a.m_strLensModel = CorrectLensModelName(a.m_strLensModel);
        doc.GetFloat(p + "m_dFocalLength", a.m_dFocalLength);
        doc.GetFloat(p + "m_dAperture", a.m_dAperture);
        doc.GetFloat(p + "m_dFocalDistance", a.m_dFocalDistance);
        doc.GetFloat(p + "m_dScale", a.m_dScale);
        doc.GetInt(p + "m_eDistModel", a.m_eDistModel);
        for (std::size_t i = 0; i < a.m_dDistortionTerms.size(); ++i)
            doc.GetFloat(p + "m_dDistortionTerms[" + std::to_string(i) + "]", a.m_dDistortionTerms[i]);
        std::int32_t tca = a.m_bDoTCA;
        if (doc.GetInt(p + "m_bDoTCA", tca)) a.m_bDoTCA = tca != 0 ? 1 : 0;
        doc.GetInt(p + "m_eTCAModel", a.m_eTCAModel);
        for (std::size_t i = 0; i < a.m_dTCATerms.size(); ++i)
            doc.GetFloat(p + "m_dTCATerms[" + std::to_string(i) + "]", a.m_dTCATerms[i]);
        doc.GetInt("LensDistortion.Version", g.Version);
    }
    // Settings with camera curves came from a version that scaled the
    // correction the old way.
    if (doc.HasInt("CameraCurves.Active") && g.Active != 0)
        g.LegacyScaleCalculation = 1;
    else if (doc.GetInt("LensDistortion.bLegacyScaleCalculation", g.LegacyScaleCalculation))
        f.LensDistortion = 1;
}

template <std::size_t N>
bool ReadStylePart(const SettingsDocument& doc, CDevelopCrossProcessParams& g, const std::array<Field<XP>, N>& part) {
    return ReadFields(doc, g, part);
}

void ReadStyle(const SettingsDocument& doc, CDevelopCrossProcessParams& g, DevelopGroupFlags& f) {
    // These five take a fixed value when the text lacks them.
    g.PhotoEffectBlendMode = 0;
    g.AddColorBlendMode = 0;
    g.AddColorColor = 0;
    g.GradientMapColorDark = CDevelopCrossProcessParams::kDefaultGradientDark;
    g.GradientMapColorLight = CDevelopCrossProcessParams::kDefaultGradientLight;
    bool cross = doc.GetInt(kStyleActive, g.Active);
    cross |= ReadStylePart(doc, g, kStyleCrossProcess);
    if (cross) f.CrossProcess = 1;
    if (ReadStylePart(doc, g, kStylePhotoEffect)) f.PhotoEffect = 1;
    if (ReadStylePart(doc, g, kStyleAddColor)) f.AddColor = 1;
    if (ReadStylePart(doc, g, kStyleGradientMap)) f.GradientMap = 1;
    if (ReadStylePart(doc, g, kStyleGrain)) f.Grain = 1;
    if (cross) ReadVersion(doc, kStyleVersion, g);
}

void ReadCrop(const SettingsDocument& doc, CDevelopCropParams& g, DevelopGroupFlags& f) {
    bool found = doc.GetInt(kCrop.active, g.Active);
    found |= ReadFields(doc, g, kCrop.fields);
    if (found) g.ProportionOrientation = -1;
    found |= doc.GetInt(kCropOrientation, g.ProportionOrientation);
    if (!found) return;
    f.Crop = 1;
    ReadVersion(doc, kCrop.version, g);
}

void ReadLUT(const SettingsDocument& doc, CDevelopLUTParams& g, DevelopGroupFlags& f) {
    bool found = doc.GetInt("LUT.Active", g.Active);
    doc.GetString("LUT.Title", g.Title, kWholeText);
    std::array<std::int32_t, 3> extents{};
    std::int32_t n = 0;
    const bool haveExtents = doc.GetIntArray("LUT.Extents", extents.data(), 3, n) && n == 3;
    found |= haveExtents;
    if (!found) return;
    f.LUT = 1;
    if (haveExtents) {
        // The table's data replaces the old one only when it holds exactly
        // three values per table point; the text's own count bounds what is
        // allocated.
        g.Extents = extents;
        g.Data.clear();
        const std::int64_t want = std::int64_t{extents[0]} * extents[1] * extents[2] * 3;
        const std::optional<std::int32_t> stored = doc.ArrayCount("LUT.Data", "floatingPoint-array");
        if (want > 0 && stored && *stored == want) {
            std::vector<float> data(static_cast<std::size_t>(want));
            std::int32_t count = 0;
            if (doc.GetFloatingPointArray("LUT.Data", data.data(), *stored, count)) g.Data = std::move(data);
        }
    }
    doc.GetInt("LUT.Opacity", g.Opacity);
    g.BlendMode = 0;
    doc.GetInt("LUT.BlendMode", g.BlendMode);
    ReadVersion(doc, "LUT.Version", g);
}

// The doubles of an array of at most `limit` values; none when it is absent
// or longer.
std::optional<std::vector<double>> ReadDoubles(const SettingsDocument& doc, const char* key, std::int32_t limit) {
    const std::optional<std::int32_t> stored = doc.ArrayCount(key, "float-array");
    if (!stored || *stored > limit) return std::nullopt;
    std::vector<double> values(static_cast<std::size_t>(*stored));
    std::int32_t count = 0;
    if (!doc.GetFloatArray(key, values.data(), *stored, count)) return std::nullopt;
    return values;
}

void ReadRedEye(const SettingsDocument& doc, CDevelopRedEyeParams& g, DevelopGroupFlags& f) {
    std::int32_t eyes = 0;
    bool found = doc.GetInt("RedEye.Active", g.Active);
    found |= doc.GetInt("RedEye.EyeCount", eyes);
    std::array<std::vector<double>, 4> lists;
    const char* keys[4] = {"RedEye.EyePositionsX", "RedEye.EyePositionsY", "RedEye.EyeSizes",
                           "RedEye.EyeDarkeningAmounts"};
    std::size_t n = static_cast<std::size_t>(std::max(eyes, 0));
    for (std::size_t i = 0; i < lists.size(); ++i) {
        std::optional<std::vector<double>> values = ReadDoubles(doc, keys[i], std::max(eyes, 0));
        found |= values.has_value();
        if (values) lists[i] = std::move(*values);
        n = std::min(n, lists[i].size());
    }
    // The lists are replaced in every case, and run in parallel: only eyes
    // the text gives in full are kept.
    const auto take = [n](const std::vector<double>& v) { return std::vector<double>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n)); };
    g.EyePositions.clear();
    for (std::size_t i = 0; i < n; ++i) g.EyePositions.push_back({lists[0][i], lists[1][i]});
    g.EyeSizes = take(lists[2]);
    g.EyeDarkeningAmounts = take(lists[3]);
    if (!found) return;
    f.RedEye = 1;
    ReadVersion(doc, "RedEye.Version", g);
}

void AppendStrokes(const SettingsDocument& doc, std::string_view prefix, std::int32_t count,
                   std::vector<std::string>& strokes) {
    for (auto& [index, text] : doc.Strokes(prefix, "]", count)) strokes.push_back(std::move(text));
}

void ReadSelectiveGroup(const SettingsDocument& doc, CDevelopParams& p, int g, DevelopGroupFlags& f) {
    CSelectiveAdjustmentGroup& group = p.GetGroup(g);
    const std::string name = CDevelopParams::GroupKey(g);
    const bool tuning = g < CDevelopParams::kFirstDetailGroup;
    const bool radial = g % 3 == 2;
    if (!doc.GetInt(name + ".Active", group.Active)) return;
    f.SelectiveGroup(g) = 1;
    group.Version = -1;
    doc.GetInt(name + ".Version", group.Version);
    for (int i = 0; i < CSelectiveAdjustmentGroup::kRecords; ++i) {
        CSelectiveAdjustment& a = group.Adjustments[static_cast<std::size_t>(i)];
        doc.GetInt(EntryKey(name, i, "Enabled"), a.Enabled);
        if (!a.Enabled) continue;
        doc.GetInt(EntryKey(name, i, "Active"), a.Active);
        if (radial) doc.GetInt(EntryKey(name, i, "Feathering"), a.Feathering);
        if (tuning) {
            doc.GetFloat(EntryKey(name, i, "Exposure"), a.Exposure);
            doc.GetInt(EntryKey(name, i, "Saturation"), a.Saturation);
            doc.GetInt(EntryKey(name, i, "Contrast"), a.Contrast);
            doc.GetFloat(EntryKey(name, i, "FillLight"), a.FillLight);
            doc.GetInt(EntryKey(name, i, "Clarity"), a.Clarity);
            doc.GetInt(EntryKey(name, i, "Temp"), a.Temp);
            doc.GetInt(EntryKey(name, i, "Tint"), a.Tint);
            double overlay = 0.0;
            doc.GetFloat(EntryKey(name, i, "OverlaySaturation"), overlay);
            a.OverlaySaturation = static_cast<float>(overlay);
            overlay = 0.0;
            doc.GetFloat(EntryKey(name, i, "OverlayHue"), overlay);
            a.OverlayHue = static_cast<float>(overlay);
            doc.GetInt(EntryKey(name, i, "Vibrance"), a.Vibrance);
            for (const BandKey& b : TuningBandKeys())
                doc.GetInt(EntryKey(name, i, b.name), a.Bands[static_cast<std::size_t>(b.index)]);
            ReadSelectiveAdjustmentCurves(doc, group, i, name);
        } else {
            doc.GetInt(EntryKey(name, i, "Sharpness"), a.Sharpness);
        }
        std::int32_t strokes = 0;
        doc.GetInt(EntryKey(name, i, "NumStrokes"), strokes);
        AppendStrokes(doc, name + ".[" + std::to_string(i) + "][", strokes, a.Strokes);
    }
}

void ReadCloneHeal(const SettingsDocument& doc, CDevelopCloneHealParams& g, DevelopGroupFlags& f) {
    if (!doc.GetInt(kCloneHealActive, g.Active)) return;
    f.CloneHeal = 1;
    ReadVersion(doc, kCloneHealVersion, g);
    std::int32_t strokes = 0;
    doc.GetInt(kCloneHealCount, strokes);
    AppendStrokes(doc, "CloneHealBrushes.[", strokes, g.Strokes);
}

// A curve table of one point list: its points as the curve control draws
// them (x to the right, y downwards on 0..255) through a natural spline.
bool CurveTable(const Curve& curve, std::int32_t* table) {
    std::vector<int> points;
    for (const CurveNode& n : curve) {
        // The points come from the text: held to the control's range so the
        // integer conversion stays defined.
        const double x = std::clamp(static_cast<double>(n.x), 0.0, 1.0);
        const double y = std::clamp(static_cast<double>(n.y), 0.0, 1.0);
        points.push_back(static_cast<int>(x * 255.0));
        points.push_back(static_cast<int>(255.0 - y * 255.0));
    }
    CCubicSpline spline;
    spline.SplineInit();
    spline.SplineSetPoints(points.data(), static_cast<int>(curve.size()));
    return spline.ComputeCubicSpline() &&
           spline.SplineToTable(table, 255.0, 0.0, 255.0, 0.0, CSelectiveAdjustment::kCurveTableSize);
}

void RebuildCurveTables(CSelectiveAdjustment& a) {
    std::array<std::int32_t, CSelectiveAdjustment::kCurveTableSize> rgb{};
    for (int k = 0; k < CSelectiveAdjustment::kCurveTableSize; ++k) rgb[static_cast<std::size_t>(k)] = k;
    CurveTable(a.CurveRGB, rgb.data());
    const Curve* channels[3] = {&a.CurveR, &a.CurveG, &a.CurveB};
    for (std::size_t c = 0; c < 3; ++c) {
        auto& table = a.CurveTables[c];
        // A list no spline goes through (fewer than one point, x not rising)
        // leaves the identity.
        for (std::size_t k = 0; k < table.size(); ++k) table[k] = static_cast<std::int32_t>(k);
        CurveTable(*channels[c], table.data());
        for (std::size_t k = 0; k < table.size(); ++k) table[k] += rgb[k] - static_cast<std::int32_t>(k);
    }
}

void ReadFlags(const SettingsDocument& doc, CDevelopParams& p, DevelopGroupFlags& f) {
    SetDevelopGroupFlags(f, 0);
    std::string platform;
    if (doc.GetString("Platform", platform, CDevelopColorProfileParams::kMaxName)) {
        if (platform == "Mac") p.Platform = CDevelopParams::kPlatformMac;
        if (platform == "Windows") p.Platform = CDevelopParams::kPlatformWindows;
    }
    ReadExposure(doc, p.Exposure, f);
    if (ReadGroup(doc, p.WhiteBalance, kWhiteBalance)) f.WhiteBalance = 1;
    ReadToneCurves(doc, p, f);
    ReadColorProfile(doc, p.ColorProfile, f);
    ReadAdvancedHSL(doc, p.AdvancedHSL, f);
    ReadBlackAndWhite(doc, p.AdvancedBlackAndWhite, f);
    ReadLighting(doc, p.Lighting, f);
    if (ReadGroup(doc, p.SplitTone, kSplitTone)) f.SplitTone = 1;
    if (ReadGroup(doc, p.Sharpening, kSharpening)) f.Sharpening = 1;
    ReadNoiseReduction(doc, p.NoiseReduction, f);
    if (ReadGroup(doc, p.SkinTune, kSkinTune)) f.SkinTune = 1;
    if (ReadGroup(doc, p.ChromaticAberration, kChromaticAberration)) f.ChromaticAberration = 1;
    ReadLensDistortion(doc, p.LensDistortion, f);
    if (ReadGroup(doc, p.Rotation, kRotation)) f.Rotation = 1;
    if (ReadGroup(doc, p.Perspective, kPerspective)) f.Perspective = 1;
    if (ReadGroup(doc, p.Vignette, kVignette)) f.Vignette = 1;
    if (ReadGroup(doc, p.PostCropVignette, kPostCropVignette)) f.PostCropVignette = 1;
    if (ReadGroup(doc, p.SoftFocus, kSoftFocus)) f.SoftFocus = 1;
    ReadStyle(doc, p.CrossProcess, f);
    ReadCrop(doc, p.Crop, f);
    ReadLUT(doc, p.LUT, f);
    ReadRedEye(doc, p.RedEye, f);
    for (int g = CDevelopParams::TuningBrushes; g <= CDevelopParams::TuningRadialGradients; ++g)
        ReadSelectiveGroup(doc, p, g, f);
    ReadCloneHeal(doc, p.CloneHeal, f);
    for (int g = CDevelopParams::DetailBrushes; g < CDevelopParams::kGroupCount; ++g) ReadSelectiveGroup(doc, p, g, f);
    // Every group read is now at today's version; the skin-tune group keeps
    // the version its text gave.
    SetDevelopGroupVersions(&p, kDevelopSettingsVersion, f);
}

}  // namespace

namespace devtext {

void ReadSelectiveAdjustmentCurves(const SettingsDocument& doc, CSelectiveAdjustmentGroup& group, int entry,
                                   std::string_view groupName) {
    if (entry < 0 || entry >= static_cast<int>(group.Adjustments.size())) return;
    CSelectiveAdjustment& a = group.Adjustments[static_cast<std::size_t>(entry)];
    std::array<std::int32_t, 4> counts{};
    for (std::size_t c = 0; c < 4; ++c)
        if (!doc.GetInt(EntryKey(groupName, entry, std::string("Curves.") + kCurveNames[c] + "NodeCount"), counts[c]))
            return;  // an incomplete set keeps the entry's curves
    Curve* curves[4] = {&a.CurveRGB, &a.CurveR, &a.CurveG, &a.CurveB};
    for (std::size_t c = 0; c < 4; ++c) {
        // Room for the declared count at most; the count cannot claim more
        // values than the text holds (the arrays are refused then), so the
        // room grows with the text only.
        const std::string xKey = EntryKey(groupName, entry, std::string("Curves.") + kCurveNames[c] + "NodesX");
        const std::string yKey = EntryKey(groupName, entry, std::string("Curves.") + kCurveNames[c] + "NodesY");
        const std::int32_t room =
            std::min({std::max(counts[c], 0), doc.ArrayCount(xKey, "floatingPoint-array").value_or(0),
                      doc.ArrayCount(yKey, "floatingPoint-array").value_or(0)});
        std::vector<float> x(static_cast<std::size_t>(room)), y(static_cast<std::size_t>(room));
        std::int32_t nx = 0, ny = 0;
        if (!doc.GetFloatingPointArray(xKey, x.data(), room, nx)) nx = 0;
        if (!doc.GetFloatingPointArray(yKey, y.data(), room, ny)) ny = 0;
        curves[c]->clear();
        for (std::int32_t k = 0; k < std::min(nx, ny); ++k)
            curves[c]->push_back({x[static_cast<std::size_t>(k)], y[static_cast<std::size_t>(k)]});
    }
    RebuildCurveTables(a);
}

}  // namespace devtext

bool ReadDevelopSettingsGroups(std::string_view text, CDevelopParams& params, DevelopGroupFlags& flags) {
    SettingsDocument doc;
    if (!doc.Parse(text)) return false;
    if (doc.HasInt("ExposureCompensationAmount")) return ReadLegacyDevelopSettings(doc, params, flags);
    ReadFlags(doc, params, flags);
    return true;
}

bool ReadDevelopSettings(std::string_view text, CDevelopParams& params) {
    DevelopGroupFlags flags;
    InitDevelopGroupFlags(flags);
    return ReadDevelopSettingsGroups(text, params, flags);
}

std::int32_t ReadLensDistortionVersion(std::string_view text) {
    SettingsDocument doc;
    std::int32_t version = -1;
    if (doc.Parse(text)) doc.GetInt("LensDistortion.Version", version);
    return version;
}
