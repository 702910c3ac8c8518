// The settings text writer, and the round trip of every group through the
// writer and the reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/pimage/develop/develop_settings_text.h"
#include "common/pimage/develop/tests/develop_text_fixture.h"

using namespace devtest;

namespace {

std::string Write(const CDevelopParams& p, const DevelopGroupFlags& f) {
    std::string text = "old content";
    EXPECT_TRUE(WriteDevelopSettings(p, f, text));
    return text;
}

std::vector<std::string> KeysWith(const std::string& text, const std::string& part) {
    std::vector<std::string> keys = Keys(text), out;
    std::copy_if(keys.begin(), keys.end(), std::back_inserter(out),
                 [&](const std::string& k) { return k.find(part) != std::string::npos; });
    return out;
}

}  // namespace

TEST(DevelopSettingsText, EveryGroupRoundTrips) {
    const CDevelopParams source = EveryGroupSet();
    std::string text;
    ASSERT_TRUE(WriteDevelopSettings(source, text));
    CDevelopParams read;
    DevelopGroupFlags flags;
    ASSERT_TRUE(ReadDevelopSettingsGroups(text, read, flags));

    EXPECT_TRUE(read.Equals(source));
    // What the comparisons of the groups leave out.
    EXPECT_EQ(read.AdvancedHSL.HueCurve, source.AdvancedHSL.HueCurve);
    EXPECT_EQ(read.Lighting.Mode, source.Lighting.Mode);
    EXPECT_EQ(read.Lighting.DarkeningEQPoints, source.Lighting.DarkeningEQPoints);
    EXPECT_EQ(read.Lighting.ZevodODIsAutoDarkenCurve, 0);
    EXPECT_EQ(read.Lighting.DarkeningAmp, 2.0);
    EXPECT_EQ(read.BrightnessContrastCurves.UseLegacyCameraCurve, 1);
    EXPECT_EQ(*read.LensDistortion.Auto, *source.LensDistortion.Auto);
    EXPECT_EQ(read.LensDistortion.LegacyScaleCalculation, 1);
    EXPECT_EQ(read.CloneHeal.Strokes, source.CloneHeal.Strokes);
    EXPECT_EQ(read.GetGroup(CDevelopParams::TuningRadialGradients).Adjustments[2].Feathering, 45);
    EXPECT_EQ(read.GetGroup(CDevelopParams::DetailRadialGradients).Adjustments[5].Feathering, 45);
    EXPECT_EQ(read.GetGroup(CDevelopParams::TuningBrushes).Adjustments[0].Feathering, 30);  // not carried
    // The tuning entries' channel tables are rebuilt from their curves: G
    // lifts the middle, R keeps the identity (as the spline samples it).
    const CSelectiveAdjustment& entry = read.GetGroup(CDevelopParams::TuningBrushes).Adjustments[0];
    EXPECT_GT(entry.CurveTables[1][128], entry.CurveTables[0][128] + 20);
    EXPECT_NEAR(entry.CurveTables[0][128], 128, 1);

    DevelopGroupFlags all;
    InitDevelopGroupFlags(all);
    all.AllSelectiveAdjustments = 0;  // the reader never reports it
    EXPECT_EQ(flags.ToMask(), all.ToMask());

    // Written again, the text is the same.
    std::string again;
    WriteDevelopSettings(read, again);
    EXPECT_EQ(again, text);
}

TEST(DevelopSettingsText, NewSettingsRoundTrip) {
    const CDevelopParams fresh;
    std::string text;
    WriteDevelopSettings(fresh, text);
    CDevelopParams read;
    read.Exposure.Exposure = 3;  // overwritten by the text
    ASSERT_TRUE(ReadDevelopSettings(text, read));
    EXPECT_TRUE(read.Equals(fresh));
}

TEST(DevelopSettingsText, WhatTheFlagsSelect) {
    const CDevelopParams p = EveryGroupSet();
    const std::string head = "string:Platform";

    EXPECT_EQ(Write(p, DevelopGroupFlags{}),
              "<?xml version=\"1.0\"?><command><name>Develop</name><parameters><string id=\"Platform\">Mac</string>"
              "</parameters></command>");

    DevelopGroupFlags contrast;
    contrast.Contrast = 1;
    EXPECT_EQ(Keys(Write(p, contrast)),
              (std::vector<std::string>{head, "int:Exposure.Active", "int:Exposure.Version", "int:Exposure.Contrast"}));

    DevelopGroupFlags treatment;
    treatment.ExposureTreatment = 1;
    treatment.Clarity = 1;
    EXPECT_EQ(Keys(Write(p, treatment)),
              (std::vector<std::string>{head, "int:Exposure.Active", "int:Exposure.Version", "int:Exposure.Treatment",
                                        "float:Exposure.ClarityStrength"}));

    DevelopGroupFlags grain;
    grain.Grain = 1;
    EXPECT_EQ(Keys(Write(p, grain)),
              (std::vector<std::string>{head, "int:Style.Active", "int:CrossProcess.Version", "int:Style.GrainAmount",
                                        "int:Style.GrainSharpness", "int:Style.GrainSize"}));

    DevelopGroupFlags lighting;
    lighting.Lighting = 1;
    CDevelopParams noCurves = p;
    noCurves.Lighting.CurvesValid = 0;
    EXPECT_EQ(KeysWith(Write(p, lighting), "Lighting.BrighteningCurve").size(), 1u);
    EXPECT_EQ(KeysWith(Write(noCurves, lighting), "Lighting.BrighteningCurve").size(), 0u);
    EXPECT_EQ(KeysWith(Write(noCurves, lighting), "Lighting.DarkeningCurve").size(), 0u);

    // Every key of the camera-curve group, in order.
    DevelopGroupFlags camera;
    camera.BrightnessContrastCurves = 1;
    const std::vector<std::string> keys = Keys(Write(p, camera));
    ASSERT_EQ(keys.size(), 1u + 27u);
    EXPECT_EQ(keys[3], "int:BrightnessContrastCurves.UseLegacyCameraCurve");
    EXPECT_EQ(keys[4], "int:BrightnessContrastCurves.RGBNodeCount");
    EXPECT_EQ(keys[8], "float-array:BrightnessContrastCurves.RGBNodesX");
    EXPECT_EQ(keys[27], "int:BrightnessContrastCurves.BWhitePoint");
}

TEST(DevelopSettingsText, ValueForms) {
    CDevelopParams p;
    p.Exposure.Exposure = 0.987654321;
    p.ToneCurves.Curves[0].NodesX[1] = 0.7654321;
    p.Platform = 7;  // neither Mac nor Windows
    std::string text;
    WriteDevelopSettings(p, text);
    EXPECT_EQ(ValueOf(text, "float", "Exposure.Exposure"), "0.987654");
    EXPECT_EQ(ValueOf(text, "float-array", "ToneCurves.RGBNodesX"), "2 0 0.765432 ");
    EXPECT_EQ(ValueOf(text, "string", "Platform"), "<self-closing>");
    EXPECT_EQ(ValueOf(text, "string", "ColorProfile.ProfileName"), "<self-closing>");
    EXPECT_EQ(ValueOf(text, "string", "LUT.Title"), "<self-closing>");
    EXPECT_EQ(ValueOf(text, "int", "RedEye.EyeCount"), "0");
    for (const char* k : {"RedEye.EyePositionsX", "RedEye.EyePositionsY", "RedEye.EyeSizes", "RedEye.EyeDarkeningAmounts"})
        EXPECT_EQ(ValueOf(text, "float-array", k), "0 ") << k;
    EXPECT_EQ(ValueOf(text, "int-array", "LUT.Extents"), "3 0 0 0 ");
    EXPECT_EQ(ValueOf(text, "floatingPoint-array", "LUT.Data"), "0 ");

    CDevelopParams read;
    read.Platform = CDevelopParams::kPlatformMac;
    ReadDevelopSettings(text, read);
    EXPECT_EQ(read.Platform, CDevelopParams::kPlatformMac);  // an empty platform changes nothing
    EXPECT_DOUBLE_EQ(read.Exposure.Exposure, 0.987654);
    EXPECT_DOUBLE_EQ(read.ToneCurves.Curves[0].NodesX[1], 0.765432);

    // Values that are not numbers are written as the C library spells them
    // and read as absent.
    p.Exposure.FillLight = std::nan("");
    p.Sharpening.Amount = 5;
    WriteDevelopSettings(p, text);
    CDevelopParams back;
    ReadDevelopSettings(text, back);
    EXPECT_EQ(back.Exposure.FillLight, 0.0);
    EXPECT_EQ(back.Sharpening.Amount, 5);

    // Out-of-range counts in memory never write past the arrays.
    p.ToneCurves.Curves[1].NodeCount = 1000;
    p.AdvancedHSL.iNumHueNodes = -4;
    p.Lighting.NumEQPoints = 99;
    WriteDevelopSettings(p, text);
    EXPECT_EQ(ValueOf(text, "int", "ToneCurves.RNodeCount"), "1000");
    EXPECT_EQ(ValueOf(text, "float-array", "ToneCurves.RNodesX").substr(0, 4), "256 ");
    EXPECT_EQ(ValueOf(text, "float-array", "AdvancedHSL.HueNodesX"), "0 ");
    EXPECT_EQ(ValueOf(text, "float-array", "Lighting.ZevodOD.DarkeningEQPoints").substr(0, 3), "16 ");
}

TEST(DevelopSettingsText, SelectiveEntries) {
    CDevelopParams p;
    for (int g = 0; g < CDevelopParams::kGroupCount; ++g) {
        CSelectiveAdjustmentGroup& group = p.GetGroup(g);
        group.Active = 1;
        CSelectiveAdjustment& neutral = group.Adjustments[1];  // active, but changes nothing
        neutral.Enabled = neutral.Active = 1;
        CSelectiveAdjustment& working = group.Adjustments[2];
        working.Enabled = working.Active = 1;
        working.Contrast = 10;
        working.Sharpness = 10;
        group.AddStroke(2, "a");
        group.AddStroke(2, "b");
    }
    std::string text;
    WriteDevelopSettings(p, text);
    struct Case {
        const char* group;
        std::size_t entryKeys;  // of the working entry, strokes included
        const char* neutralActive;
    };
    const Case cases[] = {
        {"TuningBrushes", 44 + 12 + 1 + 2, "1"},          {"TuningGradients", 44 + 12 + 1 + 2, "0"},
        {"TuningRadialGradients", 45 + 12 + 1 + 2, "0"}, {"DetailBrushes", 3 + 1 + 2, "1"},
        {"DetailGradients", 3 + 1 + 2, "0"},             {"DetailRadialGradients", 4 + 1 + 2, "0"},
    };
    for (const Case& c : cases) {
        const std::string g = c.group;
        EXPECT_EQ(KeysWith(text, g + ".[0]").size(), 1u) << g;  // a disabled entry: Enabled only
        EXPECT_EQ(KeysWith(text, g + ".[2]").size(), c.entryKeys) << g;
        EXPECT_EQ(ValueOf(text, "int", g + ".[1].Active"), c.neutralActive) << g;
        EXPECT_EQ(ValueOf(text, "int", g + ".[2].Active"), "1") << g;
        EXPECT_EQ(ValueOf(text, "string", g + ".[2][1]"), "b") << g;
    }
    EXPECT_EQ(Keys(text)[Keys(text).size() - 1], "int:DetailRadialGradients.[7].Enabled");
    // The clone and heal keys sit between the tuning brushes and gradients.
    const std::vector<std::string> keys = Keys(text);
    const auto at = [&](const std::string& k) { return std::find(keys.begin(), keys.end(), k) - keys.begin(); };
    EXPECT_LT(at("string:TuningBrushes.[2][1]"), at("int:CloneHeal.Version"));
    EXPECT_LT(at("int:CloneHealBrushes.NumStrokes"), at("int:TuningGradients.Version"));
}
