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
