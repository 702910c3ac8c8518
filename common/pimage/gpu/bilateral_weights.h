// Edge-preserving (bilateral) smoothing of one image plane with integer
// weights from tables made once per run: each sample becomes the weighted
// mean of a circular neighbourhood, the weight falling off with the
// difference from the centre value (and, in mode 1, with the distance).
// Weights are fixed point with 12 fractional bits as the noise filter asks.
#pragma once

#include <cstdint>
#include <vector>

namespace pgpu {

struct BilateralWeights {
    int mode = 0;    // 0: range weights only; 1: range and spatial weights
    int n = 0;       // the largest sample value: 255 or 65535
    int radius = 0;  // mode 1
    std::vector<int> storage;  // the mode-0 range table, 2n + 1 entries
    int* range = nullptr;      // storage + n: range[d] for -n <= d <= n
    // Mode 1: (radius + 1)^2 tables of 2n + 1 entries, table i (radius + 1)
    // + j for |dy| = i, |dx| = j, indexed by n + (centre - sample).
    std::vector<std::vector<int>> tables;
};

void InitBilateralWeights(BilateralWeights& w, int n);
void FreeBilateralWeights(BilateralWeights& w);
// range[d] = 2^shift / (pi c^2 + pi / 4 gamma^2) x gamma / 2 with c = d / n,
// truncated.
void FillRangeWeights(BilateralWeights& w, unsigned shift, double gamma);
// Table (i, j) at n + d: base^(-0.5 / s^2 (i^2 + j^2) / radius^2 - (d / n)^2 / r^2)
// x 2^shift, truncated, with r = max(sigmaRange, 1e-6), s = max(sigmaSpatial,
// 1e-6).
void FillRangeSpatialWeights(BilateralWeights& w, unsigned shift, double base, double sigmaRange,
                             double sigmaSpatial, int radius);

// The smoothed sample at (x, y). rows[i] is the row i lines below the
// current one (i may be negative); the neighbourhood is cut to the plane;
// mask is (2R + 1)^2 ints, row by row, nonzero where a sample counts. A
// sample whose weights are all 0 keeps its value.
uint8_t BilateralSample8(const BilateralWeights& w, const uint8_t* const* rows, int x, int y, int width, int height,
                         int radius, const int* mask);
uint16_t BilateralSample16(const BilateralWeights& w, const uint16_t* const* rows, int x, int y, int width, int height,
                           int radius, const int* mask);

}  // namespace pgpu
