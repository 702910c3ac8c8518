// The temporary layer, the active edit target, display names and the
// per-index settings and effects of the layered document.
#include <gtest/gtest.h>

#include <vector>

#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/pimage/layers/tests/layer_test_fixtures.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

namespace fs = std::filesystem;
using namespace layer_test;

using DocumentPropertiesTest = DocumentTest;

TEST_F(DocumentPropertiesTest, RemovingTheTemporaryLayerReturnsToTheEarlierLayer) {
    Fill(3);
    auto back = doc->GetLayer(0);
    doc->SelectLayerAt(2, 0);
    doc->SetTemporaryLayer(2, back, 1);
    back.reset();  // the document now holds the layer in its list and as return layer
    EXPECT_EQ(doc->RemoveTemporaryLayer(), 1) << "the layer list still owns the return layer";
    EXPECT_EQ(doc->GetLayerCount(), 2);
    EXPECT_EQ(doc->GetActiveLayerIndex(), 0);
    EXPECT_EQ(doc->GetEditTarget(), 1);
    EXPECT_EQ(doc->GetTemporaryLayerIndex(), -1);

    // No return layer: -1, and an invalid temporary index deletes nothing.
    doc->SetTemporaryLayer(7, nullptr, 0);
    EXPECT_EQ(doc->RemoveTemporaryLayer(), -1);
    EXPECT_EQ(doc->GetLayerCount(), 2);
    EXPECT_EQ(doc->GetTemporaryLayerIndex(), -1);

    // A return layer nobody else holds is freed by the release.
    doc->SelectLayerAt(1, 0);
    doc->SetTemporaryLayer(-1, std::make_shared<CEMLayer>(), 0);
    EXPECT_EQ(doc->RemoveTemporaryLayer(), 0);
    EXPECT_EQ(doc->GetActiveLayerIndex(), 1) << "index -1 selects nothing";
}

TEST_F(DocumentPropertiesTest, ActiveLayerTargetReplacesOrStartsTheDocument) {
    doc->SetActiveLayerTarget(Solid(5, 3, 32, 40), false);
    ASSERT_EQ(doc->GetLayerCount(), 1) << "an empty document gets the bitmap as its first layer";
    EXPECT_EQ(doc->GetActiveLayerIndex(), 0);
    EXPECT_EQ(At(doc->GetLayerTarget(0, 0), 2, 1), 40);

    doc->SetActiveLayerTarget(Solid(5, 3, 32, 90), false);
    EXPECT_EQ(doc->GetLayerCount(), 1);
    EXPECT_EQ(At(doc->GetLayerTarget(0, 0), 2, 1), 90);

    doc->AddLayerMask(0, true, true);
    ASSERT_EQ(doc->GetEditTarget(), 1);
    doc->SetActiveLayerTarget(Solid(5, 3, 8, 12), false);
    EXPECT_EQ(At(doc->GetLayerTarget(0, 1), 0, 0), 12) << "the mask is the edit target";
    EXPECT_EQ(At(doc->GetLayerTarget(0, 0), 2, 1), 90);

    CEMMultiLayerManager empty(dir);
    empty.SetActiveLayerTarget(CDIBPtr(), false);
    EXPECT_EQ(empty.GetLayerCount(), 0) << "no bitmap, no layer";
}

TEST_F(DocumentPropertiesTest, DisplayNamesAndTheRenamedFlag) {
    Fill(2);
    auto text = doc->GetLayer(1);
    text->SetTextSettings(std::make_shared<CTextLayerSettings>("Big\nsale", 30));
    text->SetName("Title");
    EXPECT_EQ(doc->GetLayerDisplayName(1), "Big sale") << "an unrenamed text layer shows its text";
    EXPECT_FALSE(doc->IsTextLayerRenamed(1));
    doc->SetTextLayerRenamed(true, 1);
    EXPECT_TRUE(doc->IsTextLayerRenamed(1));
    EXPECT_EQ(doc->GetLayerDisplayName(1), "Title");

    EXPECT_EQ(doc->GetLayerDisplayName(0), "L0");
    doc->SetTextLayerRenamed(true, 0);  // not a text layer: nothing to set
    EXPECT_FALSE(doc->IsTextLayerRenamed(0));
    EXPECT_EQ(doc->GetLayerDisplayName(5), "");
    EXPECT_FALSE(doc->IsTextLayerRenamed(-1));
    EXPECT_TRUE(doc->GetTextLayerSettingsAt(1));
    EXPECT_FALSE(doc->GetTextLayerSettingsAt(0));
}

// Which pixels the layer at index 0 hands to the adjustments above it: the
// run of adjustment layers directly above decides by the first type that
// asks for either source, the display conversion winning (Levels asks for
// both); a pixel layer ends the run.
TEST_F(DocumentPropertiesTest, AdjustmentAboveNeedingTheFullDepthPixels) {
    CAdjustmentLayerFactory factory;
    struct Case {
        const char* name;
        std::vector<int> above;  // type ids from the bottom up; 0 is a pixel layer
        bool want;
    } cases[] = {
        {"nothing above", {}, false},
        {"curves", {5}, true},
        {"invert", {6}, true},
        {"low light", {27}, true},
        {"blur", {2}, false},
        {"levels: both, the display source wins", {14}, false},
        {"neutral types are walked past", {1, 11, 6}, true},
        {"the first deciding type wins", {1, 4, 5}, false},
        {"no deciding type in the run", {1, 3, 17}, false},
        {"a pixel layer ends the run", {0, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->RemoveAllLayers();
        Fill(1);
        int index = 1;
        for (int type : c.above) {
            if (type == 0) {
                ASSERT_EQ(doc->InsertLayer(Solid(4, 4, 32, 255), index), index);
            } else {
                auto adj = std::make_shared<CEMLayer>();
                adj->SetAdjustmentSettings(factory.Create(type));
                ASSERT_EQ(doc->InsertLayer(adj, index), index);
            }
            ++index;
        }
        EXPECT_EQ(doc->HasAdjustmentAboveNeedingBase(0), c.want);
    }
}

TEST_F(DocumentPropertiesTest, SettingsByIndex) {
    Fill(2);
    EXPECT_FALSE(doc->GetAdjustmentSettingsAt(1));
    auto levels = std::make_shared<CAdjustmentLayerLevelsSettings>();
    doc->SetAdjustmentSettingsAt(1, levels);
    EXPECT_TRUE(doc->IsAdjustmentLayerAt(1));
    EXPECT_EQ(doc->GetAdjustmentSettingsAt(1), levels);
    doc->SelectLayerAt(1, 0);
    EXPECT_TRUE(doc->IsActiveLayerAdjustmentLayer());
    EXPECT_EQ(doc->GetActiveLayerAdjustmentSettings(), levels);
    doc->SetAdjustmentSettingsAt(9, levels);  // ignored
    EXPECT_FALSE(doc->GetAdjustmentSettingsAt(9));

    auto camera = std::make_shared<LayerCameraSettings>();
    doc->SetLayerCameraSettings(0, camera);
    EXPECT_EQ(doc->GetLayerCameraSettings(0), camera);
    EXPECT_FALSE(doc->GetLayerCameraSettings(3));
}

TEST_F(DocumentPropertiesTest, EffectsByIndex) {
    Fill(2);
    auto shadow = std::make_shared<CLayerEffectDropShadow>();
    shadow->IsActive = true;
    shadow->Distance = 12;
    ASSERT_TRUE(doc->SetLayerEffectAt(1, shadow));
    auto got = doc->GetLayerEffectAt(1, LAYER_EFFECT_DROP_SHADOW);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->Equals(*shadow));
    EXPECT_TRUE(doc->GetLayerEffects(1).AnyActive());
    EXPECT_FALSE(doc->GetLayerEffects(0).AnyActive()) << "the other layer keeps its effects";

    EXPECT_FALSE(doc->GetLayerEffectAt(1, 6)) << "a kind beyond the stack";
    EXPECT_FALSE(doc->GetLayerEffectAt(1, -1));
    EXPECT_FALSE(doc->GetLayerEffectAt(4, 0));
    EXPECT_FALSE(doc->SetLayerEffectAt(4, shadow));
    EXPECT_FALSE(doc->SetLayerEffectAt(0, nullptr));

    doc->SetLayerEffects(1, CLayerEffectStack());
    EXPECT_FALSE(doc->GetLayerEffects(1).AnyActive());
}

}  // namespace
