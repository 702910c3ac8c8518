// Parameter elements that several action families share and that need the
// pixel library's records: convolution kernels and the fourteen
// pixel-targeting ranges.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "common/pimage/filters/color/pixel_targeting_mask.h"
#include "common/pimage/filters/convolution/convolution_presets.h"
#include "core/xml/xml_parser.h"

namespace actions {

// The largest kernel side a script may carry (the record holds 7 x 7 cells).
inline constexpr int kMaxKernelSize = 7;

// "Size", "Filter", "Factor", "Bias" and "Matrix" with Size x Size "Cell"
// children. A Size outside 1..7 is refused: nothing is written (null).
qel::CXMLNode* AddConvolutionMatrixChild(qel::CXMLNode* parent, std::string_view name,
                                         const ConvolutionKernel& kernel);
// Needs every part and an "Index" on every cell; cells outside the kernel
// are ignored, cells not mentioned keep their values. A Size outside 1..7
// fails the read (the record is left as it was).
bool GetConvolutionMatrixChild(const qel::CXMLNode* element, std::string_view name, ConvolutionKernel& kernel);

// The fourteen weights in their written order: black, shadow, midtone,
// highlight, white, the eight hue bands, skin.
std::array<int*, 14> PixelTargetingFields(PixelTargetingMaskParams& params);

// The 8-bit pixel-targeting mask of `source` for these weights.
CDIBPtr BuildPixelTargetingMask(const PixelTargetingMaskParams& params, const CDIBPtr& source);

// The fourteen ranges "Black" .. "Skin" as children of `element`.
bool AddPixelTargetingRanges(qel::CXMLNode* element, const PixelTargetingMaskParams& params);
// Reads the fourteen in order, straight into `params`; false at the first
// missing one or at a weight outside 0..255 (skin: -255..255).
bool GetPixelTargetingRanges(const qel::CXMLNode* element, PixelTargetingMaskParams& params);

}  // namespace actions
