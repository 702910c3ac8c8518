#include "common/pimage/gpu/bilateral_weights.h"

#include <algorithm>
#include <cmath>

namespace pgpu {

void InitBilateralWeights(BilateralWeights& w, int n) {
    w.mode = 0;
    w.n = n;
    w.radius = 0;
    w.storage.assign(size_t(2 * n + 1), 0);
    w.range = w.storage.data() + n;
    w.tables.clear();
}

void FreeBilateralWeights(BilateralWeights& w) {
    w.storage.clear();
    w.storage.shrink_to_fit();
    w.range = nullptr;
    w.tables.clear();
    w.tables.shrink_to_fit();
}

void FillRangeWeights(BilateralWeights& w, unsigned shift, double gamma) {
    w.mode = 0;
    if (w.storage.size() != size_t(2 * w.n + 1)) InitBilateralWeights(w, w.n);
    const double pi = 3.14159265358979323846, scale = double(1u << shift);
    for (int d = -w.n; d <= w.n; ++d) {
        const double c = double(d) / w.n;
        w.range[d] = int(scale / (pi * c * c + (pi / 4) * gamma * gamma) * (gamma / 2));
    }
}

void FillRangeSpatialWeights(BilateralWeights& w, unsigned shift, double base, double sigmaRange,
                             double sigmaSpatial, int radius) {
    w.mode = 1;
    w.radius = radius;
    const double rangeWidth = std::max(sigmaRange, 0.000001), spatialWidth = std::max(sigmaSpatial, 0.000001);
    const double scale = double(1u << shift);
    w.tables.assign(size_t(radius + 1) * size_t(radius + 1), std::vector<int>(size_t(2 * w.n + 1)));
    for (int i = 0; i <= radius; ++i)
        for (int j = 0; j <= radius; ++j) {
            const double e = radius > 0 ? -0.5 / (spatialWidth * spatialWidth) * double(i * i + j * j) / double(radius * radius)
                                        : 0.0;
            std::vector<int>& t = w.tables[size_t(i * (radius + 1) + j)];
            for (int d = -w.n; d <= w.n; ++d) {
                const double c = double(d) / w.n;
                t[size_t(w.n + d)] = int(std::pow(base, e - c * c / (rangeWidth * rangeWidth)) * scale);
            }
        }
}

namespace {

template <class T, class Sum>
T Sample(const BilateralWeights& w, const T* const* rows, int x, int y, int width, int height, int radius,
         const int* mask) {
    const int v = rows[0][x];
    const int iLo = std::max(-y, -radius), iHi = std::min(radius, height - 1 - y);
    const int xLo = std::max(x - radius, 0), xHi = std::min(x + radius, width - 1);
    const int side = 2 * radius + 1;
    uint32_t sum = 0;
    Sum total = 0;
    for (int i = iLo; i <= iHi; ++i) {
        const T* row = rows[i];
        const int* m = mask + size_t(i + radius) * side;
        for (int p = xLo; p <= xHi; ++p) {
            if (!m[p - x + radius]) continue;
            const int s = row[p];
            int weight;
            if (w.mode == 0) {
                weight = w.range[v - s];
            } else {
                const int di = std::abs(i), dj = std::abs(p - x);
                if (di > w.radius || dj > w.radius) continue;
                weight = w.tables[size_t(di * (w.radius + 1) + dj)][size_t(v + w.n - s)];
            }
            sum += uint32_t(weight);
            total += Sum(s) * Sum(weight);
        }
    }
    if (sum == 0) return T(v);
    return T((total + sum / 2) / sum);
}

}  // namespace

uint8_t BilateralSample8(const BilateralWeights& w, const uint8_t* const* rows, int x, int y, int width, int height,
                         int radius, const int* mask) {
    return Sample<uint8_t, uint32_t>(w, rows, x, y, width, height, radius, mask);
}

uint16_t BilateralSample16(const BilateralWeights& w, const uint16_t* const* rows, int x, int y, int width, int height,
                           int radius, const int* mask) {
    return Sample<uint16_t, uint64_t>(w, rows, x, y, width, height, radius, mask);
}

}  // namespace pgpu
