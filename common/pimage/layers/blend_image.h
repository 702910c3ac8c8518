// Compositing one bitmap onto another on the processor: a source placed at
// an offset, blended into a destination with a blend mode, an opacity, an
// optional mask on either side, an optional clip rectangle and one of the
// four alpha treatments (see blend_pixel.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"

struct BlendParams {
    std::int32_t alphaMode = 0;
    std::int32_t x = 0;  // destination column of the source's left edge
    std::int32_t y = 0;  // destination row (from the top) of the source's top edge
    std::int32_t mode = 0;
    std::int32_t opacity = 100;  // percent
    const RECT* clip = nullptr;  // destination coordinates from the top, right/bottom exclusive
    const std::int32_t* overlayLevel = nullptr;  // mix level of mode 27 (24-bit pixels only)
};

// Blends src into dst in place; converts src to dst's format first when they
// differ (that conversion reports progress). 1 on success, 0 on failure.
int BlendImage(const CDIBPtr& dst, const CDIBPtr& dstMask, const CDIBPtr& src, const CDIBPtr& srcMask,
               const BlendParams& params, ProgressProc progress = nullptr, void* user = nullptr);

// A new bitmap: a copy of dst with src blended into it. 8-bit masks are
// widened for 16-bit-per-channel images. Empty on failure or cancel.
CDIBPtr CompositeImages(const CDIBPtr& dst, const CDIBPtr& dstMask, const CDIBPtr& src,
                        const CDIBPtr& srcMask, const BlendParams& params, ProgressProc progress = nullptr,
                        void* user = nullptr);

// The engine: 1 when the blend ran to its end, 0 on rejected input or cancel.
int BlendImagesCore(const CDIBPtr& dst, const CDIBPtr& dstMask, const CDIBPtr& src, const CDIBPtr& srcMask,
                    const BlendParams& params, ProgressProc progress = nullptr, void* user = nullptr);
