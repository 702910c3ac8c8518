// CDemosaikDuplicateRows: colour-difference demosaicing of a 2 x 2 mosaic in
// a 64-bit bitmap, in place, for sensors that repeat rows: the repeated rows
// are dropped, the reduced mosaic goes through a fixed sequence of
// colour-difference passes (tall images on two threads, with a separately
// demosaiced seam strip), and the rows are repeated again.
//
// On entry each pixel holds its raw sample at the index of its filter colour
// (0 red, 1 green, 2 blue, 3 second green); on exit samples 0..2 hold red,
// green and blue. The colour of memory row r, column c is
// (Pattern >> (2 * (((r * 2) & 14) + (c & 1)))) & 3.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/filters/framework/filter_params.h"

struct DuplicateRowsParams {
    std::uint32_t Pattern = 0;
    int Reserved = 0;        // must be 0
    int Method = 0;          // 0 quick, 1 full with a 3 x 3 median, 2 full with a 5 x 5 median
    int RowFactor = 1;       // how often the sensor repeats each row
    int Colors = 3;          // must be 3
    double Gains[4] = {1, 1, 1, 1};
    int UseGains = 0;        // scale by the gains before, and back after
    int FirstRow = 0;        // band rows [FirstRow, EndRow); 0 .. 0: all
    int EndRow = 0;
    FilterProgressCallback ProgressCallback = nullptr;
    void* ProgressUserData = nullptr;
    double ProgressStart = 0.0;
    double ProgressEnd = 1.0;
};

// The 13th smallest of 25 values (the array is reordered).
int Median25(int* values);

class CDemosaikDuplicateRows {
public:
    // Demosaics the bitmap `image` refers to; a bitmap held in strips is
    // replaced by a contiguous copy first (and the handle re-pointed).
    bool Run(CDIBPtr& image, const DuplicateRowsParams& params);
    // The pass sequence on the band's rows of a contiguous 64-bit bitmap,
    // with a colour-difference buffer of two ints per pixel.
    bool DemosaicBand(const CDIBPtr& image, const DuplicateRowsParams& params, std::int32_t* differences);
};
