// What the row kernels of the program's per-pixel effects share: a row of
// premultiplied RGBA floats visited as straight colour in 0..1 and written
// back premultiplied, transparent pixels left transparent.
#pragma once

#include <cstdint>

namespace pgpu {

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// f(float rgb[3]) changes the straight colour of each pixel that is not
// transparent; alpha is kept.
template <class F>
inline void ForStraightColours(float* px, int32_t count, F&& f) {
    for (int32_t i = 0; i < count; ++i, px += 4) {
        const float a = px[3];
        if (!(a > 0)) {
            px[0] = px[1] = px[2] = px[3] = 0;
            continue;
        }
        float c[3];
        if (a >= 1.0f) {
            for (int k = 0; k < 3; ++k) c[k] = Clamp01(px[k]);
        } else {
            const float inv = 1.0f / a;
            for (int k = 0; k < 3; ++k) c[k] = Clamp01(px[k] * inv);
        }
        f(c);
        const float al = a < 1.0f ? a : 1.0f;
        for (int k = 0; k < 3; ++k) px[k] = Clamp01(c[k]) * al;
        px[3] = al;
    }
}

}  // namespace pgpu
