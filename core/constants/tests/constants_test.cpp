#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/constants/adjustment_layer_types.h"
#include "core/constants/blend_mode_names.h"
#include "core/constants/layered_file_keys.h"

TEST(BlendModeNames, EveryNameRoundTripsAndTableIsOneToOne) {
    std::set<std::string> names;
    std::set<int> numbers;
    for (const auto& e : kBlendModeNames) {
        EXPECT_EQ(BlendModeFromName(e.name), e.mode) << e.name;
        EXPECT_EQ(BlendModeToName(e.mode), e.name);
        names.emplace(e.name);
        numbers.insert(e.mode);
    }
    EXPECT_EQ(names.size(), 27u);
    EXPECT_EQ(numbers.size(), 27u);
    EXPECT_EQ(BlendModeNameTable().size(), 27u);
}

TEST(BlendModeNames, UnknownNamesAndNumbersFallBackToNormal) {
    for (const char* name : {"normal", "screen", "", "Normal ", "AdjustmentLayerSetting"})
        EXPECT_EQ(BlendModeFromName(name), 0) << name;
    for (int mode : {25, 26, -1, 29})
        EXPECT_EQ(BlendModeToName(mode), "Normal") << mode;
}

TEST(AdjustmentLayerTypes, IdsAndNamesPairExactly) {
    std::set<int> ids;
    for (const auto& e : kAdjustmentLayerTypes) {
        EXPECT_EQ(AdjustmentLayerTypeFromName(e.name), e.id);
        EXPECT_EQ(AdjustmentLayerTypeName(e.id), e.name);
        ids.insert(e.id);
    }
    EXPECT_EQ(ids.size(), 29u);
    EXPECT_EQ(AdjustmentLayerTypeFromName("AdjustmentLayerColorLUT"), 30);
    for (int id : {0, 29, 31, -1}) EXPECT_TRUE(AdjustmentLayerTypeName(id).empty()) << id;
    EXPECT_EQ(AdjustmentLayerTypeFromName(lfkeys::kAdjustmentLayerSetting), 0);
    EXPECT_EQ(AdjustmentLayerTypeFromName("adjustmentlayerblur"), 0);
}

TEST(LayeredFileKeys, StyleKeysAreUniqueAndKeepStoredSpelling) {
    std::set<std::string> keys;
    for (const auto& k : lfkeys::kLayerStyleKeys) keys.insert(k.name);
    EXPECT_EQ(keys.size(), 31u);
    EXPECT_STREQ(lfkeys::kAperature, "Aperature");
    EXPECT_STREQ(lfkeys::kFourCC, "QELC");
}
