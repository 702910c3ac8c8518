// The vignette's strength scaling for the edges fill and the red-eye
// action's lists and whole-image run.
#include <gtest/gtest.h>

#include "common/vezidur/actions/noise_geometry_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

TEST(VignetteAction, EdgesStrengthFollowsTheDiagonal) {
    at::EnsureFactory();
    struct Case {
        int operation, setting, width, height, expected;
    } cases[] = {
        {CVignette::kFillSobel, 50, 3000, 4000, 100},  // diagonal 5000: 4% is 200 pixels, half of it
        {CVignette::kFillSobel, 0, 3000, 4000, 1},     // never below one pixel
        {CVignette::kFillBlur, 50, 3000, 4000, 50},    // other fills keep the stored value
        {CVignette::kFillSobel, 50, 0, 0, 50},         // no picture: unscaled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CVignetteParams p;
        p.dwOperation = c.operation;
        p.Setting1 = c.setting;
        const CDIBPtr source = c.width ? GetDIBFactory()->GetDIB(c.width, c.height, 24) : CDIBPtr();
        EXPECT_EQ(CVignetteAction::RunSetting(p, source), c.expected);
    }
}

TEST(VignetteAction, EdgesRunUsesTheScaledStrengthAndKeepsTheStoredOne) {
    CVignetteParams p;
    p.dwOperation = CVignette::kFillSobel;
    p.Setting1 = 300;
    CVignetteAction action(&p);
    const CDIBPtr source = at::Pattern(60, 45, 24);
    CVignetteParams scaled = p;
    scaled.Setting1 = CVignetteAction::RunSetting(p, source);
    ASSERT_EQ(scaled.Setting1, 9);  // 3 x (75 x 0.04)
    CVignette filter;
    const CDIBPtr direct = filter.Apply(source, scaled);
    ASSERT_FALSE(direct.IsEmpty());
    EXPECT_TRUE(at::SameBytes(action.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), direct));
    EXPECT_EQ(action.GetParams().Setting1, 300);
}

TEST(VignetteAction, OperationReadWithABasePrefix) {
    CVignetteAction written;
    written.SetTargetLayerIndex(0);
    CXMLNode root("Script");
    ASSERT_TRUE(written.WriteParams(&root, 0, nullptr));
    root.ChildAt(0)->FindChild("dwOperation")->SetText("0xD");
    CVignetteAction read;
    int step = 0;
    ASSERT_TRUE(read.ReadParams(root.ChildAt(0), step, nullptr));
    EXPECT_EQ(read.GetParams().dwOperation, CVignette::kFillRipple);
}

CRedEyeParams TwoEyes() {
    CRedEyeParams p;
    p.RedEyeCenterPoints = {{0.25, 0.5}, {0.75, 0.5}};
    p.RedEyeSizes = {0.05, 0.04};
    p.RedEyeDarkeningAmounts = {0.5, 0.0};
    return p;
}

std::string WrittenRedEye(const CRedEyeParams& p) {
    CRedEyeAction a(&p);
    a.SetTargetLayerIndex(0);
    CXMLNode root("Script");
    EXPECT_TRUE(a.WriteParams(&root, 2, nullptr));
    return at::Text(root.ChildAt(0));
}

bool ReadRedEye(const std::string& text, CRedEyeAction& action) {
    qel::CXMLParser parser;
    const CXMLNode* root = at::Parse(parser, "<Script>" + text + "</Script>");
    int step = 0;
    return root && action.ReadParams(root->ChildAt(0), step, nullptr);
}

TEST(RedEyeAction, ListsRoundTrip) {
    const CRedEyeParams eyes = TwoEyes();
    CRedEyeAction read;
    ASSERT_TRUE(ReadRedEye(WrittenRedEye(eyes), read));
    CRedEyeParams own = read.GetParams();
    static_cast<CFilterParams&>(own) = eyes;  // the progress hook aside
    EXPECT_TRUE(own.Equals(eyes));
    EXPECT_EQ(read.GetParams().RedEyeDarkeningAmounts, eyes.RedEyeDarkeningAmounts);

    // No eyes: empty lists.
    CRedEyeAction none;
    ASSERT_TRUE(ReadRedEye(WrittenRedEye(CRedEyeParams{}), none));
    EXPECT_TRUE(none.GetParams().RedEyeCenterPoints.empty());
    EXPECT_TRUE(none.GetParams().RedEyeSizes.empty());
}

TEST(RedEyeAction, BadListsRefused) {
    const std::string text = WrittenRedEye(TwoEyes());
    const std::pair<std::string, std::string> cases[] = {
        {"<X>0.250000000000</X>", "<X>1.5</X>"},
        {"<Value Index=\"0\">0.500000000000</Value></RedEyeDarkeningAmounts>",
         "<Value Index=\"0\">-0.1</Value></RedEyeDarkeningAmounts>"},
        {"<RedEyeSizes Size=\"2\">", "<RedEyeSizes Size=\"5000\">"},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(to);
        std::string bad = text;
        const auto at = bad.find(from);
        ASSERT_NE(at, std::string::npos);
        bad.replace(at, from.size(), to);
        CRedEyeAction read;
        EXPECT_FALSE(ReadRedEye(bad, read));
        EXPECT_EQ(read.GetParams().ProgressCallback, nullptr);
    }
}

TEST(RedEyeAction, ApplyRunsTheFilterOnTheWholeImage) {
    const CRedEyeParams eyes = TwoEyes();
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr source = at::Pattern(40, 30, bpp);
        CRedEyeAction action(&eyes);
        CDevelopRedEye filter;
        CRedEyeAction::SetWholeImage(filter, source);
        CRedEyeParams p = eyes;
        const CDIBPtr direct = filter.Apply(source, p);
        const CDIBPtr viaAction = action.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(viaAction.IsEmpty(), direct.IsEmpty());
        if (!direct.IsEmpty()) {
            EXPECT_TRUE(at::SameBytes(viaAction, direct));
        }
    }
}

}  // namespace
