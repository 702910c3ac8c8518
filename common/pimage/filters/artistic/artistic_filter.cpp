#include "common/pimage/filters/artistic/artistic_filter.h"

#include <cmath>

namespace artistic {

double Diagonal(int width, int height) {
    return std::sqrt(static_cast<double>(static_cast<std::int64_t>(width) * width +
                                         static_cast<std::int64_t>(height) * height));
}

int TruncClamp(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

void OffsetPixelLevels(std::uint8_t* pixel, int offset) {
    for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(Clamp255(pixel[c] + offset));
}

}  // namespace artistic
