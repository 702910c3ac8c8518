// The built-in effects: class ids, property indices and the creation entry.
//
// Colours inside effects are premultiplied RGBA floats; effects whose formula
// is defined on straight colour (transfer tables, colour matrix in straight
// mode) divide alpha out first and multiply it back after.
#pragma once

#include "platform/gfx/fx/effect.h"

namespace gfx {

// Class ids of the built-in effects (this layer's own numbers).
inline constexpr GUID CLSID_Composite{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x01}};
inline constexpr GUID CLSID_Blend{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x02}};
inline constexpr GUID CLSID_2DAffineTransform{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x03}};
inline constexpr GUID CLSID_Scale{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x04}};
inline constexpr GUID CLSID_GaussianBlur{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x05}};
inline constexpr GUID CLSID_Premultiply{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x06}};
inline constexpr GUID CLSID_UnPremultiply{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x07}};
inline constexpr GUID CLSID_TableTransfer{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x08}};
inline constexpr GUID CLSID_DiscreteTransfer{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x09}};
inline constexpr GUID CLSID_Saturation{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x0a}};
inline constexpr GUID CLSID_ConvolveMatrix{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x0b}};
inline constexpr GUID CLSID_Morphology{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x0c}};
inline constexpr GUID CLSID_ColorMatrix{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x0d}};
inline constexpr GUID CLSID_Shadow{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x0e}};
inline constexpr GUID CLSID_DirectionalBlur{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x0f}};
inline constexpr GUID CLSID_ArithmeticComposite{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x10}};
inline constexpr GUID CLSID_Border{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x11}};
inline constexpr GUID CLSID_Flood{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x12}};
inline constexpr GUID CLSID_Brightness{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x13}};
inline constexpr GUID CLSID_DisplacementMap{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x14}};
inline constexpr GUID CLSID_Turbulence{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x15}};
inline constexpr GUID CLSID_ColorManagement{0x7c6d1a01, 0x31a4, 0x4e55, {0x9a, 0x10, 0x6b, 0x2f, 0x00, 0x00, 0x00, 0x16}};

// Property indices.
enum CompositeProp : uint32_t { COMPOSITE_PROP_MODE = 0 };
enum BlendProp : uint32_t { BLEND_PROP_MODE = 0 };
enum AffineProp : uint32_t {
    AFFINE_PROP_INTERPOLATION_MODE = 0,
    AFFINE_PROP_BORDER_MODE = 1,
    AFFINE_PROP_TRANSFORM_MATRIX = 2,
    AFFINE_PROP_SHARPNESS = 3,
};
enum ScaleProp : uint32_t {
    SCALE_PROP_SCALE = 0,
    SCALE_PROP_CENTER_POINT = 1,
    SCALE_PROP_INTERPOLATION_MODE = 2,
    SCALE_PROP_BORDER_MODE = 3,
    SCALE_PROP_SHARPNESS = 4,
};
enum GaussianProp : uint32_t {
    GAUSSIANBLUR_PROP_STANDARD_DEVIATION = 0,
    GAUSSIANBLUR_PROP_OPTIMIZATION = 1,
    GAUSSIANBLUR_PROP_BORDER_MODE = 2,
};
enum TransferProp : uint32_t {
    TRANSFER_PROP_RED_TABLE = 0,
    TRANSFER_PROP_RED_DISABLE = 1,
    TRANSFER_PROP_GREEN_TABLE = 2,
    TRANSFER_PROP_GREEN_DISABLE = 3,
    TRANSFER_PROP_BLUE_TABLE = 4,
    TRANSFER_PROP_BLUE_DISABLE = 5,
    TRANSFER_PROP_ALPHA_TABLE = 6,
    TRANSFER_PROP_ALPHA_DISABLE = 7,
    TRANSFER_PROP_CLAMP_OUTPUT = 8,
};
enum SaturationProp : uint32_t { SATURATION_PROP_SATURATION = 0 };
enum ConvolveProp : uint32_t {
    CONVOLVEMATRIX_PROP_KERNEL_UNIT_LENGTH = 0,
    CONVOLVEMATRIX_PROP_SCALE_MODE = 1,
    CONVOLVEMATRIX_PROP_KERNEL_SIZE_X = 2,
    CONVOLVEMATRIX_PROP_KERNEL_SIZE_Y = 3,
    CONVOLVEMATRIX_PROP_KERNEL_MATRIX = 4,
    CONVOLVEMATRIX_PROP_DIVISOR = 5,
    CONVOLVEMATRIX_PROP_BIAS = 6,
    CONVOLVEMATRIX_PROP_KERNEL_OFFSET = 7,
    CONVOLVEMATRIX_PROP_PRESERVE_ALPHA = 8,
    CONVOLVEMATRIX_PROP_BORDER_MODE = 9,
    CONVOLVEMATRIX_PROP_CLAMP_OUTPUT = 10,
};
enum MorphologyProp : uint32_t { MORPHOLOGY_PROP_MODE = 0, MORPHOLOGY_PROP_WIDTH = 1, MORPHOLOGY_PROP_HEIGHT = 2 };
enum MorphologyMode : uint32_t { MORPHOLOGY_MODE_ERODE = 0, MORPHOLOGY_MODE_DILATE = 1 };
enum ColorMatrixProp : uint32_t {
    COLORMATRIX_PROP_COLOR_MATRIX = 0,
    COLORMATRIX_PROP_ALPHA_MODE = 1,
    COLORMATRIX_PROP_CLAMP_OUTPUT = 2,
};
enum ColorMatrixAlphaMode : uint32_t { COLORMATRIX_ALPHA_MODE_PREMULTIPLIED = 1, COLORMATRIX_ALPHA_MODE_STRAIGHT = 2 };
enum ShadowProp : uint32_t {
    SHADOW_PROP_BLUR_STANDARD_DEVIATION = 0,
    SHADOW_PROP_COLOR = 1,
    SHADOW_PROP_OPTIMIZATION = 2,
};
enum DirectionalBlurProp : uint32_t {
    DIRECTIONALBLUR_PROP_STANDARD_DEVIATION = 0,
    DIRECTIONALBLUR_PROP_ANGLE = 1,
    DIRECTIONALBLUR_PROP_OPTIMIZATION = 2,
    DIRECTIONALBLUR_PROP_BORDER_MODE = 3,
};
enum ArithmeticProp : uint32_t { ARITHMETICCOMPOSITE_PROP_COEFFICIENTS = 0, ARITHMETICCOMPOSITE_PROP_CLAMP_OUTPUT = 1 };
enum BorderProp : uint32_t { BORDER_PROP_EDGE_MODE_X = 0, BORDER_PROP_EDGE_MODE_Y = 1 };
enum FloodProp : uint32_t { FLOOD_PROP_COLOR = 0 };
enum BrightnessProp : uint32_t { BRIGHTNESS_PROP_WHITE_POINT = 0, BRIGHTNESS_PROP_BLACK_POINT = 1 };
enum DisplacementMapProp : uint32_t {
    DISPLACEMENTMAP_PROP_SCALE = 0,
    DISPLACEMENTMAP_PROP_X_CHANNEL_SELECT = 1,
    DISPLACEMENTMAP_PROP_Y_CHANNEL_SELECT = 2,
};
enum TurbulenceProp : uint32_t {
    TURBULENCE_PROP_OFFSET = 0,
    TURBULENCE_PROP_SIZE = 1,
    TURBULENCE_PROP_BASE_FREQUENCY = 2,
    TURBULENCE_PROP_NUM_OCTAVES = 3,
    TURBULENCE_PROP_SEED = 4,
    TURBULENCE_PROP_NOISE = 5,
    TURBULENCE_PROP_STITCHABLE = 6,
};

// A new built-in effect of that class, or null for an unknown id.
EffectPtr CreateBuiltinEffect(const GUID& clsid);

// The blend and composite arithmetic on one premultiplied pixel (also used
// by the device context's composite modes).
void BlendPixel(BlendMode mode, const float* dst, const float* src, float* out, int32_t x, int32_t y);
void CompositePixel(CompositeMode mode, const float* dst, const float* src, float* out);

// Blurs a tile in place with a Gaussian of standard deviation sigma (cost
// independent of sigma). `halo` receives the pixels of support on each side
// that the result needs around the wanted area.
void GaussianBlurTile(Tile& t, float sigma);
int32_t GaussianHalo(float sigma);
// The same box passes on 8-bit premultiplied BGRA, in integer arithmetic:
// fills `part` of dst (dst's pixel (x, y) is the blurred image's (x, y)) from
// src. Soft edges read transparent outside src, hard ones its nearest edge
// pixel (and leave outside src transparent). Results are within one level of
// the float passes. False (nothing written) for deviations the box passes do
// not serve.
bool GaussianBlurBgra8(const ImageView& src, const ImageView& dst, const RectL& part, float sigma, bool hard);

}  // namespace gfx
