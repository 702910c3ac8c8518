// Develop mode's stage layers: the base layer, the stage order, what each
// stage layer carries, the grain cache and the stage view switch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/pimage/develop/develop_mode_layers.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/layers/adjustment_settings.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

class DevelopModeLayers : public layer_test::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        doc = std::make_shared<CEMMultiLayerManager>(dir);
        ASSERT_EQ(doc->InsertLayer(layer_test::Solid(30, 20, 24, 128), 0), 0);
        doc->SetLayerName("Unprocessed", 0);
    }
    void TearDown() override {
        doc.reset();
        ScratchFolderTest::TearDown();
    }
    // The names of the layers above the two base layers, bottom first.
    std::vector<std::string> Stages() const {
        std::vector<std::string> names;
        for (int i = 2; i < doc->GetLayerCount(); ++i) names.push_back(doc->GetLayerName(i));
        return names;
    }
    int IndexOf(const std::string& name) const {
        for (int i = 0; i < doc->GetLayerCount(); ++i)
            if (doc->GetLayerName(i) == name) return i;
        return -1;
    }
    std::shared_ptr<CEMMultiLayerManager> doc;
    CDevelopModeAdjustmentLayerManager manager;
    CDevelopParams settings;
};

using Names = std::vector<std::string>;

TEST_F(DevelopModeLayers, BaseLayerAndStageOrder) {
    manager.Update(doc, settings);
    ASSERT_EQ(doc->GetLayerCount(), 2);
    EXPECT_EQ(doc->GetLayerName(1), "Viewable unprocessed raw");
    EXPECT_FALSE(doc->IsLayerVisible(1));
    EXPECT_EQ(manager.StageOrder("Grain Blurring"), 8);
    EXPECT_EQ(manager.StageOrder("a user's layer"), 0);

    settings.SkinTune.Active = 1;
    settings.SkinTune.Glow = 40;
    settings.CrossProcess.Active = 1;
    settings.CrossProcess.GrainAmount = 35;
    manager.Update(doc, settings);
    EXPECT_EQ(Stages(), (Names{"Skin Tune", "Grain"}));

    settings.Exposure.Active = 1;
    settings.Exposure.Dehaze = 20;
    manager.Update(doc, settings);
    EXPECT_EQ(Stages(), (Names{"Skin Tune", "Dehaze", "Grain"}));

    // A LUT has order 0: directly above the base layer.
    settings.LUT.Active = 1;
    settings.LUT.Extents = {0, 4, 4};
    settings.LUT.Data = {0.5f, 0.5f, 0.5f};
    manager.Update(doc, settings);
    EXPECT_EQ(Stages(), (Names{"LUT", "Skin Tune", "Dehaze", "Grain"}));

    // Off deletes the layer; on again puts a new one back in its place.
    settings.Exposure.Dehaze = 0;
    manager.Update(doc, settings);
    EXPECT_EQ(Stages(), (Names{"LUT", "Skin Tune", "Grain"}));
    settings.Exposure.Dehaze = 10;
    manager.Update(doc, settings);
    EXPECT_EQ(Stages(), (Names{"LUT", "Skin Tune", "Dehaze", "Grain"}));
    for (int i = 2; i < doc->GetLayerCount(); ++i) EXPECT_TRUE(doc->IsLayerVisible(i)) << i;

    // A LUT without table values is not a stage.
    settings.LUT.Data.clear();
    manager.Update(doc, settings);
    EXPECT_EQ(Stages(), (Names{"Skin Tune", "Dehaze", "Grain"}));

    manager.Reset(doc);
    EXPECT_EQ(doc->GetLayerCount(), 2);
}

TEST_F(DevelopModeLayers, StyleSwitchGovernsItsFourStages) {
    CDevelopCrossProcessParams& style = settings.CrossProcess;
    style.EnablePhotoEffect = style.EnableAddColor = style.EnableGradientMap = 1;
    style.GrainAmount = 50;
    style.Active = 1;
    manager.Update(doc, settings);
    EXPECT_EQ(Stages(), (Names{"Photo Effect", "Color Overlay", "Gradient Map", "Grain"}));
    style.Active = 0;
    manager.Update(doc, settings);
    EXPECT_TRUE(Stages().empty());
}

TEST_F(DevelopModeLayers, StageLayersCarryTheSettings) {
    settings.SkinTune.Active = 1;
    settings.SkinTune.Smoothing = 30;
    settings.SkinTune.Glow = 10;
    settings.SkinTune.Radius = 70;
    settings.Exposure.Active = 1;
    settings.Exposure.Dehaze = -40;
    CDevelopCrossProcessParams& style = settings.CrossProcess;
    style.Active = 1;
    style.EnablePhotoEffect = 1;
    style.PhotoEffect = 3;
    style.PhotoEffectOpacity = 60;
    style.PhotoEffectBlendMode = 2;
    style.EnableAddColor = 1;
    style.AddColorColor = 0x00332211;  // red 0x11, green 0x22, blue 0x33
    style.AddColorOpacity = 45;
    style.AddColorBlendMode = 7;
    style.EnableGradientMap = 1;
    style.GradientMapColorDark = 0x00030201;
    style.GradientMapColorLight = 0x00F0E0D0;
    settings.LUT.Active = 1;
    settings.LUT.Extents = {2, 0, 0};
    settings.LUT.Data = {0.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    settings.LUT.Title = "Warm";
    settings.LUT.Opacity = 80;
    settings.LUT.BlendMode = 1;
    manager.Update(doc, settings);

    auto at = [&](const char* name) { return doc->GetAdjustmentSettingsAt(IndexOf(name)); };
    const auto skin = at("Skin Tune");
    ASSERT_TRUE(std::dynamic_pointer_cast<CAdjustmentLayerSkinTuneSettings>(skin));
    EXPECT_FLOAT_EQ(skin->GetFloatParam("Smoothing"), 0.3f);
    EXPECT_FLOAT_EQ(skin->GetFloatParam("Glow"), 0.1f);
    EXPECT_FLOAT_EQ(skin->GetFloatParam("Radius"), 0.7f);
    EXPECT_FLOAT_EQ(at("Dehaze")->GetFloatParam("Amount"), -0.4f);
    const auto effect = std::dynamic_pointer_cast<CAdjustmentLayerPhotoEffectSettings>(at("Photo Effect"));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetEffectIndex(), 3);
    EXPECT_EQ(doc->GetLayerOpacity(IndexOf("Photo Effect")), 60);
    EXPECT_EQ(doc->GetLayerBlendMode(IndexOf("Photo Effect")), 2);
    const auto overlay = at("Color Overlay");
    EXPECT_EQ(overlay->GetIntParam("Red"), 0x11);
    EXPECT_EQ(overlay->GetIntParam("Green"), 0x22);
    EXPECT_EQ(overlay->GetIntParam("Blue"), 0x33);
    EXPECT_EQ(doc->GetLayerOpacity(IndexOf("Color Overlay")), 45);
    EXPECT_EQ(doc->GetLayerBlendMode(IndexOf("Color Overlay")), 7);
    const auto gradient = at("Gradient Map");
    EXPECT_EQ(gradient->GetIntParam("Red"), 1);
    EXPECT_EQ(gradient->GetIntParam("Blue"), 3);
    EXPECT_EQ(gradient->GetIntParam("RedEnd"), 0xD0);
    EXPECT_EQ(gradient->GetIntParam("BlueEnd"), 0xF0);
    const auto lut = std::dynamic_pointer_cast<CAdjustmentLayerColorLUTSettings>(at("LUT"));
    ASSERT_TRUE(lut);
    EXPECT_EQ(lut->GetIntParam("Extents00"), 2);
    EXPECT_EQ(lut->Data.size(), 6u);
    EXPECT_EQ(lut->Params["Title"], "Warm");
    EXPECT_EQ(doc->GetLayerOpacity(IndexOf("LUT")), 80);
    EXPECT_EQ(doc->GetLayerBlendMode(IndexOf("LUT")), 1);
    EXPECT_EQ(doc->GetLayerOpacity(IndexOf("Skin Tune")), 100) << "skin tune keeps the layer's own";
}

TEST_F(DevelopModeLayers, GrainTextureIsCachedByItsKeys) {
    CDevelopCrossProcessParams& style = settings.CrossProcess;
    style.Active = 1;
    style.GrainAmount = 40;
    style.GrainSize = 100;  // a third of the document: 30 x 20 gives 10 x 6
    manager.Update(doc, settings);
    const int grain = IndexOf("Grain");
    ASSERT_GE(grain, 2);
    const CDIBPtr texture = manager.GrainTexture(), blurred = manager.BlurredGrain();
    ASSERT_TRUE(texture);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(texture->GetWidth(), 10);
    EXPECT_EQ(texture->GetHeight(), 6);
    EXPECT_EQ(doc->GetLayer(grain)->GetImage(0).Get(), blurred.Get());
    EXPECT_EQ(doc->GetLayerOpacity(grain), 40);
    EXPECT_EQ(doc->GetLayerBlendMode(grain), 5);
    EXPECT_FALSE(doc->IsAdjustmentLayerAt(grain));

    style.GrainAmount = 70;  // neither key: both kept
    manager.Update(doc, settings);
    EXPECT_EQ(manager.GrainTexture().Get(), texture.Get());
    EXPECT_EQ(manager.BlurredGrain().Get(), blurred.Get());

    style.GrainSharpness = 60;  // blurred again, the texture kept
    manager.Update(doc, settings);
    EXPECT_EQ(manager.GrainTexture().Get(), texture.Get());
    EXPECT_NE(manager.BlurredGrain().Get(), blurred.Get());

    style.GrainSize = 1;  // a new texture at the document's size
    manager.Update(doc, settings);
    EXPECT_NE(manager.GrainTexture().Get(), texture.Get());
    EXPECT_EQ(manager.GrainTexture()->GetWidth(), 30);

    const CDIBPtr sized = manager.GrainTexture();
    doc->SetDocumentSize(60, 40);
    manager.Update(doc, settings);
    EXPECT_NE(manager.GrainTexture().Get(), sized.Get());
    EXPECT_EQ(manager.GrainTexture()->GetWidth(), 60);

    // Reset forgets the keys: the next grain is made again.
    const CDIBPtr before = manager.GrainTexture();
    manager.Reset(doc);
    manager.Update(doc, settings);
    EXPECT_NE(manager.GrainTexture().Get(), before.Get());
}

TEST_F(DevelopModeLayers, StageViewSwitchRestoresVisibilityAndBaseImage) {
    settings.SkinTune.Active = 1;
    settings.SkinTune.Smoothing = 20;
    settings.Exposure.Active = 1;
    settings.Exposure.Dehaze = 20;
    manager.Update(doc, settings);
    ASSERT_EQ(doc->GetLayerCount(), 4);
    doc->SetLayerVisible(3, false);
    const CDIBPtr base = doc->GetLayer(0)->GetImage(0);

    manager.SwitchStageView(0, doc, 0);
    EXPECT_FALSE(doc->GetLayer(0)->GetImage(0));
    EXPECT_FALSE(doc->GetLayer(1)->GetImage(0));
    EXPECT_FALSE(doc->IsLayerVisible(2));
    EXPECT_FALSE(doc->IsLayerVisible(3));
    manager.SwitchStageView(1, doc, 0);
    EXPECT_EQ(doc->GetLayer(0)->GetImage(0).Get(), base.Get());
    EXPECT_TRUE(doc->IsLayerVisible(2));
    EXPECT_FALSE(doc->IsLayerVisible(3));

    // Base layers only: the images stay; layer 1 shows while switched.
    manager.SwitchStageView(0, doc, 1);
    EXPECT_FALSE(doc->IsLayerVisible(0));
    EXPECT_TRUE(doc->IsLayerVisible(1));
    EXPECT_EQ(doc->GetLayer(0)->GetImage(0).Get(), base.Get());
    EXPECT_FALSE(doc->IsLayerVisible(2));
    manager.SwitchStageView(1, doc, 1);
    EXPECT_TRUE(doc->IsLayerVisible(0));
    EXPECT_FALSE(doc->IsLayerVisible(1));
    EXPECT_TRUE(doc->IsLayerVisible(2));
    EXPECT_FALSE(doc->IsLayerVisible(3));
}

}  // namespace
