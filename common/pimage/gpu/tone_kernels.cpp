// The row kernels of the white-balance, split-tone and low-light effects.
#include "common/pimage/gpu/tone_kernels.h"

#include "common/pimage/gpu/row_kernel.h"
#include "platform/gfx/fx/custom.h"
#include "platform/gfx/fx/kernel.h"

namespace pgpu {

namespace {

void WhiteBalanceRow(const gfx::PixelRowArgs&, const WhiteBalanceConstants& k, float* px, int32_t n, int32_t,
                     int32_t) {
    ForStraightColours(px, n, [&](float* c) { WhiteBalanceColour(c, k); });
}

void SplitToneRow(const gfx::PixelRowArgs&, const SplitToneConstants& k, float* px, int32_t n, int32_t, int32_t) {
    const SplitTone tone(k);
    ForStraightColours(px, n, [&](float* c) { tone.Apply(c); });
}

// The curve is the 256-texel row of texture slot 1: each channel takes the
// texel of its nearest 8-bit level; without it the colours stay as they are.
void LowLightRow(const gfx::PixelRowArgs& a, const LowLightConstants& k, float* px, int32_t n, int32_t, int32_t) {
    const LowLight light(k);
    const gfx::ResourceTexture* curve = a.Texture(1);
    const bool haveCurve = curve && curve->Width() >= 256;
    ForStraightColours(px, n, [&](float* c) {
        light.Apply(c);
        if (haveCurve)
            for (int i = 0; i < 3; ++i) c[i] = curve->Texel(uint32_t(std::lround(Clamp01(c[i]) * 255.0f)), 0)[0];
    });
}

}  // namespace

void RegisterToneKernels() {
    gfx::RegisterPixelKernel<&WhiteBalanceRow>("WhiteBalance");
    gfx::RegisterPixelKernel<&SplitToneRow>("SplitTone");
    gfx::RegisterPixelKernel<&LowLightRow>("LowLight");
}

}  // namespace pgpu
