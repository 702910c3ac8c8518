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
