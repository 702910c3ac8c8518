// The one call that turns a bitmap into a copy of another size outside the
// filter dialogs (batch resize and its previews, layer pages, the generic
// bitmap resize): it picks the route by pixel format and by whether each
// dimension grows or shrinks.
#pragma once

#include <cstdint>

#include "common/pimage/bitmap/dib.h"

// A target size as one value: width in the low 32 bits, height in the high 32.
constexpr std::uint64_t MakeResampleSize(int width, int height) {
    return static_cast<std::uint32_t>(width) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(height)) << 32);
}

// Resizes `source` into a new bitmap in `result` (replaced; empty or an
// unfilled target on failure). 32-bit sources stay 32-bit (alpha resampled
// too); sources that grow in both directions keep their format; every other
// route gives 24 bits, except an 8-bit grey source shrunk in both directions
// with `skipGreyShortcut` 0, which stays 8-bit grey. Non-zero on success.
int ResampleImage(const CDIBPtr& source, CDIBPtr& result, std::uint64_t targetSize, int skipGreyShortcut);

// CResample with its default method into the size of the bitmap `result`
// holds on entry; `result` then receives the output (the source's format).
// Non-zero when the output is not empty. The int is not used.
int ResampleToSize(const CDIBPtr& source, CDIBPtr& result, int unused);

// Resizes into the bitmap `result` already holds (its size is the target):
// both dimensions grow -> ResampleToSize; neither grows -> the area-averaging
// shrinker into the 24-bit target; mixed -> enlarged into an intermediate of
// the larger width and height, then shrunk. Non-zero on success.
int ResampleTwoStep(const CDIBPtr& source, CDIBPtr& result, int shrinkOption);
