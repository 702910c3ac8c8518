// Makers of the built-in effects, one per effect class.
#pragma once

#include "platform/gfx/fx/effect.h"

namespace gfx {

EffectPtr MakeCompositeEffect();
EffectPtr MakeBlendEffect();
EffectPtr MakeArithmeticCompositeEffect();
EffectPtr Make2DAffineTransformEffect();
EffectPtr MakeScaleEffect();
EffectPtr MakeBorderEffect();
EffectPtr MakeGaussianBlurEffect();
EffectPtr MakeShadowEffect();
EffectPtr MakeDirectionalBlurEffect();
EffectPtr MakeMorphologyEffect();
EffectPtr MakeConvolveMatrixEffect();
EffectPtr MakePremultiplyEffect();
EffectPtr MakeUnPremultiplyEffect();
EffectPtr MakeColorMatrixEffect();
EffectPtr MakeSaturationEffect();
EffectPtr MakeTableTransferEffect();
EffectPtr MakeDiscreteTransferEffect();
EffectPtr MakeFloodEffect();
EffectPtr MakeBrightnessEffect();
EffectPtr MakeDisplacementMapEffect();
EffectPtr MakeTurbulenceEffect();
EffectPtr MakeColorManagementEffect();

// Bilinear / cubic / nearest sample of a rendered tile at a point given in
// pixel-centre coordinates (pixel i covers [i, i + 1)). Outside the tile the
// pixels are transparent.
void SampleTile(const Tile& t, InterpolationMode mode, float x, float y, float* out);

}  // namespace gfx
