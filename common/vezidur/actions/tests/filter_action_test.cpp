// The filter-family base: its shared children, their checks, and how a
// filtered result is blended back through the selection and the masks.
#include <gtest/gtest.h>

#include "common/pimage/drawing/stroke_instructions.h"
#include "common/pimage/layers/blend_image.h"
#include "common/vezidur/actions/action_elements.h"
#include "common/vezidur/actions/effect_actions_a.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

// The children of a freshly written action element.
std::vector<std::string> ChildNames(const CXMLNode* e) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < e->ChildCount(); ++i) names.push_back(e->ChildAt(i)->GetName());
    return names;
}

TEST(FilterActionElements, DefaultBaseChildren) {
    CNegativeAction a;
    a.SetTargetLayerIndex(0);
    CXMLNode root("Script");
    ASSERT_TRUE(a.WriteParams(&root, 4, nullptr));
    const CXMLNode* e = root.ChildAt(0);
    EXPECT_EQ(at::Text(e),
              "<Negative version=\"1\" idx=\"4\"><IPCombineParams version=\"1\"><AlphaChannelBlend>0</AlphaChannelBlend>"
              "<AddPoint><X>0</X><Y>0</Y></AddPoint><BlendMode>0</BlendMode><Opacity>100</Opacity></IPCombineParams>"
              "<EditSelectionParams version=\"1\"><Enabled>0</Enabled><Feathering>0.000000000000</Feathering>"
              "</EditSelectionParams><TargeLayer version=\"1\"><LayerIndex>0</LayerIndex><LayerChannel>0</LayerChannel>"
              "</TargeLayer></Negative>");
}

TEST(FilterActionElements, OptionalChildrenRoundTrip) {
    CNegativeAction a;
    a.SetTargetLayerIndex(2);
    a.SetLayerChannel(1);
    EditRenderingParams r;
    r.AlphaChannelBlend = 2;
    r.AddPointX = 5;
    r.AddPointY = -3;
    r.BlendMode = 16;
    r.Opacity = 40;
    r.Enabled = 1;
    r.Feathering = 0.125;
    a.SetRenderingParams(r);
    PixelTargetingMaskParams pt;
    pt.MidtonePoint = 10;
    pt.ColorWeights[7] = 3;
    pt.SkinAmount = -20;
    a.SetPixelTargeting(pt);
    auto sel = std::make_shared<CSelectiveAdjustmentInstructions>();
    GradientCursorInfo g;
    g.Radial = 1;
    g.StartX = 0.1;
    g.RadialFeathering = 12;
    sel->SetGradient(g);
    auto strokes = std::make_shared<CDrawingInstructionVector>();
    auto s = std::make_shared<CAirbrushInstructions>();
    s->m_points = {{0.25f, 0.5f}, {0.75f, 0.5f}};
    s->m_nibSize = 0.1f;
    s->m_opacity = 80;
    strokes->push_back(s);
    sel->SetBrushStrokes(strokes);
    a.SetSelectiveAdjustment(sel);

    CXMLNode root("Script");
    ASSERT_TRUE(a.WriteParams(&root, 0, nullptr));
    const CXMLNode* e = root.ChildAt(0);
    EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"IPCombineParams", "EditSelectionParams", "PixelTargeting",
                                                       "SelectiveAdjustmentGradient", "SelectiveAdjustmentBrush",
                                                       "TargeLayer"}));
    EXPECT_EQ(e->FindChild("IPCombineParams")->FindAttribute("version")->GetValue(), "2.0");

    CNegativeAction b;
    int step = -1;
    ASSERT_TRUE(b.ReadParams(e, step, nullptr));
    EXPECT_EQ(b.GetRenderingParams(), r);
    EXPECT_EQ(b.GetPixelTargeting()->MidtonePoint, 10);
    EXPECT_EQ(b.GetPixelTargeting()->ColorWeights[7], 3);
    EXPECT_EQ(b.GetPixelTargeting()->SkinAmount, -20);
    EXPECT_EQ(*b.GetSelectiveAdjustment()->GetGradient(), g);
    ASSERT_EQ(b.GetSelectiveAdjustment()->GetBrushStrokes()->size(), 1u);
    EXPECT_EQ(b.GetSelectiveAdjustment()->GetBrushStrokes()->at(0)->ToText(), s->ToText());
    EXPECT_EQ(b.GetTargetLayerIndex(), 2);
    EXPECT_EQ(b.GetLayerChannel(), 1);
}

// Each case edits a good element; the read must fail (and reset the shared
// parameters) or pass as stated.
TEST(FilterActionElements, ReadChecks) {
    struct Case {
        const char* what;
        std::function<void(CXMLNode*)> edit;
        bool ok;
    };
    auto child = [](CXMLNode* e, const char* a, const char* b) { return e->FindChild(a)->FindChild(b); };
    const Case cases[] = {
        {"unchanged", [](CXMLNode*) {}, true},
        {"alpha 4", [&](CXMLNode* e) { child(e, "IPCombineParams", "AlphaChannelBlend")->SetText("4"); }, false},
        {"blend 25", [&](CXMLNode* e) { child(e, "IPCombineParams", "BlendMode")->SetText("25"); }, false},
        {"no blend", [](CXMLNode* e) { e->FindChild("IPCombineParams")->RemoveChildNamed("BlendMode"); }, false},
        {"no opacity keeps it", [](CXMLNode* e) { e->FindChild("IPCombineParams")->RemoveChildNamed("Opacity"); },
         true},
        {"opacity 250", [&](CXMLNode* e) { child(e, "IPCombineParams", "Opacity")->SetText("250"); }, false},
        {"combine v3",
         [](CXMLNode* e) { e->FindChild("IPCombineParams")->FindAttribute("version")->SetValue("3"); }, false},
        {"no selection", [](CXMLNode* e) { e->RemoveChildNamed("EditSelectionParams"); }, false},
        {"feather nan", [&](CXMLNode* e) { child(e, "EditSelectionParams", "Feathering")->SetText("nan"); }, false},
        {"channel 2 ignored", [&](CXMLNode* e) { child(e, "TargeLayer", "LayerChannel")->SetText("2"); }, true},
        {"no layer", [](CXMLNode* e) { e->FindChild("TargeLayer")->RemoveChildNamed("LayerIndex"); }, false},
        {"targeting short",
         [](CXMLNode* e) {
             CXMLNode* p = CXMLNode::AddChild(e, "PixelTargeting");
             CXMLNode::SetVersionAttribute(p, 1, 0);
             PixelTargetingMaskParams params;
             actions::AddPixelTargetingRanges(p, params);
             p->RemoveChildNamed("Skin");
         },
         false},
        {"stroke without index",
         [](CXMLNode* e) {
             CXMLNode* p = CXMLNode::AddChild(e, "SelectiveAdjustmentBrush");
             CXMLNode::SetVersionAttribute(p, 1, 0);
             CXMLNode::AddTextChild(p, "BrushStroke", "Invert");
         },
         false},
        {"linear gradient needs its four",
         [](CXMLNode* e) {
             CXMLNode* p = CXMLNode::AddChild(e, "SelectiveAdjustmentGradient");
             CXMLNode::SetVersionAttribute(p, 1, 0);
             CXMLNode::AddDoubleChild(p, "StartX", 0.5);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNegativeAction w;
        w.SetTargetLayerIndex(1);
        w.SetLayerChannel(1);
        EditRenderingParams r;
        r.Opacity = 60;
        r.BlendMode = 3;
        w.SetRenderingParams(r);
        CXMLNode root("Script");
        ASSERT_TRUE(w.WriteParams(&root, 0, nullptr));
        c.edit(root.ChildAt(0));
        CNegativeAction a;
        int step = 0;
        EXPECT_EQ(a.ReadParams(root.ChildAt(0), step, nullptr), c.ok);
        if (c.ok) {
            EXPECT_EQ(a.GetRenderingParams().BlendMode, 3);
            // An unknown channel leaves the new action's own (0).
            EXPECT_EQ(a.GetLayerChannel(), std::string_view(c.what) == "channel 2 ignored" ? 0 : 1);
        } else {
            EXPECT_EQ(a.GetRenderingParams(), EditRenderingParams{});
            EXPECT_EQ(a.GetPixelTargeting(), nullptr);
            EXPECT_EQ(a.GetSelectiveAdjustment(), nullptr);
        }
    }
}

TEST(FilterActionElements, BrushStrokesTakeIndexOrder) {
    CNegativeAction w;
    w.SetTargetLayerIndex(0);
    CXMLNode root("Script");
    ASSERT_TRUE(w.WriteParams(&root, 0, nullptr));
    CXMLNode* p = CXMLNode::AddChild(root.ChildAt(0), "SelectiveAdjustmentBrush");
    CXMLNode::SetVersionAttribute(p, 1, 0);
    for (int index : {2, 0, 1}) {
        CAirbrushInstructions s;
        s.m_opacity = 10 + index;
        s.m_points = {{0.5f, 0.5f}};
        CXMLNode::AddIntAttribute(CXMLNode::AddTextChild(p, "BrushStroke", s.ToText()), "Index", index);
    }
    CNegativeAction a;
    int step = 0;
    ASSERT_TRUE(a.ReadParams(root.ChildAt(0), step, nullptr));
    const auto& strokes = *a.GetSelectiveAdjustment()->GetBrushStrokes();
    ASSERT_EQ(strokes.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<CAirbrushInstructions&>(*strokes[i]).m_opacity, 10 + i);
}

// Kernels larger than the record's 7 x 7 cells are refused when written and
// when read.
TEST(FilterActionElements, KernelSizeAboveSevenRefused) {
    ConvolutionKernel k{};
    k.Size = 8;
    CXMLNode root("Root");
    EXPECT_EQ(actions::AddConvolutionMatrixChild(&root, "Filter", k), nullptr);
    EXPECT_EQ(root.ChildCount(), 0u);
    k.Size = 3;
    for (int i = 0; i < 9; ++i) k.Matrix[i] = i - 4;
    k.DivisionFactor = 2;
    k.Bias = 7;
    k.PresetId = 5;
    ASSERT_NE(actions::AddConvolutionMatrixChild(&root, "Filter", k), nullptr);
    ConvolutionKernel back{};
    ASSERT_TRUE(actions::GetConvolutionMatrixChild(&root, "Filter", back));
    EXPECT_EQ(back.Size, 3);
    EXPECT_EQ(back.Bias, 7);
    EXPECT_EQ(back.PresetId, 5);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(back.Matrix[i], i - 4);
    // A cell past the kernel is ignored; a Size of 8 fails and leaves the record.
    CXMLNode* extra = CXMLNode::AddIntChild(root.ChildAt(0)->FindChild("Matrix"), "Cell", 99);
    CXMLNode::AddIntAttribute(extra, "Index", 9);
    ASSERT_TRUE(actions::GetConvolutionMatrixChild(&root, "Filter", back));
    root.ChildAt(0)->FindChild("Size")->SetText("8");
    EXPECT_FALSE(actions::GetConvolutionMatrixChild(&root, "Filter", back));
    EXPECT_EQ(back.Size, 3);
}

struct CombineFixture : ::testing::Test {
    void SetUp() override { at::EnsureFactory(); }
    CDIBPtr source = at::Pattern(16, 12, 24);
};

TEST_F(CombineFixture, NoSelectionAnswersTheFilteredImage) {
    CNegativeAction a;
    EditRenderingParams r;
    r.Opacity = 50;
    a.SetRenderingParams(r);
    CNegativeParams p;
    CDIBPtr direct = CNegative().Apply(source, p);
    EXPECT_TRUE(at::SameBytes(a.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), direct));
}

TEST_F(CombineFixture, SelectionOffBlendsWholeImageAtOpacity) {
    CNegativeAction a;
    EditRenderingParams r;
    r.Opacity = 50;
    a.SetRenderingParams(r);
    auto selection = std::make_shared<CSelectionMaskCache>();
    CNegativeParams p;
    CDIBPtr filtered = CNegative().Apply(source, p);
    BlendParams bp;
    bp.opacity = 50;
    CDIBPtr expected = CompositeImages(source, at::GreyMask(16, 12, 255), filtered, CDIBPtr(), bp);
    EXPECT_TRUE(at::SameBytes(a.ApplyToImage(source, selection, nullptr, nullptr, nullptr), expected));
}

TEST_F(CombineFixture, EnabledSelectionLimitsTheEdit) {
    CNegativeAction a;
    EditRenderingParams r;
    r.Enabled = 1;
    a.SetRenderingParams(r);
    CDIBPtr mask = at::GreyMask(16, 12, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 8; ++x) mask->GetScanLine(y)[x] = 255;
    auto selection = std::make_shared<CSelectionMaskCache>(mask);
    CDIBPtr out = a.ApplyToImage(source, selection, nullptr, nullptr, nullptr);
    ASSERT_FALSE(out.IsEmpty());
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(out->GetScanLine(y)[0], 255 - source->GetScanLine(y)[0]);
        EXPECT_EQ(out->GetScanLine(y)[3 * 15], source->GetScanLine(y)[3 * 15]);
    }
}

// A mask the blend cannot use (another size than the picture) gives no
// result rather than the unmasked image over the whole layer.
TEST_F(CombineFixture, UnblendableSelectionFailsTheApply) {
    CNegativeAction a;
    EditRenderingParams r;
    r.Enabled = 1;
    a.SetRenderingParams(r);
    auto selection = std::make_shared<CSelectionMaskCache>(at::GreyMask(5, 5, 255));
    EXPECT_TRUE(a.ApplyToImage(source, selection, nullptr, nullptr, nullptr).IsEmpty());
}

TEST_F(CombineFixture, SelectiveAdjustmentStrokes) {
    CNegativeAction a;
    auto sel = std::make_shared<CSelectiveAdjustmentInstructions>();
    sel->SetBrushStrokes(std::make_shared<CDrawingInstructionVector>());
    a.SetSelectiveAdjustment(sel);
    // No strokes: a zero mask, the picture stays as it was.
    EXPECT_TRUE(at::SameBytes(a.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), source));
    // An invert stroke first: everything is edited.
    auto strokes = std::make_shared<CDrawingInstructionVector>();
    auto inv = std::make_shared<CAirbrushInstructions>();
    inv->m_invert = 1;
    strokes->push_back(inv);
    sel->SetBrushStrokes(strokes);
    a.SetSelectiveAdjustment(sel);
    CNegativeParams p;
    EXPECT_TRUE(at::SameBytes(a.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), CNegative().Apply(source, p)));
}

struct Progress : IFilterActionProgressCallback {
    int calls = 0, finished = 0, cancelAt = -1;
    int OnProgress(int, int, int, void*) override { return ++calls == cancelAt ? 1 : 0; }
    void OnFinished(int, void*) override { ++finished; }
};

TEST_F(CombineFixture, ProgressAndCancel) {
    CEmbossAction a;
    Progress p;
    EXPECT_FALSE(a.ApplyToImage(source, nullptr, &p, nullptr, nullptr).IsEmpty());
    EXPECT_EQ(p.finished, 1);
    Progress cancel;
    cancel.cancelAt = 1;
    CDIBPtr out = a.ApplyToImage(source, nullptr, &cancel, nullptr, nullptr);
    EXPECT_EQ(cancel.finished, 1);
    if (cancel.calls > 0) {
        EXPECT_TRUE(out.IsEmpty());
    }
    Progress none;
    EXPECT_TRUE(a.ApplyToImage(CDIBPtr(), nullptr, &none, nullptr, nullptr).IsEmpty());
    EXPECT_EQ(none.finished, 0);
}

}  // namespace
