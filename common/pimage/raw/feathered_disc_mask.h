// FeatheredDiscMaskCache: round masks with a soft edge for the clone and
// heal strokes: a filled disc of a diameter inside a margin as wide as the
// feather, blurred by the feather, in 8-bit or 16-bit grey. The last mask
// is kept, so that many spots of one size share it.
#pragma once

#include "common/pimage/bitmap/dib_ptr.h"

class FeatheredDiscMaskCache {
public:
    FeatheredDiscMaskCache() = default;
    // The mask of side diameter + 2 x feather; empty on failure (the cache
    // then stays as it was).
    CDIBPtr GetMask(int diameter, int feather, int bitsPerPixel);

private:
    CDIBPtr m_mask;
    int m_diameter = 0;
    int m_feather = 0;
};
