// Narrow compositing operations beside the general blend: pasting a bitmap
// into another without blending, blending through a selection mask into a
// separate output, filling through a mask with one colour, blending through a
// stamp placed at a position, and one-pixel helpers for filters.
#pragma once

#include <cstdint>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/layers/blend_image.h"

// Where a paste lands: destination column and row (from the top) of the
// source's top-left corner, and the right edge (exclusive) of the pasted area.
struct PasteRect {
    int x = 0;
    int y = 0;
    int right = 0;
};

// A copy of dst with src (converted to dst's format) pasted in; empty when
// either is empty.
CDIBPtr PasteDIB(const CDIBPtr& dst, const CDIBPtr& src, const PasteRect& rect);
// Copies src into dst in place (same bit count: 1, 4, 8, 16, 24, 32, 64).
void PasteDIBInto(const CDIBPtr& dst, const CDIBPtr& src, const PasteRect& rect);
void PasteDIBAt(const CDIBPtr& dst, const CDIBPtr& src, int x, int y);

// Writes into out, inside params.clip (required), base blended with layer
// through an 8-bit mask. False, writing nothing, when a bitmap does not
// cover the rectangle.
bool BlendThroughMask(const CDIBPtr& out, const CDIBPtr& base, const CDIBPtr& layer, const CDIBPtr& mask,
                      const BlendParams& params);
// The same with one colour (red in bits 0-7, green 8-15, blue 16-23).
bool BlendColorThroughMask(const CDIBPtr& out, const CDIBPtr& base, std::uint32_t colour, const CDIBPtr& mask,
                           const BlendParams& params);
// Blends src into dst where the 8-bit stamp, its top-left corner at
// (params.x, params.y), covers dst; an optional 8-bit mask of dst's size
// scales the coverage.
void BlendThroughPlacedMask(const CDIBPtr& dst, const CDIBPtr& src, const CDIBPtr& stamp, const CDIBPtr& secondMask,
                            const BlendParams& params);

void BlendPixel24(std::uint8_t* dst, const std::uint8_t* src, int weight, int mode);
void BlendPixel64(std::uint16_t* dst, const std::uint16_t* src, int weight, int mode, int alphaMode);

// a + ((b - a) * w >> k), arithmetic shift.
inline void LerpChannel8(std::uint8_t a, std::uint8_t b, int w, std::uint8_t* out) {
    *out = static_cast<std::uint8_t>(a + (((static_cast<int>(b) - a) * w) >> 8));
}
inline void LerpChannel16(std::uint16_t a, std::uint16_t b, int w, std::uint16_t* out) {
    *out = static_cast<std::uint16_t>(a + ((static_cast<std::int64_t>(static_cast<int>(b) - a) * w) >> 16));
}
inline void LerpChannel16InPlace(std::uint16_t* a, std::uint16_t b, int w) { LerpChannel16(*a, b, w, a); }
inline void LerpInt8(int* a, std::uint8_t b, int w) { *a = *a + (((static_cast<int>(b) - *a) * w) >> 8); }
inline void LerpInt16(int* a, std::uint16_t b, int w) {
    *a = static_cast<int>(*a + ((static_cast<std::int64_t>(static_cast<int>(b) - *a) * w) >> 16));
}
