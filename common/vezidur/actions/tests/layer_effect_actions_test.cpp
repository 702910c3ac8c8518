#include <gtest/gtest.h>

#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/vezidur/actions/layer_effect_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

TEST(LayerEffectElements, DefaultBevelText) {
    CSetLayerEffectBevelAction a;
    CXMLNode root("S");
    ASSERT_TRUE(a.WriteParams(&root, 0, nullptr));
    EXPECT_EQ(at::Text(root.ChildAt(0)),
              "<SetLayerEffectBevel version=\"1\" idx=\"0\"><Bevel version=\"1\"><IsActive>0</IsActive>"
              "<Weight>0.800000011921</Weight><Elevation>80.000000000000</Elevation><Radius>5.000000000000</Radius>"
              "<Angle>0.000000000000</Angle></Bevel><TargetLayerIndex>-1</TargetLayerIndex></SetLayerEffectBevel>");
}

// Every value action: changed values survive the round trip through the
// registry, and a bad child is refused.
template <class A, class E>
void RoundTripAndRefuse(E changed, const char* child, const char* badText) {
    SCOPED_TRACE(std::string(A::kScriptName));
    changed.IsActive = true;
    A a(2, changed);
    CXMLNode root("S");
    ASSERT_TRUE(a.WriteParams(&root, 1, nullptr));
    CEditActionFactory factory;
    CEditActionPtr back;
    int step = 0;
    ASSERT_EQ(factory.CreateAction(root.ChildAt(0), back, step, nullptr), 0);
    auto& read = static_cast<A&>(*back);
    EXPECT_TRUE(read.GetEffect().Equals(changed));
    EXPECT_EQ(read.GetTargetLayerIndex(), 2);
    CXMLNode* effect = root.ChildAt(0)->ChildAt(0);
    if (badText) {
        effect->FindChild(child)->SetText(badText);
    } else {
        effect->RemoveChildNamed(child);
    }
    EXPECT_EQ(factory.CreateAction(root.ChildAt(0), back, step, nullptr), 2);
}

TEST(LayerEffectElements, ValueActions) {
    CLayerEffectBevel bevel;
    bevel.Weight = 2.5f;
    RoundTripAndRefuse<CSetLayerEffectBevelAction>(bevel, "Elevation", "91");
    CLayerEffectBlur blur;
    blur.Strength = 3;
    RoundTripAndRefuse<CSetLayerEffectBlurAction>(blur, "Strength", "nan");
    CLayerEffectDropShadow shadow;
    shadow.ShadowColor = 0x102030;
    RoundTripAndRefuse<CSetLayerEffectDropShadowAction>(shadow, "Opacity", "101");
    CLayerEffectInnerGlow glow;
    glow.BlendMode = 24;
    RoundTripAndRefuse<CSetLayerEffectInnerGlowAction>(glow, "BlendMode", "25");
    RoundTripAndRefuse<CSetLayerEffectInnerGlowAction>(glow, "BlendMode", "-1");
    CLayerEffectInnerShadow inner;
    inner.Angle = -30;
    RoundTripAndRefuse<CSetLayerEffectInnerShadowAction>(inner, "ShadowColor", "0x1000000");
    CLayerEffectOutline outline;
    outline.Thickness = 4;
    RoundTripAndRefuse<CSetLayerEffectOutlineAction>(outline, "Color", nullptr);
}

TEST(LayerEffectElements, ActiveSwitchNames) {
    CSetLayerEffectActiveAction shadow(0, 1, 5);
    CXMLNode root("S");
    ASSERT_TRUE(shadow.WriteParams(&root, 0, nullptr));
    EXPECT_EQ(root.ChildAt(0)->FindChild("Type")->GetText(), "Shadow");
    CSetLayerEffectActiveAction read;
    int step = 0;
    for (const char* type : {"DropShadow", "shadow"}) {
        root.ChildAt(0)->FindChild("Type")->SetText(type);
        EXPECT_FALSE(read.ReadParams(root.ChildAt(0), step, nullptr)) << type;
    }
    root.ChildAt(0)->FindChild("Type")->SetText("Bevel");
    ASSERT_TRUE(read.ReadParams(root.ChildAt(0), step, nullptr));
    int active = 0, kind = 0;
    read.GetValues(active, kind);
    EXPECT_EQ(kind, 2);
    CXMLNode other("S");
    EXPECT_FALSE(CSetLayerEffectActiveAction(0, 1, 6).WriteParams(&other, 0, nullptr));
}

TEST(LayerEffectDocument, ApplyAndSwitch) {
    at::EnsureFactory();
    auto doc = std::make_shared<CEMMultiLayerManager>();
    ASSERT_EQ(doc->InsertLayer(at::Pattern(6, 4, 32), 0), 0);
    doc->DeselectAllLayers();
    doc->SelectLayerAt(0, 0);
    CLayerEffectBevel bevel;
    bevel.IsActive = true;
    bevel.Radius = 9;
    CSetLayerEffectBevelAction a(0, bevel);
    ASSERT_TRUE(a.ApplyToDocument(doc));
    ASSERT_TRUE(a.ApplyToDocument(doc));  // twice is once
    auto now = a.GetCurrentEffect(doc);
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->Equals(bevel));
    EXPECT_NE(now.get(), a.CreateEffect().get());  // the layer has its own copy
    EXPECT_EQ(a.GetEffectKind(), LAYER_EFFECT_BEVEL);

    ASSERT_TRUE(CSetLayerEffectActiveAction(0, 0, LAYER_EFFECT_BEVEL).ApplyToDocument(doc));
    EXPECT_FALSE(doc->GetLayerEffectAt(0, LAYER_EFFECT_BEVEL)->IsActive);
    EXPECT_FALSE(a.ApplyToDocument(nullptr));

    // Taking the values of another effect of the same kind only.
    CLayerEffectBevel other;
    other.Angle = 33;
    a.SetEffect(std::make_shared<CLayerEffectBevel>(other));
    EXPECT_EQ(a.GetEffect().Angle, 33);
    a.SetEffect(std::make_shared<CLayerEffectBlur>());
    EXPECT_EQ(a.GetEffect().Angle, 33);
}

}  // namespace

namespace {

TEST(LayerEffectStacks, WrittenReadAndApplied) {
    CSetLayerEffectsAction none;
    CXMLNode root("S");
    ASSERT_TRUE(none.WriteParams(&root, 0, nullptr));
    EXPECT_TRUE(none.HasStack());
    const CXMLNode* s = root.ChildAt(0)->FindChild("LayerEffectsStack");
    ASSERT_NE(s, nullptr);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < s->ChildCount(); ++i) names.push_back(s->ChildAt(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Bevel", "Blur", "DropShadow", "InnerGlow", "InnerShadow", "Outline"}));

    auto stack = std::make_shared<CLayerEffectStack>();
    auto glow = std::make_shared<CLayerEffectInnerGlow>();
    glow->IsActive = true;
    glow->Thickness = 7;
    stack->SetEffect(glow);
    CSetLayerEffectsAction set(0, stack);
    CXMLNode root2("S");
    ASSERT_TRUE(set.WriteParams(&root2, 0, nullptr));
    CSetLayerEffectsAction read;
    int step = 0;
    ASSERT_TRUE(read.ReadParams(root2.ChildAt(0), step, nullptr));
    EXPECT_TRUE(read.CreateStack()->Equals(*stack));
    root2.ChildAt(0)->FindChild("LayerEffectsStack")->RemoveChildNamed("Outline");
    EXPECT_FALSE(read.ReadParams(root2.ChildAt(0), step, nullptr));
    EXPECT_FALSE(read.HasStack());

    at::EnsureFactory();
    auto doc = std::make_shared<CEMMultiLayerManager>();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(doc->InsertLayer(at::Pattern(6, 4, 32), i), i);
    for (int i : {0, 1}) {
        doc->DeselectAllLayers();
        doc->SelectLayerAt(i, 0);
        ASSERT_TRUE(set.ApplyToDocument(doc));
    }
    EXPECT_TRUE(doc->GetLayerEffects(0).Equals(*stack));
    EXPECT_NE(doc->GetLayerEffectAt(0, LAYER_EFFECT_INNER_GLOW).get(),
              doc->GetLayerEffectAt(1, LAYER_EFFECT_INNER_GLOW).get());
    ASSERT_TRUE(CResetLayerEffectsAction(1).ApplyToDocument(doc));
    EXPECT_TRUE(doc->GetLayerEffects(1).Equals(CLayerEffectStack()));
    EXPECT_TRUE(doc->GetLayerEffects(0).Equals(*stack));
}

}  // namespace
