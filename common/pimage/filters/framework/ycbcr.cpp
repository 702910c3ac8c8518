#include "common/pimage/filters/framework/ycbcr.h"

#include <algorithm>
#include <array>

namespace {

struct Forward8 {
    std::array<int, 256> yr, yg, yb, cbr, cbg, cbb, crr, crg, crb;
    Forward8() {
        for (int v = 0; v < 256; ++v) {
            yr[v] = 4899 * v;
            yg[v] = 9617 * v;
            yb[v] = 1868 * v + 8192;
            cbr[v] = -2765 * v;
            cbg[v] = -5427 * v;
            cbb[v] = 8192 * v + 2105343;
            crr[v] = 8192 * v + 2105343;
            crg[v] = -6860 * v;
            crb[v] = -1332 * v;
        }
    }
};

struct Inverse8 {
    std::array<int, 256> rcr, gcr, gcb, bcb;
    std::array<std::uint8_t, 768> clamp;  // index value + 256
    Inverse8() {
        for (int v = 0; v < 256; ++v) {
            rcr[v] = (22970 * v - 2931968) >> 14;
            gcr[v] = 1497600 - 11700 * v;
            gcb[v] = 729856 - 5638 * v;
            bcb[v] = (29032 * v - 3707904) >> 14;
        }
        for (int i = 0; i < 768; ++i) clamp[i] = static_cast<std::uint8_t>(std::clamp(i - 256, 0, 255));
    }
};

const Forward8& F8() {
    static const Forward8 t;
    return t;
}
const Inverse8& I8() {
    static const Inverse8 t;
    return t;
}

inline std::uint8_t Clamp8(const Inverse8& t, int v) { return t.clamp[std::clamp(v, -256, 511) + 256]; }

}  // namespace

void RGBToYCbCr8(const std::uint8_t* src, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, int width,
                 int pixelStep) {
    const Forward8& t = F8();
    for (int x = 0; x < width; ++x, src += pixelStep) {
        const int b = src[0], g = src[1], r = src[2];
        y[x] = static_cast<std::uint8_t>((t.yr[r] + t.yg[g] + t.yb[b]) >> 14);
        cb[x] = static_cast<std::uint8_t>((t.cbb[b] + t.cbr[r] + t.cbg[g]) >> 14);
        cr[x] = static_cast<std::uint8_t>((t.crr[r] + t.crg[g] + t.crb[b]) >> 14);
    }
}

void RGBToYCbCr16(const std::uint16_t* src, std::uint16_t* y, std::uint16_t* cb, std::uint16_t* cr, int width) {
    for (int x = 0; x < width; ++x, src += 4) {
        const std::int64_t r = src[0], g = src[1], b = src[2];
        y[x] = static_cast<std::uint16_t>((4899 * r + 9617 * g + 1868 * b + 8192) >> 14);
        cb[x] = static_cast<std::uint16_t>((8192 * b - 2765 * r - 5427 * g + 536879103) >> 14);
        cr[x] = static_cast<std::uint16_t>((8192 * r - 6860 * g - 1332 * b + 536879103) >> 14);
    }
}

void YCbCrToRGB8(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst, int width,
                 int pixelStep) {
    const Inverse8& t = I8();
    for (int x = 0; x < width; ++x, dst += pixelStep) {
        const int Y = y[x], Cb = cb[x], Cr = cr[x];
        dst[2] = Clamp8(t, Y + t.rcr[Cr]);
        dst[1] = Clamp8(t, Y + ((t.gcr[Cr] + t.gcb[Cb]) >> 14));
        dst[0] = Clamp8(t, Y + t.bcb[Cb]);
    }
}

void YCbCrToRGB16(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr, std::uint16_t* dst,
                  int width) {
    for (int x = 0; x < width; ++x, dst += 4) {
        const std::int64_t Y = y[x], Cb = cb[x], Cr = cr[x];
        dst[0] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(Y + ((22970 * Cr - 752672768) >> 14), 0, 65535));
        dst[1] = static_cast<std::uint16_t>(
            std::clamp<std::int64_t>(Y + ((568139776 - 5638 * Cb - 11700 * Cr) >> 14), 0, 65535));
        dst[2] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(Y + ((29032 * Cb - 951312384) >> 14), 0, 65535));
        dst[3] = 0;
    }
}

void RGBToYCbCrRow(const std::uint8_t* src, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, int width,
                   int pixelStep) {
    if (pixelStep == 8) {
        RGBToYCbCr16(reinterpret_cast<const std::uint16_t*>(src), reinterpret_cast<std::uint16_t*>(y),
                     reinterpret_cast<std::uint16_t*>(cb), reinterpret_cast<std::uint16_t*>(cr), width);
        return;
    }
    RGBToYCbCr8(src, y, cb, cr, width, pixelStep);
}

void YCbCrToRGBRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                   int width, int pixelStep) {
    if (pixelStep == 8) {
        YCbCrToRGB16(reinterpret_cast<const std::uint16_t*>(y), reinterpret_cast<const std::uint16_t*>(cb),
                     reinterpret_cast<const std::uint16_t*>(cr), reinterpret_cast<std::uint16_t*>(dst), width);
        return;
    }
    YCbCrToRGB8(y, cb, cr, dst, width, pixelStep);
}

void SampleBilinearQuarter(const std::uint8_t* row, std::int64_t stride, std::uint8_t out[3], int widthBound,
                           int heightBound, int x4, int y, int qy4) {
    const int x = x4 >> 2, qx = x4 & 3, qy = qy4 & 3;
    const std::uint8_t* p00 = row + static_cast<std::int64_t>(x) * 3;
    const std::uint8_t* p01 = x < widthBound - 1 ? p00 + 3 : p00;
    const std::uint8_t* p10 = y < heightBound - 1 ? p00 + stride : p00;
    const std::uint8_t* p11 = y < heightBound - 1 ? p01 + stride : p01;
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>((p00[c] * (4 - qx) * (4 - qy) + p01[c] * qx * (4 - qy) +
                                            p10[c] * (4 - qx) * qy + p11[c] * qx * qy) /
                                           16);
}
