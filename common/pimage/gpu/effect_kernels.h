// The constant blocks of the program's single-shader effects and the kernels
// that read them. Each block is declared once, here: the effect stores its
// properties into it (d2d_single_shader_effects.h names the members by
// offset) and its kernel receives it as the same struct. The layouts are the
// shader constant buffers the effects were specified with, so their sizes and
// member offsets are fixed.
#pragma once

#include <cstddef>
#include <type_traits>

namespace pgpu {

struct ExposureConstants {
    float exposure, contrast;
};

struct AddSolidColorConstants {
    float red, green, blue, alpha;
};

struct BlackAndWhiteConstants {
    float red, green, blue, brightness, opacity;
};

struct ThresholdConstants {
    float threshold;
};

struct RgbConstants {
    float red, green, blue;
};

struct LevelsChannel {
    float black, white, gamma;
};
// The composite's levels, then each channel's.
struct LevelsConstants {
    LevelsChannel rgb, red, green, blue;
};

struct VignetteConstants {
    float strength, distance, shape;
};

struct UnsharpMaskConstants {
    float strength, radius, threshold, detail;
};

struct VibranceConstants {
    float hue, saturation, lightness, vibrance;
};

struct GradientMapConstants {
    float red, green, blue, alpha, redEnd, greenEnd, blueEnd, alphaEnd;
};

// dimsX, dimsY are one two-float property (the atlas's columns and rows).
struct Lut3DConstants {
    float dimsX, dimsY, tileSize;
};

struct EmbossConstants {
    float azimuth, elevation, weight;
};

struct BumpMapBlendConstants {
    float exaggerate;
};

struct AlphaThresholdConstants {
    float threshold, maxOpacity;
};

struct AdjustAlphaConstants {
    float adjust;
};

// The HSL and colour-balance effects.
struct HslConstants {
    float hue, saturation, lightness;
};

struct SubtractConstants {
    float scale, offset;
};

// Every block is a run of 4-byte floats without padding: its size fixes the
// offset of each member.
template <class C, std::size_t kFloats>
inline constexpr bool kFloatBlock =
    std::is_standard_layout_v<C> && std::is_trivially_copyable_v<C> && sizeof(C) == kFloats * 4 && alignof(C) == 4;
static_assert(sizeof(float) == 4);
static_assert(kFloatBlock<ExposureConstants, 2>);
static_assert(kFloatBlock<AddSolidColorConstants, 4>);
static_assert(kFloatBlock<BlackAndWhiteConstants, 5>);
static_assert(kFloatBlock<ThresholdConstants, 1>);
static_assert(kFloatBlock<RgbConstants, 3>);
static_assert(kFloatBlock<LevelsConstants, 12> && offsetof(LevelsConstants, red) == 12 &&
              offsetof(LevelsConstants, blue) == 36);
static_assert(kFloatBlock<VignetteConstants, 3>);
static_assert(kFloatBlock<UnsharpMaskConstants, 4>);
static_assert(kFloatBlock<VibranceConstants, 4>);
static_assert(kFloatBlock<GradientMapConstants, 8>);
static_assert(kFloatBlock<Lut3DConstants, 3>);
static_assert(kFloatBlock<EmbossConstants, 3>);
static_assert(kFloatBlock<BumpMapBlendConstants, 1>);
static_assert(kFloatBlock<AlphaThresholdConstants, 2>);
static_assert(kFloatBlock<AdjustAlphaConstants, 1>);
static_assert(kFloatBlock<HslConstants, 3>);
static_assert(kFloatBlock<SubtractConstants, 2>);

// Registers the kernels with the graphics layer, once per process (later
// calls return at once). The Direct2D manager's start and every effect's
// registration call it, so any shader the effects load finds its kernel.
void RegisterEffectKernels();

}  // namespace pgpu
