#include <gtest/gtest.h>

#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/vezidur/actions/layer_property_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

struct LayerDocument : ::testing::Test {
    void SetUp() override {
        at::EnsureFactory();
        for (int i = 0; i < 3; ++i) ASSERT_EQ(doc->InsertLayer(at::Pattern(8, 6, 32), i), i);
        doc->DeselectAllLayers();
        doc->SelectLayerAt(1, 0);
    }
    std::shared_ptr<CEMMultiLayerManager> doc = std::make_shared<CEMMultiLayerManager>();
};

template <class A>
void RoundTrip(const A& written, bool hasTarget) {
    CXMLNode root("Script");
    ASSERT_TRUE(const_cast<A&>(written).WriteParams(&root, 5, nullptr));
    EXPECT_EQ(root.ChildAt(0)->FindChild("TargetLayerIndex") != nullptr, hasTarget);
    A read;
    int step = 0;
    ASSERT_TRUE(read.ReadParams(root.ChildAt(0), step, nullptr));
    EXPECT_EQ(step, 5);
    EXPECT_EQ(read.GetValue(), written.GetValue());
    EXPECT_EQ(read.GetTargetLayerIndices(), written.GetTargetLayerIndices());
}

TEST_F(LayerDocument, PropertyActionsRoundTripAndApply) {
    RoundTrip(CSetLayerVisibilityAction(2, 0), true);
    RoundTrip(CSetAllLayerVisibilityAction(0), false);
    RoundTrip(CSetLayerClippingAction(-1, 1), true);
    RoundTrip(CSetLayerOpacityAction(1, 35), true);
    RoundTrip(CSetLayerMaskFeatheringAction(0, 12), true);

    EXPECT_TRUE(CSetLayerOpacityAction(1, 35).ApplyToDocument(doc));
    EXPECT_EQ(doc->GetLayerOpacity(1), 35);
    EXPECT_EQ(CSetLayerOpacityAction::GetActiveOpacity(*doc), 35);
    EXPECT_EQ(doc->GetLayerOpacity(0), 100);
    EXPECT_TRUE(CSetLayerVisibilityAction(1, 0).ApplyToDocument(doc));
    EXPECT_FALSE(doc->IsLayerVisible(1));
    EXPECT_TRUE(doc->IsLayerVisible(2));
    EXPECT_TRUE(CSetAllLayerVisibilityAction(0).ApplyToDocument(doc));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(doc->IsLayerVisible(i));
    EXPECT_TRUE(CSetLayerClippingAction(1, 1).ApplyToDocument(doc));
    EXPECT_TRUE(doc->IsLayerClipped(1));
}

TEST(LayerPropertyActions, BadElementsRefused) {
    const char* bad[] = {
        "<SetLayerOpacity version=\"1\" idx=\"0\"><Opacity>250</Opacity><TargetLayerIndex>0</TargetLayerIndex>"
        "</SetLayerOpacity>",
        "<SetLayerOpacity version=\"1\" idx=\"0\"><Opacity>-1</Opacity><TargetLayerIndex>0</TargetLayerIndex>"
        "</SetLayerOpacity>",
        "<SetLayerVisibility version=\"1\" idx=\"0\"><TargetLayerIndex>0</TargetLayerIndex></SetLayerVisibility>",
        "<SetLayerVisibility version=\"1\" idx=\"0\"><Visible>1</Visible></SetLayerVisibility>",
        "<SetLayerMaskFeathering version=\"1.5\" idx=\"0\"><Feathering>5000</Feathering>"
        "<TargetLayerIndex>0</TargetLayerIndex></SetLayerMaskFeathering>",
        "<SetLayerClipping version=\"2.0\" idx=\"0\"><Clipped>1</Clipped><TargetLayerIndex>0</TargetLayerIndex>"
        "</SetLayerClipping>",
    };
    CEditActionFactory factory;
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        qel::CXMLParser parser;
        CEditActionPtr action;
        int step = 0;
        EXPECT_EQ(factory.CreateAction(at::Parse(parser, text), action, step, nullptr), 2);
    }
    // A negative target reads as none and is written back as -1.
    qel::CXMLParser parser;
    CEditActionPtr action;
    int step = 0;
    ASSERT_EQ(factory.CreateAction(at::Parse(parser, "<SetLayerVisibility version=\"1\" idx=\"0\"><Visible>2</Visible>"
                                                     "<TargetLayerIndex>-1</TargetLayerIndex></SetLayerVisibility>"),
                                   action, step, nullptr),
              0);
    EXPECT_EQ(static_cast<CLayerAction&>(*action).GetTargetLayerIndex(), -1);
}

}  // namespace
