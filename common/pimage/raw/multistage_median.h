// Multistage median prefilter of one grey plane (8 or 16 bits): medians of
// five along the horizontal, vertical and both diagonal lines through each
// pixel, combined by medians of three that always include the pixel, and
// blended with the unfiltered pixel by a fixed-point weight. Isolated
// outliers go, thin straight lines stay.
//
// Rows of `width` samples follow each other at the 4-byte aligned stride of
// a grey bitmap; source and destination may be the same buffer (the pass
// reads the values from before it).
#pragma once

#include <cstdint>

#include "common/pimage/filters/framework/filter_params.h"

std::uint8_t Median5(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e);

// blend 0 keeps the source, 1 takes the median. False when cancelled (the
// destination is then partly written).
bool MultistageMedianBlend(int width, int height, const std::uint8_t* source, std::uint8_t* destination, double blend,
                           FilterProgressCallback callback, void* userData, double start, double end);
bool MultistageMedianBlend(int width, int height, const std::uint16_t* source, std::uint16_t* destination,
                           double blend, FilterProgressCallback callback, void* userData, double start, double end);
