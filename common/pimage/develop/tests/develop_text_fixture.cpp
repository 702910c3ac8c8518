#include "common/pimage/develop/tests/develop_text_fixture.h"

#include "core/xml/cobrax_xml_parser.h"

namespace devtest {

std::string Doc(std::initializer_list<std::string> params) {
    std::string text = "<?xml version=\"1.0\"?><command><name>Develop</name><parameters>";
    for (const std::string& p : params) text += p;
    return text + "</parameters></command>";
}

std::string Array(const std::string& kind, const std::string& key, const std::string& text) {
    return "<" + kind + " id=\"" + key + "\">" + text + "</" + kind + ">";
}

std::string Int(const std::string& key, const std::string& value) { return Array("int", key, value); }
std::string Float(const std::string& key, const std::string& value) { return Array("float", key, value); }
std::string Str(const std::string& key, const std::string& value) { return Array("string", key, value); }

std::vector<std::string> Keys(const std::string& text) {
    COBRAXXMLParser doc;
    std::vector<std::string> keys;
    if (!doc.Parse(text) || !doc.Parameters()) return keys;
    const qel::CXMLNode* params = doc.Parameters();
    for (std::size_t i = 0; i < params->ChildCount(); ++i) {
        const qel::CXMLNode* c = params->ChildAt(i);
        const qel::CXMLAttribute* id = c->FindAttribute("id");
        keys.push_back(c->GetName() + ":" + (id ? id->GetValue() : ""));
    }
    return keys;
}

std::string ValueOf(const std::string& text, const std::string& kind, const std::string& id) {
    // Read from the text itself: a parser would drop the trailing blanks.
    const std::string open = "<" + kind + " id=\"" + id + "\"";
    const std::size_t at = text.find(open);
    if (at == std::string::npos) return "";
    const std::size_t end = at + open.size();
    if (text.compare(end, 3, " />") == 0) return "<self-closing>";
    const std::size_t close = text.find("</" + kind + ">", end);
    return close == std::string::npos ? "" : text.substr(end + 1, close - end - 1);
}

CDevelopParams EveryGroupSet() {
    CDevelopParams d;
    d.Platform = CDevelopParams::kPlatformMac;
    CDevelopExposureParams& e = d.Exposure;
    e.Active = 1, e.Treatment = 1, e.Exposure = 0.75, e.HighlightRecovery = 0.25, e.FillLight = 0.5;
    e.Contrast = -20, e.Saturation = 15, e.Dehaze = 30, e.Vibrance = -5, e.ClarityStrength = 0.125;
    d.WhiteBalance.Active = 1, d.WhiteBalance.AsShot = 0, d.WhiteBalance.Temperature = 6500;
    d.WhiteBalance.Tint = -12, d.WhiteBalance.Strength = 80;
    for (CDevelopToneCurveParams* g : {&d.ToneCurves, &d.BrightnessContrastCurves}) {
        g->Active = 1;
        DevelopToneCurve& c = g->Curves[CDevelopToneCurveParams::kG];
        c.NodeCount = 3;
        c.NodesX[0] = 0, c.NodesX[1] = 0.5, c.NodesX[2] = 1;
        c.NodesY[0] = 0.125, c.NodesY[1] = 0.625, c.NodesY[2] = 1;
        c.Gamma = 1.25, c.BlackPoint = 4, c.WhitePoint = 250;
    }
    d.BrightnessContrastCurves.UseLegacyCameraCurve = 1;
    d.ColorProfile.Active = 1, d.ColorProfile.ProfileName = "ColorMatchRGB.icc";
    CDevelopAdvancedHSLParams& h = d.AdvancedHSL;
    h.Active = 1, h.Mode = 1;
    h.SaturationCurve[10] = 7, h.HueCurve[255] = -3, h.BrightnessCurve[0] = 9;
    h.SaturationSliders[7] = 1, h.BrightnessSliders[0] = 2, h.HueSliders[3] = -3, h.ContrastSliders[4] = 4;
    h.BalanceSliders[5] = 5;
    h.iNumHueNodes = 3, h.HueNodesX[2] = 0.75, h.HueNodesY[2] = 0.25;
    h.VerticalSaturation = 1, h.VerticalBrightness = 2, h.VerticalHue = 3;
    d.AdvancedBlackAndWhite.Active = 1, d.AdvancedBlackAndWhite.BrightnessBandValues[2] = 40;
    d.AdvancedBlackAndWhite.ContrastBalanceBandValues[6] = -8, d.AdvancedBlackAndWhite.TintHue = 200;
    CDevelopLightingParams& l = d.Lighting;
    l.Active = 1, l.Mode = 1, l.BrighteningCurve[100] = 1.5, l.DarkeningCurve[3] = 0.5;
    l.SimpleShadows = 0.25, l.ZevodODDarkening = 0.5, l.NumEQPoints = 3;
    l.BrighteningEQPoints = {0.25, 0.5, 0.75}, l.DarkeningEQPoints = {1, 2, 3};
    l.ZevodODIsAutoDarkenCurve = 0, l.DarkeningAmp = 2, l.BrighteningComp = 0.375;
    d.SplitTone.Active = 1, d.SplitTone.ShadowsHue = 210, d.SplitTone.Balance = -30;
    d.Sharpening.Active = 1, d.Sharpening.Amount = -40, d.Sharpening.Detail = 20;
    d.NoiseReduction.Active = 1, d.NoiseReduction.Luma = 0.5, d.NoiseReduction.Color = 0.25;
    d.NoiseReduction.PreserveDetailThreshold = 0.5;
    d.SkinTune.Active = 1, d.SkinTune.Smoothing = 20, d.SkinTune.Radius = 70;
    d.ChromaticAberration.Active = 1, d.ChromaticAberration.RedCyan = -3, d.ChromaticAberration.DefringeColor = 60;
    CDevelopLensDistortionParams& ld = d.LensDistortion;
    ld.Active = 1, ld.Correction = 12, ld.AutoCorrectionEnabled = 1, ld.LegacyScaleCalculation = 1;
    ld.Auto->strCameraMaker = "Maker & Sons", ld.Auto->m_strLensModel = "Lens <1>";
    ld.Auto->m_dFocalLength = 35, ld.Auto->m_dDistortionTerms = {0.125, -0.25, 0.5};
    ld.Auto->m_bDoTCA = 1, ld.Auto->m_eTCAModel = 2, ld.Auto->m_dTCATerms[5] = 1.5;
    d.Rotation.Active = 1, d.Rotation.Rotate90 = -1, d.Rotation.StraightenAngle = 2.5;
    d.Perspective.Active = 1, d.Perspective.TrapezoidH = 7;
    d.Vignette.Active = 1, d.Vignette.Strength = -20;
    d.PostCropVignette.Active = 1, d.PostCropVignette.Roundness = 0.25;
    d.SoftFocus.Active = 1, d.SoftFocus.Strength = 0.5;
    CDevelopCrossProcessParams& s = d.CrossProcess;
    s.Active = 1, s.CrossProcessStrength = 0.5, s.EnablePhotoEffect = 1, s.PhotoEffect = 12;
    s.AddColorColor = 0x112233, s.GradientMapColorDark = 0x445566, s.GrainSize = 40;
    d.Crop.Active = 1, d.Crop.Automatic = 0, d.Crop.Left = 0.125, d.Crop.Bottom = 0.75;
    d.Crop.ProportionOrientation = 1, d.Crop.ProportionNum = 3, d.Crop.ProportionDen = 2;
    d.RedEye.Active = 1, d.RedEye.EyePositions = {{0.25, 0.5}, {0.75, 0.5}};
    d.RedEye.EyeSizes = {0.0625, 0.125}, d.RedEye.EyeDarkeningAmounts = {0.5, 1};
    d.LUT.Active = 1, d.LUT.Title = "Warm", d.LUT.Extents = {2, 1, 1}, d.LUT.Data = {0, 0.25f, 0.5f, 1, 0.75f, 0};
    d.LUT.Opacity = 60, d.LUT.BlendMode = 3;
    d.CloneHeal.Active = 1, d.CloneHeal.Strokes = {"heal one", "heal <two>"};
    for (int g = 0; g < CDevelopParams::kGroupCount; ++g) {
        CSelectiveAdjustmentGroup& group = d.GetGroup(g);
        group.Active = 1;
        CSelectiveAdjustment& a = group.Adjustments[static_cast<std::size_t>(g % 8)];
        a.Enabled = 1, a.Active = 1, a.Feathering = 45, a.Sharpness = 10 + g;
        if (g < CDevelopParams::kFirstDetailGroup) {
            a.Exposure = 0.5, a.FillLight = -0.25, a.Contrast = 3, a.Saturation = 4, a.Vibrance = 5;
            a.Clarity = 6, a.Temp = 7, a.Tint = 8, a.OverlayHue = 0.5f, a.OverlaySaturation = 0.25f;
            a.Bands[0] = 1, a.Bands[9] = 2, a.Bands[17] = 3, a.Bands[31] = 4;
            a.CurveG = {{0, 0}, {0.5f, 0.625f}, {1, 1}};
            a.Sharpness = 0;  // a tuning entry carries no sharpness
        }
        group.AddStroke(g % 8, "stroke " + std::to_string(g));
        group.AddStroke(g % 8, "second stroke");
    }
    return d;
}

}  // namespace devtest
