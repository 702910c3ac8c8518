#include "common/pimage/bitmap/dib_rows.h"

#include <cstring>

void ExpandRow1To8(const std::uint8_t* src, std::uint8_t* dst, int count, std::uint8_t zero, std::uint8_t one) {
    for (int x = count - 1; x >= 0; --x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? one : zero;
}

void ExpandRow1To24(const std::uint8_t* src, std::uint8_t* dst, int count, const sys::RGBQUAD* colors) {
    for (int x = count - 1; x >= 0; --x) {
        const sys::RGBQUAD& c = colors[(src[x >> 3] & (0x80 >> (x & 7))) ? 1 : 0];
        dst[3 * x] = c.rgbBlue;
        dst[3 * x + 1] = c.rgbGreen;
        dst[3 * x + 2] = c.rgbRed;
    }
}

void ExpandRow4To8(const std::uint8_t* src, std::uint8_t* dst, int count) {
    for (int x = count - 1; x >= 0; --x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
}

void ExpandRow4To24(const std::uint8_t* src, std::uint8_t* dst, int count, const sys::RGBQUAD* colors) {
    for (int x = count - 1; x >= 0; --x) {
        const sys::RGBQUAD& c = colors[(x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)];
        dst[3 * x] = c.rgbBlue;
        dst[3 * x + 1] = c.rgbGreen;
        dst[3 * x + 2] = c.rgbRed;
    }
}

void ExpandRow8To24(const std::uint8_t* src, std::uint8_t* dst, int count, const sys::RGBQUAD* colors) {
    for (int x = count - 1; x >= 0; --x) {
        const sys::RGBQUAD& c = colors[src[x]];
        dst[3 * x] = c.rgbBlue;
        dst[3 * x + 1] = c.rgbGreen;
        dst[3 * x + 2] = c.rgbRed;
    }
}

void ExpandRow555To24(const std::uint8_t* src, std::uint8_t* dst, int count) {
    for (int x = count - 1; x >= 0; --x) {
        const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
        dst[3 * x] = static_cast<std::uint8_t>(v << 3);
        dst[3 * x + 1] = static_cast<std::uint8_t>((v >> 2) & 0xF8);
        dst[3 * x + 2] = static_cast<std::uint8_t>((v >> 7) & 0xF8);
    }
}

void ExpandRow32To24(const std::uint8_t* src, std::uint8_t* dst, int count) {
    for (int x = 0; x < count; ++x) {
        dst[3 * x] = src[4 * x];
        dst[3 * x + 1] = src[4 * x + 1];
        dst[3 * x + 2] = src[4 * x + 2];
    }
}

void PackRow8To1(const std::uint8_t* src, std::uint8_t* dst, int count) {
    for (int i = 0; i < (count + 7) / 8; ++i) {
        std::uint8_t b = 0;
        for (int k = 0; k < 8 && i * 8 + k < count; ++k)
            if (src[i * 8 + k]) b |= static_cast<std::uint8_t>(0x80 >> k);
        dst[i] = b;
    }
}

void PackRow8To4(const std::uint8_t* src, std::uint8_t* dst, int count) {
    for (int i = 0; i < count / 2; ++i) dst[i] = static_cast<std::uint8_t>((src[2 * i] << 4) | (src[2 * i + 1] & 0x0F));
    if (count & 1) dst[count / 2] = static_cast<std::uint8_t>(src[count - 1] << 4);
}

bool ScaleRowNearest(int bpp, const std::uint8_t* src, int srcWidth, std::uint8_t* dst, int dstWidth) {
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64) return false;
    if (srcWidth <= 0 || dstWidth <= 0) return true;
    int s = 0;
    long long acc = 0;
    const int bytes = bpp / 8;
    for (int j = 0; j < dstWidth; ++j) {
        if (bpp == 1) {
            if (src[s >> 3] & (0x80 >> (s & 7))) dst[j >> 3] |= static_cast<std::uint8_t>(0x80 >> (j & 7));
        } else if (bpp == 4) {
            const std::uint8_t v = (s & 1) ? (src[s >> 1] & 0x0F) : (src[s >> 1] >> 4);
            dst[j >> 1] |= static_cast<std::uint8_t>((j & 1) ? v : (v << 4));
        } else {
            std::memcpy(dst + j * bytes, src + s * bytes, bytes);
        }
        acc += srcWidth;
        while (acc >= dstWidth && s < srcWidth - 1) {
            acc -= dstWidth;
            ++s;
        }
    }
    return true;
}
