#include <gtest/gtest.h>

#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/vezidur/actions/layer_mask_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

struct LayerMasks : ::testing::Test {
    void SetUp() override {
        at::EnsureFactory();
        for (int i = 0; i < 2; ++i) ASSERT_EQ(doc->InsertLayer(at::Pattern(8, 6, 24), i), i);
        Activate(0);
    }
    void Activate(int index, int target = 0) {
        doc->DeselectAllLayers();
        doc->SelectLayerAt(index, target);
    }
    // Every byte of the layer's mask equals `value`.
    bool MaskIs(int index, std::uint8_t value) const {
        CDIBPtr m = doc->GetLayerTarget(index, 1);
        if (m.IsEmpty()) return false;
        const int bytes = m->GetWidth() * m->GetBitCount() / 8;
        for (int y = 0; y < m->GetHeight(); ++y)
            for (int x = 0; x < bytes; ++x)
                if (m->GetScanLine(y)[x] != value) return false;
        return true;
    }
    std::shared_ptr<CEMMultiLayerManager> doc = std::make_shared<CEMMultiLayerManager>();
};

TEST_F(LayerMasks, PlainInvertToggleDelete) {
    // The factory's action hides all: "Transparent" 0 and a black mask.
    CSetLayerMaskTransparentAction fromFactory;
    CXMLNode root("S");
    ASSERT_TRUE(fromFactory.WriteParams(&root, 0, nullptr));
    EXPECT_EQ(root.ChildAt(0)->FindChild("Transparent")->GetText(), "0");
    ASSERT_TRUE(fromFactory.ApplyToDocument(doc));
    EXPECT_TRUE(MaskIs(0, 0));
    ASSERT_TRUE(CSetLayerMaskTransparentAction(0, 0).ApplyToDocument(doc));
    EXPECT_TRUE(MaskIs(0, 255));
    // A layer of 16 bits per channel gets a 16-bit grey mask.
    doc->SetLayerTarget(at::Pattern(8, 6, 64), 1, 0, false);
    ASSERT_TRUE(doc->GetLayerTarget(1, 0)->Is16BitPerChannel());
    Activate(1);
    ASSERT_TRUE(CSetLayerMaskTransparentAction(1, 0).ApplyToDocument(doc));
    EXPECT_EQ(doc->GetLayerTarget(1, 1)->GetBitCount(), 16);
    EXPECT_TRUE(MaskIs(1, 255));

    // Inverting the white mask (edited through the mask) gives black.
    Activate(0, 1);
    ASSERT_TRUE(CInvertLayerMaskAction(0).ApplyToDocument(doc));
    EXPECT_TRUE(MaskIs(0, 0));

    EXPECT_TRUE(CToggleLayerMaskAction(0, 0).ApplyToDocument(doc));
    EXPECT_TRUE(CDeleteLayerMaskAction(0).ApplyToDocument(doc));
    EXPECT_TRUE(doc->GetLayerTarget(0, 1).IsEmpty());
    // Toggling a layer without a mask changes nothing and succeeds.
    EXPECT_TRUE(CToggleLayerMaskAction(0, 1).ApplyToDocument(doc));
    EXPECT_TRUE(doc->GetLayerTarget(0, 1).IsEmpty());
    EXPECT_FALSE(CDeleteLayerMaskAction(0).ApplyToDocument(nullptr));
}

TEST_F(LayerMasks, PixelTargetMaskEqualsTheTargetingMask) {
    CPixelTargetLayerMaskAction a;
    CXMLNode root("S");
    ASSERT_TRUE(a.WriteParams(&root, 0, nullptr));
    CXMLNode* e = root.ChildAt(0);
    EXPECT_EQ(e->FindChild("MagentaStrength")->GetText(), "255");
    EXPECT_EQ(e->FindChild("SkinStrength")->GetText(), "0");
    e->FindChild("MidtoneStrength")->SetText("40");
    e->FindChild("TargetLayerIndex")->SetText("0");
    CPixelTargetLayerMaskAction read;
    int step = 0;
    ASSERT_TRUE(read.ReadParams(e, step, nullptr));
    ASSERT_TRUE(read.ApplyToDocument(doc));
    const PixelTargetingMaskParams& p = read.GetStrengths();
    const int tonal[5] = {p.BlackPoint, p.ShadowPoint, p.MidtonePoint, p.HighlightPoint, p.WhitePoint};
    CPixelTargetingMask direct;
    direct.SetParameters(tonal, p.ColorWeights.data(), p.SkinAmount, 0);
    EXPECT_TRUE(at::SameBytes(doc->GetLayerTarget(0, 1), direct.BuildMask(doc->GetLayerTarget(0, 0))));

    e->RemoveChildNamed("SkinStrength");
    EXPECT_FALSE(read.ReadParams(e, step, nullptr));
}

TEST(LayerMaskElements, BadElementsRefused) {
    const char* bad[] = {
        "<SetLayerMaskTransparent version=\"1\" idx=\"0\"><TargetLayerIndex>0</TargetLayerIndex>"
        "</SetLayerMaskTransparent>",
        "<SetLayerMaskTransparent version=\"1\" idx=\"0\"><Transparent>3</Transparent>"
        "<TargetLayerIndex>0</TargetLayerIndex></SetLayerMaskTransparent>",
        "<ToggleLayerMask version=\"1\" idx=\"0\"><Toggle>1</Toggle></ToggleLayerMask>",
        "<InvertLayerMask version=\"2.0\" idx=\"0\"><TargetLayerIndex>0</TargetLayerIndex></InvertLayerMask>",
        "<DeleteLayerMask version=\"1\"><TargetLayerIndex>0</TargetLayerIndex></DeleteLayerMask>",
    };
    CEditActionFactory factory;
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        qel::CXMLParser parser;
        CEditActionPtr a;
        int step = 0;
        EXPECT_EQ(factory.CreateAction(at::Parse(parser, text), a, step, nullptr), 2);
    }
}

}  // namespace

namespace {

TEST_F(LayerMasks, AddPlainMask) {
    CAddLayerMaskAction black(0, 1);
    CXMLNode root("S");
    ASSERT_TRUE(black.WriteParams(&root, 0, nullptr));
    EXPECT_EQ(root.ChildAt(0)->FindChild("Transparent")->GetText(), "0");
    ASSERT_TRUE(black.ApplyToDocument(doc));
    EXPECT_TRUE(MaskIs(0, 0));
    EXPECT_EQ(doc->GetEditTarget(), 1);  // a new mask is edited
    // A second add replaces the mask and leaves the edit target alone.
    Activate(0, 0);
    ASSERT_TRUE(CAddLayerMaskAction(0, 0).ApplyToDocument(doc));
    EXPECT_TRUE(MaskIs(0, 255));
    EXPECT_EQ(doc->GetEditTarget(), 0);
}

TEST_F(LayerMasks, MaskFromSelectionTravelsAsText) {
    // A 4 x 3 binary selection on an 8 x 6 layer: written in the binary form,
    // read back, resampled to the layer when applied.
    CDIBPtr selection = at::GreyMask(4, 3, 255);
    CAddLayerMaskFromSelectionAction made(0, selection);
    CXMLNode root("S");
    ASSERT_TRUE(made.WriteParams(&root, 3, nullptr));
    const CXMLNode* e = root.ChildAt(0);
    EXPECT_EQ(e->FindAttribute("version")->GetValue(), "1");
    EXPECT_EQ(e->FindChild("Mask")->GetText().rfind("Width=4,Height=3,", 0), 0u);
    CAddLayerMaskFromSelectionAction read;
    int step = 0;
    ASSERT_TRUE(read.ReadParams(e, step, nullptr));
    ASSERT_TRUE(read.ApplyToDocument(doc));
    read.ReleaseMaskImage();
    EXPECT_EQ(doc->GetLayerTarget(0, 1)->GetWidth(), 8);
    EXPECT_TRUE(MaskIs(0, 255));

    // A soft selection is written in the base-87 form, version 2.0.
    CAddLayerMaskFromSelectionAction soft(0, at::GreyMask(4, 3, 100));
    CXMLNode root2("S");
    ASSERT_TRUE(soft.WriteParams(&root2, 0, nullptr));
    EXPECT_EQ(root2.ChildAt(0)->FindAttribute("version")->GetValue(), "2.0");
    EXPECT_EQ(root2.ChildAt(0)->FindChild("Mask")->GetText().rfind("b87v1.0", 0), 0u);

    // An empty or unreadable text reads, but applies with no change.
    for (const char* text : {"", "Width=4,Height=3,999999990,"}) {
        SCOPED_TRACE(text);
        qel::CXMLParser parser;
        const std::string xml = std::string("<AddLayerMaskFromSelection version=\"1\" idx=\"0\"><Mask>") + text +
                                "</Mask><TargetLayerIndex>1</TargetLayerIndex></AddLayerMaskFromSelection>";
        CAddLayerMaskFromSelectionAction bad;
        ASSERT_TRUE(bad.ReadParams(at::Parse(parser, xml), step, nullptr));
        Activate(1);
        EXPECT_FALSE(bad.ApplyToDocument(doc));
        EXPECT_TRUE(doc->GetLayerTarget(1, 1).IsEmpty());
    }
}

}  // namespace
