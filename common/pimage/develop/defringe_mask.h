// The edge neighbourhood within which the tone and colour pass removes
// coloured fringes: the picture's 3 x 3 edge response as 8-bit grey, spread
// by a Gaussian blur of the defringe radius at the render's scale.
#pragma once

#include "common/pimage/filters/framework/filter_params.h"

// The mask of `image` into *out (and returned). A cached mask of the image's
// size is handed back as it is (the caller empties the cache when the
// settings change). The blur radius is defringeRadius x scale + 0.5, or 1.0
// when defringeRadius x scale is below 0.5. With keepInCache the new mask
// (also an empty blur result) replaces the cached one; an empty edge or grey
// image leaves the cache alone.
CDIBPtr BuildDefringeMask(CDIBPtr* out, const CDIBPtr& image, int defringeRadius, FilterProgressCallback callback,
                          void* userData, float scale, CDIBPtr* cache, int keepInCache);
