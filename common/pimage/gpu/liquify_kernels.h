// The liquify brushes as kernels over a displacement map. The map is a float
// RGBA image at the liquified image's size whose red and green channels hold
// how far the image point at that texel is moved: (value - 0.5) x the image's
// width (red) or height (green); 0.5 is no displacement, blue stays 0.5 and
// alpha 1. The brushes take their points in -1..1 across the image (x to the
// right, y down), a radius in those units across the width, and the height
// over the width to keep the brush round in pixels.
//
// Each brush weighs a texel by where its content is shown now (the texel's
// position plus its displacement), so strokes move what the user sees.
#pragma once

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace pgpu {

struct ForwardWarpConstants {
    float sourceX, sourceY, destX, destY, aspectRatio, radius, feathering, pressure;
};
// Pinch and bulge (pressure below 0 pinches) and restore.
struct LiquifyPointConstants {
    float sourceX, sourceY, aspectRatio, radius, feathering, pressure;
};
static_assert(std::is_standard_layout_v<ForwardWarpConstants> && sizeof(ForwardWarpConstants) == 32 &&
              offsetof(ForwardWarpConstants, destX) == 8 && offsetof(ForwardWarpConstants, pressure) == 28);
static_assert(std::is_standard_layout_v<LiquifyPointConstants> && sizeof(LiquifyPointConstants) == 24 &&
              offsetof(LiquifyPointConstants, aspectRatio) == 8 && offsetof(LiquifyPointConstants, pressure) == 20);

// How far the content moves per dab of a pinch or bulge at full pressure, as
// a share of its distance from the brush centre.
inline constexpr float kLiquifyPinchBulgeRate = 0.25f;

// The brush's weight at distance r (in the points' units) from its centre:
// 1 inside radius x (1 - feathering), a smooth step down to 0 at the radius,
// 0 beyond. Feathering is taken within 0..1; a radius that is not positive
// (or not a number) weighs nothing.
inline float LiquifyBrushWeight(float r, float radius, float feathering) {
    if (!(radius > 0)) return 0.0f;
    const float f = std::isnan(feathering) ? 1.0f : (feathering < 0 ? 0.0f : (feathering > 1 ? 1.0f : feathering));
    if (!(r < radius)) return 0.0f;
    const float inner = radius * (1.0f - f);
    if (r <= inner) return 1.0f;
    const float t = (radius - r) / (radius - inner);
    return t * t * (3.0f - 2.0f * t);
}

// Registers "ForwardWarp", "LiquifyPinchBulge" and "LiquifyRestore" with the
// graphics layer (RegisterEffectKernels calls it).
void RegisterLiquifyKernels();

}  // namespace pgpu
