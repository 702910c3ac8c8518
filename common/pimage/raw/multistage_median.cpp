#include "common/pimage/raw/multistage_median.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/par/par.h"

namespace {

template <class T>
inline T Med3(T a, T b, T c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

template <class T>
inline T Med5(T a, T b, T c, T d, T e) {
    const T u = std::min(std::max(a, b), std::max(d, e));
    const T w = std::max(std::min(a, b), std::min(d, e));
    return Med3(c, u, w);
}

template <class T>
bool Blend(int W, int H, const T* src, T* dst, double blend, FilterProgressCallback callback, void* userData,
           double start, double end) {
    if (W < 1 || H < 1) return true;
    const std::size_t stride = static_cast<std::size_t>((W * static_cast<int>(sizeof(T)) * 8 + 31) / 32) * 4;
    const std::size_t samplesPerRow = stride / sizeof(T);
    // The values from before the pass, whatever rows other blocks write.
    std::vector<T> copy(samplesPerRow * H);
    std::memcpy(copy.data(), src, stride * H);
    const std::int64_t e = static_cast<std::int64_t>(blend * 65536 + 0.5);
    std::atomic<int> done{0};
    par::ProgressCtl ctl;
    par::For(H, 0, [&](par::BlockContext& block) {
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            const T* rows[5];
            for (int k = 0; k < 5; ++k) rows[k] = copy.data() + samplesPerRow * std::clamp(y - 2 + k, 0, H - 1);
            T* out = reinterpret_cast<T*>(reinterpret_cast<std::uint8_t*>(dst) + stride * y);
            for (int x = 0; x < W; ++x) {
                int xs[5];
                for (int k = 0; k < 5; ++k) xs[k] = std::clamp(x - 2 + k, 0, W - 1);
                const T c = rows[2][x];
                const T h = Med5(rows[2][xs[0]], rows[2][xs[1]], c, rows[2][xs[3]], rows[2][xs[4]]);
                const T v = Med5(rows[0][x], rows[1][x], c, rows[3][x], rows[4][x]);
                const T d1 = Med5(rows[0][xs[0]], rows[1][xs[1]], c, rows[3][xs[3]], rows[4][xs[4]]);
                const T d2 = Med5(rows[0][xs[4]], rows[1][xs[3]], c, rows[3][xs[1]], rows[4][xs[0]]);
                const T p = Med3(h, d2, c), q = Med3(v, d1, c);
                const T m = Med3(p, q, c);
                out[x] = static_cast<T>((static_cast<std::int64_t>(m) * e + static_cast<std::int64_t>(c) * (65536 - e) +
                                         32768) >>
                                        16);
            }
            const int n = ++done;
            if (block.IsFirst() && callback &&
                !callback(userData, static_cast<int>((start + static_cast<double>(n) / H * (end - start)) * 100), 100))
                block.Cancel();
        }
    }, &ctl);
    return ctl.ShouldContinue();
}

}  // namespace

std::uint8_t Median5(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e) {
    return Med5(a, b, c, d, e);
}

bool MultistageMedianBlend(int W, int H, const std::uint8_t* s, std::uint8_t* d, double blend,
                           FilterProgressCallback cb, void* ud, double start, double end) {
    return Blend(W, H, s, d, blend, cb, ud, start, end);
}

bool MultistageMedianBlend(int W, int H, const std::uint16_t* s, std::uint16_t* d, double blend,
                           FilterProgressCallback cb, void* ud, double start, double end) {
    return Blend(W, H, s, d, blend, cb, ud, start, end);
}
