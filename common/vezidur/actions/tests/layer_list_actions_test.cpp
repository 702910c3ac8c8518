// Layer actions that change blend modes, names and the layer list: their
// elements and what they leave in a small document.
#include <gtest/gtest.h>

#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/pimage/layers/layer_renderer.h"
#include "common/vezidur/actions/layer_list_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

struct LayerList : ::testing::Test {
    void SetUp() override {
        at::EnsureFactory();
        pgpu::InitDirect2DManager();
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(doc->InsertLayer(at::Pattern(8, 6, 32), i), i);
            doc->SetLayerName("L" + std::to_string(i), i);
        }
        Activate(1);
    }
    void Activate(int index) {
        doc->DeselectAllLayers();
        doc->SelectLayerAt(index, 0);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        for (int i = 0; i < doc->GetLayerCount(); ++i) n.push_back(doc->GetLayerName(i));
        return n;
    }
    std::shared_ptr<CEMMultiLayerManager> doc = std::make_shared<CEMMultiLayerManager>();
};

std::string Written(CEditAction& a) {
    CXMLNode root("S");
    EXPECT_TRUE(a.WriteParams(&root, 2, nullptr));
    return at::Text(root.ChildAt(0));
}

// Written, read through the registry, written again: the same text.
void RoundTrip(CEditAction& a, const std::string& expected) {
    const std::string text = Written(a);
    EXPECT_EQ(text, expected);
    CEditActionFactory factory;
    qel::CXMLParser parser;
    CEditActionPtr back;
    int step = 0;
    ASSERT_EQ(factory.CreateAction(at::Parse(parser, text), back, step, nullptr), 0) << text;
    EXPECT_EQ(Written(*back), text);
}

TEST(LayerListElements, WrittenForms) {
    CSetLayerBlendModeAction b15(1, 15), b16(1, 16);
    RoundTrip(b15, "<SetLayerBlendMode version=\"1\" idx=\"2\"><BlendMode>15</BlendMode>"
                   "<TargetLayerIndex>1</TargetLayerIndex></SetLayerBlendMode>");
    RoundTrip(b16, "<SetLayerBlendMode version=\"2.0\" idx=\"2\"><BlendMode>16</BlendMode>"
                   "<TargetLayerIndex>1</TargetLayerIndex></SetLayerBlendMode>");
    CSetLayerNameAction name(0, "Sky & sea", 1);
    RoundTrip(name, "<SetLayerName version=\"1\" idx=\"2\"><Name>Sky &amp; sea</Name>"
                    "<TargetLayerIndex>0</TargetLayerIndex></SetLayerName>");
    CDeleteLayerAction one(std::vector<int>{2}), two(std::vector<int>{3, 1}),
        top(CDeleteLayerAction::kAllButTop);
    RoundTrip(one, "<DeleteLayer version=\"1\" idx=\"2\"><TargetLayerIndex>2</TargetLayerIndex></DeleteLayer>");
    RoundTrip(two, "<DeleteLayer version=\"2.0\" idx=\"2\"><TargetLayers>UseTarget</TargetLayers>"
                   "<TargetLayerIndex idx=\"0\">3</TargetLayerIndex><TargetLayerIndex idx=\"1\">1</TargetLayerIndex>"
                   "</DeleteLayer>");
    RoundTrip(top, "<DeleteLayer version=\"2.0\" idx=\"2\"><TargetLayers>AllButTop</TargetLayers></DeleteLayer>");
    CFlattenImageAction flatten;
    RoundTrip(flatten, "<FlattenImage version=\"1\" idx=\"2\" />");
    EXPECT_EQ(flatten.GetTargetLayerIndex(), 0);
    CMoveLayerAction move(2, 0);
    RoundTrip(move, "<MoveLayer version=\"1\" idx=\"2\"><Destination>0</Destination>"
                    "<TargetLayerIndex>2</TargetLayerIndex></MoveLayer>");
    CFrequencySplitLayerAction split(1, 12.5f);
    RoundTrip(split, "<FrequencySplitLayer version=\"1\" idx=\"2\"><BlurStrength>12.500000000000</BlurStrength>"
                     "<TargetLayerIndex>1</TargetLayerIndex></FrequencySplitLayer>");
    CRasterizeLayerAction raster(1, 0);
    RoundTrip(raster, "<RasterizeLayer version=\"1\" idx=\"2\"><RasterizeLayerEffects>0</RasterizeLayerEffects>"
                      "<TargetLayerIndex>1</TargetLayerIndex></RasterizeLayer>");
    EXPECT_EQ(raster.GetLayerType(), 31);
}

TEST(LayerListElements, BadElementsRefused) {
    const char* bad[] = {
        "<SetLayerBlendMode version=\"3.0\" idx=\"0\"><BlendMode>1</BlendMode><TargetLayerIndex>0</TargetLayerIndex>"
        "</SetLayerBlendMode>",
        "<SetLayerBlendMode version=\"1\" idx=\"0\"><BlendMode>25</BlendMode><TargetLayerIndex>0</TargetLayerIndex>"
        "</SetLayerBlendMode>",
        "<DeleteLayer version=\"2.0\" idx=\"0\"><TargetLayers>allbuttop</TargetLayers></DeleteLayer>",
        "<DeleteLayer version=\"2.0\" idx=\"0\"><TargetLayers>UseTarget</TargetLayers>"
        "<TargetLayerIndex idx=\"2\">1</TargetLayerIndex><TargetLayerIndex idx=\"0\">1</TargetLayerIndex></DeleteLayer>",
        "<DeleteLayer version=\"2.0\" idx=\"0\"><TargetLayers>UseTarget</TargetLayers>"
        "<TargetLayerIndex idx=\"0\">-4</TargetLayerIndex></DeleteLayer>",
        "<MoveLayer version=\"1\" idx=\"0\"><Destination>-1</Destination><TargetLayerIndex>0</TargetLayerIndex>"
        "</MoveLayer>",
        "<FrequencySplitLayer version=\"1\" idx=\"0\"><BlurStrength>nan</BlurStrength>"
        "<TargetLayerIndex>0</TargetLayerIndex></FrequencySplitLayer>",
        "<FrequencySplitLayer version=\"1\" idx=\"0\"><BlurStrength>-3</BlurStrength>"
        "<TargetLayerIndex>0</TargetLayerIndex></FrequencySplitLayer>",
        "<RasterizeLayer version=\"1\" idx=\"0\"><RasterizeLayerEffects>2</RasterizeLayerEffects>"
        "<TargetLayerIndex>0</TargetLayerIndex></RasterizeLayer>",
        "<SetLayerName version=\"1\" idx=\"0\"><TargetLayerIndex>0</TargetLayerIndex></SetLayerName>",
    };
    CEditActionFactory factory;
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        qel::CXMLParser parser;
        CEditActionPtr a;
        int step = 0;
        EXPECT_EQ(factory.CreateAction(at::Parse(parser, text), a, step, nullptr), 2);
    }
    // A refused blend mode leaves the action at mode 0.
    qel::CXMLParser parser;
    CSetLayerBlendModeAction a(0, 7);
    int step = 0;
    EXPECT_FALSE(a.ReadParams(at::Parse(parser, bad[1]), step, nullptr));
    EXPECT_EQ(a.GetBlendMode(), 0);
}

TEST_F(LayerList, PropertyAndOrderEdits) {
    EXPECT_TRUE(CSetLayerBlendModeAction(1, 5).ApplyToDocument(doc));
    EXPECT_EQ(doc->GetLayerBlendMode(1), 5);
    EXPECT_EQ(CSetLayerBlendModeAction::GetActiveBlendMode(*doc), 5);
    EXPECT_TRUE(CSetLayerNameAction(1, "Middle", 1).ApplyToDocument(doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"L0", "Middle", "L2"}));

    EXPECT_TRUE(CMoveLayerAction(1, 1).ApplyToDocument(doc));  // onto itself: unchanged
    EXPECT_EQ(Names(), (std::vector<std::string>{"L0", "Middle", "L2"}));
    EXPECT_TRUE(CMoveLayerAction(1, 2).ApplyToDocument(doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"L0", "L2", "Middle"}));
    EXPECT_FALSE(CMoveLayerAction(1, 3).ApplyToDocument(doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"L0", "L2", "Middle"}));

    Activate(2);
    ASSERT_TRUE(CDuplicateLayerAction(2).ApplyToDocument(doc));
    EXPECT_EQ(doc->GetLayerCount(), 4);
    EXPECT_EQ(doc->GetActiveLayerIndex(), 3);
    EXPECT_FALSE(CDuplicateLayerAction(0).ApplyToDocument(nullptr));
}

TEST_F(LayerList, DeleteModes) {
    EXPECT_EQ(CDeleteLayerAction(CDeleteLayerAction::kAllButTop).LayersToDelete(3), (std::vector<int>{0, 1}));
    EXPECT_EQ(CDeleteLayerAction(CDeleteLayerAction::kAllButBottom).LayersToDelete(3), (std::vector<int>{1, 2}));
    EXPECT_EQ(CDeleteLayerAction(std::vector<int>{2, 0, 7, 2}).LayersToDelete(3), (std::vector<int>{0, 2}));
    CDeleteLayerAction del(std::vector<int>{1});
    EXPECT_TRUE(del.GetLayerFlag());
    ASSERT_TRUE(del.ApplyToDocument(doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"L0", "L2"}));
}

TEST_F(LayerList, FlattenMergeAndSplit) {
    CEMLayerRenderer renderer;
    renderer.SetDocument(doc);
    Activate(2);
    ASSERT_TRUE(CMergeLayerDownAction(2).ApplyToDocument(doc, &renderer));
    EXPECT_EQ(Names(), (std::vector<std::string>{"L0", "L1"}));
    ASSERT_TRUE(CFlattenImageAction().ApplyToDocument(doc, &renderer));
    EXPECT_EQ(Names(), (std::vector<std::string>{"L0"}));
    renderer.SetDocument(nullptr);
    Activate(0);
    EXPECT_FALSE(CMergeLayerDownAction(0).ApplyToDocument(doc));  // nothing below

    doc->SetLayerName("Face", 0);
    ASSERT_TRUE(CFrequencySplitLayerAction(0, 3.0f).ApplyToDocument(doc));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Face (LF)", "Face (HF)"}));
    EXPECT_EQ(doc->GetLayerBlendMode(1), 19);
    EXPECT_EQ(doc->GetLayerBlendMode(0), 0);
    // A pixel layer is no text layer to rasterize.
    EXPECT_FALSE(CRasterizeLayerAction(0, 1).ApplyToDocument(doc));
}

}  // namespace
