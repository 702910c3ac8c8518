// Tone curves as lookup tables: node curves (x and y in 0..1) sampled through
// a natural cubic spline into integer tables, the three-plane table of a
// tone-curve group (a master curve and one curve per channel, each with a
// gamma), and the cross-process curves of the photo looks.
#pragma once

#include <cstdint>

// Up to 256 nodes into `length` int32 levels of 0..length - 1 (the values are
// not held to that range). The two nodes (0, 0) and (1, 1) give the identity
// without the spline. 0 when there are more than 256 nodes, or when the nodes
// make no spline (none, or x not increasing); the table is then untouched.
int CurveNodesToTable(int nodeCount, const double* x, const double* y, std::int32_t* table, int length);

// One curve of a tone-curve group.
struct ToneCurveNodes {
    int count = 0;
    const double* x = nullptr;
    const double* y = nullptr;
    double gamma = 1.0;
};

// Planes of a three-plane table: red at 0, green at 65,536, blue at 131,072.
inline constexpr int kToneCurvePlane = 65536;

// Fills the first n entries of each plane of `table` (3 x 65,536 entries):
// each channel level goes through its own curve, then the master curve, then
// the power 1 / (master gamma x channel gamma). With `grey` the channel
// curves and gammas count as the identity. 0 when a curve cannot be sampled.
int BuildToneCurveTable(std::uint16_t* table, const ToneCurveNodes& rgb, const ToneCurveNodes& red,
                        const ToneCurveNodes& green, const ToneCurveNodes& blue, int n, int grey);

// The cross-process curves for levels 0..count: red 1.1 x^1.3, green
// (sin((x - 0.5) pi) + 1) / 2, blue 0.8 x + 0.1, each times count, rounded
// (ties to even) and held to 0..count. With `sixteenBit` a new array of
// (count + 1) x 4 uint16 (red, green, blue, unused) goes to *out16, else of
// (count + 1) x 4 bytes (blue, green, red, unused) to *out8; the caller
// frees it with delete[].
void BuildCrossProcessCurves(std::uint16_t** out16, std::uint8_t** out8, int count, int sixteenBit);
