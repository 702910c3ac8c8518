// The settings reader on texts from outside: missing keys, older versions,
// bad numbers, wrong kinds, huge arrays and counts.
#include <gtest/gtest.h>

#include <functional>

#include "common/pimage/develop/develop_settings_text.h"
#include "common/pimage/develop/tests/develop_text_fixture.h"

using namespace devtest;

namespace {

struct ReadResult {
    bool ok = false;
    CDevelopParams params;
    DevelopGroupFlags flags;
};

ReadResult Read(const std::string& text) {
    ReadResult r;
    InitDevelopGroupFlags(r.flags);
    r.ok = ReadDevelopSettingsGroups(text, r.params, r.flags);
    return r;
}

std::string Floats(int count, const char* value) {
    std::string text = std::to_string(count) + " ";
    for (int i = 0; i < count; ++i) text += std::string(value) + " ";
    return text;
}

}  // namespace

TEST(DevelopSettingsReader, TextsThatAreNotSettings) {
    for (const char* text : {"", "not xml", "<a"}) {
        CDevelopParams p;
        p.Exposure.Exposure = 2;
        DevelopGroupFlags f;
        f.Crop = 1;
        EXPECT_FALSE(ReadDevelopSettingsGroups(text, p, f)) << text;
        EXPECT_EQ(p.Exposure.Exposure, 2.0);
        EXPECT_EQ(f.Crop, 1);
    }
    // XML but no command document: keys count as absent, and only what is
    // assigned without a key changes.
    CDevelopParams p;
    p.ColorProfile.Active = 1;
    p.ColorProfile.ProfileName = "DuvPhoto.icm";
    p.CrossProcess.AddColorColor = 77;
    p.RedEye.EyePositions = {{1, 1}};
    p.Sharpening.Amount = 12;
    DevelopGroupFlags f;
    InitDevelopGroupFlags(f);
    EXPECT_TRUE(ReadDevelopSettingsGroups("<other><int id=\"Sharpening.Amount\">3</int></other>", p, f));
    EXPECT_EQ(f.ToMask(), 0u);
    EXPECT_EQ(p.ColorProfile.ProfileName, "");
    EXPECT_EQ(p.ColorProfile.Active, 0);
    EXPECT_EQ(p.CrossProcess.AddColorColor, 0);
    EXPECT_TRUE(p.RedEye.EyePositions.empty());
    EXPECT_EQ(p.Sharpening.Amount, 12);

    const ReadResult mac = Read(Doc({Str("Platform", "Mac")}));
    EXPECT_TRUE(mac.ok);
    EXPECT_EQ(mac.params.Platform, CDevelopParams::kPlatformMac);
    EXPECT_EQ(mac.flags.ToMask(), 0u);
    EXPECT_EQ(Read(Doc({Str("Platform", "mac")})).params.Platform, CDevelopParams::kPlatformWindows);
}

TEST(DevelopSettingsReader, FlagsAndVersions) {
    struct Case {
        const char* what;
        std::string text;
        std::function<void(const ReadResult&)> check;
    };
    const Case cases[] = {
        {"one exposure key reports its own flag; the version ends at 9",
         Doc({Int("Exposure.Contrast", "25"), Int("Exposure.Version", "3")}),
         [](const ReadResult& r) {
             DevelopGroupFlags want;
             want.Contrast = 1;
             EXPECT_EQ(r.flags.ToMask(), want.ToMask());
             EXPECT_EQ(r.params.Exposure.Contrast, 25);
             EXPECT_EQ(r.params.Exposure.Version, 9);
         }},
        {"the exposure active flag alone reports nothing", Doc({Int("Exposure.Active", "1")}),
         [](const ReadResult& r) {
             EXPECT_EQ(r.flags.ToMask(), 0u);
             EXPECT_EQ(r.params.Exposure.Active, 1);
         }},
        {"skin tune keeps the version it read: none", Doc({Int("SkinTune.Smoothing", "20")}),
         [](const ReadResult& r) {
             EXPECT_EQ(r.flags.SkinTune, 1);
             EXPECT_EQ(r.params.SkinTune.Version, -1);
         }},
        {"skin tune keeps the version it read: 7", Doc({Int("SkinTune.Smoothing", "20"), Int("SkinTune.Version", "7")}),
         [](const ReadResult& r) { EXPECT_EQ(r.params.SkinTune.Version, 7); }},
        {"HSL before version 6 without a mode uses curves",
         Doc({Int("AdvancedHSL.Mode", "-1"), Int("AdvancedHSL.Version", "5")}),
         [](const ReadResult& r) {
             EXPECT_EQ(r.params.AdvancedHSL.Mode, 0);
             EXPECT_EQ(r.params.AdvancedHSL.Version, 9);
         }},
        {"HSL of version 6 keeps no mode", Doc({Int("AdvancedHSL.Mode", "-1"), Int("AdvancedHSL.Version", "6")}),
         [](const ReadResult& r) { EXPECT_EQ(r.params.AdvancedHSL.Mode, -1); }},
        {"noise reduction before version 6 is rescaled",
         Doc({Float("NoiseReduction.Luma", "0.4"), Float("NoiseReduction.Color", "0.8"),
              Int("NoiseReduction.Version", "5")}),
         [](const ReadResult& r) {
             EXPECT_DOUBLE_EQ(r.params.NoiseReduction.Luma, 0.2);
             EXPECT_DOUBLE_EQ(r.params.NoiseReduction.Color, 0.8 * 0.75);
             EXPECT_EQ(r.params.NoiseReduction.LumaStrength, 0.5);
         }},
        {"noise reduction with a strength is not rescaled",
         Doc({Float("NoiseReduction.Luma", "0.4"), Float("NoiseReduction.LumaStrength", "0.9"),
              Int("NoiseReduction.Version", "5")}),
         [](const ReadResult& r) {
             EXPECT_EQ(r.params.NoiseReduction.Luma, 0.4);
             EXPECT_EQ(r.params.NoiseReduction.LumaStrength, 0.9);
         }},
        {"equaliser count above 16 is held to 16",
         Doc({Int("Lighting.ZevodOD.NumEQPoints", "20"), Array("float-array", "Lighting.ZevodOD.BrighteningEQPoints", Floats(16, "0.5")),
              Array("float-array", "Lighting.ZevodOD.DarkeningEQPoints", Floats(16, "0.25"))}),
         [](const ReadResult& r) {
             EXPECT_EQ(r.params.Lighting.NumEQPoints, 16);
             EXPECT_EQ(r.flags.Lighting, 1);
             EXPECT_EQ(r.params.Lighting.DarkeningEQPoints[15], 0.25);
         }},
        {"equaliser arrays shorter than the count",
         Doc({Int("Lighting.ZevodOD.NumEQPoints", "16"), Array("float-array", "Lighting.ZevodOD.BrighteningEQPoints", Floats(12, "0.5")),
              Array("float-array", "Lighting.ZevodOD.DarkeningEQPoints", Floats(12, "0.5"))}),
         [](const ReadResult& r) {
             EXPECT_EQ(r.params.Lighting.NumEQPoints, 16);
             EXPECT_EQ(r.flags.Lighting, 0);
         }},
        {"response curves of 255 values are not valid",
         Doc({Array("float-array", "Lighting.BrighteningCurve", Floats(255, "1.5")),
              Array("float-array", "Lighting.DarkeningCurve", Floats(255, "1"))}),
         [](const ReadResult& r) { EXPECT_EQ(r.params.Lighting.CurvesValid, 0); }},
        {"a working profile switched on", Doc({Str("ColorProfile.ProfileName", "DuvPhoto.icm"), Int("ColorProfile.Active", "1")}),
         [](const ReadResult& r) {
             EXPECT_EQ(r.params.ColorProfile.ProfileName, "DuvPhoto.icm");
             EXPECT_EQ(r.params.ColorProfile.Active, 1);
             EXPECT_EQ(r.flags.ColorProfile, 1);
         }},
        {"a working profile switched off", Doc({Str("ColorProfile.ProfileName", "DuvPhoto.icm"), Int("ColorProfile.Active", "0")}),
         [](const ReadResult& r) {
             EXPECT_EQ(r.params.ColorProfile.ProfileName, "");
             EXPECT_EQ(r.flags.ColorProfile, 0);
         }},
        {"another profile", Doc({Str("ColorProfile.ProfileName", "Mine.icc"), Int("ColorProfile.Active", "1")}),
         [](const ReadResult& r) {
             EXPECT_EQ(r.params.ColorProfile.ProfileName, "");
             EXPECT_EQ(r.params.ColorProfile.Active, 0);
             EXPECT_EQ(r.flags.ColorProfile, 0);
         }},
        {"camera curves of an earlier version",
         Doc({Int("CameraCurves.Active", "0"), Int("CameraCurves.RGBNodeCount", "3"),
              Array("float-array", "CameraCurves.RGBNodesX", "3 0 0.5 1 "), Array("float-array", "CameraCurves.RGBNodesY", "3 0 0.75 1 "),
              Int("LensDistortion.bActive", "1")}),
         [](const ReadResult& r) {
             const CDevelopToneCurveParams& c = r.params.BrightnessContrastCurves;
             EXPECT_EQ(c.Active, 1);
             EXPECT_EQ(c.UseLegacyCameraCurve, 1);
             EXPECT_EQ(c.Curves[0].NodeCount, 3);
             EXPECT_EQ(c.Curves[0].NodesY[1], 0.75);
             EXPECT_EQ(r.flags.BrightnessContrastCurves, 1);
             EXPECT_EQ(r.params.LensDistortion.LegacyScaleCalculation, 1);
         }},
        {"crop orientation defaults to -1 when the crop is read", Doc({Float("Crop.Left", "0.25")}),
         [](const ReadResult& r) {
             EXPECT_EQ(r.params.Crop.ProportionOrientation, -1);
             EXPECT_EQ(r.params.Crop.Left, 0.25);
         }},
        {"style fields assigned without their keys", Doc({Int("Style.EnableAddColor", "1")}),
         [](const ReadResult& r) {
             EXPECT_EQ(r.flags.AddColor, 1);
             EXPECT_EQ(r.flags.CrossProcess, 0);
             EXPECT_EQ(r.params.CrossProcess.GradientMapColorLight, 0x7CFF);
         }},
        {"lens model names of older settings", Doc({Int("LensDistortion.bActive", "1"),
              Str("LensDistortion.AutoLensCorrectionParams.m_strLensModel", "FE 50mm F1.8")}),
         [](const ReadResult& r) { EXPECT_EQ(r.params.LensDistortion.Auto->m_strLensModel, "FE 50mm f/1.8"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = Read(c.text);
        ASSERT_TRUE(r.ok);
        c.check(r);
    }
}

TEST(DevelopSettingsReader, BadValues) {
    struct Case {
        const char* what;
        std::string text;
        std::function<void(const CDevelopParams&)> check;
    };
    const Case cases[] = {
        {"an int that is no number reads 0", Doc({Int("Sharpening.Radius", "abc")}),
         [](const CDevelopParams& p) { EXPECT_EQ(p.Sharpening.Radius, 0); }},
        {"an int reads its decimal prefix", Doc({Int("Sharpening.Radius", " -12px")}),
         [](const CDevelopParams& p) { EXPECT_EQ(p.Sharpening.Radius, -12); }},
        {"an int beyond the range saturates", Doc({Int("Sharpening.Radius", "99999999999")}),
         [](const CDevelopParams& p) { EXPECT_EQ(p.Sharpening.Radius, 2147483647); }},
        {"NaN and infinity count as absent",
         Doc({Float("Exposure.Exposure", "nan"), Float("Exposure.FillLight", "1e999"), Float("Crop.Right", "-inf")}),
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.Exposure.Exposure, 0.0);
             EXPECT_EQ(p.Exposure.FillLight, 0.0);
             EXPECT_EQ(p.Crop.Right, 1.0);
         }},
        {"a NaN inside an array refuses the array",
         Doc({Array("float-array", "Lighting.DarkeningCurve", "3 1 nan 1 ")}),
         [](const CDevelopParams& p) { EXPECT_EQ(p.Lighting.DarkeningCurve[1], 1.0); }},
        {"a key in an element of another kind is ignored", Doc({Float("Sharpening.Amount", "30")}),
         [](const CDevelopParams& p) { EXPECT_EQ(p.Sharpening.Amount, 0); }},
        {"an element without text is absent", Doc({"<int id=\"Sharpening.Detail\"/>"}),
         [](const CDevelopParams& p) { EXPECT_EQ(p.Sharpening.Detail, 50); }},
        {"the first of two equal keys counts", Doc({Int("Vignette.Radius", "10"), Int("Vignette.Radius", "90")}),
         [](const CDevelopParams& p) { EXPECT_EQ(p.Vignette.Radius, 10); }},
        {"an array with fewer values than it declares keeps those it has",
         Doc({Array("int-array", "AdvancedBlackAndWhite.BrightnessBandValues", "8 1 2 3 ")}),
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.AdvancedBlackAndWhite.BrightnessBandValues[2], 3);
             EXPECT_EQ(p.AdvancedBlackAndWhite.BrightnessBandValues[3], 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams p;
        ASSERT_TRUE(ReadDevelopSettings(c.text, p));
        c.check(p);
    }
}

TEST(DevelopSettingsReader, ArraysAndCountsKeepToTheirRoom) {
    const std::string text = Doc({
        Int("ToneCurves.RNodeCount", "100000"),
        Array("float-array", "ToneCurves.GNodesX", Floats(300, "0.5")),  // longer than a curve
        Array("float-array", "ToneCurves.BNodesX", Floats(3, "0.5")),
        Array("float-array", "ToneCurves.BNodesY", Floats(3, "0.25")),
        Int("AdvancedHSL.iNumHueNodes", "-7"),
        Array("int-array", "AdvancedHSL.HueSliders", "9 1 1 1 1 1 1 1 1 1 "),
        Int("LUT.Active", "1"),
        Array("int-array", "LUT.Extents", "3 1000 1000 1000 "),
        Array("floatingPoint-array", "LUT.Data", "3 0.1 0.2 0.3 "),
        Int("RedEye.EyeCount", "2000000000"),
        Array("float-array", "RedEye.EyePositionsX", "2 0.1 0.2 "),
        Array("float-array", "RedEye.EyePositionsY", "2 0.3 0.4 "),
        Array("float-array", "RedEye.EyeSizes", "1 0.5 "),
        Array("float-array", "RedEye.EyeDarkeningAmounts", "2 1 1 "),
        Int("TuningBrushes.Active", "1"),
        Int("TuningBrushes.[0].Enabled", "1"),
        Int("TuningBrushes.[0].NumStrokes", "2000000000"),
        Str("TuningBrushes.[0][5]", "far"),
        Str("TuningBrushes.[0][05]", "not a stroke key"),
        Str("TuningBrushes.[0][1]", "near"),
        Int("CloneHeal.Active", "1"),
        Int("CloneHealBrushes.NumStrokes", "1"),
        Str("CloneHealBrushes.[0]", "heal"),
        Str("CloneHealBrushes.[1]", "beyond the count"),
    });
    CDevelopParams p;
    p.LUT.Data = {9};
    DevelopGroupFlags f;
    ASSERT_TRUE(ReadDevelopSettingsGroups(text, p, f));
    const auto& curves = p.ToneCurves.Curves;
    EXPECT_EQ(curves[1].NodeCount, 256);
    EXPECT_EQ(curves[2].NodeCount, 2);   // the long array was refused
    EXPECT_EQ(curves[3].NodeCount, 3);   // as many nodes as the arrays hold
    EXPECT_EQ(p.AdvancedHSL.iNumHueNodes, 0);
    EXPECT_EQ(p.AdvancedHSL.HueSliders[0], 0);
    EXPECT_EQ(p.LUT.Extents[0], 1000);
    EXPECT_TRUE(p.LUT.Data.empty());  // not three values per table point
    EXPECT_EQ(p.RedEye.EyePositions.size(), 1u);  // only eyes given in full
    EXPECT_EQ(p.RedEye.EyeSizes.size(), 1u);
    EXPECT_EQ(p.RedEye.EyeDarkeningAmounts.size(), 1u);
    EXPECT_EQ(p.GetGroup(CDevelopParams::TuningBrushes).Adjustments[0].Strokes,
              (std::vector<std::string>{"near", "far"}));
    EXPECT_EQ(p.CloneHeal.Strokes, (std::vector<std::string>{"heal"}));
    EXPECT_EQ(f.LUT, 1);
    EXPECT_EQ(f.RedEye, 1);

    // A table with its data in full.
    CDevelopParams lut;
    ReadDevelopSettings(Doc({Int("LUT.Active", "1"), Array("int-array", "LUT.Extents", "3 1 1 2 "),
                             Array("floatingPoint-array", "LUT.Data", "6 0 0.5 1 1 0.5 0 ")}),
                        lut);
    EXPECT_EQ(lut.LUT.Data, (std::vector<float>{0, 0.5f, 1, 1, 0.5f, 0}));
}

TEST(DevelopSettingsReader, SelectiveEntries) {
    const std::string text = Doc({
        Int("TuningGradients.Active", "1"),
        Int("TuningGradients.[0].Enabled", "0"),
        Int("TuningGradients.[0].Contrast", "40"),  // a disabled entry reads nothing more
        Int("TuningGradients.[1].Enabled", "1"),
        Int("TuningGradients.[1].Contrast", "40"),
        Int("TuningGradients.[1].Curves.RGBNodeCount", "2"),
        Int("TuningGradients.[1].Curves.RNodeCount", "2"),
        Int("TuningGradients.[1].Curves.BNodeCount", "2"),  // no G count: curves kept
        Array("floatingPoint-array", "TuningGradients.[1].Curves.RNodesX", "2 0 1 "),
        Array("floatingPoint-array", "TuningGradients.[1].Curves.RNodesY", "2 1 0 "),
        Int("TuningGradients.[1].NumStrokes", "1"),
        Str("TuningGradients.[1][0]", "line"),
        Int("DetailRadialGradients.Active", "1"),
        Int("DetailRadialGradients.[3].Enabled", "1"),
        Int("DetailRadialGradients.[3].Feathering", "70"),
        Int("DetailRadialGradients.[3].Sharpness", "-30"),
    });
    CDevelopParams p;
    CSelectiveAdjustment& kept = p.GetGroup(CDevelopParams::TuningGradients).Adjustments[1];
    kept.CurveTables[0][7] = 99;
    DevelopGroupFlags f;
    ReadDevelopSettingsGroups(text, p, f);
    const CSelectiveAdjustmentGroup& g = p.GetGroup(CDevelopParams::TuningGradients);
    EXPECT_EQ(g.Adjustments[0].Contrast, 0);
    EXPECT_EQ(g.Adjustments[1].Contrast, 40);
    EXPECT_FALSE(HasNonIdentityCurves(g.Adjustments[1]));
    EXPECT_EQ(g.Adjustments[1].CurveTables[0][7], 99);
    EXPECT_EQ(g.Version, 9);
    const CSelectiveAdjustment& detail = p.GetGroup(CDevelopParams::DetailRadialGradients).Adjustments[3];
    EXPECT_EQ(detail.Feathering, 70);
    EXPECT_EQ(detail.Sharpness, -30);
    DevelopGroupFlags want;
    want.TuningGradients = want.DetailRadialGradients = 1;
    EXPECT_EQ(f.ToMask(), want.ToMask());

    // Reading the same text again appends the strokes again.
    ReadDevelopSettings(text, p);
    EXPECT_EQ(g.Adjustments[1].Strokes, (std::vector<std::string>{"line", "line"}));

    // With all four counts the curves and their tables are replaced; an
    // inverted R curve gives a falling R table.
    const std::string inverted = Doc({
        Int("TuningBrushes.Active", "1"), Int("TuningBrushes.[0].Enabled", "1"),
        Int("TuningBrushes.[0].Curves.RGBNodeCount", "2"), Int("TuningBrushes.[0].Curves.RNodeCount", "2"),
        Int("TuningBrushes.[0].Curves.GNodeCount", "2"), Int("TuningBrushes.[0].Curves.BNodeCount", "2"),
        Array("floatingPoint-array", "TuningBrushes.[0].Curves.RNodesX", "2 0 1 "),
        Array("floatingPoint-array", "TuningBrushes.[0].Curves.RNodesY", "2 1 0 "),
    });
    CDevelopParams q;
    ReadDevelopSettings(inverted, q);
    const CSelectiveAdjustment& a = q.GetGroup(CDevelopParams::TuningBrushes).Adjustments[0];
    EXPECT_EQ(a.CurveR.size(), 2u);
    EXPECT_TRUE(a.CurveRGB.empty());  // lists without arrays are empty
    EXPECT_GT(a.CurveTables[0][0], 250);
    EXPECT_LT(a.CurveTables[0][255], 5);
    EXPECT_EQ(a.CurveTables[1][100], 100);  // no spline: identity
}

TEST(DevelopSettingsReader, LensDistortionVersion) {
    EXPECT_EQ(ReadLensDistortionVersion(Doc({Int("LensDistortion.Version", "8")})), 8);
    EXPECT_EQ(ReadLensDistortionVersion(Doc({})), -1);
    EXPECT_EQ(ReadLensDistortionVersion("junk"), -1);
}
