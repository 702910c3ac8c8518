// Sampling kernels: one output pixel from a source at a fractional position,
// for the geometry and lens filters' own parallel row loops. Raw rows, no
// handles, no allocation. Pixel centres sit at integer positions; rows are
// memory rows.
//
// Bilinear kernels reuse the last column and row as their own neighbours and
// need every position inside the image. Bicubic kernels (cubic convolution,
// a = -1) handle positions at and past the border: in clamp mode outside
// columns and rows are replaced by the nearest inside, in fill mode outside
// samples take the fill value; there the weighted sums are divided by the sum
// of the weights used. Per-channel kernels take one position per colour
// channel (alpha follows green) and round their positions and results in the
// processor's current rounding mode: callers switch it to round downward for
// the rows they sample.
#pragma once

#include <cstdint>

#include "platform/system/wintypes.h"

inline constexpr int kSampleClamp = 0;
inline constexpr int kSampleFill = 1;

// Cubic convolution weight (a = -1) of a distance, single precision.
inline float CubicWeight(float t) {
    if (t < 0) t = -t;
    if (t < 1.0f) return 1.0f - 2.0f * t * t + t * t * t;
    if (t < 2.0f) return 4.0f - 8.0f * t + 5.0f * t * t - t * t * t;
    return 0.0f;
}

// Quarter-pixel bilinear: fractions quantized to quarters, integer weights.
void SampleBilinearQuarter8(const std::uint8_t* bits, int stride, int width, int height, double x, double y,
                            std::uint8_t* out);
void SampleBilinearQuarter24(const std::uint8_t* bits, int stride, int width, int height, double x, double y,
                             std::uint8_t* out);
void SampleBilinear24(const std::uint8_t* bits, int stride, int width, int height, double x, double y,
                      std::uint8_t* out);
// `row`: the row holding y (row iy), `below`: row iy + 1 (or iy itself).
void SampleBilinear32(const std::uint8_t* row, const std::uint8_t* below, int width, double x, double y, int iy,
                      std::uint8_t* out);
void SampleBilinear64(const std::uint16_t* row, const std::uint16_t* below, int width, double x, double y, int iy,
                      std::uint16_t* out);

// fill: the low byte (8-bit), a COLORREF (24-bit).
void SampleBicubic8(const std::uint8_t* bits, int stride, int width, int height, double x, double y,
                    std::uint8_t* out, int mode, std::uint32_t fill);
void SampleBicubic24(const std::uint8_t* bits, int stride, int width, int height, double x, double y,
                     std::uint8_t* out, int mode, sys::COLORREF fill);
// rows: rows iy - 1 .. iy + 2 (the caller clamps them to the image). fill:
// B, G, R, A bytes from the low byte up (32-bit); R, G, B, A words from the
// low word up (64-bit). With rejectTransparent, an interior sample with an
// alpha of 0 among its sixteen answers false and writes nothing.
bool SampleBicubic32(const std::uint8_t* const rows[4], int width, int height, double x, double y, int iy,
                     std::uint8_t* out, int mode, std::uint32_t fill, bool rejectTransparent);
bool SampleBicubic64(const std::uint16_t* const rows[4], int width, int height, double x, double y, int iy,
                     std::uint16_t* out, int mode, std::uint64_t fill, bool rejectTransparent);

// Per-channel bicubic: green, red, blue positions; fill a COLORREF (64-bit:
// each byte x 256); outside samples of the alpha channel are opaque.
void SampleBicubicPerChannel24(const std::uint8_t* bits, int stride, int width, int height, double gx, double gy,
                               double rx, double ry, double bx, double by, std::uint8_t* out, int mode,
                               sys::COLORREF fill);
void SampleBicubicPerChannel32(const std::uint8_t* const* rows, int width, int height, double gx, double gy, double rx,
                               double ry, double bx, double by, std::uint8_t* out, int mode, sys::COLORREF fill);
void SampleBicubicPerChannel64(const std::uint16_t* const* rows, int width, int height, double gx, double gy,
                               double rx, double ry, double bx, double by, std::uint16_t* out, int mode,
                               sys::COLORREF fill);

// Per-channel bilinear: red, blue, green positions.
void SampleBilinearPerChannel24(const std::uint8_t* const* rows, int width, int height, double rx, double ry, double bx,
                                double by, double gx, double gy, std::uint8_t* out);
void SampleBilinearPerChannel32(const std::uint8_t* const* rows, int width, int height, double rx, double ry, double bx,
                                double by, double gx, double gy, std::uint8_t* out);
void SampleBilinearPerChannel64(const std::uint16_t* const* rows, int width, int height, double rx, double ry,
                                double bx, double by, double gx, double gy, std::uint16_t* out);
