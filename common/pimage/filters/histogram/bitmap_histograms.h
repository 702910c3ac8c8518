// Histograms of a bitmap: 256-bin (65536 for 64-bit colour) counts per colour
// channel and of the luminance, with a progress callback that can stop
// them. The callback (user data, percent, 100) is called after a row when
// the whole percentage has grown; 0 stops the count (result 0).
#pragma once

#include <cstdint>

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/filters/framework/filter_params.h"
#include "platform/system/wintypes.h"

// A 16-bit grey bitmap given by its header and rows (4-byte aligned): the
// high byte of each sample picks the bin. 0 for another bit count, no
// histogram or a stop.
int HistogramOfGrey16Bits(const sys::BITMAPINFOHEADER* header, const std::uint8_t* bits, std::uint32_t* histogram,
                          FilterProgressCallback callback, void* userData);
// 24-bit colour: the luminance histogram; 8-bit grey: its levels; 16-bit
// grey: the high bytes. 0 for other formats, no histogram or a stop.
int HistogramOfBitmap(CDIBPtr bitmap, std::uint32_t* histogram, FilterProgressCallback callback, void* userData);
// Red, green, blue and luminance of 1-, 4-, 8-, 24-, 32- and 64-bit colour
// bitmaps (palette colours for the indexed ones); any histogram may be null.
// 0 for other bitmaps (16-bit grey included) or a stop.
int ChannelHistograms(const CDIBPtr& bitmap, std::uint32_t* red, std::uint32_t* green, std::uint32_t* blue,
                      std::uint32_t* luminance, FilterProgressCallback callback, void* userData);
