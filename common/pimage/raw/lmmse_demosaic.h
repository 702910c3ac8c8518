// LMMSE demosaicing of mosaics whose colour filter repeats every 6 rows and
// 6 columns (pattern code 9): a directional green front end driven by
// per-cell tables, linear minimum mean-square-error fusion of the two
// directions' colour differences, and red and blue from colour differences;
// 16 row bands on parallel threads, in overlapping 256 x 256 tiles.
//
// The image: height x width pixels of four 16-bit samples, rows back to back.
// On entry sample c of a pixel of filter colour c holds its raw value (0 red,
// 1 green, 2 blue); on exit samples 0..2 hold red, green and blue.
#pragma once

#include <cstdint>

#include "common/pimage/filters/framework/filter_params.h"

struct LmmseContext {
    int Height = 0;
    int Width = 0;
    std::uint16_t* Image = nullptr;
    int Pattern = 9;
};

// The filter colour of image pixel (r, c) in the 6 x 6 pattern.
int LmmsePatternColour(int r, int c);

// Fills the colours each pixel of the 16-pixel frame lacks with 5 x 5 means.
void BorderFill16(const LmmseContext& context);

// True unless cancelled through the callback (user value, tile row, band end
// row - 2; 0 cancels).
bool LmmseDemosaicRun(const LmmseContext& context, FilterProgressCallback callback, void* userData);
