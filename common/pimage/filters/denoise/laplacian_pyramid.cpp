#include "common/pimage/filters/denoise/laplacian_pyramid.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "common/pimage/filters/denoise/median_networks.h"
#include "platform/par/par.h"

namespace {

bool IsGreyPlane(const CDIBPtr& image) {
    return !image.IsEmpty() && (image->GetBitCount() == 8 || image->GetBitCount() == 16);
}

template <class T>
T* Row(const CDIBPtr& image, int y) {
    return reinterpret_cast<T*>(image->GetScanLine(y));
}

// Progress of a step in the (user data, percent, 100) form; false = stop.
bool Report(FilterProgressCallback callback, void* userData, double position) {
    return !callback || callback(userData, static_cast<int>(position * 100.0), 100) != 0;
}

// Half size, each output the rounded mean of a 2 x 2 block (the last row or
// column repeated when the size is odd).
template <class T>
void Reduce(const CDIBPtr& src, const CDIBPtr& dst) {
    const int sw = src->GetWidth(), sh = src->GetHeight();
    const int dw = dst->GetWidth(), dh = dst->GetHeight();
    par::ForRows(dh, [&](long long yy, par::BlockContext&) {
        const int y = static_cast<int>(yy);
        const T* r0 = Row<T>(src, 2 * y);
        const T* r1 = Row<T>(src, std::min(2 * y + 1, sh - 1));
        T* d = Row<T>(dst, y);
        for (int x = 0; x < dw; ++x) {
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, sw - 1);
            d[x] = static_cast<T>((r0[x0] + r0[x1] + r1[x0] + r1[x1] + 2) >> 2);
        }
    });
}

// The expansion of a half-size level at full-size pixel (x, y) of one row
// pair: weights 3/4 and 1/4 from the two nearest coarse pixels each way.
struct ExpandTaps {
    int near, far;
};
inline ExpandTaps Taps(int x, int coarseSize) {
    const int i = x >> 1;
    const int j = (x & 1) ? std::min(i + 1, coarseSize - 1) : std::max(i - 1, 0);
    return {i, j};
}

// Calls op(x, expanded) along full-size row y of the level above `coarse`.
template <class T, class Op>
void ExpandRow(const CDIBPtr& coarse, int y, int width, Op&& op) {
    const int cw = coarse->GetWidth(), ch = coarse->GetHeight();
    const ExpandTaps ty = Taps(y, ch);
    const T* rn = Row<T>(coarse, ty.near);
    const T* rf = Row<T>(coarse, ty.far);
    for (int x = 0; x < width; ++x) {
        const ExpandTaps tx = Taps(x, cw);
        const int v = 9 * rn[tx.near] + 3 * rn[tx.far] + 3 * rf[tx.near] + rf[tx.far];
        op(x, (v + 8) >> 4);
    }
}

template <class T>
constexpr int kMax = sizeof(T) == 1 ? 255 : 65535;
template <class T>
constexpr int kZero = sizeof(T) == 1 ? 127 : 32767;

template <class T>
void ToDetail(const CDIBPtr& level, const CDIBPtr& coarse) {
    const int w = level->GetWidth();
    par::ForRows(level->GetHeight(), [&](long long y, par::BlockContext&) {
        T* d = Row<T>(level, static_cast<int>(y));
        ExpandRow<T>(coarse, static_cast<int>(y), w, [&](int x, int e) {
            d[x] = static_cast<T>(std::clamp(d[x] - e + kZero<T>, 0, kMax<T>));
        });
    });
}

template <class T>
void AddExpanded(const CDIBPtr& level, const CDIBPtr& coarse) {
    const int w = level->GetWidth();
    par::ForRows(level->GetHeight(), [&](long long y, par::BlockContext&) {
        T* d = Row<T>(level, static_cast<int>(y));
        ExpandRow<T>(coarse, static_cast<int>(y), w, [&](int x, int e) {
            d[x] = static_cast<T>(std::clamp(d[x] - kZero<T> + e, 0, kMax<T>));
        });
    });
}

template <class T>
bool Median5x5(const CDIBPtr& source, const CDIBPtr& destination, double weight, FilterProgressCallback callback,
               void* userData, double start, double end) {
    const int w = source->GetWidth(), h = source->GetHeight();
    const double held = std::isnan(weight) ? 0.0 : std::clamp(weight, 0.0, 1.0);
    const std::int64_t f = static_cast<std::int64_t>(held * 65536.0 + 0.5);
    // Work from a copy when writing over the source.
    CDIBPtr from = source;
    if (source.Get() == destination.Get()) {
        from = GetDIBFactory()->CloneDIB(source);
        if (from.IsEmpty()) return false;
    }
    std::atomic<int> rowsDone{0};
    return par::For(h, 0, [&](par::BlockContext& block) {
        std::array<const T*, 5> rows{};
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            for (int d = -2; d <= 2; ++d) rows[static_cast<size_t>(d + 2)] = Row<const T>(from, std::clamp(y + d, 0, h - 1));
            T* out = Row<T>(destination, y);
            for (int x = 0; x < w; ++x) {
                auto at = [&](int dx, int dy) { return rows[static_cast<size_t>(dy + 2)][std::clamp(x + dx, 0, w - 1)]; };
                const T c = at(0, 0);
                std::array<T, 9> plus = {c, at(-1, 0), at(-2, 0), at(1, 0), at(2, 0), at(0, -1), at(0, -2), at(0, 1), at(0, 2)};
                std::array<T, 9> cross = {c, at(-1, -1), at(-2, -2), at(1, 1), at(2, 2), at(1, -1), at(2, -2), at(-1, 1), at(-2, 2)};
                std::nth_element(plus.begin(), plus.begin() + 4, plus.end());
                std::nth_element(cross.begin(), cross.begin() + 4, cross.end());
                const std::int64_t m = Median3<T>(c, plus[4], cross[4]);
                out[x] = static_cast<T>((m * f + 32768 + static_cast<std::int64_t>(c) * (65536 - f)) >> 16);
            }
            const int done = rowsDone.fetch_add(1) + 1;
            if (block.IsFirst() && callback &&
                !Report(callback, userData, start + (end - start) * done / h))
                block.Cancel();
        }
    });
}

}  // namespace

CDIBPtr AllocateGrey(int width, int height, bool sixteenBit) {
    auto factory = GetDIBFactory();
    if (!factory || width <= 0 || height <= 0) return {};
    return sixteenBit ? factory->GetDIB(width, height, 16, 0, nullptr, nullptr, true) : factory->GetGrayDIB(width, height);
}

bool LaplacianPyramid::Build(const CDIBPtr& image, int levels, FilterProgressCallback callback, void* userData,
                             double progressStart, double progressEnd) {
    Clear();
    if (!IsGreyPlane(image) || levels < 1) return false;
    const bool wide = image->GetBitCount() == 16;
    std::vector<CDIBPtr> built{GetDIBFactory()->CloneDIB(image)};
    if (built[0].IsEmpty()) return false;
    const double step = (progressEnd - progressStart) / (2.0 * levels);
    for (int k = 1; k < levels; ++k) {
        const CDIBPtr& prev = built.back();
        if (prev->GetWidth() < 2 || prev->GetHeight() < 2) return false;
        CDIBPtr next = AllocateGrey((prev->GetWidth() + 1) / 2, (prev->GetHeight() + 1) / 2, wide);
        if (next.IsEmpty()) return false;
        if (wide) Reduce<std::uint16_t>(prev, next);
        else Reduce<std::uint8_t>(prev, next);
        built.push_back(next);
        if (!Report(callback, userData, progressStart + step * k)) return false;
    }
    for (int k = 0; k + 1 < levels; ++k) {
        if (wide) ToDetail<std::uint16_t>(built[static_cast<size_t>(k)], built[static_cast<size_t>(k + 1)]);
        else ToDetail<std::uint8_t>(built[static_cast<size_t>(k)], built[static_cast<size_t>(k + 1)]);
        if (!Report(callback, userData, progressStart + step * (levels + k))) return false;
    }
    m_levels = std::move(built);
    return true;
}

CDIBPtr LaplacianPyramid::GetLevel(int index) const {
    if (index < 0 || index >= GetLevelCount()) return {};
    return m_levels[static_cast<size_t>(index)];
}

bool LaplacianPyramid::SetLevel(int index, const CDIBPtr& image) {
    if (index < 0 || index >= GetLevelCount()) return false;
    m_levels[static_cast<size_t>(index)] = image;
    return true;
}

CDIBPtr LaplacianPyramid::Collapse(FilterProgressCallback callback, void* userData, double progressStart, double) {
    if (GetLevelCount() < 2) return {};
    const CDIBPtr coarse = m_levels.back();
    const CDIBPtr& fine = m_levels[m_levels.size() - 2];
    if (!IsGreyPlane(coarse) || !IsGreyPlane(fine) || coarse->GetBitCount() != fine->GetBitCount() ||
        coarse->GetWidth() != (fine->GetWidth() + 1) / 2 || coarse->GetHeight() != (fine->GetHeight() + 1) / 2)
        return {};
    if (!Report(callback, userData, progressStart)) return {};
    if (fine->GetBitCount() == 16) AddExpanded<std::uint16_t>(fine, coarse);
    else AddExpanded<std::uint8_t>(fine, coarse);
    m_levels.pop_back();
    return m_levels.back();
}

bool HybridMedian5x5(const CDIBPtr& source, const CDIBPtr& destination, double weight,
                     FilterProgressCallback callback, void* userData, double progressStart, double progressEnd) {
    if (!IsGreyPlane(source) || !IsGreyPlane(destination) || source->GetBitCount() != destination->GetBitCount() ||
        source->GetWidth() != destination->GetWidth() || source->GetHeight() != destination->GetHeight())
        return false;
    if (source->GetBitCount() == 16)
        return Median5x5<std::uint16_t>(source, destination, weight, callback, userData, progressStart, progressEnd);
    return Median5x5<std::uint8_t>(source, destination, weight, callback, userData, progressStart, progressEnd);
}
