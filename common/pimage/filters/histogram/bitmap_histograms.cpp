#include "common/pimage/filters/histogram/bitmap_histograms.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/pimage/bitmap/dib.h"

namespace {

// 306 R + 601 G + 117 B over 1024.
struct LuminanceTables {
    std::array<int, 256> r{}, g{}, b{};
    LuminanceTables() {
        for (int i = 0; i < 256; ++i) {
            r[i] = 306 * i;
            g[i] = 601 * i;
            b[i] = 117 * i;
        }
    }
};

const LuminanceTables& Tables() {
    static const LuminanceTables tables;
    return tables;
}

// Calls back when the whole percentage grew; false to stop.
struct RowProgress {
    FilterProgressCallback callback;
    void* userData;
    int rows;
    int last = -1;
    bool Row(int done) {
        if (!callback) return true;
        const int percent = static_cast<int>(100LL * done / std::max(rows, 1));
        if (percent <= last) return true;
        last = percent;
        return callback(userData, percent, 100) != 0;
    }
};

}  // namespace

int HistogramOfGrey16Bits(const sys::BITMAPINFOHEADER* h, const std::uint8_t* bits, std::uint32_t* histogram,
                          FilterProgressCallback callback, void* userData) {
    if (!h || !bits || !histogram || h->biBitCount != 16) return 0;
    std::fill(histogram, histogram + 256, 0u);
    const int w = h->biWidth, rows = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    const std::size_t stride = (static_cast<std::size_t>(w) * 2 + 3) & ~static_cast<std::size_t>(3);
    RowProgress progress{callback, userData, rows};
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = bits + y * stride;
        for (int x = 0; x < w; ++x) ++histogram[row[2 * x + 1]];
        if (!progress.Row(y + 1)) return 0;
    }
    return 1;
}

int HistogramOfBitmap(CDIBPtr bitmap, std::uint32_t* histogram, FilterProgressCallback callback, void* userData) {
    if (bitmap.IsEmpty() || !histogram) return 0;
    const DIBPixelFormat format = bitmap->GetPixelFormat();
    if (format == kDIB_BGR24) return ChannelHistograms(bitmap, nullptr, nullptr, nullptr, histogram, callback, userData);
    if (format != kDIB_Gray8 && format != kDIB_Gray16) return 0;
    std::fill(histogram, histogram + 256, 0u);
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    RowProgress progress{callback, userData, h};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = bitmap->GetScanLine(y);
        if (format == kDIB_Gray8)
            for (int x = 0; x < w; ++x) ++histogram[row[x]];
        else
            for (int x = 0; x < w; ++x) ++histogram[reinterpret_cast<const std::uint16_t*>(row)[x] >> 8];
        if (!progress.Row(y + 1)) return 0;
    }
    return 1;
}

int ChannelHistograms(const CDIBPtr& bitmap, std::uint32_t* red, std::uint32_t* green, std::uint32_t* blue,
                      std::uint32_t* luminance, FilterProgressCallback callback, void* userData) {
    if (bitmap.IsEmpty() || !bitmap->GetInfo()) return 0;
    const sys::BITMAPINFOHEADER& h = bitmap->GetInfo()->bmiHeader;
    const int bpp = h.biBitCount;
    if (h.biCompression != 0 && h.biCompression != kDIBCompressionDeep && h.biCompression != kDIBCompressionAligned32)
        return 0;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32 && bpp != 64) return 0;
    const std::size_t bins = bpp == 64 ? 65536 : 256;
    for (std::uint32_t* hist : {red, green, blue, luminance})
        if (hist) std::fill(hist, hist + bins, 0u);
    const RGBQUAD* palette = bitmap->GetPalette();
    const int paletteSize = bitmap->GetPaletteSize();
    if (bpp <= 8 && (!palette || paletteSize <= 0)) return 0;
    const LuminanceTables& t = Tables();
    const int w = bitmap->GetWidth(), rows = bitmap->GetHeight();
    RowProgress progress{callback, userData, rows};
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = bitmap->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            unsigned R, G, B;
            if (bpp == 64) {
                const auto* p = reinterpret_cast<const std::uint16_t*>(row) + 4 * x;
                R = p[0];
                G = p[1];
                B = p[2];
            } else if (bpp >= 24) {
                const std::uint8_t* p = row + x * (bpp / 8);
                B = p[0];
                G = p[1];
                R = p[2];
            } else {
                int index;
                if (bpp == 1)
                    index = (row[x >> 3] >> (7 - (x & 7))) & 1;
                else if (bpp == 4)
                    index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                else
                    index = row[x];
                const RGBQUAD& q = palette[std::min(index, paletteSize - 1)];
                R = q.rgbRed;
                G = q.rgbGreen;
                B = q.rgbBlue;
            }
            if (red) ++red[R];
            if (green) ++green[G];
            if (blue) ++blue[B];
            if (luminance) {
                if (bpp == 64)
                    ++luminance[(587u * G + 299u * R + 114u * B) / 1000u];
                else
                    ++luminance[(t.r[R] + t.g[G] + t.b[B]) >> 10];
            }
        }
        if (!progress.Row(y + 1)) return 0;
    }
    return 1;
}
