// Processor routines of the rendering side that the bitmap code calls: the
// mirrored or flipped copy of a bitmap and the export of the tone curve
// between two images.
#pragma once

#include <cstdint>
#include <filesystem>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"

// Copies `source` into `destination` (same size and depth: 1, 4, 8, 16, 24,
// 32 or 64 bits), pixel order reversed per row with `mirror`, destination row
// j from source row height - 1 - j with `flip`. Progress (user data, percent,
// 100) over start..end whenever the percent grows; 0 cancels (false).
bool MirrorFlipCopy(const CDIBPtr& source, const CDIBPtr& destination, bool mirror, bool flip, ProgressProc progress,
                    void* userData, double start, double end);

// For every luminance 0..254 of image A (0.3 R + 0.59 G + 0.11 B, truncated)
// the mean luminance of image B at the same pixels (an empty level takes the
// previous level's mean), one decimal number a line into `file` (replaced).
// Image A must be 24-bit; both share A's size. Progress (user data, row,
// rows) per row; 0 cancels without writing. 1 when written.
int ExportToneCurve(const BITMAPINFOHEADER* headerA, const std::uint8_t* bitsA, const BITMAPINFOHEADER* headerB,
                    const std::uint8_t* bitsB, ProgressProc progress, void* userData,
                    const std::filesystem::path& file = "Curve.txt");
