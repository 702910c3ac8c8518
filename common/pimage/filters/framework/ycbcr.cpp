#include "common/pimage/filters/framework/ycbcr.h"

#include <algorithm>

#include "common/pimage/filters/framework/filter_rows.h"

namespace {

// The 8-bit conversions in fixed point (14 fraction bits), written as plain
// sums so that rows vectorise; Step is the pixel size in bytes (0: `step`).
template <int Step>
[[gnu::always_inline]] inline void Forward8Row(const std::uint8_t* __restrict src, std::uint8_t* __restrict y,
                                               std::uint8_t* __restrict cb, std::uint8_t* __restrict cr, int width,
                                               int step) {
    const int s = Step > 0 ? Step : step;
    for (int x = 0; x < width; ++x) {
        const int b = src[x * s], g = src[x * s + 1], r = src[x * s + 2];
        y[x] = static_cast<std::uint8_t>((4899 * r + 9617 * g + 1868 * b + 8192) >> 14);
        cb[x] = static_cast<std::uint8_t>((8192 * b + 2105343 - 2765 * r - 5427 * g) >> 14);
        cr[x] = static_cast<std::uint8_t>((8192 * r + 2105343 - 6860 * g - 1332 * b) >> 14);
    }
}

template <int Step>
[[gnu::always_inline]] inline void Inverse8Row(const std::uint8_t* __restrict y, const std::uint8_t* __restrict cb,
                                               const std::uint8_t* __restrict cr, std::uint8_t* __restrict dst,
                                               int width, int step) {
    const int s = Step > 0 ? Step : step;
    for (int x = 0; x < width; ++x) {
        const int Y = y[x], Cb = cb[x], Cr = cr[x];
        dst[x * s + 2] = static_cast<std::uint8_t>(std::clamp(Y + ((22970 * Cr - 2931968) >> 14), 0, 255));
        dst[x * s + 1] =
            static_cast<std::uint8_t>(std::clamp(Y + ((1497600 - 11700 * Cr + 729856 - 5638 * Cb) >> 14), 0, 255));
        dst[x * s] = static_cast<std::uint8_t>(std::clamp(Y + ((29032 * Cb - 3707904) >> 14), 0, 255));
    }
}

}  // namespace

TOLVEX_ROW_CLONES void RGBToYCbCr8(const std::uint8_t* src, std::uint8_t* y, std::uint8_t* cb,
                                                            std::uint8_t* cr, int width, int pixelStep) {
    if (pixelStep == 3)
        Forward8Row<3>(src, y, cb, cr, width, 3);
    else if (pixelStep == 4)
        Forward8Row<4>(src, y, cb, cr, width, 4);
    else
        Forward8Row<0>(src, y, cb, cr, width, pixelStep);
}

void RGBToYCbCr16(const std::uint16_t* src, std::uint16_t* y, std::uint16_t* cb, std::uint16_t* cr, int width) {
    for (int x = 0; x < width; ++x, src += 4) {
        const std::int64_t r = src[0], g = src[1], b = src[2];
        y[x] = static_cast<std::uint16_t>((4899 * r + 9617 * g + 1868 * b + 8192) >> 14);
        cb[x] = static_cast<std::uint16_t>((8192 * b - 2765 * r - 5427 * g + 536879103) >> 14);
        cr[x] = static_cast<std::uint16_t>((8192 * r - 6860 * g - 1332 * b + 536879103) >> 14);
    }
}

TOLVEX_ROW_CLONES void YCbCrToRGB8(const std::uint8_t* y, const std::uint8_t* cb,
                                                            const std::uint8_t* cr, std::uint8_t* dst, int width,
                                                            int pixelStep) {
    if (pixelStep == 3)
        Inverse8Row<3>(y, cb, cr, dst, width, 3);
    else if (pixelStep == 4)
        Inverse8Row<4>(y, cb, cr, dst, width, 4);
    else
        Inverse8Row<0>(y, cb, cr, dst, width, pixelStep);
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
