#include "common/pimage/filters/blur/blur_bits.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/par/par.h"

namespace {

template <class T>
T* Row(const CDIBPtr& img, int y) {
    return reinterpret_cast<T*>(img->GetScanLine(y));
}

template <class T>
bool Blur(const CDIBPtr& src, const CDIBPtr& dst, int r, int channels, FilterProgressCallback callback,
          void* userData, double start, double end) {
    const int w = src->GetWidth(), h = src->GetHeight();
    const int n = w * channels;
    std::vector<std::int64_t> weights(static_cast<size_t>(r + 1));
    for (int k = 0; k <= r; ++k) weights[static_cast<size_t>(k)] = static_cast<std::int64_t>(r + 1 - k) * (r + 1 - k);
    CDIBPtr temp = AllocateLike(src, w, h);
    if (temp.IsEmpty()) return false;
    // Along rows into the temporary picture.
    std::atomic<int> rowsDone{0};
    bool ok = par::For(h, 0, [&](par::BlockContext& block) {
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const T* s = Row<const T>(src, static_cast<int>(yy));
            T* d = Row<T>(temp, static_cast<int>(yy));
            for (int x = 0; x < w; ++x) {
                const int lo = std::max(0, x - r), hi = std::min(w - 1, x + r);
                std::int64_t total = 0;
                for (int j = lo; j <= hi; ++j) total += weights[static_cast<size_t>(std::abs(j - x))];
                for (int c = 0; c < channels; ++c) {
                    std::int64_t sum = 0;
                    for (int j = lo; j <= hi; ++j) sum += weights[static_cast<size_t>(std::abs(j - x))] * s[j * channels + c];
                    d[x * channels + c] = static_cast<T>(sum / total);
                }
            }
            const int done = rowsDone.fetch_add(1) + 1;
            if (block.IsFirst() && callback) {
                const double pos = static_cast<double>(done) / (2.0 * h) * (end - start) + start;
                if (callback(userData, static_cast<int>(pos * 100.0), 100) == 0) block.Cancel();
            }
        }
    });
    if (!ok) return false;
    // Along columns: each output row sums the rows around it.
    return par::For(h, 0, [&](par::BlockContext& block) {
        std::vector<std::int64_t> sum(static_cast<size_t>(n));
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            const int lo = std::max(0, y - r), hi = std::min(h - 1, y + r);
            std::fill(sum.begin(), sum.end(), 0);
            std::int64_t total = 0;
            for (int j = lo; j <= hi; ++j) {
                const std::int64_t wgt = weights[static_cast<size_t>(std::abs(j - y))];
                total += wgt;
                const T* s = Row<const T>(temp, j);
                for (int i = 0; i < n; ++i) sum[static_cast<size_t>(i)] += wgt * s[i];
            }
            T* d = Row<T>(dst, y);
            for (int i = 0; i < n; ++i) d[i] = static_cast<T>(sum[static_cast<size_t>(i)] / total);
        }
    });
}

}  // namespace

bool BlurBits(const CDIBPtr& source, const CDIBPtr& destination, int radius, FilterProgressCallback callback,
              void* userData, double progressStart, double progressEnd) {
    if (source.IsEmpty() || destination.IsEmpty() || radius < 1 || radius > 248 ||
        source->GetBitCount() != destination->GetBitCount() || source->GetWidth() != destination->GetWidth() ||
        source->GetHeight() != destination->GetHeight())
        return false;
    const double s = progressStart, e = progressEnd;
    switch (source->GetBitCount()) {
        case 8: return Blur<std::uint8_t>(source, destination, radius, 1, callback, userData, s, e);
        case 24: return Blur<std::uint8_t>(source, destination, radius, 3, callback, userData, s, e);
        case 16: return Blur<std::uint16_t>(source, destination, radius, 1, callback, userData, s, e);
        case 64: return Blur<std::uint16_t>(source, destination, radius, 4, callback, userData, s, e);
        default: return false;
    }
}
