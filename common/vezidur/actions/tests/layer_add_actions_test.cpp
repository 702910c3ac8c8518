#include <gtest/gtest.h>

#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/vezidur/actions/layer_add_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

struct AddLayers : ::testing::Test {
    void SetUp() override {
        at::EnsureFactory();
        for (int i = 0; i < 2; ++i) ASSERT_EQ(doc->InsertLayer(at::Pattern(8, 6, 32), i), i);
        doc->DeselectAllLayers();
        doc->SelectLayerAt(0, 0);
    }
    std::shared_ptr<CEMMultiLayerManager> doc = std::make_shared<CEMMultiLayerManager>();
};

TEST_F(AddLayers, EmptyLayerAboveTheActiveOne) {
    ASSERT_TRUE(CAddEmptyLayerAction(0).ApplyToDocument(doc));
    EXPECT_EQ(doc->GetLayerCount(), 3);
    EXPECT_EQ(doc->GetActiveLayerIndex(), 1);
    EXPECT_FALSE(doc->IsAdjustmentLayerAt(1));
}

TEST_F(AddLayers, AdjustmentLayerWithAndWithoutMask) {
    auto settings = CAdjustmentLayerFactory().Create("AdjustmentLayerCurves");
    ASSERT_NE(settings, nullptr);
    CAddAdjustmentLayerAction plain(0, settings);
    EXPECT_EQ(plain.GetLayerType(), settings->GetTypeId());
    CXMLNode root("S");
    ASSERT_TRUE(plain.WriteParams(&root, 0, nullptr));
    EXPECT_EQ(root.ChildAt(0)->ChildAt(0)->GetName(), "AdjustmentLayerCurves");
    EXPECT_EQ(root.ChildAt(0)->FindChild("Mask"), nullptr);
    CEditActionFactory factory;
    CEditActionPtr read;
    int step = 0;
    ASSERT_EQ(factory.CreateAction(root.ChildAt(0), read, step, nullptr), 0);
    ASSERT_TRUE(static_cast<CLayerAction&>(*read).ApplyToDocument(doc));
    EXPECT_EQ(doc->GetLayerCount(), 3);
    EXPECT_TRUE(doc->IsAdjustmentLayerAt(1));
    EXPECT_FALSE(doc->GetLayerTarget(1, 1).IsEmpty());  // a white mask

    // A soft mask: version 2.0, the mask resampled to the document.
    CAddAdjustmentLayerAction masked(1, settings, at::GreyMask(4, 3, 90));
    CXMLNode root2("S");
    ASSERT_TRUE(masked.WriteParams(&root2, 0, nullptr));
    EXPECT_EQ(root2.ChildAt(0)->FindAttribute("version")->GetValue(), "2.0");
    ASSERT_EQ(factory.CreateAction(root2.ChildAt(0), read, step, nullptr), 0);
    ASSERT_TRUE(static_cast<CLayerAction&>(*read).ApplyToDocument(doc));
    CDIBPtr mask = doc->GetLayerTarget(doc->GetActiveLayerIndex(), 1);
    ASSERT_FALSE(mask.IsEmpty());
    EXPECT_EQ(mask->GetWidth(), 8);

    // Edit: only an adjustment layer takes new settings.
    auto other = CAdjustmentLayerFactory().Create("AdjustmentLayerCurves");
    CEditAdjustmentLayerAction edit(1, other);
    EXPECT_TRUE(edit.ApplyToDocument(doc));
    EXPECT_NE(CEditAdjustmentLayerAction::GetActiveSettings(doc), nullptr);
    doc->DeselectAllLayers();
    doc->SelectLayerAt(0, 0);
    EXPECT_FALSE(edit.ApplyToDocument(doc));
    EXPECT_EQ(CEditAdjustmentLayerAction::GetActiveSettings(doc), nullptr);
}

TEST(AddLayerElements, BadElementsRefused) {
    const char* bad[] = {
        "<AddAdjustmentLayer version=\"1\" idx=\"0\"><TargetLayerIndex>0</TargetLayerIndex></AddAdjustmentLayer>",
        "<AddAdjustmentLayer version=\"1\" idx=\"0\"><NoSuchAdjustment version=\"1\"/>"
        "<TargetLayerIndex>0</TargetLayerIndex></AddAdjustmentLayer>",
        "<EditAdjustmentLayer version=\"2.0\" idx=\"0\"><AdjustmentLayerCurves version=\"1\"/>"
        "<TargetLayerIndex>0</TargetLayerIndex></EditAdjustmentLayer>",
        "<AddEmptyLayer version=\"1\" idx=\"0\" />",
    };
    CEditActionFactory factory;
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        qel::CXMLParser parser;
        CEditActionPtr a;
        int step = 0;
        EXPECT_EQ(factory.CreateAction(at::Parse(parser, text), a, step, nullptr), 2);
    }
    CXMLNode root("S");
    EXPECT_FALSE(CEditAdjustmentLayerAction().WriteParams(&root, 0, nullptr));  // nothing to write
}

}  // namespace
