// The film-grain texture and the two grain computations that the develop
// pipeline's grain stage shares with the grain effect: the texture is grey
// noise made at a reduced size (the image size divided by the size scale),
// blurred by the sharpness radius and laid over the picture enlarged.
#pragma once

#include "common/pimage/bitmap/dib.h"

// The texture scale for a grain size 1..100: 1 + 2 (size - 1) / 99, the
// linear map onto 1..3.
float GrainSizeScale(int size);
// The Gaussian-blur radius for a grain sharpness: sharpness / 15.
float GrainBlurRadius(int sharpness);
// A new 24-bit image of `image`'s size whose every pixel is one grey level
// drawn uniformly from 0..255 (a Mersenne Twister seeded with 97, rows from
// the first in memory); empty for an empty or not 24-bit image.
CDIBPtr MakeGrainNoiseTexture(const CDIBPtr& image);
