#include <gtest/gtest.h>

#include "common/pimage/imaging/levels_dib.h"
#include "common/vezidur/actions/adjustment_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

TEST(ExposureBrightness, ElementsFollowTheAutoFlag) {
    LevelsSettings l;
    l.BlackPoint = 10;
    l.Contrast = 20;
    l.Exposure = 0.5;
    l.Gamma = 1.2;
    for (int autoFlag : {0, 1}) {
        SCOPED_TRACE(autoFlag);
        CExposureBrightnessAction a(l, autoFlag);
        a.SetTargetLayerIndex(0);
        CXMLNode root("S");
        ASSERT_TRUE(a.WriteParams(&root, 0, nullptr));
        const CXMLNode* e = root.ChildAt(0);
        EXPECT_EQ(e->FindChild("Contrast") != nullptr, autoFlag == 0);
        EXPECT_EQ(e->FindChild("Exposure") != nullptr, autoFlag == 0);
        CExposureBrightnessAction read;
        int step = 0;
        ASSERT_TRUE(read.ReadParams(e, step, nullptr));
        EXPECT_EQ(read.GetAuto(), autoFlag);
        EXPECT_EQ(read.GetLevels().Gamma, 1.2);
        EXPECT_EQ(read.GetLevels().Contrast, autoFlag == 0 ? 20 : 0);
    }
    const char* bad[] = {"<ExposureBrightness version=\"1\" idx=\"0\"><Auto>0</Auto><BlackPoint>0</BlackPoint>"
                         "<WhitePoint>255</WhitePoint><Brightness>0</Brightness><Gamma>1</Gamma>"
                         "<FillLight>0</FillLight></ExposureBrightness>",  // no Contrast/Exposure
                         "<ExposureBrightness version=\"1\" idx=\"0\"><Auto>1</Auto><BlackPoint>0</BlackPoint>"
                         "<WhitePoint>255</WhitePoint><Brightness>0</Brightness><Gamma>0</Gamma>"
                         "<FillLight>0</FillLight></ExposureBrightness>"};  // gamma 0
    for (const char* text : bad) {
        qel::CXMLParser parser;
        CExposureBrightnessAction read;
        int step = 0;
        EXPECT_FALSE(read.ReadParams(at::Parse(parser, text), step, nullptr)) << text;
    }
}

TEST(ExposureBrightness, ApplyEqualsTheLevels) {
    at::EnsureFactory();
    LevelsSettings l;
    l.Brightness = 10;
    l.Gamma = 0.8;
    l.WhitePoint = 200;
    CExposureBrightnessAction a(l, 0);
    CDIBPtr small = at::Pattern(12, 9, 24);
    EXPECT_TRUE(at::SameBytes(a.ApplyToImage(small, nullptr, nullptr, nullptr, nullptr),
                              ApplyLevelsToDIB(small, l, nullptr, nullptr, 0)));
    // Deep images are always taken up to their own white.
    CDIBPtr deep = at::Pattern(12, 9, 64);
    LevelsSettings full = l;
    full.WhitePoint = 65535;
    EXPECT_TRUE(at::SameBytes(a.ApplyToImage(deep, nullptr, nullptr, nullptr, nullptr),
                              ApplyLevelsToDIB(deep, full, nullptr, nullptr, 0)));
}

}  // namespace

namespace {

TEST(ColorCast, TemperatureSlider) {
    const int cases[][2] = {{-100, 1850}, {0, 4990}, {100, 50000}, {10, 5118}, {-20, 4200}};
    for (const auto& c : cases) EXPECT_EQ(TemperatureSliderToKelvin(c[0]), c[1]) << c[0];
    const int back[][2] = {{4990, 0}, {50000, 100}, {1850, -100}, {4200, -20}};
    for (const auto& c : back) EXPECT_EQ(KelvinToTemperatureSlider(c[0]), c[1]) << c[0];
}

TEST(ColorCast, ElementsAndRuns) {
    at::EnsureFactory();
    CWhiteBalanceTintTempParams p;
    p.Temp = 0.3f;
    p.Tint = -0.2f;
    p.Strength = 0.75f;
    CColorCastAction manual(&p);
    manual.SetTargetLayerIndex(0);
    CXMLNode root("S");
    ASSERT_TRUE(manual.WriteParams(&root, 0, nullptr));
    CColorCastAction read;
    int step = 0;
    ASSERT_TRUE(read.ReadParams(root.ChildAt(0), step, nullptr));
    EXPECT_EQ(read.GetParams().Temp, 0.3f);
    EXPECT_EQ(read.GetParams().Tint, -0.2f);
    CDIBPtr source = at::Pattern(16, 10, 32);
    EXPECT_TRUE(at::SameBytes(read.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr),
                              CWhiteBalanceTintTemp().Apply(source, p)));

    // Automatic: no "Temp" or "Tint" written; the estimate is used for the
    // run and not kept.
    p.Auto = 1;
    CColorCastAction automatic(&p);
    automatic.SetTargetLayerIndex(0);
    CXMLNode root2("S");
    ASSERT_TRUE(automatic.WriteParams(&root2, 0, nullptr));
    EXPECT_EQ(root2.ChildAt(0)->FindChild("Temp"), nullptr);
    int kelvin = 0, tint = 0;
    CColorCastAction::EstimateTemperatureAndTint(source, kelvin, tint);
    CWhiteBalanceTintTempParams estimated = p;
    estimated.Temp = static_cast<float>(KelvinToTemperatureSlider(kelvin)) / 100.0f;
    estimated.Tint = static_cast<float>(tint) / 100.0f;
    EXPECT_TRUE(at::SameBytes(automatic.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr),
                              CWhiteBalanceTintTemp().Apply(source, estimated)));
    EXPECT_EQ(automatic.GetParams().Temp, 0.3f);

    root.ChildAt(0)->FindChild("Strength")->SetText("2");
    EXPECT_FALSE(read.ReadParams(root.ChildAt(0), step, nullptr));
}

}  // namespace

namespace {

struct Positions : IFilterActionProgressCallback {
    std::vector<std::pair<int, int>> seen;
    int OnProgress(int current, int total, int, void*) override {
        seen.emplace_back(current, total);
        return 0;
    }
    void OnFinished(int, void*) override {}
};

TEST(ColorHSL, ElementsRunsAndProgress) {
    at::EnsureFactory();
    CVibranceParams v;
    v.Strength = 30;
    CRGBParams rgb;
    CColorHSLAction noRgb(v, rgb);
    noRgb.SetTargetLayerIndex(0);
    CXMLNode root("S");
    ASSERT_TRUE(noRgb.WriteParams(&root, 0, nullptr));
    CXMLNode* e = root.ChildAt(0);
    for (const char* curve : {"VibranceSaturationCurveValue", "VibranceHueCurveValue", "VibranceLightnessCurveValue"})
        e->FindChild(curve)->SetText("7");
    CColorHSLAction read;
    int step = 0;
    ASSERT_TRUE(read.ReadParams(e, step, nullptr));
    EXPECT_EQ(read.GetVibrance().HueCurve, std::vector<int>(256, 7));
    EXPECT_EQ(read.GetVibrance().Strength, 30);

    CDIBPtr source = at::Pattern(20, 12, 24);
    Positions one;
    CDIBPtr viaAction = noRgb.ApplyToImage(source, nullptr, &one, nullptr, nullptr);
    EXPECT_TRUE(at::SameBytes(viaAction, CVibrance().Apply(source, v)));
    for (auto [current, total] : one.seen) EXPECT_NE(total, 1000);

    rgb.Red = 20;
    CColorHSLAction withRgb(v, rgb);
    Positions two;
    CDIBPtr both = withRgb.ApplyToImage(source, nullptr, &two, nullptr, nullptr);
    EXPECT_TRUE(at::SameBytes(both, CRGB().Apply(CVibrance().Apply(source, v), rgb)));
    ASSERT_FALSE(two.seen.empty());
    for (auto [current, total] : two.seen) {
        EXPECT_EQ(total, 1000);
        EXPECT_LE(current, 1000);
    }
    e->FindChild("RGBPercentBlue")->SetText("101");
    EXPECT_FALSE(read.ReadParams(e, step, nullptr));
}

}  // namespace
