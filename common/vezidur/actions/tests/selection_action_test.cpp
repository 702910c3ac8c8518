#include <gtest/gtest.h>

#include <cstring>

#include "common/vezidur/actions/selection_action.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

std::string Written(CSelectionAction& a) {
    CXMLNode root("S");
    EXPECT_TRUE(a.WriteParams(&root, 4, nullptr));
    return at::Text(root.ChildAt(0));
}

TEST(SelectionAction, FormsFollowTheMask) {
    at::EnsureFactory();
    CSelectionAction none{CDIBPtr()};
    EXPECT_EQ(Written(none), "<Selection version=\"1\" idx=\"4\"><Mask /></Selection>");
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.GetMask().IsEmpty());

    CDIBPtr hard = at::GreyMask(5, 4, 0);
    hard->GetScanLine(1)[2] = 255;
    CSelectionAction binary(hard);
    std::memset(hard->GetBits(), 7, hard->GetImageSize());  // the action kept its own copy
    const std::string text = Written(binary);
    EXPECT_EQ(text.rfind("<Selection version=\"1\" idx=\"4\"><Mask>Width=5,Height=4,", 0), 0u) << text;
    EXPECT_EQ(Written(binary), text);
    CDIBPtr back = binary.GetMask();
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_EQ(back->GetScanLine(1)[2], 255);
    EXPECT_EQ(back->GetScanLine(1)[1], 0);

    CSelectionAction soft(at::GreyMask(5, 4, 38));  // "&" is one of the digits: escaped in the file
    const std::string softText = Written(soft);
    EXPECT_EQ(softText.rfind("<Selection version=\"2.0\" idx=\"4\"><Mask>b87v1.0Width=5,Height=4,", 0), 0u);

    // Read back through the registry: the same element again.
    CEditActionFactory factory;
    for (const std::string& t : {text, softText}) {
        qel::CXMLParser parser;
        CEditActionPtr a;
        int step = 0;
        ASSERT_EQ(factory.CreateAction(at::Parse(parser, "<S>" + t + "</S>")->ChildAt(0), a, step, nullptr), 0);
        EXPECT_EQ(a->GetKind(), 2);
        EXPECT_EQ(Written(static_cast<CSelectionAction&>(*a)), t);
    }
}

TEST(SelectionAction, BadElementsRefused) {
    CEditActionFactory factory;
    for (const char* text : {"<Selection version=\"3\" idx=\"0\"><Mask>Width=1,Height=1,40,</Mask></Selection>",
                             "<Selection version=\"1\" idx=\"0\" />", "<Selection version=\"1\"><Mask /></Selection>"}) {
        SCOPED_TRACE(text);
        qel::CXMLParser parser;
        CEditActionPtr a;
        int step = 0;
        EXPECT_EQ(factory.CreateAction(at::Parse(parser, text), a, step, nullptr), 2);
    }
}

}  // namespace

#include "common/pimage/filters/color/pixel_targeting_mask.h"
#include "common/vezidur/actions/image_selection_actions.h"

namespace {

TEST(ImageSelections, LuminosityMask) {
    at::EnsureFactory();
    CDIBPtr source = GetDIBFactory()->GetDIB(4, 3, 24);
    for (int y = 0; y < 3; ++y) std::memset(source->GetScanLine(y), 255, 12);
    CDIBPtr white = CLuminositySelectionAction::CreateMask(source);
    ASSERT_FALSE(white.IsEmpty());
    EXPECT_EQ(white->GetBitCount(), 8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(white->GetScanLine(y)[x], 255);
    EXPECT_TRUE(CLuminositySelectionAction::CreateMask(CDIBPtr()).IsEmpty());

    CLuminositySelectionAction a;
    CXMLNode root("S");
    ASSERT_TRUE(a.WriteParams(&root, 1, nullptr));
    EXPECT_EQ(at::Text(root.ChildAt(0)),
              "<LuminositySelection version=\"1\" idx=\"1\"><LuminositySelection version=\"1\" /></LuminositySelection>");
    qel::CXMLParser parser;
    int step = 0;
    EXPECT_TRUE(a.ReadParams(at::Parse(parser, "<LuminositySelection version=\"1\" idx=\"0\"/>"), step, nullptr));
    EXPECT_FALSE(a.ReadParams(at::Parse(parser, "<LuminositySelection version=\"1\" idx=\"0\">"
                                                "<LuminositySelection version=\"2.0\"/></LuminositySelection>"),
                              step, nullptr));
}

TEST(ImageSelections, PixelTargetingSelection) {
    at::EnsureFactory();
    CSelectionFromPixelTargetingAction a;
    CXMLNode root("S");
    ASSERT_TRUE(a.WriteParams(&root, 0, nullptr));
    EXPECT_EQ(root.ChildAt(0)->ChildCount(), 0u);
    CDIBPtr source = at::Pattern(9, 5, 24);
    EXPECT_TRUE(a.CreateMask(source).IsEmpty());

    PixelTargetingMaskParams p;
    p.ShadowPoint = 12;
    p.SkinAmount = 40;
    a.SetStrengths(p);
    CXMLNode root2("S");
    ASSERT_TRUE(a.WriteParams(&root2, 0, nullptr));
    EXPECT_EQ(root2.ChildAt(0)->FindChild("PixelTargeting")->FindChild("Skin")->GetText(), "40");
    CSelectionFromPixelTargetingAction read;
    int step = 0;
    ASSERT_TRUE(read.ReadParams(root2.ChildAt(0), step, nullptr));
    const int tonal[5] = {p.BlackPoint, p.ShadowPoint, p.MidtonePoint, p.HighlightPoint, p.WhitePoint};
    CPixelTargetingMask direct;
    direct.SetParameters(tonal, p.ColorWeights.data(), p.SkinAmount, 0);
    EXPECT_TRUE(at::SameBytes(read.CreateMask(source), direct.BuildMask(source)));
    root2.ChildAt(0)->FindChild("PixelTargeting")->RemoveChildNamed("Skin");
    EXPECT_FALSE(read.ReadParams(root2.ChildAt(0), step, nullptr));
}

}  // namespace
