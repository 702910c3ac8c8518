#include "common/pimage/filters/framework/shrink.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/pimage/filters/resize/scaled_bits.h"
#include "platform/par/par.h"

namespace {

// Start and length of the source block of every target position.
struct Axis {
    std::vector<int> start, run;
};

Axis MakeAxis(int src, int dst) {
    Axis a;
    a.start.resize(dst);
    a.run.resize(dst);
    if (src >= dst) {
        auto runs = BuildRunTable(src, dst);
        int s = 0;
        for (int i = 0; i < dst; ++i) {
            a.start[i] = s;
            a.run[i] = runs[i];
            s += runs[i];
        }
    } else {
        for (int i = 0; i < dst; ++i) {
            a.start[i] = static_cast<int>(static_cast<long long>(i) * src / dst);
            a.run[i] = 1;
        }
    }
    return a;
}

bool Usable(const CDIBPtr& source, const CDIBPtr& target, int targetBpp) {
    return !source.IsEmpty() && !target.IsEmpty() && source->GetWidth() > 0 && source->GetHeight() > 0 &&
           target->GetWidth() > 0 && target->GetHeight() > 0 && target->GetBitCount() == targetBpp;
}

// sample(row pointer, column, sums) adds the C channel values of one pixel.
template <int C, class Sample, class Store>
int Shrink(const CDIBPtr& source, const CDIBPtr& target, Sample sample, Store store) {
    const int sw = source->GetWidth(), sh = source->GetHeight();
    const int dw = target->GetWidth(), dh = target->GetHeight();
    const Axis ax = MakeAxis(sw, dw), ay = MakeAxis(sh, dh);
    par::For(dh, 0, [&](par::BlockContext& block) {
        for (long long Y = block.begin(); Y < block.end(); ++Y) {
            std::uint8_t* out = target->GetScanLine(static_cast<int>(Y));
            for (int X = 0; X < dw; ++X) {
                std::array<std::uint64_t, C> sum{};
                for (int r = 0; r < ay.run[Y]; ++r) {
                    const std::uint8_t* row = source->GetScanLine(ay.start[Y] + r);
                    for (int c = 0; c < ax.run[X]; ++c) sample(row, ax.start[X] + c, sum);
                }
                const std::uint64_t n = static_cast<std::uint64_t>(ax.run[X]) * ay.run[Y];
                for (auto& s : sum) s = (s + n / 2) / n;  // the rounded mean
                store(out, X, sum);
            }
        }
    });
    return 1;
}

}  // namespace

int ShrinkDIBArea(const CDIBPtr& source, const CDIBPtr& target, int) {
    if (!Usable(source, target, 24)) return 0;
    const int bpp = source->GetBitCount();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    // Palette indices beyond the bitmap's own palette read black.
    std::array<RGBQUAD, 256> palette{};
    if (bpp <= 8 && source->GetPalette())
        std::memcpy(palette.data(), source->GetPalette(),
                    sizeof(RGBQUAD) * static_cast<std::size_t>(std::clamp(source->GetPaletteSize(), 0, 256)));
    return Shrink<3>(
        source, target,
        [&](const std::uint8_t* row, int x, std::array<std::uint64_t, 3>& sum) {
            const std::uint8_t* p;
            std::uint8_t scratch[3];
            FetchPixelBGR(bpp, palette.data(), row, x, 0, 0, &p, scratch);
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        },
        [](std::uint8_t* out, int X, const std::array<std::uint64_t, 3>& v) {
            for (int c = 0; c < 3; ++c) out[X * 3 + c] = static_cast<std::uint8_t>(v[c]);
        });
}

int ShrinkDIBArea64(const CDIBPtr& source, const CDIBPtr& target, int) {
    if (!Usable(source, target, 24) || source->GetBitCount() != 64) return 0;
    return Shrink<3>(
        source, target,
        [](const std::uint8_t* row, int x, std::array<std::uint64_t, 3>& sum) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 8;
            for (int c = 0; c < 3; ++c) sum[c] += static_cast<unsigned>(p[2 * c] | (p[2 * c + 1] << 8));
        },
        [](std::uint8_t* out, int X, const std::array<std::uint64_t, 3>& v) {
            // Red, green, blue means into blue, green, red bytes.
            out[X * 3 + 0] = static_cast<std::uint8_t>(v[2] >> 8);
            out[X * 3 + 1] = static_cast<std::uint8_t>(v[1] >> 8);
            out[X * 3 + 2] = static_cast<std::uint8_t>(v[0] >> 8);
        });
}

int ShrinkDIBArea8(const CDIBPtr& source, const CDIBPtr& target, int) {
    if (!Usable(source, target, 8) || source->GetBitCount() != 8) return 0;
    return Shrink<1>(
        source, target, [](const std::uint8_t* row, int x, std::array<std::uint64_t, 1>& sum) { sum[0] += row[x]; },
        [](std::uint8_t* out, int X, const std::array<std::uint64_t, 1>& v) {
            out[X] = static_cast<std::uint8_t>(v[0]);
        });
}
