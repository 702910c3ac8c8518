// Row routines of the conversions: palette and 5-5-5 rows expanded to
// B, G, R or to one index byte per pixel, index bytes packed back into 1-
// and 4-bit rows, and nearest-neighbour scaling of one row at every depth.
// 1-bit and 4-bit pixels are read most significant bits first.
#pragma once

#include <cstdint>

#include "platform/system/wintypes.h"

// One byte per pixel: `one` where the bit is set, `zero` elsewhere. Works
// from the last pixel backwards, so it may expand in place.
void ExpandRow1To8(const std::uint8_t* src, std::uint8_t* dst, int count, std::uint8_t zero, std::uint8_t one);
// B, G, R of colour-table entry 1 (bit set) or 0; backwards, in place allowed.
void ExpandRow1To24(const std::uint8_t* src, std::uint8_t* dst, int count, const sys::RGBQUAD* colors);
// One byte per pixel holding its nibble (high nibble first); backwards.
void ExpandRow4To8(const std::uint8_t* src, std::uint8_t* dst, int count);
void ExpandRow4To24(const std::uint8_t* src, std::uint8_t* dst, int count, const sys::RGBQUAD* colors);
void ExpandRow8To24(const std::uint8_t* src, std::uint8_t* dst, int count, const sys::RGBQUAD* colors);
// B = v << 3, G = (v >> 2) & 0xF8, R = (v >> 7) & 0xF8.
void ExpandRow555To24(const std::uint8_t* src, std::uint8_t* dst, int count);
// Bytes 0, 1, 2 of each 4-byte pixel.
void ExpandRow32To24(const std::uint8_t* src, std::uint8_t* dst, int count);
// Eight index bytes (0 or 1) per byte, first pixel in the top bit; a last
// partial byte starts at the top bit with zeros below.
void PackRow8To1(const std::uint8_t* src, std::uint8_t* dst, int count);
// Two index bytes per byte, first pixel in the high nibble.
void PackRow8To4(const std::uint8_t* src, std::uint8_t* dst, int count);

// Nearest-neighbour scaling of one row of `bpp` (1, 4, 8, 16, 24, 32 or 64)
// bits per pixel: column 0 takes source column 0, and an accumulator that adds
// the source width per output pixel moves one source pixel on each time the
// sum reaches the destination width. 1- and 4-bit destinations must be
// zeroed by the caller (pixels are ORed in). False for another depth.
bool ScaleRowNearest(int bpp, const std::uint8_t* src, int srcWidth, std::uint8_t* dst, int dstWidth);
