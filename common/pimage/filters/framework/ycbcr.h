// Fixed-point luma/chroma row converters (BT.601 full range, weights scaled
// by 2^14) used by the filters that work on the luma only.
#pragma once

#include <cstdint>

// 24- or 32-bit pixels (bytes blue, green, red; `pixelStep` 3 or 4 bytes
// apart) -> three 8-bit rows.
void RGBToYCbCr8(const std::uint8_t* src, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, int width,
                 int pixelStep);
// 64-bit pixels (words red, green, blue, alpha) -> three 16-bit rows.
void RGBToYCbCr16(const std::uint16_t* src, std::uint16_t* y, std::uint16_t* cb, std::uint16_t* cr, int width);
// Three 8-bit rows -> 24/32-bit pixels; the fourth byte is not written.
void YCbCrToRGB8(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst, int width,
                 int pixelStep);
// Three 16-bit rows -> 64-bit pixels; alpha is written 0.
void YCbCrToRGB16(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr, std::uint16_t* dst,
                  int width);

// The same converters under the row-converter names: `pixelStep` 3 or 4 for
// 8-bit channels, 8 (bytes) for 64-bit pixels.
void RGBToYCbCrRow(const std::uint8_t* src, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, int width,
                   int pixelStep);
void YCbCrToRGBRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                   int width, int pixelStep);

// A bilinear sample of a 24-bit bitmap with the fractions cut to quarters:
// `row` is the memory row of the sample, `qy4` four times the vertical
// fraction (0..3); x is in quarter pixels. Each channel is
// floor((p00 (4 - qx)(4 - qy) + p01 qx (4 - qy) + p10 (4 - qx) qy + p11 qx qy) / 16);
// the right and next-row neighbours fall back to the pixel itself at the
// bounds.
void SampleBilinearQuarter(const std::uint8_t* row, std::int64_t stride, std::uint8_t out[3], int widthBound,
                           int heightBound, int x4, int y, int qy4);
