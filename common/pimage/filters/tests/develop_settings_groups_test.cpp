// The develop settings groups: defaults, Init and the comparison rules of
// each group, and the settings object built from them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

template <class T>
void ExpectInitRestoresDefaults(bool keepsActive) {
    T fresh;
    EXPECT_EQ(fresh.Version, 9);
    EXPECT_EQ(fresh.Active, 0);
    T changed;
    changed.Active = 1;
    changed.Version = 3;
    changed.Init();
    EXPECT_EQ(changed.Version, 9);
    EXPECT_EQ(changed.Active, keepsActive ? 1 : 0);
    changed.Active = 0;
    EXPECT_TRUE(changed.Equals(fresh));
}

}  // namespace

TEST(DevelopSettingsGroups, InitRestoresDefaultsAndOnlyTwoGroupsKeepTheirActiveFlag) {
    ExpectInitRestoresDefaults<CDevelopExposureParams>(false);
    ExpectInitRestoresDefaults<CDevelopWhiteBalanceParams>(false);
    ExpectInitRestoresDefaults<CDevelopAdvancedHSLParams>(true);
    ExpectInitRestoresDefaults<CDevelopAdvancedBlackAndWhiteParams>(true);
    ExpectInitRestoresDefaults<CDevelopColorProfileParams>(false);
    ExpectInitRestoresDefaults<CDevelopLightingParams>(false);
    ExpectInitRestoresDefaults<CDevelopSharpeningParams>(false);
    ExpectInitRestoresDefaults<CDevelopNoiseReductionParams>(false);
    ExpectInitRestoresDefaults<CDevelopSkinTuneParams>(false);
    ExpectInitRestoresDefaults<CDevelopLUTParams>(false);
    ExpectInitRestoresDefaults<CDevelopPostCropVignetteParams>(false);
    ExpectInitRestoresDefaults<CDevelopSoftFocusParams>(false);
    ExpectInitRestoresDefaults<CDevelopCrossProcessParams>(false);
    ExpectInitRestoresDefaults<CDevelopRedEyeParams>(false);
    ExpectInitRestoresDefaults<CDevelopSplitToneParams>(false);
    ExpectInitRestoresDefaults<CDevelopCropParams>(false);
    ExpectInitRestoresDefaults<CDevelopRotationParams>(false);
    ExpectInitRestoresDefaults<CDevelopPerspectiveParams>(false);
    ExpectInitRestoresDefaults<CDevelopVignetteParams>(false);
    ExpectInitRestoresDefaults<CDevelopChromaticAberrationParams>(false);
    ExpectInitRestoresDefaults<CDevelopCloneHealParams>(false);
    ExpectInitRestoresDefaults<CDevelopToneCurveParams>(false);
}

TEST(DevelopSettingsGroups, DefaultsThatShape) {
    CDevelopAdvancedHSLParams hsl;
    EXPECT_EQ(hsl.Mode, -1);
    EXPECT_EQ(hsl.NumSaturationNodes, 2);
    EXPECT_EQ(hsl.HueNodesX[1], 1.0);
    EXPECT_EQ(hsl.BrightnessNodesY[0], 0.5);
    EXPECT_EQ(hsl.BrightnessNodesY[2], 0.0);
    CDevelopLightingParams lighting;
    EXPECT_EQ(lighting.CurvesValid, 1);
    EXPECT_EQ(lighting.DarkeningCurve[255], 1.0);
    CDevelopCrossProcessParams style;
    EXPECT_EQ(style.GradientMapColorDark, 0xFF0000);
    EXPECT_EQ(style.GradientMapColorLight, 31999);
    CDevelopToneCurveParams tone(CDevelopToneCurveParams::kToneCurve), camera(CDevelopToneCurveParams::kCameraCurve);
    EXPECT_EQ(tone.Curves[CDevelopToneCurveParams::kB].NodeCount, 2);
    EXPECT_EQ(tone.Curves[CDevelopToneCurveParams::kRGB].NodesY[1], 1.0);
    EXPECT_EQ(camera.Curves[CDevelopToneCurveParams::kRGB].NodeCount, 0);
    CDevelopNoiseReductionParams nr;
    nr.DenoiseLevelsB[1].Values[3] = 7;  // the fourth value is the caller's
    nr.DenoiseLevelsA[0].Values[1] = 0;
    nr.Init();
    EXPECT_EQ(nr.DenoiseLevelsA[0].Values[1], 200);
    EXPECT_EQ(nr.DenoiseLevelsB[1].Values[4], 0.8);
    EXPECT_EQ(nr.DenoiseLevelsB[1].Counts[1], 5);
    EXPECT_EQ(nr.DenoiseLevelsB[1].Values[3], 7);
}

TEST(DevelopSettingsGroups, SharpeningWithDefaultSharpening) {
    CDevelopSharpeningParams s;
    s.InitWithDefaultSharpening(1);
    EXPECT_EQ(std::tie(s.Active, s.Amount, s.Radius, s.Detail), std::make_tuple(1, 75, 2, 50));
    s.InitWithDefaultSharpening(0);
    EXPECT_TRUE(s.Equals(CDevelopSharpeningParams()));
}

TEST(DevelopSettingsGroups, ComparisonRules) {
    struct Case {
        const char* what;
        bool (*compare)();
        bool equal;
    };
    const Case cases[] = {
        {"as-shot balances ignore the custom temperature",
         [] {
             CDevelopWhiteBalanceParams a, b;
             b.Temperature = 7000;
             return a.Equals(b);
         },
         true},
        {"custom balances compare the temperature",
         [] {
             CDevelopWhiteBalanceParams a, b;
             a.AsShot = b.AsShot = 0;
             b.Temperature = 7000;
             return a.Equals(b);
         },
         false},
        {"HSL mode -1 matches any mode",
         [] {
             CDevelopAdvancedHSLParams a, b;
             b.Mode = 3;
             return a.Equals(b) && b.Equals(a);
         },
         true},
        {"HSL modes 1 and 3 differ",
         [] {
             CDevelopAdvancedHSLParams a, b;
             a.Mode = 1;
             b.Mode = 3;
             return a.Equals(b);
         },
         false},
        {"HSL 256-entry curves are not compared",
         [] {
             CDevelopAdvancedHSLParams a, b;
             b.HueCurve[17] = 40;
             return a.Equals(b);
         },
         true},
        {"node x within 1e-5 relative",
         [] {
             CDevelopAdvancedHSLParams a, b;
             a.SaturationNodesX[0] = 0.1;
             b.SaturationNodesX[0] = 0.1000005;
             return a.Equals(b);
         },
         true},
        {"node x beyond 1e-5 relative",
         [] {
             CDevelopAdvancedHSLParams a, b;
             a.SaturationNodesX[0] = 0.1;
             b.SaturationNodesX[0] = 0.1001;
             return a.Equals(b);
         },
         false},
        {"nodes past the count are not compared",
         [] {
             CDevelopAdvancedHSLParams a, b;
             b.HueNodesY[2] = 0.9;
             return a.Equals(b);
         },
         true},
        {"lighting: other's mode -1 excuses CurvesValid, simple values compared",
         [] {
             CDevelopLightingParams a, b;
             a.CurvesValid = 0;
             b.BrighteningCurve[4] = 3.0;  // not compared: a's curves are not valid
             return a.Equals(b);
         },
         true},
        {"lighting: CurvesValid differs and other's mode is set",
         [] {
             CDevelopLightingParams a, b;
             a.CurvesValid = 0;
             b.Mode = 2;
             return a.Equals(b);
         },
         false},
        {"lighting: valid curves are compared",
         [] {
             CDevelopLightingParams a, b;
             b.DarkeningCurve[200] = 0.5;
             return a.Equals(b);
         },
         false},
        {"red-eye positions within 0.001",
         [] {
             CDevelopRedEyeParams a, b;
             a.EyePositions = {{0.5, 0.5}};
             b.EyePositions = {{0.5009, 0.5}};
             a.EyeSizes = b.EyeSizes = {0.1};
             return a.Equals(b);
         },
         true},
        {"red-eye positions 0.001 apart",
         [] {
             CDevelopRedEyeParams a, b;
             a.EyePositions = {{0.25, 0.5}};
             b.EyePositions = {{0.25, 0.501}};
             return a.Equals(b);
         },
         false},
        {"red-eye NaN position",
         [] {
             CDevelopRedEyeParams a, b;
             a.EyePositions = b.EyePositions = {{std::nan(""), 0.5}};
             return a.Equals(b);
         },
         false},
        {"LUT titles differing in case",
         [] {
             CDevelopLUTParams a, b;
             a.Title = "Warm";
             b.Title = "warm";
             return a.Equals(b);
         },
         false},
        {"LUT data nearly equal",
         [] {
             CDevelopLUTParams a, b;
             a.Data = {0.5f, 0.25f};
             b.Data = {0.5f, 0.2500001f};
             return a.Equals(b);
         },
         true},
        {"exposure compares its keyless integers",
         [] {
             CDevelopExposureParams a, b;
             b.MidLevel = 51;
             return a.Equals(b);
         },
         false},
        {"noise reduction ignores its working tables",
         [] {
             CDevelopNoiseReductionParams a, b;
             b.DenoiseLevelsA[2].Values[0] = 4;
             b.UnnamedWeight = 0.9;
             return a.Equals(b);
         },
         true},
        {"profile names are case-sensitive",
         [] {
             CDevelopColorProfileParams a, b;
             a.ProfileName = "DuvPhoto.icm";
             b.ProfileName = "duvphoto.icm";
             return a.Equals(b);
         },
         false},
        {"tone curves compare the nodes in use",
         [] {
             CDevelopToneCurveParams a, b;
             b.Curves[CDevelopToneCurveParams::kG].NodesY[1] = 0.9;
             return a.Equals(b);
         },
         false},
        {"lens distortion without automatic correction ignores the profile",
         [] {
             CDevelopLensDistortionParams a, b;
             b.Auto->m_strLensModel = "x";
             return a.Equals(b);
         },
         true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.compare(), c.equal) << c.what;
}

// ---- the settings object ----

TEST(DevelopParams, EntriesGetTheSettingsDefaultsABareRecordKeepsZeros) {
    const CSelectiveAdjustment bare;
    EXPECT_EQ(bare.Feathering, 0);
    EXPECT_EQ(bare.OverlayHue, 0.0f);
    EXPECT_EQ(bare.CurveTables[0][200], 0);
    const CDevelopParams dev;
    for (int g = 0; g < CDevelopParams::kGroupCount; ++g) {
        const CSelectiveAdjustmentGroup& group = dev.GetGroup(g);
        EXPECT_EQ(group.Adjustments.size(), 8u);
        EXPECT_EQ(group.EditorState[CSelectiveAdjustmentGroup::kToolKind], 2 + g % 3) << g;
        EXPECT_EQ(group.EditorState[CSelectiveAdjustmentGroup::kTarget], g < 3 ? 2 : 3) << g;
        const CSelectiveAdjustment& e = group.Adjustments[7];
        EXPECT_EQ(e.Feathering, 30);
        EXPECT_FLOAT_EQ(e.OverlayHue, 0.3f);
        EXPECT_EQ(e.CurveTables[2][200], 200);
    }
    EXPECT_EQ(dev.Platform, CDevelopParams::kPlatformWindows);
    EXPECT_EQ(dev.Sharpening.Active, 0);
    const CDevelopParams raw(1);
    EXPECT_EQ(raw.Sharpening.Active, 1);
    EXPECT_EQ(raw.Sharpening.Amount, 75);
}

TEST(DevelopParams, ResetDropsEverythingButTheAlwaysKeptActiveFlags) {
    CDevelopParams dev;
    const CDevelopParams fresh;
    dev.Platform = 0;
    dev.Exposure.Exposure = 1.5;
    dev.Crop.Left = 0.2;
    dev.LUT.Data = {1, 2, 3};
    dev.NoEffectStage = 1;
    dev.AdvancedHSL.Active = 1;
    CSelectiveAdjustmentGroup& brushes = dev.GetGroup(CDevelopParams::TuningBrushes);
    brushes.Active = 1;
    brushes.Version = 4;
    brushes.AddStroke(2, "stroke");
    brushes.Adjustments[2].Enabled = brushes.Adjustments[2].Active = 1;
    brushes.Adjustments[2].Mask = ft::MakeConst(2, 2, 8, 255);
    brushes.Adjustments[2].Exposure = 0.7;
    EXPECT_FALSE(dev.Equals(fresh));
    dev.Reset(0);
    EXPECT_EQ(dev.AdvancedHSL.Active, 1);  // Init keeps it
    dev.AdvancedHSL.Active = 0;
    EXPECT_TRUE(dev.Equals(fresh));
    EXPECT_TRUE(dev.GetGroup(CDevelopParams::TuningBrushes).Adjustments[2].Mask.IsEmpty());
}

TEST(DevelopParams, EveryGroupTakesPartInTheComparison) {
    using Change = void (*)(CDevelopParams&);
    const Change changes[] = {
        [](CDevelopParams& d) { d.Platform = 0; },
        [](CDevelopParams& d) { d.Exposure.Dehaze = 1; },
        [](CDevelopParams& d) { d.WhiteBalance.Strength = 50; },
        [](CDevelopParams& d) { d.AdvancedHSL.VerticalHue = 1; },
        [](CDevelopParams& d) { d.AdvancedBlackAndWhite.TintHue = 1; },
        [](CDevelopParams& d) { d.ColorProfile.ProfileName = "DuvPhoto.icm"; },
        [](CDevelopParams& d) { d.ToneCurves.Curves[0].Gamma = 1.2; },
        [](CDevelopParams& d) { d.BrightnessContrastCurves.Active = 1; },
        [](CDevelopParams& d) { d.Lighting.LegacyZevodOD = 1; },
        [](CDevelopParams& d) { d.Sharpening.Amount = -20; },
        [](CDevelopParams& d) { d.NoiseReduction.Color = 0.3; },
        [](CDevelopParams& d) { d.SkinTune.Glow = 3; },
        [](CDevelopParams& d) { d.LUT.Opacity = 50; },
        [](CDevelopParams& d) { d.ChromaticAberration.Unnamed[3] = 1; },
        [](CDevelopParams& d) { d.LensDistortion.Correction = 5; },
        [](CDevelopParams& d) { d.Rotation.Rotate90 = -1; },
        [](CDevelopParams& d) { d.Perspective.TrapezoidV = 2; },
        [](CDevelopParams& d) { d.Vignette.Strength = 10; },
        [](CDevelopParams& d) { d.PostCropVignette.Roundness = 0.3; },
        [](CDevelopParams& d) { d.SoftFocus.TonalWidth = 0.6; },
        [](CDevelopParams& d) { d.CrossProcess.GrainSize = 3; },
        [](CDevelopParams& d) { d.Crop.Bottom = 0.5; },
        [](CDevelopParams& d) { d.RedEye.EyeSizes = {0.1}; },
        [](CDevelopParams& d) { d.CloneHeal.Strokes = {"s"}; },
        [](CDevelopParams& d) { d.SplitTone.Balance = 5; },
        [](CDevelopParams& d) { d.NoEffectStage = 1; },
        [](CDevelopParams& d) { d.GetGroup(CDevelopParams::DetailRadialGradients).Adjustments[1].Sharpness = 9; },
    };
    const CDevelopParams fresh;
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        CDevelopParams d;
        changes[i](d);
        EXPECT_FALSE(d.Equals(fresh)) << "change " << i;
        const CFilterParams& base = d;
        EXPECT_FALSE(base.Equals(fresh)) << "change " << i;
        CDevelopParams copy(d);
        EXPECT_TRUE(copy.Equals(d)) << "change " << i;
    }
    CDevelopParams local;
    local.GetGroup(CDevelopParams::TuningGradients).Active = 1;
    EXPECT_FALSE(local.Equals(fresh));
    EXPECT_TRUE(local.EqualsExceptSelective(fresh));
}

TEST(DevelopParams, EffectStageAndDetailAdjustments) {
    using Set = void (*)(CDevelopParams&);
    const std::pair<Set, bool> cases[] = {
        {[](CDevelopParams&) {}, false},
        {[](CDevelopParams& d) { d.SkinTune.Smoothing = 10; }, false},  // group off
        {[](CDevelopParams& d) { d.SkinTune.Active = 1, d.SkinTune.Glow = 10; }, true},
        {[](CDevelopParams& d) { d.Exposure.Active = 1, d.Exposure.Dehaze = 5; }, true},
        {[](CDevelopParams& d) { d.LUT.Active = 1, d.LUT.Extents = {2, 2, 2}; }, false},  // no data
        {[](CDevelopParams& d) { d.LUT.Active = 1, d.LUT.Extents = {1, 1, 1}, d.LUT.Data = {0, 0, 0}; }, true},
        {[](CDevelopParams& d) { d.CrossProcess.Active = 1, d.CrossProcess.EnableGradientMap = 1; }, true},
        {[](CDevelopParams& d) { d.CrossProcess.Active = 1, d.CrossProcess.GrainAmount = 20; }, true},
        {[](CDevelopParams& d) { d.CrossProcess.Active = 1, d.CrossProcess.CrossProcessStrength = 0.5; }, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CDevelopParams d;
        cases[i].first(d);
        EXPECT_EQ(d.HasEffectStage(), cases[i].second) << i;
    }
    CDevelopParams d;
    CSelectiveAdjustmentGroup& g = d.GetDetailGroup(1);
    g.Adjustments[4].Enabled = g.Adjustments[4].Active = 1;
    EXPECT_FALSE(d.HasActiveDetailAdjustments());  // the group is off
    g.Active = 1;
    EXPECT_TRUE(d.HasActiveDetailAdjustments());
    g.Adjustments[4].Mask = ft::MakeConst(2, 2, 8, 1);
    d.ReleaseSelectiveMasks();
    EXPECT_TRUE(g.Adjustments[4].Mask.IsEmpty());
    EXPECT_EQ(d.GetSelectiveGroups()[4], &g);
}

TEST(DevelopParams, DefaultRawSettingsComeFromTheInstalledSource) {
    SetDevelopRawDefaultsSource([](std::string_view camera, CDevelopParams& defaults, DevelopGroupFlags& groups) {
        if (camera != "Generic") return false;
        defaults.Sharpening.Active = 1;
        defaults.Sharpening.Amount = 30;
        defaults.Exposure.Contrast = 12;
        defaults.Exposure.Exposure = 0.5;  // not selected below
        groups.Sharpening = 1;
        groups.Contrast = 1;
        return true;
    });
    const CDevelopParams raw(1), other(0);
    SetDevelopRawDefaultsSource(nullptr);
    EXPECT_EQ(raw.Sharpening.Amount, 30);
    EXPECT_EQ(raw.Exposure.Contrast, 12);
    EXPECT_EQ(raw.Exposure.Exposure, 0.0);
    EXPECT_EQ(other.Exposure.Contrast, 0);
    EXPECT_EQ(CDevelopParams(1).Sharpening.Amount, 75);
}
