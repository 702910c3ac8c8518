// Adjustment-layer type names (the XML element name of each type's settings)
// and their numeric ids, which older files and action scripts store.
#pragma once

#include <cstdint>
#include <string_view>

struct AdjustmentLayerTypeEntry {
    std::int32_t id;
    std::string_view name;
};

// 29 types; id 29 is unused and 0 means no adjustment type.
inline constexpr AdjustmentLayerTypeEntry kAdjustmentLayerTypes[] = {
    {1, "AdjustmentLayerExposure"},       {2, "AdjustmentLayerBlur"},
    {3, "AdjustmentLayerSaturation"},     {4, "AdjustmentLayerPosterize"},
    {5, "AdjustmentLayerCurves"},         {6, "AdjustmentLayerInvert"},
    {7, "AdjustmentLayerDirectionalBlur"}, {8, "AdjustmentLayerAddSolidColor"},
    {9, "AdjustmentLayerBlackAndWhite"},  {10, "AdjustmentLayerThreshold"},
    {11, "AdjustmentLayerHSL"},           {12, "AdjustmentLayerRGB"},
    {13, "AdjustmentLayerClarity"},       {14, "AdjustmentLayerLevels"},
    {15, "AdjustmentLayerVignette"},      {16, "AdjustmentLayerSharpen"},
    {17, "AdjustmentLayerColorBalance"},  {18, "AdjustmentLayerVibrance"},
    {19, "AdjustmentLayerAdvancedColor"}, {20, "AdjustmentLayerLCE"},
    {21, "AdjustmentLayerGradientMap"},   {22, "AdjustmentLayerSkinTune"},
    {23, "AdjustmentLayerPhotoEffect"},   {24, "AdjustmentLayerWhiteBalance"},
    {25, "AdjustmentLayerDehaze"},        {26, "AdjustmentLayerDenoise"},
    {27, "AdjustmentLayerLowLight"},      {28, "AdjustmentLayerSplitTone"},
    {30, "AdjustmentLayerColorLUT"},
};

// The id of a type name (exact match), 0 when the name is not a type.
std::int32_t AdjustmentLayerTypeFromName(std::string_view name);
// The name of a type id, empty when the id is not a type.
std::string_view AdjustmentLayerTypeName(std::int32_t id);
