// The vocabulary of the page XML of the layered image file: page-type names,
// property-element names and their keys, current and older generations.
#pragma once

#include <cstdint>

namespace lfkeys {

// File and page level.
inline constexpr char kFourCC[] = "QELC";
inline constexpr char kQELCPageProperties[] = "QELCPageProperties";
inline constexpr char kType[] = "Type";
inline constexpr char kMajorVersion[] = "MajorVersion";
inline constexpr char kMinorVersion[] = "MinorVersion";
inline constexpr char kVersion[] = "version";

// Page types.
inline constexpr char kRootPage[] = "RootPage";
inline constexpr char kRGBImagePage[] = "RGBImagePage";
inline constexpr char kMaskPage[] = "MaskPage";
inline constexpr char kAdjustmentLayerPage[] = "AdjustmentLayerPage";
inline constexpr char kTextPage[] = "TextPage";

// Property elements.
inline constexpr char kLayerPageProperties[] = "LayerPageProperties";
inline constexpr char kLayerMaskProperties[] = "LayerMaskProperties";
inline constexpr char kRGBImagePageProperties[] = "RGBImagePageProperties";
inline constexpr char kLayerStyleProperties[] = "LayerStyleProperties";
inline constexpr char kAdjustmentLayerSetting[] = "AdjustmentLayerSetting";
inline constexpr char kTextLayerSetting[] = "TextLayerSetting";
inline constexpr char kFlattenedPageProperties[] = "FlattenedPageProperties";
inline constexpr char kGuidelinePageProperties[] = "GuidelinePageProperties";

// LayerPageProperties.
inline constexpr char kPosition[] = "Position";
// LayerMaskProperties.
inline constexpr char kMaskFeathering[] = "MaskFeathering";
inline constexpr char kMaskToggle[] = "MaskToggle";
// RGBImagePageProperties, in written order.
inline constexpr char kName[] = "Name";
inline constexpr char kOpacity[] = "Opacity";
inline constexpr char kBlendMode[] = "BlendMode";
inline constexpr char kVisibility[] = "Visibility";
inline constexpr char kClipped[] = "Clipped";
inline constexpr char kMatrix11[] = "Matrix11";
inline constexpr char kMatrix12[] = "Matrix12";
inline constexpr char kMatrix21[] = "Matrix21";
inline constexpr char kMatrix22[] = "Matrix22";
inline constexpr char kMatrix31[] = "Matrix31";
inline constexpr char kMatrix32[] = "Matrix32";
inline constexpr char kFocalLength[] = "FocalLength";
inline constexpr char kFocalDistance[] = "FocalDistance";
inline constexpr char kAperature[] = "Aperature";  // stored spelling
inline constexpr char kLensModel[] = "LensModel";
inline constexpr char kCameraMake[] = "CameraMake";
inline constexpr char kCameraModel[] = "CameraModel";
inline constexpr char kShutterSpeed[] = "ShutterSpeed";
inline constexpr char kISOValue[] = "ISOValue";
inline constexpr char kFNumber[] = "FNumber";

// LayerStyleProperties, in written order with their defaults.
struct StyleKey {
    const char* name;
    bool isFloat;  // else an integer (colours are unsigned)
    double defaultValue;
};
inline constexpr StyleKey kLayerStyleKeys[] = {
    {"FX_BLUR_ACTIVE", false, 0},          {"FX_BLUR_STRENGTH", true, 10},
    {"FX_SHADOW_ACTIVE", false, 0},        {"FX_SHADOW_RADIUS", true, 15},
    {"FX_SHADOW_OPACITY", true, 100},      {"FX_SHADOW_DISTANCE", true, 35},
    {"FX_SHADOW_ANGLE", true, 45},         {"FX_SHADOW_COLOUR", false, 0},
    {"FX_3D_ACTIVE", false, 0},            {"FX_3D_WEIGHT", true, 0.8},
    {"FX_3D_ELEVATION", true, 80},         {"FX_3D_RADIUS", true, 5},
    {"FX_3D_ANGLE", true, 0},              {"FX_OUTLINE_ACTIVE", false, 0},
    {"FX_OUTLINE_THICKNESS", true, 15},    {"FX_OUTLINE_BLUR", true, 5},
    {"FX_OUTLINE_OPACITY", true, 100},     {"FX_OUTLINE_COLOUR", false, 16777215},
    {"FX_INNER_GLOW_ACTIVE", false, 0},    {"FX_INNER_GLOW_BLUR", true, 10},
    {"FX_INNER_GLOW_THICKNESS", true, 30}, {"FX_INNER_GLOW_OPACITY", true, 100},
    {"FX_INNER_GLOW_COLOUR", false, 16777215}, {"FX_INNER_GLOW_BLEND_MODE", false, 1},
    {"FX_INNER_SHADOW_ACTIVE", false, 0},  {"FX_INNER_SHADOW_RADIUS", true, 35},
    {"FX_INNER_SHADOW_OPACITY", true, 100}, {"FX_INNER_SHADOW_DISTANCE", true, 35},
    {"FX_INNER_SHADOW_ANGLE", true, 45},   {"FX_INNER_SHADOW_COLOUR", false, 0},
    {"FX_INNER_SHADOW_BLEND_MODE", false, 2},
};

// FlattenedPageProperties.
inline constexpr char kApplicationName[] = "ApplicationName";
inline constexpr char kApplicationVersion[] = "ApplicationVersion";
// GuidelinePageProperties: count, then GuidelineNumber_P<i> / _H<i>.
inline constexpr char kNumberOfGuidelines[] = "NumberOfGuidelines";
inline constexpr char kGuidelineNumber_[] = "GuidelineNumber_";
// Text settings content.
inline constexpr char kStringWithFormating[] = "StringWithFormating";
inline constexpr char kRenamed[] = "Renamed";

// Second generation.
inline constexpr char kQELLayerProperties[] = "QELLayerProperties";
inline constexpr char kImageType[] = "ImageType";
// First generation (command-document parameters).
inline constexpr char kParamVersion[] = "Version";
inline constexpr char kLayerPosition[] = "LayerPosition";
inline constexpr char kLayerImageType[] = "LayerImageType";
inline constexpr char kLayerOpacity[] = "LayerOpacity";
inline constexpr char kLayerVisibility[] = "LayerVisibility";
inline constexpr char kLayerClipped[] = "LayerClipped";
inline constexpr char kLayerBlendMode[] = "LayerBlendMode";
inline constexpr char kLayerName[] = "LayerName";
inline constexpr char kAdjustmentLayerSettings[] = "AdjustmentLayerSettings";
inline constexpr char kAdjustmentLayerType[] = "AdjustmentLayerType";

// Results of the page version checks.
inline constexpr std::int32_t kCheckOk = 0;
inline constexpr std::int32_t kCheckTooNew = 2;
inline constexpr std::int32_t kCheckMissingElement = 5;
inline constexpr std::int32_t kCheckMissingKey = 6;

}  // namespace lfkeys
