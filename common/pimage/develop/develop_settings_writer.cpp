#include <algorithm>
#include <vector>

#include "common/pimage/develop/develop_settings_fields.h"
#include "common/pimage/develop/develop_settings_text.h"

using namespace devtext;

namespace {

template <class G, std::size_t N>
void WriteGroup(COBRAXXMLParser& doc, const G& g, const SimpleGroup<G, N>& s) {
    doc.SetIntParam(s.active, g.Active);
    doc.SetIntParam(s.version, g.Version);
    WriteFields(doc, g, s.fields);
}

// A count held to what the array behind it has room for.
std::int32_t Used(std::int32_t count, std::size_t capacity) {
    return std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(capacity));
}

void WriteExposure(COBRAXXMLParser& doc, const CDevelopExposureParams& e, const DevelopGroupFlags& f) {
    if (!f.AnyExposure()) return;
    doc.SetIntParam(kExposureActive, e.Active);
    doc.SetIntParam(kExposureVersion, e.Version);
    for (const ExposureKey& k : kExposureKeys)
        if (f.*k.flag) WriteFields(doc, e, std::array<Field<EX>, 1>{k.field});
}

// The camera-curve group has its legacy flag after its version.
void WriteToneCurves(COBRAXXMLParser& doc, const CDevelopToneCurveParams& g, const std::string& prefix, bool camera) {
    doc.SetIntParam(prefix + "Active", g.Active);
    doc.SetIntParam(prefix + "Version", g.Version);
    if (camera) doc.SetIntParam(prefix + "UseLegacyCameraCurve", g.UseLegacyCameraCurve);
    for (std::size_t c = 0; c < kCurveNames.size(); ++c)
        doc.SetIntParam(prefix + kCurveNames[c] + "NodeCount", g.Curves[c].NodeCount);
    for (std::size_t c = 0; c < kCurveNames.size(); ++c) {
        const DevelopToneCurve& curve = g.Curves[c];
        doc.SetFloatArrayParam(prefix + kCurveNames[c] + "NodesX", curve.NodesX.data(), curve.UsedNodes());
        doc.SetFloatArrayParam(prefix + kCurveNames[c] + "NodesY", curve.NodesY.data(), curve.UsedNodes());
    }
    for (std::size_t c = 0; c < kCurveNames.size(); ++c)
        doc.SetFloatParam(prefix + kCurveNames[c] + "Gamma", g.Curves[c].Gamma);
    for (std::size_t c = 0; c < kCurveNames.size(); ++c)
        doc.SetIntParam(prefix + kCurveNames[c] + "BlackPoint", g.Curves[c].BlackPoint);
    for (std::size_t c = 0; c < kCurveNames.size(); ++c)
        doc.SetIntParam(prefix + kCurveNames[c] + "WhitePoint", g.Curves[c].WhitePoint);
}

void WriteAdvancedHSL(COBRAXXMLParser& doc, const CDevelopAdvancedHSLParams& g) {
    using H = CDevelopAdvancedHSLParams;
    doc.SetIntParam("AdvancedHSL.Active", g.Active);
    doc.SetIntParam("AdvancedHSL.Version", g.Version);
    doc.SetIntParam("AdvancedHSL.Mode", g.Mode);
    doc.SetIntArrayParam("AdvancedHSL.SaturationCurve", g.SaturationCurve.data(), H::kCurveSize);
    doc.SetIntArrayParam("AdvancedHSL.BrightnessCurve", g.BrightnessCurve.data(), H::kCurveSize);
    doc.SetIntArrayParam("AdvancedHSL.HueCurve", g.HueCurve.data(), H::kCurveSize);
    doc.SetIntArrayParam("AdvancedHSL.SaturationSliders", g.SaturationSliders.data(), H::kBands);
    doc.SetIntArrayParam("AdvancedHSL.BrightnessSliders", g.BrightnessSliders.data(), H::kBands);
    doc.SetIntArrayParam("AdvancedHSL.HueSliders", g.HueSliders.data(), H::kBands);
    doc.SetIntArrayParam("AdvancedHSL.ContrastSliders", g.ContrastSliders.data(), H::kBands);
    doc.SetIntArrayParam("AdvancedHSL.BalanceSliders", g.BalanceSliders.data(), H::kBands);
    doc.SetIntParam("AdvancedHSL.NumSaturationNodes", g.NumSaturationNodes);
    doc.SetIntParam("AdvancedHSL.iNumBrightnessNodes", g.iNumBrightnessNodes);
    doc.SetIntParam("AdvancedHSL.iNumHueNodes", g.iNumHueNodes);
    const std::int32_t sat = Used(g.NumSaturationNodes, H::kMaxNodes);
    const std::int32_t bri = Used(g.iNumBrightnessNodes, H::kMaxNodes);
    const std::int32_t hue = Used(g.iNumHueNodes, H::kMaxNodes);
    doc.SetFloatArrayParam("AdvancedHSL.SaturationNodesX", g.SaturationNodesX.data(), sat);
    doc.SetFloatArrayParam("AdvancedHSL.SaturationNodesY", g.SaturationNodesY.data(), sat);
    doc.SetFloatArrayParam("AdvancedHSL.BrightnessNodesX", g.BrightnessNodesX.data(), bri);
    doc.SetFloatArrayParam("AdvancedHSL.BrightnessNodesY", g.BrightnessNodesY.data(), bri);
    doc.SetFloatArrayParam("AdvancedHSL.HueNodesX", g.HueNodesX.data(), hue);
    doc.SetFloatArrayParam("AdvancedHSL.HueNodesY", g.HueNodesY.data(), hue);
    doc.SetIntParam("AdvancedHSL.VerticalSaturation", g.VerticalSaturation);
    doc.SetIntParam("AdvancedHSL.VerticalBrightness", g.VerticalBrightness);
    doc.SetIntParam("AdvancedHSL.VerticalHue", g.VerticalHue);
}

void WriteBlackAndWhite(COBRAXXMLParser& doc, const CDevelopAdvancedBlackAndWhiteParams& g) {
    using B = CDevelopAdvancedBlackAndWhiteParams;
    doc.SetIntParam("AdvancedBlackAndWhite.Active", g.Active);
    doc.SetIntParam("AdvancedBlackAndWhite.Version", g.Version);
    doc.SetIntArrayParam("AdvancedBlackAndWhite.BrightnessBandValues", g.BrightnessBandValues.data(), B::kBands);
    doc.SetIntArrayParam("AdvancedBlackAndWhite.ContrastStrengthBandValues", g.ContrastStrengthBandValues.data(),
                         B::kBands);
    doc.SetIntArrayParam("AdvancedBlackAndWhite.ContrastBalanceBandValues", g.ContrastBalanceBandValues.data(),
                         B::kBands);
    doc.SetIntParam("AdvancedBlackAndWhite.TintAmount", g.TintAmount);
    doc.SetIntParam("AdvancedBlackAndWhite.TintHue", g.TintHue);
}

void WriteLighting(COBRAXXMLParser& doc, const CDevelopLightingParams& g) {
    using L = CDevelopLightingParams;
    const std::int32_t eq = Used(g.NumEQPoints, L::kMaxEQPoints);
    doc.SetIntParam("Lighting.Active", g.Active);
    doc.SetIntParam("Lighting.Version", g.Version);
    doc.SetIntParam("Lighting.Mode", g.Mode);
    doc.SetFloatParam("Lighting.Simple.Shadows", g.SimpleShadows);
    doc.SetFloatParam("Lighting.Simple.Midtones", g.SimpleMidtones);
    doc.SetFloatParam("Lighting.Simple.Highlights", g.SimpleHighlights);
    doc.SetFloatParam("Lighting.ZevodOD.Brightening", g.ZevodODBrightening);
    doc.SetFloatParam("Lighting.ZevodOD.Darkening", g.ZevodODDarkening);
    doc.SetIntParam("Lighting.ZevodOD.NumEQPoints", g.NumEQPoints);
    doc.SetFloatArrayParam("Lighting.ZevodOD.BrighteningEQPoints", g.BrighteningEQPoints.data(), eq);
    doc.SetFloatArrayParam("Lighting.ZevodOD.DarkeningEQPoints", g.DarkeningEQPoints.data(), eq);
    doc.SetIntParam("Lighting.ZevodOD.IsAutoBrightenCurve", g.ZevodODIsAutoBrightenCurve);
    doc.SetIntParam("Lighting.ZevodOD.IsAutoDarkenCurve", g.ZevodODIsAutoDarkenCurve);
    doc.SetIntParam("Lighting.Advanced.IsAutoBrightenCurve", g.AdvancedIsAutoBrightenCurve);
    doc.SetIntParam("Lighting.Advanced.IsAutoDarkenCurve", g.AdvancedIsAutoDarkenCurve);
    doc.SetFloatParam("Lighting.Advanced.BrighteningComp", g.BrighteningComp);
    doc.SetFloatParam("Lighting.Advanced.DarkeningComp", g.DarkeningComp);
    doc.SetFloatParam("Lighting.Advanced.BrighteningAmp", g.BrighteningAmp);
    doc.SetFloatParam("Lighting.Advanced.DarkeningAmp", g.DarkeningAmp);
    if (g.CurvesValid) {
        doc.SetFloatArrayParam("Lighting.BrighteningCurve", g.BrighteningCurve.data(), L::kCurveSize);
        doc.SetFloatArrayParam("Lighting.DarkeningCurve", g.DarkeningCurve.data(), L::kCurveSize);
    }
}

void WriteLensDistortion(COBRAXXMLParser& doc, const CDevelopLensDistortionParams& g) {
    const AutoLensCorrectionParams& a = *g.Auto;
    const std::string p = "LensDistortion.AutoLensCorrectionParams.";
    doc.SetIntParam("LensDistortion.bActive", g.Active);
    doc.SetIntParam("LensDistortion.Version", g.Version);
    doc.SetIntParam("LensDistortion.nCorrection", g.Correction);
    doc.SetIntParam("LensDistortion.bLegacyScaleCalculation", g.LegacyScaleCalculation);
    doc.SetIntParam("LensDistortion.bIsAutoCorrectionEnabled", g.AutoCorrectionEnabled);
    doc.SetStringParam(p + "strCameraMaker", a.strCameraMaker);
    doc.SetStringParam(p + "m_strCameraModel", a.m_strCameraModel);
    doc.SetStringParam(p + "m_strLensMaker", a.m_strLensMaker);
    doc.SetStringParam(p + "m_strLensModel", a.m_strLensModel);
    doc.SetFloatParam(p + "m_dFocalLength", a.m_dFocalLength);
    doc.SetFloatParam(p + "m_dAperture", a.m_dAperture);
    doc.SetFloatParam(p + "m_dFocalDistance", a.m_dFocalDistance);
    doc.SetFloatParam(p + "m_dScale", a.m_dScale);
    doc.SetIntParam(p + "m_eDistModel", a.m_eDistModel);
    for (std::size_t i = 0; i < a.m_dDistortionTerms.size(); ++i)
        doc.SetFloatParam(p + "m_dDistortionTerms[" + std::to_string(i) + "]", a.m_dDistortionTerms[i]);
    doc.SetIntParam(p + "m_bDoTCA", a.m_bDoTCA);
    doc.SetIntParam(p + "m_eTCAModel", a.m_eTCAModel);
    for (std::size_t i = 0; i < a.m_dTCATerms.size(); ++i)
        doc.SetFloatParam(p + "m_dTCATerms[" + std::to_string(i) + "]", a.m_dTCATerms[i]);
}

void WriteStyle(COBRAXXMLParser& doc, const CDevelopCrossProcessParams& g, const DevelopGroupFlags& f) {
    if (!f.AnyStyle()) return;
    doc.SetIntParam(kStyleActive, g.Active);
    doc.SetIntParam(kStyleVersion, g.Version);
    if (f.CrossProcess) WriteFields(doc, g, kStyleCrossProcess);
    if (f.PhotoEffect) WriteFields(doc, g, kStylePhotoEffect);
    if (f.AddColor) WriteFields(doc, g, kStyleAddColor);
    if (f.GradientMap) WriteFields(doc, g, kStyleGradientMap);
    if (f.Grain) WriteFields(doc, g, kStyleGrain);
}

void WriteCrop(COBRAXXMLParser& doc, const CDevelopCropParams& g) {
    WriteGroup(doc, g, kCrop);
    doc.SetIntParam(kCropOrientation, g.ProportionOrientation);
}

void WriteRedEye(COBRAXXMLParser& doc, const CDevelopRedEyeParams& g) {
    const std::size_t n = g.EyePositions.size();
    std::vector<double> x(n), y(n), sizes(n, 0.0), amounts(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = g.EyePositions[i].X;
        y[i] = g.EyePositions[i].Y;
        // The lists run in parallel; a shorter one reads as 0 past its end.
        if (i < g.EyeSizes.size()) sizes[i] = g.EyeSizes[i];
        if (i < g.EyeDarkeningAmounts.size()) amounts[i] = g.EyeDarkeningAmounts[i];
    }
    const auto count = static_cast<std::int32_t>(n);
    doc.SetIntParam("RedEye.Active", g.Active);
    doc.SetIntParam("RedEye.Version", g.Version);
    doc.SetIntParam("RedEye.EyeCount", count);
    doc.SetFloatArrayParam("RedEye.EyePositionsX", x.data(), count);
    doc.SetFloatArrayParam("RedEye.EyePositionsY", y.data(), count);
    doc.SetFloatArrayParam("RedEye.EyeSizes", sizes.data(), count);
    doc.SetFloatArrayParam("RedEye.EyeDarkeningAmounts", amounts.data(), count);
}

void WriteLUT(COBRAXXMLParser& doc, const CDevelopLUTParams& g) {
    doc.SetIntParam("LUT.Active", g.Active);
    doc.SetIntParam("LUT.Version", g.Version);
    doc.SetStringParam("LUT.Title", g.Title);
    doc.SetIntArrayParam("LUT.Extents", g.Extents.data(), 3);
    doc.SetFloatingPointArrayParam("LUT.Data", g.Data.data(), static_cast<std::int32_t>(g.Data.size()));
    doc.SetIntParam("LUT.Opacity", g.Opacity);
    doc.SetIntParam("LUT.BlendMode", g.BlendMode);
}

// An entry of a gradient group that changes nothing is written inactive.
bool ChangesNothing(const CSelectiveAdjustment& a) {
    if (a.Exposure != 0.0 || a.FillLight != 0.0 || a.Contrast != 0 || a.Saturation != 0 || a.Vibrance != 0)
        return false;
    if (a.HasBandAdjustments() || HasNonIdentityCurves(a)) return false;
    return a.Clarity == 0 && a.Sharpness == 0 && a.Temp == 0 && a.Tint == 0 && a.Feature9 == 0 &&
           a.OverlaySaturation == 0.0f;
}

void WriteSelectiveGroup(COBRAXXMLParser& doc, const CDevelopParams& params, int g) {
    const CSelectiveAdjustmentGroup& group = params.GetGroup(g);
    const std::string name = CDevelopParams::GroupKey(g);
    const bool tuning = g < CDevelopParams::kFirstDetailGroup;
    const bool gradient = g % 3 != 0;
    const bool radial = g % 3 == 2;
    doc.SetIntParam(name + ".Version", group.Version);
    doc.SetIntParam(name + ".Active", group.Active);
    for (int i = 0; i < CSelectiveAdjustmentGroup::kRecords; ++i) {
        const CSelectiveAdjustment& a = group.Adjustments[static_cast<std::size_t>(i)];
        doc.SetIntParam(EntryKey(name, i, "Enabled"), a.Enabled);
        if (!a.Enabled) continue;
        doc.SetIntParam(EntryKey(name, i, "Active"), gradient && ChangesNothing(a) ? 0 : a.Active);
        if (radial) doc.SetIntParam(EntryKey(name, i, "Feathering"), a.Feathering);
        if (tuning) {
            doc.SetFloatParam(EntryKey(name, i, "Exposure"), a.Exposure);
            doc.SetIntParam(EntryKey(name, i, "Saturation"), a.Saturation);
            doc.SetIntParam(EntryKey(name, i, "Contrast"), a.Contrast);
            doc.SetFloatParam(EntryKey(name, i, "FillLight"), a.FillLight);
            doc.SetIntParam(EntryKey(name, i, "Clarity"), a.Clarity);
            doc.SetIntParam(EntryKey(name, i, "Temp"), a.Temp);
            doc.SetIntParam(EntryKey(name, i, "Tint"), a.Tint);
            doc.SetFloatParam(EntryKey(name, i, "OverlaySaturation"), a.OverlaySaturation);
            doc.SetFloatParam(EntryKey(name, i, "OverlayHue"), a.OverlayHue);
            doc.SetIntParam(EntryKey(name, i, "Vibrance"), a.Vibrance);
            for (const BandKey& b : TuningBandKeys())
                doc.SetIntParam(EntryKey(name, i, b.name), a.Bands[static_cast<std::size_t>(b.index)]);
            WriteSelectiveAdjustmentCurves(doc, group, i, name);
        } else {
            doc.SetIntParam(EntryKey(name, i, "Sharpness"), a.Sharpness);
        }
        doc.SetIntParam(EntryKey(name, i, "NumStrokes"), static_cast<std::int32_t>(a.Strokes.size()));
        for (std::size_t k = 0; k < a.Strokes.size(); ++k)
            doc.SetStringParam(StrokeKey(name, i, static_cast<int>(k)), group.GetStroke(i, static_cast<int>(k)));
    }
}

void WriteCloneHeal(COBRAXXMLParser& doc, const CDevelopCloneHealParams& g) {
    doc.SetIntParam(kCloneHealVersion, g.Version);
    doc.SetIntParam(kCloneHealActive, g.Active);
    doc.SetIntParam(kCloneHealCount, static_cast<std::int32_t>(g.Strokes.size()));
    for (std::size_t k = 0; k < g.Strokes.size(); ++k)
        doc.SetStringParam(CloneHealStrokeKey(static_cast<int>(k)), g.Strokes[k]);
}

}  // namespace

void WriteSelectiveAdjustmentCurves(COBRAXXMLParser& doc, const CSelectiveAdjustmentGroup& group, int entry,
                                    std::string_view groupName) {
    if (entry < 0 || entry >= static_cast<int>(group.Adjustments.size())) return;
    const CSelectiveAdjustment& a = group.Adjustments[static_cast<std::size_t>(entry)];
    const Curve* curves[4] = {&a.CurveRGB, &a.CurveR, &a.CurveG, &a.CurveB};
    for (std::size_t c = 0; c < 4; ++c)
        doc.SetIntParam(EntryKey(groupName, entry, std::string("Curves.") + kCurveNames[c] + "NodeCount"),
                        static_cast<std::int32_t>(curves[c]->size()));
    for (std::size_t c = 0; c < 4; ++c) {
        std::vector<float> x, y;
        for (const CurveNode& n : *curves[c]) {
            x.push_back(n.x);
            y.push_back(n.y);
        }
        const auto count = static_cast<std::int32_t>(x.size());
        doc.SetFloatingPointArrayParam(EntryKey(groupName, entry, std::string("Curves.") + kCurveNames[c] + "NodesX"),
                                       x.data(), count);
        doc.SetFloatingPointArrayParam(EntryKey(groupName, entry, std::string("Curves.") + kCurveNames[c] + "NodesY"),
                                       y.data(), count);
    }
}

bool WriteDevelopSettings(const CDevelopParams& p, const DevelopGroupFlags& f, std::string& text) {
    COBRAXXMLParser doc;
    doc.NewCommand("Develop");
    doc.SetStringParam("Platform", p.Platform == CDevelopParams::kPlatformMac       ? "Mac"
                                   : p.Platform == CDevelopParams::kPlatformWindows ? "Windows"
                                                                                    : "");
    WriteExposure(doc, p.Exposure, f);
    if (f.WhiteBalance) WriteGroup(doc, p.WhiteBalance, kWhiteBalance);
    if (f.ToneCurves) WriteToneCurves(doc, p.ToneCurves, "ToneCurves.", false);
    if (f.BrightnessContrastCurves) WriteToneCurves(doc, p.BrightnessContrastCurves, "BrightnessContrastCurves.", true);
    if (f.ColorProfile) {
        doc.SetIntParam("ColorProfile.Active", p.ColorProfile.Active);
        doc.SetIntParam("ColorProfile.Version", p.ColorProfile.Version);
        doc.SetStringParam("ColorProfile.ProfileName", p.ColorProfile.ProfileName);
    }
    if (f.AdvancedHSL) WriteAdvancedHSL(doc, p.AdvancedHSL);
    if (f.AdvancedBlackAndWhite) WriteBlackAndWhite(doc, p.AdvancedBlackAndWhite);
    if (f.Lighting) WriteLighting(doc, p.Lighting);
    if (f.SplitTone) WriteGroup(doc, p.SplitTone, kSplitTone);
    if (f.Sharpening) WriteGroup(doc, p.Sharpening, kSharpening);
    if (f.NoiseReduction) WriteGroup(doc, p.NoiseReduction, kNoiseReduction);
    if (f.SkinTune) WriteGroup(doc, p.SkinTune, kSkinTune);
    if (f.ChromaticAberration) WriteGroup(doc, p.ChromaticAberration, kChromaticAberration);
    if (f.LensDistortion) WriteLensDistortion(doc, p.LensDistortion);
    if (f.Rotation) WriteGroup(doc, p.Rotation, kRotation);
    if (f.Perspective) WriteGroup(doc, p.Perspective, kPerspective);
    if (f.Vignette) WriteGroup(doc, p.Vignette, kVignette);
    if (f.PostCropVignette) WriteGroup(doc, p.PostCropVignette, kPostCropVignette);
    if (f.SoftFocus) WriteGroup(doc, p.SoftFocus, kSoftFocus);
    WriteStyle(doc, p.CrossProcess, f);
    if (f.Crop) WriteCrop(doc, p.Crop);
    if (f.RedEye) WriteRedEye(doc, p.RedEye);
    if (f.LUT) WriteLUT(doc, p.LUT);
    if (f.TuningBrushes) WriteSelectiveGroup(doc, p, CDevelopParams::TuningBrushes);
    if (f.CloneHeal) WriteCloneHeal(doc, p.CloneHeal);
    for (int g = CDevelopParams::TuningGradients; g < CDevelopParams::kGroupCount; ++g)
        if (f.SelectiveGroup(g)) WriteSelectiveGroup(doc, p, g);
    text.clear();
    doc.ToString(text);
    return true;
}

bool WriteDevelopSettings(const CDevelopParams& params, std::string& text) {
    DevelopGroupFlags all;
    InitDevelopGroupFlags(all);
    return WriteDevelopSettings(params, all, text);
}
