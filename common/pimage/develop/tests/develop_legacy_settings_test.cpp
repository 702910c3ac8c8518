// Settings texts of earlier versions: flat keys, crop corners, separate curve
// texts and corrected lens names.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <tuple>

#include "common/pimage/develop/develop_legacy_settings.h"
#include "common/pimage/develop/develop_settings_text.h"
#include "common/pimage/develop/tests/develop_text_fixture.h"

using namespace devtest;

namespace {

// A flat-key text: "ExposureCompensationAmount" marks it, then `more`.
std::string Flat(const std::string& amount, std::initializer_list<std::string> more = {}) {
    std::string params = Int("ExposureCompensationAmount", amount);
    for (const std::string& p : more) params += p;
    return Doc({params});
}

}  // namespace

TEST(DevelopLegacySettings, FlatKeys) {
    struct Case {
        const char* what;
        std::string text;
        std::function<void(const CDevelopParams&)> check;
    };
    const Case cases[] = {
        {"exposure in hundredths", Flat("150"),
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.Exposure.Exposure, 1.5);
             EXPECT_EQ(p.Exposure.Active, 1);
             EXPECT_EQ(p.Sharpening.Active, 1);  // the reset of a raw image
             EXPECT_EQ(p.Sharpening.Amount, 75);
             EXPECT_EQ(p.ColorProfile.ProfileName, "");
         }},
        {"no exposure change", Flat("0"), [](const CDevelopParams& p) { EXPECT_EQ(p.Exposure.Active, 0); }},
        {"as-shot white balance", Flat("0", {Int("UseMultipliersForAsShotWhiteBalance", "1"), Int("WBTemperature", "3000")}),
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.WhiteBalance.AsShot, 1);
             EXPECT_EQ(p.WhiteBalance.Active, 0);
             EXPECT_EQ(p.WhiteBalance.Temperature, 4990);
         }},
        {"custom white balance without a temperature", Flat("0", {Int("UseMultipliersForAsShotWhiteBalance", "0")}),
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.WhiteBalance.Active, 1);
             EXPECT_EQ(p.WhiteBalance.Temperature, 5000);
         }},
        {"curve nodes in control pixels",
         Flat("0", {Int("CurveMode", "1"), Int("CurveControlWidth", "200"), Int("CurveControlHeight", "100"),
                    Int("NumRGBNodes", "3"), Int("RGBNodesX0", "0"), Int("RGBNodesY0", "100"), Int("RGBNodesX1", "50"),
                    Int("RGBNodesY1", "25"), Int("RGBNodesX2", "200"), Int("RGBNodesY2", "0"), Float("LuminanceGamma", "1.5")}),
         [](const CDevelopParams& p) {
             const DevelopToneCurve& c = p.ToneCurves.Curves[0];
             EXPECT_EQ(c.NodeCount, 3);
             EXPECT_EQ(std::make_tuple(c.NodesX[0], c.NodesY[0], c.NodesX[2], c.NodesY[2]),
                       std::make_tuple(0.0, 0.0, 1.0, 1.0));
             EXPECT_EQ(std::make_pair(c.NodesX[1], c.NodesY[1]), std::make_pair(0.25, 0.75));
             EXPECT_EQ(c.Gamma, 1.5);
             EXPECT_EQ(p.ToneCurves.Active, 1);
             EXPECT_EQ(p.BrightnessContrastCurves.Active, 0);
         }},
        {"curve mode 0: the curves were camera curves",
         Flat("0", {Int("CurveControlWidth", "200"), Int("CurveControlHeight", "100"), Int("NumRedNodes", "2"),
                    Int("RedNodesX1", "200"), Int("RedNodesY0", "50")}),
         [](const CDevelopParams& p) {
             const CDevelopToneCurveParams& camera = p.BrightnessContrastCurves;
             EXPECT_EQ(camera.Active, 1);
             EXPECT_EQ(camera.UseLegacyCameraCurve, 1);
             EXPECT_EQ(camera.Curves[1].NodesY[0], 0.5);
             EXPECT_EQ(camera.Curves[1].NodesY[1], 1.0);  // a missing node key reads 0
             EXPECT_TRUE(p.ToneCurves.Equals(CDevelopParams().ToneCurves));
             // Written out, the moved curves still carry the legacy flag.
             std::string text;
             WriteDevelopSettings(p, text);
             CDevelopParams back;
             ReadDevelopSettings(text, back);
             EXPECT_EQ(back.BrightnessContrastCurves.UseLegacyCameraCurve, 1);
             EXPECT_TRUE(back.BrightnessContrastCurves.Equals(camera));
         }},
        {"curves without a control size keep their reset values",
         Flat("0", {Int("CurveMode", "1"), Int("NumRGBNodes", "3"), Int("RGBNodesX1", "5")}),
         [](const CDevelopParams& p) { EXPECT_TRUE(p.ToneCurves.Equals(CDevelopParams().ToneCurves)); }},
        {"node counts beyond a curve's room",
         Flat("0", {Int("CurveMode", "1"), Int("CurveControlWidth", "10"), Int("CurveControlHeight", "10"),
                    Int("NumBlueNodes", "5000")}),
         [](const CDevelopParams& p) { EXPECT_EQ(p.ToneCurves.Curves[3].NodeCount, 256); }},
        {"sharpening, noise reduction and skin tune",
         Flat("0", {Int("USMAmount", "0"), Int("USMRadius", "3"), Int("NRAmount", "100"), Int("NRColor", "35"),
                    Int("STGlow", "5")}),
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.Sharpening.Active, 0);
             EXPECT_EQ(p.Sharpening.Radius, 3);
             EXPECT_EQ(p.NoiseReduction.Active, 1);
             EXPECT_EQ(p.NoiseReduction.Luma, 0.5);
             EXPECT_EQ(p.NoiseReduction.Color, 0.2);
             EXPECT_EQ(p.NoiseReduction.LumaStrength, 0.5);
             EXPECT_EQ(p.SkinTune.Active, 1);
             EXPECT_EQ(p.SkinTune.Radius, 50);
         }},
        {"an unturned crop",
         Flat("0", {Int("IsCropAreaDefined", "1"), Float("Point0_X", "0.1"), Float("Point0_Y", "0.9"),
                    Float("Point2_X", "0.1"), Float("Point2_Y", "0.2"), Float("Point4_X", "0.7"), Float("Point4_Y", "0.2"),
                    Float("Point6_X", "0.7"), Float("Point6_Y", "0.9"), Float("CroppingProportion", "1.5")}),
         [](const CDevelopParams& p) {
             const CDevelopCropParams& c = p.Crop;
             EXPECT_EQ(c.Active, 1);
             EXPECT_EQ(c.Automatic, 0);
             EXPECT_NEAR(c.Left, 0.1, 1e-12);
             EXPECT_NEAR(c.Top, 0.1, 1e-12);
             EXPECT_NEAR(c.Right, 0.7, 1e-12);
             EXPECT_NEAR(c.Bottom, 0.8, 1e-12);
             EXPECT_EQ(p.Rotation.StraightenAngle, 0.0);
             EXPECT_EQ(std::make_pair(c.ProportionNum, c.ProportionDen), std::make_pair(3, 2));
         }},
        {"no cropping proportion", Flat("0", {Int("ConstrainCroppingProportion", "1")}),
         [](const CDevelopParams& p) {
             EXPECT_EQ(std::make_pair(p.Crop.ProportionNum, p.Crop.ProportionDen), std::make_pair(0, 0));
             EXPECT_EQ(p.Crop.ProportionConstrained, 0);
         }},
        {"response curves all 1.0", Flat("0", {Int("LCE-UseResponseCurves", "1"),
                                               Array("float-array", "LCE-BrighteningResponseCurve", "2 1 1 ")}),
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.Lighting.Active, 1);
             EXPECT_EQ(p.Lighting.LegacyZevodOD, 1);
             EXPECT_EQ(p.Lighting.Mode, -1);
         }},
        {"a shaped darkening curve", Flat("0", {Int("LCE-UseResponseCurves", "1"),
                                                Array("float-array", "LCE-DarkeningResponseCurve", "3 1 0.5 1 ")}),
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.Lighting.Mode, 2);
             EXPECT_EQ(p.Lighting.CurvesValid, 1);
             EXPECT_EQ(p.Lighting.AdvancedIsAutoDarkenCurve, 0);
             EXPECT_EQ(p.Lighting.AdvancedIsAutoBrightenCurve, 1);
             EXPECT_EQ(p.Lighting.DarkeningCurve[1], 0.5);
             EXPECT_EQ(p.Lighting.DarkeningCurve[3], 1.0);
         }},
        {"a working colour space by path",
         Flat("0", {Int("UseColorSpace", "1"), Str("ColorSpace", "C:\\Profiles\\AdobeRGB1998.icc")}),
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.ColorProfile.ProfileName, "AdobeRGB1998.icc");
             EXPECT_EQ(p.ColorProfile.Active, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams p;
        p.Exposure.Contrast = 40;  // the reset drops it
        DevelopGroupFlags f;
        InitDevelopGroupFlags(f);
        ASSERT_TRUE(ReadDevelopSettingsGroups(c.text, p, f));
        EXPECT_EQ(p.Exposure.Contrast, 0);
        c.check(p);
    }
}

TEST(DevelopLegacySettings, RotationAndTheReport) {
    const std::pair<const char*, int> rotations[] = {{"90", 1}, {"180", 2}, {"270", -1}, {"45", 0}};
    for (const auto& [degrees, turns] : rotations) {
        CDevelopParams p;
        ReadDevelopSettings(Flat("0", {Int("Rotation", degrees)}), p);
        EXPECT_EQ(p.Rotation.Rotate90, turns) << degrees;
        EXPECT_EQ(p.Rotation.Active, turns != 0 ? 1 : 0) << degrees;
    }
    // The caller's report stays, but for a colour space that is not a
    // working one.
    for (const char* path : {"/icc/Other.icc", ""}) {
        CDevelopParams p;
        DevelopGroupFlags f;
        f.Crop = 1;
        f.ColorProfile = 1;
        ReadDevelopSettingsGroups(Flat("10", {Str("ColorSpace", path), Int("UseColorSpace", "1")}), p, f);
        DevelopGroupFlags want;
        want.Crop = 1;
        EXPECT_EQ(f.ToMask(), want.ToMask()) << path;
        EXPECT_EQ(p.ColorProfile.Active, 0);
    }
}

TEST(DevelopLegacySettings, TurnedCropCorners) {
    // A crop rectangle of a 3:2 image turned by 10 degrees about the image's
    // centre, its corners given as the older settings stored them.
    const double e = 1.5, a = 10 * std::numbers::pi / 180;
    const double hw = 0.4, hh = 0.25;
    const double local[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    double x[4], y[4];
    for (int k = 0; k < 4; ++k) {
        const double u = local[k][0] * std::cos(a) - local[k][1] * std::sin(a);
        const double v = local[k][0] * std::sin(a) + local[k][1] * std::cos(a);
        x[k] = (e / 2 + u) / e;
        y[k] = 0.5 + v;
    }
    LegacyCropResult r;
    EXPECT_TRUE(ConvertLegacyCropCorners(x, y, r));
    EXPECT_NEAR(std::fabs(r.Angle), 10.0, 1e-9);
    EXPECT_NEAR((r.Left + r.Right) / 2, 0.5, 1e-9);
    EXPECT_NEAR((r.Top + r.Bottom) / 2, 0.5, 1e-9);
    EXPECT_LT(r.Right - r.Left, 1.0);

    // Corners of no turned rectangle: their bounding box, unturned.
    const double bx[4] = {0.2, 0.3, 0.9, 0.5}, by[4] = {0.2, 0.2, 0.9, 0.1};
    EXPECT_TRUE(ConvertLegacyCropCorners(bx, by, r));
    EXPECT_EQ(r.Angle, 0.0);
    EXPECT_TRUE(std::isfinite(r.Left) && std::isfinite(r.Bottom));
    EXPECT_NEAR(r.Left, 0.2, 1e-12);
    EXPECT_NEAR(r.Bottom, 0.9, 1e-12);
}

TEST(DevelopLegacySettings, CurveTexts) {
    const std::string good = Doc({Int("CurveControlWidthEx", "255"), Int("CurveControlHeightEx", "255"),
                                  Int("NumRGBNodesEx", "2"), Int("NumRedNodesEx", "3"), Int("NumGreenNodesEx", "2"),
                                  Int("NumBlueNodesEx", "2"), Int("RGBNodesExX0", "10"), Int("RGBNodesExY0", "255"),
                                  Int("RGBNodesExX1", "240"), Int("RedNodesExX2", "255")});
    DevelopCameraCurve render;
    CDevelopToneCurveParams group(CDevelopToneCurveParams::kCameraCurve);
    group.Active = 1;
    group.UseLegacyCameraCurve = 1;
    ASSERT_TRUE(ReadLegacyCurveSettings(good, &render, &group));
    EXPECT_EQ(render.Flag, 1);
    EXPECT_EQ(render.Curves[1].NodeCount, 3);
    EXPECT_EQ(render.Curves[1].NodesX[2], 1.0);
    EXPECT_NEAR(render.Curves[0].NodesX[0], 10.0 / 255, 1e-12);
    EXPECT_EQ(group.Active, 0);
    EXPECT_EQ(group.UseLegacyCameraCurve, 0);
    EXPECT_EQ(group.Curves[0].BlackPoint, 10);
    EXPECT_EQ(group.Curves[0].WhitePoint, 240);
    EXPECT_EQ(group.Curves[0].NodesY[0], 0.0);

    const std::string noWidth = Doc({Int("CurveControlWidthEx", "0"), Int("CurveControlHeightEx", "255")});
    const std::string oneNode = Doc({Int("CurveControlWidthEx", "255"), Int("CurveControlHeightEx", "255"),
                                     Int("NumRGBNodesEx", "1")});
    for (const std::string& text : {noWidth, oneNode, std::string("junk")}) {
        render.Flag = 1;
        EXPECT_FALSE(ReadLegacyCurveSettings(text, &render, nullptr));
        EXPECT_EQ(render.Flag, 0);
    }
}

TEST(DevelopLegacySettings, LensNamesAndFractions) {
    EXPECT_EQ(CorrectLensModelName("FE 50mm F1.8"), "FE 50mm f/1.8");
    EXPECT_EQ(CorrectLensModelName("FE 50mm f1.8"), "FE 50mm f1.8");
    EXPECT_EQ(CorrectLensModelName("Voigtlander Super Wide Heliar III"),
              "Voigtl\xC3\xA4nder Super Wide-Heliar 15mm f/4.5 III");
    EXPECT_EQ(CorrectLensModelName(""), "");

    struct Case {
        double value;
        int max, num, den;
    };
    const Case cases[] = {{1.5, 200, 3, 2},         {1.0 / 3, 200, 1, 3},     {16.0 / 9, 200, 16, 9},
                          {std::numbers::pi, 200, 355, 113}, {std::numbers::pi, 100, 311, 99}, {-0.75, 200, -3, 4},
                          {2, 200, 2, 1},           {0, 200, 0, 1},           {std::nan(""), 200, 0, 1},
                          {1e300, 200, 0, 1}};
    for (const Case& c : cases) {
        std::int32_t num = -9, den = -9;
        ApproximateFraction(c.value, c.max, num, den);
        EXPECT_EQ(std::make_pair(num, den), std::make_pair(c.num, c.den)) << c.value << " / " << c.max;
    }
}
