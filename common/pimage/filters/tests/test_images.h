// Small image helpers for the filter tests. Coordinates are (column, stored
// row); channel c of a pixel is the c-th sample in memory order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"

namespace ft {

// A bitmap of the given depth (8 = grey palette, 16 = 16-bit grey, 24, 32,
// 64) with every sample set by fill(x, y, channel).
CDIBPtr Make(int w, int h, int bpp, const std::function<unsigned(int x, int y, int c)>& fill);
CDIBPtr MakeConst(int w, int h, int bpp, unsigned value);
int Samples(const CDIBPtr& img);  // samples per pixel
unsigned Get(const CDIBPtr& img, int x, int y, int c = 0);
void Set(const CDIBPtr& img, int x, int y, int c, unsigned v);
bool SamePixels(const CDIBPtr& a, const CDIBPtr& b);
// Largest absolute difference of any sample (a and b of one size and depth).
unsigned MaxDiff(const CDIBPtr& a, const CDIBPtr& b);

// A one-row 24-bit picture from pixels given as red, green, blue, and the
// red, green, blue of pixel x of row 0 of a 24- or 32-bit picture.
using Rgb = std::array<unsigned, 3>;
CDIBPtr Row24(const std::vector<Rgb>& pixels);
Rgb RgbAt(const CDIBPtr& img, int x);

// Progress recorder usable as a FilterProgressCallback.
struct ProgressLog {
    std::vector<int> positions;
    int cancelAfter = -1;  // answer 0 on this call (0-based); -1 never
    static int Callback(void* self, int done, int total);
};

}  // namespace ft
