// Distortion, colour-fringe and lens-correction actions: the shared element,
// the lens lookup and the runs through the distortion filter.
#include <gtest/gtest.h>

#include "common/pimage/filters/lens/lens_model_wrapper.h"
#include "common/vezidur/actions/lens_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"
#include "platform/lens/lens_database.h"

namespace {

using qel::CXMLNode;

using at::ReadsFromText;
using at::Replaced;
using at::Written;

CDistortionCorrectionParams Barrel() {
    CDistortionCorrectionParams p;
    p.HorizontalDistortionCenter = 450;
    p.Strength = 30;
    p.DistortionType = 1;
    p.Color = 0x336699;
    p.Quality = 1;
    p.Scale = 110;
    p.RedCyan = 12;
    p.BlueYellow = -7;
    p.DefringeStrength = 40;
    p.WBMultipliers = {1.5, 1.0, 1.25, 0};
    return p;
}

bool SameOwn(const CDistortionCorrectionParams& a, CDistortionCorrectionParams b) {
    static_cast<CFilterParams&>(b) = a;
    return a.Equals(b);
}

TEST(DistortionActions, ModelNames) {
    const std::pair<int, const char*> distortion[] = {
        {0, "DIST_MODEL_NONE"}, {1, "DIST_MODEL_POLY3"}, {2, "DIST_MODEL_POLY5"}, {3, "DIST_MODEL_PTLENS"}, {7, ""}};
    for (const auto& [n, name] : distortion) EXPECT_EQ(GetDistortionModelName(n), name);
    const std::pair<int, const char*> tca[] = {
        {0, "DIST_TCA_MODEL_NONE"}, {1, "DIST_TCA_MODEL_LINEAR"}, {2, "DIST_TCA_MODEL_POLY3"}, {3, ""}};
    for (const auto& [n, name] : tca) EXPECT_EQ(GetTCAModelName(n), name);
}

TEST(DistortionActions, RoundTripAndRefusals) {
    CDistortionCorrectionAction fresh;
    EXPECT_NE(Written(fresh).find(R"(<WBMultipliers Size="4" />)"), std::string::npos);

    const CDistortionCorrectionParams barrel = Barrel();
    CDistortionCorrectionAction written(&barrel);
    const std::string text = Written(written);
    CDistortionCorrectionAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    EXPECT_TRUE(SameOwn(barrel, read.GetParams()));
    CChromaticAberrationAction fringes;
    ASSERT_TRUE(ReadsFromText(Replaced(Replaced(text, "<DistortionCorrection", "<ChromaticAberration"),
                                       "</DistortionCorrection>", "</ChromaticAberration>"),
                              fringes));
    EXPECT_TRUE(SameOwn(barrel, fringes.GetParams()));

    const std::pair<std::string, std::string> cases[] = {
        {"<Strength>30</Strength>", "<Strength>101</Strength>"},
        {"<Color>3368601</Color>", "<Color>0x1000000</Color>"},
        {R"(<WBMultipliers Size="4">)", R"(<WBMultipliers Size="5">)"},
        {"<DefringeRadius>1</DefringeRadius>", "<DefringeRadius>0</DefringeRadius>"},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(to);
        CDistortionCorrectionAction failed;
        EXPECT_FALSE(ReadsFromText(Replaced(text, from, to), failed));
        EXPECT_EQ(failed.GetParams().ProgressCallback, nullptr);
    }
    // What was read before the failing child stays.
    CDistortionCorrectionAction partly;
    EXPECT_FALSE(ReadsFromText(Replaced(text, "<Quality>1</Quality>", "<Quality>9</Quality>"), partly));
    EXPECT_EQ(partly.GetParams().Strength, 30);
    EXPECT_EQ(partly.GetParams().Color, 0x336699u);
}

TEST(DistortionActions, BothManualActionsRunTheFilter) {
    const CDistortionCorrectionParams barrel = Barrel();
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr source = at::Pattern(31, 23, bpp);
        CDistortionCorrectionParams p = barrel;
        const CDIBPtr direct = CDistortionCorrection().Apply(source, p);
        ASSERT_FALSE(direct.IsEmpty());
        CDistortionCorrectionAction distortion(&barrel);
        CChromaticAberrationAction fringes(&barrel);
        EXPECT_TRUE(at::SameBytes(distortion.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), direct));
        EXPECT_TRUE(at::SameBytes(fringes.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), direct));
    }
}

CDistortionCorrectionParams Canon() {
    CDistortionCorrectionParams p;
    p.CameraMaker = "Canon";
    p.CameraModel = "Canon EOS 5D Mark II";
    p.LensModel = "Canon EF 24-105mm f/4L IS USM";
    p.FocalLength = 24;
    p.FocalDistance = 1000;
    p.IsAutoLensCorrectionEnabled = 1;
    p.DistortionModel = 3;
    return p;
}

TEST(LensCorrectionAction, ElementAndTheFlagReadBeforeAFailure) {
    CDistortionCorrectionParams p = Canon();
    p.DistortionModel = 7;
    p.TCAModel = 2;
    p.IsAutoTCACorrectionEnabled = 1;
    CLensCorrectionAction written(&p);
    const std::string text = Written(written);
    EXPECT_NE(text.find("<DistortionModel />"), std::string::npos);
    EXPECT_NE(text.find("<TCAModel>DIST_TCA_MODEL_POLY3</TCAModel>"), std::string::npos);
    CLensCorrectionAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    EXPECT_EQ(read.GetParams().LensModel, p.LensModel);
    EXPECT_EQ(read.GetParams().FocalLength, 24);
    EXPECT_EQ(read.GetParams().DistortionModel, 0);  // profile values are not read back
    EXPECT_TRUE(read.TcaEnabled());

    CLensCorrectionAction failed;
    EXPECT_FALSE(ReadsFromText(Replaced(text, "<FocalLength>24.000000000000</FocalLength>", ""), failed));
    EXPECT_TRUE(failed.TcaEnabled());
}

TEST(LensCorrectionAction, LookupUsesAliasesAndTheImagesLens) {
    EXPECT_EQ(LensNameAliases().size(), 36u);
    CDistortionCorrectionParams p = Canon();
    p.LensModel = "FE 50mm F1.8";
    CLensCorrectionAction alias(&p);
    EXPECT_EQ(alias.LookupDescription(nullptr).lensModel, "FE 50mm f/1.8");
    p.LensModel = "fe 50mm F1.8";
    CLensCorrectionAction otherCase(&p);
    EXPECT_EQ(otherCase.LookupDescription(nullptr).lensModel, "fe 50mm F1.8");

    auto context = std::make_shared<StepImageScaling>();
    context->LensFocalLength = 70;
    const lens::LensDescription d = alias.LookupDescription(context);
    EXPECT_EQ(d.focalLength, 70);
    EXPECT_EQ(d.focalDistance, 1000);
}

TEST(LensCorrectionAction, ProfileManualFallbackOrNothing) {
    ASSERT_NE(lens::RetrieveLensDatabase(), nullptr);
    const CDIBPtr source = at::Pattern(60, 40, 24);
    const CDistortionCorrectionParams canon = Canon();
    {
        // A known lens: the filter with a lens object made from its profile.
        CLensCorrectionAction action(&canon);
        lens::LensDescription d = action.LookupDescription(nullptr);
        lens::LensCalibration c;
        ASSERT_TRUE(lens::RetrieveLensDatabase()->FindCalibration(c, d.cameraMaker, d.cameraModel, d.lensModel, 24.0f,
                                                                  40, 60));
        d.distortionModel = c.distortionModel;
        d.distortionTerms = c.distortionTerms;
        d.scale = c.scale;
        d.colourModel = c.colourModel;
        d.colourTerms = c.colourTerms;
        CDistortionCorrectionParams p = canon;
        p.LensModWrapper.Reset(std::make_unique<CLensModelWrapper>(lens::GetLensFunWrapper().MakeLensModel(d)));
        const CDIBPtr direct = CDistortionCorrection().Apply(source, p);
        ASSERT_FALSE(direct.IsEmpty());
        const CDIBPtr viaAction = action.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(at::SameBytes(viaAction, direct));
        EXPECT_FALSE(at::SameBytes(viaAction, source));
        EXPECT_EQ(action.GetParams().LensModWrapper.Get(), nullptr);
    }
    CDistortionCorrectionParams unknown = canon;
    unknown.LensModel = "No Such Lens 3mm";
    {
        CLensCorrectionAction action(&unknown);
        EXPECT_TRUE(action.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr).IsEmpty());
    }
    unknown.Strength = 20;
    {
        CLensCorrectionAction action(&unknown);
        CDistortionCorrectionParams p = unknown;
        const CDIBPtr direct = CDistortionCorrection().Apply(source, p);
        EXPECT_TRUE(at::SameBytes(action.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), direct));
    }
}

}  // namespace
