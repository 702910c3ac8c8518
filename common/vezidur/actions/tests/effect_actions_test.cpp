// Every effect action of the build: its element round trip, its apply
// against the filter it wraps, and the refusal of values out of range.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "common/vezidur/actions/adjustment_actions.h"
#include "common/vezidur/actions/color_effect_actions.h"
#include "common/vezidur/actions/effect_actions_a.h"
#include "common/vezidur/actions/effect_actions_b.h"
#include "common/vezidur/actions/effect_actions_c.h"
#include "common/vezidur/actions/effect_actions_d.h"
#include "common/vezidur/actions/noise_geometry_actions.h"
#include "common/vezidur/actions/photo_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

template <class P>
[[gnu::noinline]] void NudgeKernel(P& p, ConvolutionKernel P::*field) {
    if (field) (p.*field).Bias += 3;
}

template <class A>
struct EffectCase {
    // Parameters that differ from the defaults in every field written.
    static typename A::Params Changed() {
        typename A::Params p;
        for (const auto& f : A::Fields()) {
            using F = actions::EffectField<typename A::Params>;
            switch (f.form) {
                case F::kInt:
                case F::kUInt: p.*(f.intField) = static_cast<int>(f.low + f.high) / 2 == p.*(f.intField)
                                                     ? static_cast<int>(f.low)
                                                     : static_cast<int>(f.low + f.high) / 2;
                    break;
                case F::kColor: p.*(f.colorField) = 0x123456; break;
                case F::kReal: p.*(f.realField) = 1.25; break;
                case F::kFloat:
                    p.*(f.floatField) = static_cast<float>(f.low + std::min(2.5, (f.high - f.low) / 2));
                    break;
                case F::kIntList: p.*(f.listField) = {1, 2, 1, 2, 4, 2, 1, 2, 1}; break;
                case F::kIntArray:
                    p.*(f.listField) = std::vector<int>(static_cast<std::size_t>(f.entries), 0);
                    (p.*(f.listField))[3] = static_cast<int>(f.high);
                    (p.*(f.listField))[7] = static_cast<int>(f.low);
                    break;
                case F::kMatrix: NudgeKernel(p, f.matrixField); break;
            }
        }
        return p;
    }
};

// Equal own fields (the common ones, the progress hook among them, aside).
template <class P>
bool SameOwnFields(const P& a, P b) {
    static_cast<CFilterParams&>(b) = static_cast<const CFilterParams&>(a);
    return a.Equals(b);
}

template <class A>
class EffectActionTest : public ::testing::Test {
protected:
    void SetUp() override { at::EnsureFactory(); }
};

using EffectActions = ::testing::Types<CBlindsAction, CClarityAction, CColoredEdgesAction, CContoursAction,
                                       CCrayonDrawingAction, CCrosshatchAction, CDauberAction, CEdgeDetectAction,
                                       CEmbossAction, CFurryEdgesAction, CGlowingEdgesAction, CGradientMapAction,
                                       CNegativeAction, COutlineAction, CPencilAction, COrtonAction, CLomoAction,
                                       CPixelateAction, CPosterizeAction, CRippleAction, CScatteredTilesAction,
                                       CColorizeAction, CShiftAction, CSobelAction, CStainedGlassAction, CSwirlAction,
                                       CThresholdAction, CWeaveAction, CGaussianBlurAction, CSpreadAction,
                                       CSmartBlurAction, CLensBlurAction>;
using EffectActionsC = ::testing::Types<CVibranceAction, CDehazeAction, CVignetteAction, CSkinTuneAction, CTurbulenceAction, CJiggleAction, CDespeckleAction, CMedianAction, CAddNoiseAction, CFlipAction, CChannelMixerAction, CSplitToneAction, CUnsharpMaskAction, CConvolveAction, CBathroomWindowAction, CBulgeAction, CGrainAction, CPaintingAction, CGraniteAction, CMirrorAction, COilPaintAction, COldAction, CCollageAction, CPixelExplosionAction, CRadialWavesAction, CRainAction, CDramaticAction, CGrungeAction, CGloomAction, CPhotoEffectAction, CChildhoodAction, CShearAction, CSolarizeAction, CSunspotAction, CTopographyAction, CWaterAction, CWaterDropsAction, CWavesAction, CWindAction, CCartoonAction, CLinearBlurAction, CRadialBlurAction, CZoomBlurAction, CSheetMetalAction>;
TYPED_TEST_SUITE_P(EffectActionTest);

TYPED_TEST_P(EffectActionTest, WriteThenReadGivesEqualParameters) {
    using A = TypeParam;
    const typename A::Params changed = EffectCase<A>::Changed();
    A written(&changed);
    written.SetTargetLayerIndex(0);
    CXMLNode root("Script");
    ASSERT_TRUE(written.WriteParams(&root, 7, nullptr));
    A read;
    int step = 0;
    ASSERT_TRUE(read.ReadParams(root.ChildAt(0), step, nullptr));
    EXPECT_EQ(step, 7);
    EXPECT_TRUE(SameOwnFields(read.GetParams(), changed));
    // Parameters of another class give the defaults.
    CFilterParams* none = nullptr;
    A fromNone(none);
    EXPECT_TRUE(SameOwnFields(fromNone.GetParams(), typename A::Params{}));
}

TYPED_TEST_P(EffectActionTest, ApplyEqualsTheFilter) {
    using A = TypeParam;
    const typename A::Params changed = EffectCase<A>::Changed();
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        CDIBPtr source = at::Pattern(23, 17, bpp);
        A action(&changed);
        CDIBPtr viaAction = action.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr);
        // The filter run directly, as the action runs it (Clarity's radius is
        // the action's own choice).
        typename A::Params p = changed;
        if constexpr (std::is_same_v<A, CClarityAction>) p.Radius = CClarityAction::BlurRadiusFor(23, 17);
        typename A::FilterType filter;
        if constexpr (requires { A::kAlphaPolicy; }) filter.SetAlphaPolicy(A::kAlphaPolicy);
        CDIBPtr direct = filter.Apply(source, p);
        EXPECT_EQ(viaAction.IsEmpty(), direct.IsEmpty());
        if (!direct.IsEmpty()) {
            EXPECT_TRUE(at::SameBytes(viaAction, direct));
        }
    }
}

TYPED_TEST_P(EffectActionTest, OutOfRangeValuesRefused) {
    using A = TypeParam;
    using F = actions::EffectField<typename A::Params>;
    for (const F& f : A::Fields()) {
        SCOPED_TRACE(std::string(f.name));
        A written;
        written.SetTargetLayerIndex(0);
        CXMLNode root("Script");
        ASSERT_TRUE(written.WriteParams(&root, 0, nullptr));
        CXMLNode* e = root.ChildAt(0);
        CXMLNode* c = e->FindChild(f.name);
        ASSERT_NE(c, nullptr);
        switch (f.form) {
            case F::kInt:
            case F::kUInt:
                // Past the top, or below the bottom for fields open upwards.
                c->SetText(std::to_string(f.high < std::numeric_limits<int>::max() ? static_cast<long long>(f.high) + 1
                                                                                   : static_cast<long long>(f.low) - 1));
                break;
            case F::kColor: c->SetText("0x1000000"); break;
            case F::kReal:
            case F::kFloat: c->SetText("1e30"); break;
            case F::kMatrix: c->FindChild("Size")->SetText("9"); break;
            case F::kIntList: c->FindAttribute("Size")->SetValue("64"); break;
            case F::kIntArray: c->FindAttribute("Size")->SetValue(std::to_string(f.entries + 1)); break;
        }
        A read;
        int step = 0;
        EXPECT_FALSE(read.ReadParams(e, step, nullptr));
        EXPECT_TRUE(SameOwnFields(read.GetParams(), typename A::Params{}));
        // A missing element is refused too.
        e->RemoveChildNamed(f.name);
        EXPECT_FALSE(read.ReadParams(e, step, nullptr));
    }
}

REGISTER_TYPED_TEST_SUITE_P(EffectActionTest, WriteThenReadGivesEqualParameters, ApplyEqualsTheFilter,
                            OutOfRangeValuesRefused);
INSTANTIATE_TYPED_TEST_SUITE_P(Effects, EffectActionTest, EffectActions);
INSTANTIATE_TYPED_TEST_SUITE_P(MoreEffects, EffectActionTest, EffectActionsC);

}  // namespace

namespace {

TEST(EffectActionRuns, ClarityRadiusFromTheImage) {
    const int cases[][3] = {{1000, 1000, 28}, {4000, 3000, 100}, {1920, 1080, 44}, {10, 10, 1}};
    for (const auto& c : cases) EXPECT_EQ(CClarityAction::BlurRadiusFor(c[0], c[1]), c[2]) << c[0] << "x" << c[1];
}

TEST(EffectActionRuns, GaussianBlurFollowsTheStepScaling) {
    at::EnsureFactory();
    CDIBPtr source = at::Pattern(40, 30, 24);
    CGaussianBlurParams p;
    p.Radius = 6.0f;
    CGaussianBlurAction action(&p);
    auto context = std::make_shared<StepImageScaling>();
    context->Scaled = 1;
    context->Factor = 0.5;
    CGaussianBlurParams half = p;
    half.Radius = 3.0f;
    EXPECT_TRUE(at::SameBytes(action.ApplyToImage(source, nullptr, nullptr, nullptr, context),
                              CGaussianBlur().Apply(source, half)));
    EXPECT_EQ(action.GetParams().Radius, 6.0f);
    context->Scaled = 0;
    EXPECT_TRUE(at::SameBytes(action.ApplyToImage(source, nullptr, nullptr, nullptr, context),
                              CGaussianBlur().Apply(source, p)));
}

}  // namespace

namespace {

// Sizes scaled with the step's image: at least 2, cut toward zero; the
// action's own value stays.
TEST(EffectActionRuns, ScaledSizesFollowTheStep) {
    at::EnsureFactory();
    CDIBPtr source = at::Pattern(30, 20, 24);
    auto context = std::make_shared<StepImageScaling>();
    context->Scaled = 1;
    const std::pair<double, int> cases[] = {{0.5, 25}, {0.01, 2}};
    for (auto [factor, expected] : cases) {
        SCOPED_TRACE(factor);
        context->Factor = factor;
        CLinearBlurParams p;
        p.Strength = 50;
        CLinearBlurAction action(&p);
        CLinearBlurParams direct = p;
        direct.Strength = expected;
        EXPECT_TRUE(at::SameBytes(action.ApplyToImage(source, nullptr, nullptr, nullptr, context),
                                  CLinearBlur().Apply(source, direct)));
        EXPECT_EQ(action.GetParams().Strength, 50);
    }
}

}  // namespace

namespace {

CTiltShiftParams TiltBand() {
    CTiltShiftParams p;
    p.blurType = 1;
    p.Blur = 40;
    p.Saturation = -10;
    p.StartGradient = {0.25, 0.05};
    p.RestartBlur = {0.75, 0.95};
    p.LensBlur.Size = 0.5;
    p.LensBlur.Quality = 2;
    return p;
}

TEST(TiltShiftAction, RoundTripPointsAndLensStage) {
    const CTiltShiftParams band = TiltBand();
    CTiltShiftAction written(&band);
    EXPECT_EQ(written.GetParams().LensBlur.ProgressUserData, written.GetParams().ProgressUserData);
    written.SetTargetLayerIndex(0);
    CXMLNode root("Script");
    ASSERT_TRUE(written.WriteParams(&root, 0, nullptr));
    CTiltShiftAction read;
    int step = 0;
    ASSERT_TRUE(read.ReadParams(root.ChildAt(0), step, nullptr));
    EXPECT_TRUE(SameOwnFields(read.GetParams(), band));

    // A point without Y fails the read with X kept and Y at 0.
    root.ChildAt(0)->FindChild("StopGradient")->RemoveChildNamed("Y");
    CTiltShiftAction failed;
    EXPECT_FALSE(failed.ReadParams(root.ChildAt(0), step, nullptr));
    EXPECT_EQ(failed.GetParams().StopGradient.x, 0.5);
    EXPECT_EQ(failed.GetParams().StopGradient.y, 0.0);
}

TEST(TiltShiftAction, BlurFollowsTheImageDiagonalForOneRun) {
    EXPECT_EQ(CTiltShiftAction::ScaledBlur(50, 3000, 4000), 250);
    EXPECT_EQ(CTiltShiftAction::ScaledBlur(50, 10, 10), 0);
    CTiltShiftParams band = TiltBand();
    band.blurType = 0;
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr source = at::Pattern(200, 150, bpp);
        CTiltShiftAction action(&band);
        CTiltShiftParams p = band;
        p.Blur = CTiltShiftAction::ScaledBlur(band.Blur, 200, 150);
        const CDIBPtr direct = CTiltShift().Apply(source, p);
        ASSERT_FALSE(direct.IsEmpty());
        EXPECT_TRUE(at::SameBytes(action.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), direct));
        EXPECT_EQ(action.GetParams().Blur, 40);
    }
}

}  // namespace
