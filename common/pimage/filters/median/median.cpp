#include "common/pimage/filters/median/median.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/pimage/filters/framework/filter_rows.h"

bool CMedianParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CMedianParams*>(&other);
    return o && o->MedianType == MedianType;
}

CMedian::CMedian() { m_formats = {kDIB_Gray8, kDIB_Gray16, kDIB_BGR24, kDIB_RGBA64}; }

namespace {

const bool kMedianBands = (RegisterBandFilter(CMedian::kFilterId, [] { return std::make_unique<CMedian>(); }), true);

template <class T>
inline void Sort2(T& a, T& b) {
    const T lo = std::min(a, b), hi = std::max(a, b);
    a = lo;
    b = hi;
}

template <class T>
inline T Median9(T p0, T p1, T p2, T p3, T p4, T p5, T p6, T p7, T p8) {
    Sort2(p1, p2), Sort2(p4, p5), Sort2(p7, p8);
    Sort2(p0, p1), Sort2(p3, p4), Sort2(p6, p7);
    Sort2(p1, p2), Sort2(p4, p5), Sort2(p7, p8);
    Sort2(p0, p3), Sort2(p5, p8), Sort2(p4, p7);
    Sort2(p3, p6), Sort2(p1, p4), Sort2(p2, p5);
    Sort2(p4, p7), Sort2(p4, p2), Sort2(p6, p4);
    Sort2(p4, p2);
    return p4;
}

template <class T>
inline T Median5(T p0, T p1, T p2, T p3, T p4) {
    Sort2(p0, p1), Sort2(p3, p4), Sort2(p0, p3);
    Sort2(p1, p4), Sort2(p1, p2), Sort2(p2, p3);
    Sort2(p1, p2);
    return p2;
}

template <class T>
T Select(T* s, int n) {
    if (n <= 0) return T{0};
    std::nth_element(s, s + (n - 1) / 2, s + n);
    return s[(n - 1) / 2];
}

// Whole-window rows: the interior samples of a row whose neighbour rows
// exist, side by side (the same step for every channel). `n` samples per
// pixel; samples [n, n (w - 1)) are written. The square takes each column's
// three samples sorted once: the median of the nine is the median of the
// largest low, the middle middle and the smallest high of three columns.
template <class T>
[[gnu::always_inline]] inline void InteriorRowBody(const T* __restrict a, const T* __restrict b,
                                                   const T* __restrict c, T* __restrict out, T* __restrict lo,
                                                   T* __restrict mid, T* __restrict hi, int n, int w, int type) {
    const int first = n, last = n * (w - 1), all = n * w;
    switch (type) {
        case 0:
            for (int i = 0; i < all; ++i) {
                T p = a[i], q = b[i], r = c[i];
                Sort2(p, q), Sort2(q, r), Sort2(p, q);
                lo[i] = p, mid[i] = q, hi[i] = r;
            }
            for (int i = first; i < last; ++i) {
                const T l = std::max(std::max(lo[i - n], lo[i]), lo[i + n]);
                const T h = std::min(std::min(hi[i - n], hi[i]), hi[i + n]);
                T m0 = mid[i - n], m1 = mid[i], m2 = mid[i + n];
                Sort2(m0, m1), Sort2(m1, m2), Sort2(m0, m1);
                T x = l, y = m1, z = h;
                Sort2(x, y), Sort2(y, z), Sort2(x, y);
                out[i] = y;
            }
            break;
        case 1:
            for (int i = first; i < last; ++i) out[i] = Median5(a[i], b[i - n], b[i], b[i + n], c[i]);
            break;
        default:
            for (int i = first; i < last; ++i) out[i] = Median5(a[i - n], a[i + n], b[i], c[i - n], c[i + n]);
            break;
    }
}

TOLVEX_ROW_CLONES void InteriorRow8(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                    std::uint8_t* out, std::uint8_t* scratch, int n, int w, int type) {
    const std::size_t all = static_cast<std::size_t>(n) * w;
    InteriorRowBody(a, b, c, out, scratch, scratch + all, scratch + 2 * all, n, w, type);
}

TOLVEX_ROW_CLONES void InteriorRow16(const std::uint16_t* a, const std::uint16_t* b, const std::uint16_t* c,
                                     std::uint16_t* out, std::uint16_t* scratch, int n, int w, int type) {
    const std::size_t all = static_cast<std::size_t>(n) * w;
    InteriorRowBody(a, b, c, out, scratch, scratch + all, scratch + 2 * all, n, w, type);
}

inline void InteriorRow(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, std::uint8_t* out,
                        std::uint8_t* scratch, int n, int w, int type) {
    InteriorRow8(a, b, c, out, scratch, n, w, type);
}
inline void InteriorRow(const std::uint16_t* a, const std::uint16_t* b, const std::uint16_t* c, std::uint16_t* out,
                        std::uint16_t* scratch, int n, int w, int type) {
    InteriorRow16(a, b, c, out, scratch, n, w, type);
}

// One sample from the window cells that exist.
template <class T>
T EdgeSample(const T* rows[3], int x, int w, int n, int k, int type) {
    T buf[9];
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        const T* row = rows[dy + 1];
        if (!row) continue;
        for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx;
            if (xx < 0 || xx >= w) continue;
            const bool centre = dx == 0 && dy == 0, straight = dx == 0 || dy == 0;
            const bool take = type == 0 || centre || (type == 1 ? straight : !straight);
            if (take) buf[count++] = row[xx * n + k];
        }
    }
    return Select(buf, count);
}

template <class T>
bool MedianRows(const CDIBPtr& output, const CDIBPtr& source, const CMedianParams& p, int first, int end) {
    const int w = source->GetWidth(), h = source->GetHeight();
    const int bpp = source->GetBitCount();
    const int step = bpp / 8 / static_cast<int>(sizeof(T));  // samples per pixel
    const int channels = step == 4 ? 3 : step;
    const int type = p.MedianType;
    first = std::clamp(first, 0, h);
    end = std::clamp(end, first, h);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * step * sizeof(T);
    std::vector<T> scratch(static_cast<std::size_t>(3) * w * step);
    for (int y = first; y < end; ++y) {
        const T* centre = reinterpret_cast<const T*>(source->GetScanLine(y));
        T* out = reinterpret_cast<T*>(output->GetScanLine(y));
        if (type < 0 || type > 2) {
            std::memcpy(out, centre, rowBytes);
        } else {
            const T* rows[3] = {y > 0 ? reinterpret_cast<const T*>(source->GetScanLine(y - 1)) : nullptr, centre,
                                y + 1 < h ? reinterpret_cast<const T*>(source->GetScanLine(y + 1)) : nullptr};
            const bool inner = rows[0] && rows[2] && w >= 3;
            // Interior pixels side by side (64-bit alpha is put back below).
            if (inner) InteriorRow(rows[0], rows[1], rows[2], out, scratch.data(), step, w, type);
            for (int x = 0; x < w; ++x) {
                if (inner && x != 0 && x != w - 1) continue;
                for (int k = 0; k < channels; ++k) out[x * step + k] = EdgeSample(rows, x, w, step, k, type);
            }
            if (step == 4)
                for (int x = 0; x < w; ++x) out[x * 4 + 3] = centre[x * 4 + 3];
        }
        if (p.ProgressCallback && p.ProgressCallback(p.ProgressUserData, y, h) == 0) return false;
    }
    return true;
}

}  // namespace

std::uint8_t MedianOf9(const std::uint8_t* s) { return Median9(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]); }
std::uint16_t MedianOf9(const std::uint16_t* s) {
    return Median9(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
}
std::uint8_t SelectMedian(std::uint8_t* samples, int n) { return Select(samples, n); }
std::uint16_t SelectMedian(std::uint16_t* samples, int n) { return Select(samples, n); }

bool CMedian::Median8(const CDIBPtr& output, const CDIBPtr& source, const CMedianParams& params, int first, int end) {
    return MedianRows<std::uint8_t>(output, source, params, first, end);
}

bool CMedian::Median16(const CDIBPtr& output, const CDIBPtr& source, const CMedianParams& params, int first,
                       int end) {
    return MedianRows<std::uint16_t>(output, source, params, first, end);
}

CDIBPtr CMedian::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CMedianParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out;
    int first = 0, end = source->GetHeight();
    if (!p->Destination.IsEmpty()) {
        out = p->Destination;  // a band of a shared output
        first = p->FirstRow;
        end = p->EndRow;
        if (out->GetBitCount() != source->GetBitCount() || !out->SameSize(source)) out.Release();
    } else {
        out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    }
    if (!out.IsEmpty()) {
        const int bpp = source->GetBitCount();
        const DIBPixelFormat format = source->GetPixelFormat();
        bool ok = false;
        if (bpp == 8 || bpp == 24) ok = Median8(out, source, *p, first, end);
        else if (format == kDIB_Gray16 || format == kDIB_RGBA64) ok = Median16(out, source, *p, first, end);
        if (!ok) out.Release();
    }
    ReleaseSource();
    return out;
}
