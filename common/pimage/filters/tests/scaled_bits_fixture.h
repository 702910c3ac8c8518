// Hand-made bitmaps for the scaler tests (no device needed), and the
// arguments every scaler refuses.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pimage/filters/resize/scaled_bits.h"

namespace scaled_bits_test {

// A bottom-up bitmap of the given depth with rows given top to bottom.
struct Bmp {
    BITMAPINFOHEADER h{};
    std::vector<uint8_t> bits;
    int stride = 0;
    Bmp(int w, int hgt, int bpp) {
        h.biSize = 40;
        h.biWidth = w;
        h.biHeight = hgt;
        h.biPlanes = 1;
        h.biBitCount = static_cast<uint16_t>(bpp);
        stride = ((w * bpp + 31) >> 3) & ~3;
        bits.assign(static_cast<size_t>(stride) * hgt, 0);
    }
    // (x, y) with y counted from the top of the picture.
    uint8_t* Px(int x, int y) { return &bits[static_cast<size_t>(h.biHeight - 1 - y) * stride + x * h.biBitCount / 8]; }
    void Set24(int x, int y, uint8_t b, uint8_t g, uint8_t r) {
        uint8_t* p = Px(x, y);
        p[0] = b, p[1] = g, p[2] = r;
    }
};

// Arguments every scaler refuses: each names the fault.
struct RefusedCase {
    const char* name;
    int dw, dh, sx, sy, sw, sh;
    const BITMAPINFOHEADER* h;
    const uint8_t* bits;
};

// `b` a 4 x 4 24-bit bitmap, `pal8` a 4 x 4 8-bit one (its colours not given).
inline std::vector<RefusedCase> RefusedCases(const Bmp& b, const Bmp& pal8) {
    return {
        {"zero destination", 0, 4, 0, 0, 4, 4, &b.h, b.bits.data()},
        {"zero source", 4, 4, 0, 0, 0, 4, &b.h, b.bits.data()},
        {"negative size", -4, 4, 0, 0, 4, 4, &b.h, b.bits.data()},
        {"no header", 4, 4, 0, 0, 4, 4, nullptr, b.bits.data()},
        {"no bits", 4, 4, 0, 0, 4, 4, &b.h, nullptr},
        {"palette without colours", 4, 4, 0, 0, 4, 4, &pal8.h, pal8.bits.data()},
        {"rectangle below the bitmap", 4, 4, 0, 2, 4, 4, &b.h, b.bits.data()},
        {"rectangle right of the bitmap", 2, 2, 3, 0, 2, 2, &b.h, b.bits.data()},
    };
}

}  // namespace scaled_bits_test
