#include "common/pimage/gpu/cpu_pixels.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/system/fs.h"

namespace {

int Percent(long long j, int rows, double start, double end) {
    return static_cast<int>(std::lround((static_cast<double>(j) / rows * (end - start) + start) * 100.0));
}

// floor(0.3 R + 0.59 G + 0.11 B), exactly: in doubles a grey level would
// fall just below itself (0.3 x 2 + 0.59 x 2 + 0.11 x 2 < 2).
int Luminance(const std::uint8_t* p) { return (30 * p[2] + 59 * p[1] + 11 * p[0]) / 100; }

}  // namespace

bool MirrorFlipCopy(const CDIBPtr& source, const CDIBPtr& destination, bool mirror, bool flip, ProgressProc progress,
                    void* userData, double start, double end) {
    if (source.IsEmpty() || destination.IsEmpty()) return false;
    const int bpp = source->GetBitCount();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64) return false;
    if (destination->GetBitCount() != bpp || !source->SameSize(destination)) return false;
    const int w = source->GetWidth(), h = source->GetHeight();
    const std::size_t stride = static_cast<std::size_t>(std::min(source->GetStride(), destination->GetStride()));
    for (int j = 0; j < h; ++j) {
        const std::uint8_t* s = source->GetScanLine(flip ? h - 1 - j : j);
        std::uint8_t* d = destination->GetScanLine(j);
        if (!mirror) {
            std::memcpy(d, s, stride);
        } else if (bpp == 1 || bpp == 4) {
            std::memset(d, 0, stride);
            for (int k = 0; k < w; ++k) {
                const int t = w - 1 - k;
                if (bpp == 1) {
                    if (s[k >> 3] & (0x80 >> (k & 7))) d[t >> 3] |= static_cast<std::uint8_t>(0x80 >> (t & 7));
                } else {
                    const std::uint8_t v = (k & 1) ? (s[k >> 1] & 0x0F) : (s[k >> 1] >> 4);
                    d[t >> 1] |= static_cast<std::uint8_t>((t & 1) ? v : (v << 4));
                }
            }
        } else {
            const int n = bpp / 8;
            for (int k = 0; k < w; ++k) std::memcpy(d + (w - 1 - k) * n, s + k * n, static_cast<std::size_t>(n));
        }
        if (progress) {
            const int before = Percent(j, h, start, end), after = Percent(j + 1, h, start, end);
            if (after > before && progress(userData, static_cast<unsigned>(after), 100) == 0) return false;
        }
    }
    return true;
}

int ExportToneCurve(const BITMAPINFOHEADER* headerA, const std::uint8_t* bitsA, const BITMAPINFOHEADER* headerB,
                    const std::uint8_t* bitsB, ProgressProc progress, void* userData, const std::filesystem::path& file) {
    if (!headerA || !bitsA || !headerB || !bitsB || headerA->biBitCount != 24 || headerB->biBitCount != 24) return 0;
    const int w = std::abs(headerA->biWidth), h = std::abs(headerA->biHeight);
    const std::int64_t stride = DIBPackedStride(w, 24);
    // 64-bit sums: any number of pixels of one level fits.
    unsigned long long sums[256] = {}, counts[256] = {};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = bitsA + y * stride;
        const std::uint8_t* b = bitsB + y * stride;
        for (int x = 0; x < w; ++x) {
            const int index = Luminance(a + 3 * x);
            sums[index] += static_cast<unsigned long long>(Luminance(b + 3 * x));
            ++counts[index];
        }
        if (progress && progress(userData, static_cast<unsigned>(y), static_cast<unsigned>(h)) == 0) return 0;
    }
    std::string text;
    unsigned long long previous = 0;
    for (int i = 0; i < 255; ++i) {
        if (counts[i]) previous = sums[i] / counts[i];
        text += std::to_string(previous) + "\n";
    }
    return sys::AtomicWriteFile(file, text) ? 1 : 0;
}
