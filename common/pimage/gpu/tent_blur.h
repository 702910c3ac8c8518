// A separable blur with a squared-tent kernel: weight (radius + 1 - |d|)^2
// for offsets d = -radius .. radius, in integer arithmetic over the taps
// inside the image (the divisor is the sum of the weights used).
#pragma once

#include <cstdint>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"

// Blurs raw bits (rows bottom-up, DWORD-aligned) of 8-bit grey, 24-bit
// colour, 16-bit grey or 64-bit colour into `destination` (the same header):
// a horizontal pass into a buffer, then a vertical pass. 64-bit pixels blur
// their three colour words; their alpha is set to 0. Progress (user data,
// percent, 100) maps the two passes onto start..end; a 0 answer stops (the
// destination is then partly written). 1 when done, 0 for a radius outside
// 1..248, another depth, missing bits or a cancel.
int TentBlur(const BITMAPINFOHEADER* header, const std::uint8_t* source, std::uint8_t* destination, int radius,
             ProgressProc progress, void* userData, double start, double end);
