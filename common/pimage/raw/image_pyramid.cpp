#include "common/pimage/raw/image_pyramid.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/raw/row_progress.h"

namespace {

constexpr int kW[5] = {1, 5, 8, 5, 1};

CDIBPtr NewLevel(int width, int height, int bits) {
    return bits == 8 ? GetDIBFactory()->GetGrayDIB(width, height) : GetDIBFactory()->GetDIB(width, height, 16);
}

template <class T>
void ReduceRow(const CDIB& in, CDIB& out, int j) {
    const int w = in.GetWidth(), h = in.GetHeight();
    const T* rows[5];
    for (int b = 0; b < 5; ++b)
        rows[b] = reinterpret_cast<const T*>(in.GetScanLine(std::clamp(2 * j - 2 + b, 0, h - 1)));
    T* o = reinterpret_cast<T*>(out.GetScanLine(j));
    for (int i = 0; i < out.GetWidth(); ++i) {
        std::int64_t sum = 0;
        for (int b = 0; b < 5; ++b)
            for (int a = 0; a < 5; ++a) sum += kW[a] * kW[b] * rows[b][std::clamp(2 * i - 2 + a, 0, w - 1)];
        o[i] = static_cast<T>((sum + 200) / 400);
    }
}

// The coarse taps of output index n: (index, weight) pairs.
int Taps(int n, int size, int* index, int* weight) {
    if (n % 2 == 0) {
        for (int t = 0; t < 3; ++t) {
            index[t] = std::clamp(n / 2 - 1 + t, 0, size - 1);
            weight[t] = kW[2 * t];
        }
        return 3;
    }
    index[0] = std::clamp((n - 1) / 2, 0, size - 1);
    index[1] = std::clamp((n + 1) / 2, 0, size - 1);
    weight[0] = weight[1] = 5;
    return 2;
}

template <class T>
void ExpandRow(const CDIB& coarse, CDIB& fine, int j, int mode, int bias, int top) {
    int ry[3], wy[3];
    const int ny = Taps(j, coarse.GetHeight(), ry, wy);
    const T* crow[3];
    for (int b = 0; b < ny; ++b) crow[b] = reinterpret_cast<const T*>(coarse.GetScanLine(ry[b]));
    T* f = reinterpret_cast<T*>(fine.GetScanLine(j));
    for (int i = 0; i < fine.GetWidth(); ++i) {
        int rx[3], wx[3];
        const int nx = Taps(i, coarse.GetWidth(), rx, wx);
        std::int64_t sum = 0;
        for (int b = 0; b < ny; ++b)
            for (int a = 0; a < nx; ++a) sum += static_cast<std::int64_t>(wx[a]) * wy[b] * (crow[b][rx[a]] - bias);
        const std::int64_t v = (sum + 50) / 100;  // truncating toward zero
        const std::int64_t r = mode == 0 ? f[i] - v : f[i] + v;
        f[i] = static_cast<T>(std::clamp<std::int64_t>(r, 0, top));
    }
}

}  // namespace

CDIBPtr PyramidReduce(const CDIBPtr& image, FilterProgressCallback callback, void* userData, double start,
                      double end) {
    if (image.IsEmpty() || image->GetWidth() < 2 || image->GetHeight() < 2) return {};
    const int bits = image->GetBitCount();
    if (bits != 8 && bits != 16) return {};
    CDIBPtr out = NewLevel((image->GetWidth() + 1) / 2, (image->GetHeight() + 1) / 2, bits);
    if (out.IsEmpty()) return {};
    const bool ok = ForRowsWithProgress(out->GetHeight(), callback, userData, start, end, [&](int j) {
        if (bits == 8)
            ReduceRow<std::uint8_t>(*image, *out, j);
        else
            ReduceRow<std::uint16_t>(*image, *out, j);
    });
    return ok ? out : CDIBPtr();
}

bool PyramidExpandCombine(const CDIBPtr& coarse, const CDIBPtr& fine, int mode, FilterProgressCallback callback,
                          void* userData, double start, double end) {
    if (coarse.IsEmpty() || fine.IsEmpty()) return false;
    const int bits = coarse->GetBitCount();
    if ((bits != 8 && bits != 16) || fine->GetBitCount() != bits) return false;
    return ForRowsWithProgress(fine->GetHeight(), callback, userData, start, end, [&](int j) {
        if (bits == 8)
            ExpandRow<std::uint8_t>(*coarse, *fine, j, mode, 127, 254);
        else
            ExpandRow<std::uint16_t>(*coarse, *fine, j, mode, 32767, 65534);
    });
}

bool CImagePyramid::BuildGaussian(const PyramidImageHeader& h, const void* pixels, int count,
                                  FilterProgressCallback callback, void* userData, double start, double end) {
    if (count < 1 || (h.BitCount != 8 && h.BitCount != 16) || !pixels || h.Width < 1 || h.Height < 1) return false;
    Clear();
    CDIBPtr base = NewLevel(h.Width, h.Height, h.BitCount);
    if (base.IsEmpty()) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(h.Width) * (h.BitCount / 8);
    const std::size_t stride = (rowBytes + 3) & ~static_cast<std::size_t>(3);
    for (int y = 0; y < h.Height; ++y)
        std::memcpy(base->GetScanLine(y), static_cast<const std::uint8_t*>(pixels) + y * stride, rowBytes);
    m_levels.push_back(base);
    const double slice = count > 1 ? (end - start) / (count - 1) : 0.0;
    for (int k = 1; k < count; ++k) {
        CDIBPtr level = PyramidReduce(m_levels.back(), callback, userData, start + (k - 1) * slice, start + k * slice);
        if (level.IsEmpty()) {
            Clear();
            return false;
        }
        m_levels.push_back(level);
    }
    return true;
}

bool CImagePyramid::BuildLaplacian(const PyramidImageHeader& h, const void* pixels, int count,
                                   FilterProgressCallback callback, void* userData, double start, double end) {
    const double mid = start + (end - start) * 0.5;
    if (!BuildGaussian(h, pixels, count, callback, userData, start, mid)) return false;
    const int n = GetCount();
    if (n < 2) return true;
    const double slice = (end - mid) / (n - 1);
    for (int k = 0; k <= n - 2; ++k) {
        if (!PyramidExpandCombine(m_levels[static_cast<std::size_t>(k + 1)], m_levels[static_cast<std::size_t>(k)], 0,
                                  callback, userData, mid + k * slice, mid + (k + 1) * slice)) {
            Clear();
            return false;
        }
    }
    return true;
}

CDIBPtr CImagePyramid::CollapseLevel(FilterProgressCallback callback, void* userData, double start, double end) {
    const int n = GetCount();
    if (n <= 1) return {};
    if (!PyramidExpandCombine(m_levels[static_cast<std::size_t>(n - 1)], m_levels[static_cast<std::size_t>(n - 2)], 1,
                              callback, userData, start, end))
        return {};
    m_levels.pop_back();
    return m_levels.back();
}

CDIBPtr CImagePyramid::Collapse(FilterProgressCallback callback, void* userData, double start, double end) {
    if (m_levels.empty()) return {};
    const int n = GetCount();
    const double step = n > 1 ? (end - start) / (n - 1) : 0.0;
    double s = start;
    while (GetCount() > 1) {
        if (CollapseLevel(callback, userData, s, s + step).IsEmpty()) {
            Clear();
            return {};
        }
        s += step;
    }
    return m_levels.front();
}

bool CImagePyramid::SetLevel(int index, const CDIBPtr& level) {
    if (index < 0 || index >= GetCount()) return false;
    m_levels[static_cast<std::size_t>(index)] = level;
    return true;
}
