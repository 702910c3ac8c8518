// The liquify brushes over the displacement map (liquify_kernels.h). Every
// texel is changed from its own value alone, so a brush can be drawn over any
// part of the map.
#include "common/pimage/gpu/liquify_kernels.h"

#include "platform/gfx/fx/kernel.h"

#include <algorithm>

namespace pgpu {

namespace {

using gfx::RectL;
using gfx::Tile;

bool Finite(float v) { return std::isfinite(v); }

// Runs f(texel value (4 floats, changed in place), shown x, shown y) over
// the output tile, the shown position in the points' units: the texel's
// centre plus its displacement, x and y from -1 to 1 across the map.
template <class F>
void OverMap(const gfx::KernelArgs& a, F&& f) {
    Tile& o = *a.out;
    const Tile* in = a.inputCount > 0 ? a.inputs[0] : nullptr;
    const RectL b = a.inputBounds && a.inputCount > 0 ? a.inputBounds[0] : o.rect;
    const float sx = b.Width() > 0 ? 2.0f / float(b.Width()) : 0.0f;
    const float sy = b.Height() > 0 ? 2.0f / float(b.Height()) : 0.0f;
    for (int32_t y = o.rect.top; y < o.rect.bottom; ++y) {
        float* d = o.Row(y);
        const float v = (float(y - b.top) + 0.5f) * sy - 1.0f;
        for (int32_t x = o.rect.left; x < o.rect.right; ++x, d += 4) {
            const float* p = in ? in->At(x, y) : nullptr;
            if (!p || !(p[3] > 0)) {
                std::fill(d, d + 4, 0.0f);
                continue;
            }
            std::copy(p, p + 4, d);
            const float u = (float(x - b.left) + 0.5f) * sx - 1.0f;
            f(d, u + (d[0] - 0.5f) * 2.0f, v + (d[1] - 0.5f) * 2.0f);
        }
    }
}

// The brush weight of a shown position for a brush at (cx, cy).
float Weight(float px, float py, float cx, float cy, float aspect, float radius, float feathering) {
    const float dx = px - cx, dy = (py - cy) * aspect;
    return LiquifyBrushWeight(std::sqrt(dx * dx + dy * dy), radius, feathering);
}

// Content shown near the source point moves by the stroke (dest - source),
// weighted by the brush and the pressure.
void ForwardWarp(const gfx::KernelArgs& a, const ForwardWarpConstants& k) {
    const bool usable = Finite(k.sourceX) && Finite(k.sourceY) && Finite(k.destX) && Finite(k.destY) &&
                        Finite(k.aspectRatio) && Finite(k.pressure);
    const float mx = usable ? (k.destX - k.sourceX) * 0.5f * k.pressure : 0.0f;
    const float my = usable ? (k.destY - k.sourceY) * 0.5f * k.pressure : 0.0f;
    OverMap(a, [&](float* t, float px, float py) {
        if (mx == 0 && my == 0) return;
        const float w = Weight(px, py, k.sourceX, k.sourceY, k.aspectRatio, k.radius, k.feathering);
        if (w <= 0) return;
        t[0] += mx * w;
        t[1] += my * w;
    });
}

// Content moves away from the centre (pressure above 0, a bulge) or towards
// it (below 0, a pinch) by a share of its distance.
void LiquifyPinchBulge(const gfx::KernelArgs& a, const LiquifyPointConstants& k) {
    const bool usable =
        Finite(k.sourceX) && Finite(k.sourceY) && Finite(k.aspectRatio) && Finite(k.pressure) && k.pressure != 0;
    const float rate = usable ? k.pressure * kLiquifyPinchBulgeRate * 0.5f : 0.0f;
    OverMap(a, [&](float* t, float px, float py) {
        if (rate == 0) return;
        const float w = Weight(px, py, k.sourceX, k.sourceY, k.aspectRatio, k.radius, k.feathering);
        if (w <= 0) return;
        t[0] += (px - k.sourceX) * rate * w;
        t[1] += (py - k.sourceY) * rate * w;
    });
}

// The displacement shrinks towards none: at full weight and pressure it is
// gone.
void LiquifyRestore(const gfx::KernelArgs& a, const LiquifyPointConstants& k) {
    const bool usable = Finite(k.sourceX) && Finite(k.sourceY) && Finite(k.aspectRatio) && Finite(k.pressure) &&
                        k.pressure > 0;
    OverMap(a, [&](float* t, float px, float py) {
        if (!usable) return;
        const float w = Weight(px, py, k.sourceX, k.sourceY, k.aspectRatio, k.radius, k.feathering);
        if (w <= 0) return;
        const float keep = 1.0f - std::min(1.0f, w * k.pressure);
        t[0] = 0.5f + (t[0] - 0.5f) * keep;
        t[1] = 0.5f + (t[1] - 0.5f) * keep;
    });
}

}  // namespace

void RegisterLiquifyKernels() {
    gfx::RegisterKernel<&ForwardWarp>("ForwardWarp");
    gfx::RegisterKernel<&LiquifyPinchBulge>("LiquifyPinchBulge");
    gfx::RegisterKernel<&LiquifyRestore>("LiquifyRestore");
}

}  // namespace pgpu
