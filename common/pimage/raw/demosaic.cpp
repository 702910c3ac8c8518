#include "common/pimage/raw/demosaic.h"

#include "common/pimage/raw/demosaic_duplicate_rows.h"
#include "common/pimage/raw/lmmse_demosaic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/util/delta_timer.h"
#include "platform/par/par.h"

namespace {

inline int Clamp16(int v) { return v < 0 ? 0 : (v > 65535 ? 65535 : v); }

// A float rounded to the nearest integer (ties to even), limited to 0..65535
// (a NaN gives 0).
inline std::uint16_t RoundClamp16(float v) {
    if (!(v >= 0.0f)) return 0;
    if (v >= 65535.5f) return 65535;
    // Below 2^23 adding and taking away 2^23 rounds to the nearest integer,
    // ties to even, in the default rounding mode: nearbyint without the call.
    const float shifted = v + 8388608.0f;
    return static_cast<std::uint16_t>(shifted - 8388608.0f);
}

// Floor of a / 2^n for signed values (an arithmetic shift).
inline int FloorDiv2(int v) { return v >> 1; }
inline int FloorDiv4(int v) { return v >> 2; }
inline int FloorDiv8(int v) { return v >> 3; }

// Of two pairs around a mean: the pair with the smaller spread when the pairs
// lie on opposite sides of the mean, else the two middle values; halved.
inline int Pair4(int a1, int a2, int b1, int b2) {
    const int s = a1 + a2 + b1 + b2;
    const int m = FloorDiv4(s);
    int value;
    if ((a1 > m && a2 > m && b1 < m && b2 < m) || (a1 < m && a2 < m && b1 > m && b2 > m)) {
        value = std::abs(a1 - a2) < std::abs(b1 - b2) ? a1 + a2 : b1 + b2;
    } else {
        value = s - std::max(std::max(a1, a2), std::max(b1, b2)) - std::min(std::min(a1, a2), std::min(b1, b2));
    }
    return FloorDiv2(value);
}

inline int Median3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

void DemosaicBalanceFactors(const double whiteBalance[4], float scale[4], float inverse[4]) {
    float w[4];
    for (int k = 0; k < 4; ++k) w[k] = static_cast<float>(whiteBalance[k]);
    const float m = std::max(std::max(w[0], w[1]), w[2]);
    for (int k = 0; k < 4; ++k) {
        scale[k] = w[k] / m;
        inverse[k] = 1.0f / scale[k];
    }
}

bool CDemosaikParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CDemosaikParams*>(&other);
    if (!o || !CFilterParams::Equals(other)) return false;
    return RowStart == o->RowStart && RowEnd == o->RowEnd && Filters == o->Filters && Method == o->Method &&
           Quality == o->Quality && RowFactor == o->RowFactor && SecondaryFactor == o->SecondaryFactor &&
           Colors == o->Colors && std::memcmp(WhiteBalance, o->WhiteBalance, sizeof WhiteBalance) == 0 &&
           ApplyWhiteBalance == o->ApplyWhiteBalance;
}


bool CDemosaik::SupportsOpenCL(const CFilterParams& params) const {
    const auto* p = dynamic_cast<const CDemosaikParams*>(&params);
    return p && p->Filters != 9;
}

template <class Body>
bool CDemosaik::RowPass(int first, int end, long long offset, long long total, Body&& body) {
    if (end <= first) return true;
    const CDemosaikParams& p = *m_params;
    par::ProgressCtl ctl;
    if (p.ProgressCallback) {
        ctl.SetCallback([&](const par::Progress& progress) {
            const double fraction = static_cast<double>(progress.done + offset) / static_cast<double>(total);
            const double percent = (fraction * (p.ProgressEnd - p.ProgressStart) + p.ProgressStart) * 100.0;
            return p.ProgressCallback(p.ProgressUserData, static_cast<int>(std::round(percent)), 100) != 0;
        });
    }
    return par::ForRows(
        end - first, [&](long long r, par::BlockContext&) { body(first + static_cast<int>(r)); }, &ctl);
}

CDIBPtr CDemosaik::Run(const CDIBPtr& source, CFilterParams& params) {
    DeltaTimer timer("CDemosaik::Run");
    auto* p = dynamic_cast<CDemosaikParams*>(&params);
    if (!p || source.IsEmpty() || source->GetBitCount() != 64) return {};
    m_params = p;
    m_height = source->GetHeight();
    m_width = source->GetWidth();
    m_work = source;
    m_filters = p->Filters;
    m_rowEnd = p->RowEnd > 0 ? std::min(p->RowEnd, m_height) : m_height;
    m_rowStart = std::clamp(p->RowStart, 0, m_rowEnd);
    m_rows = std::make_unique<std::uint16_t*[]>(static_cast<size_t>(m_height));
    for (int r = 0; r < m_height; ++r) m_rows[r] = reinterpret_cast<std::uint16_t*>(source->GetScanLine(r));

    auto fail = [&] {
        m_redPlane.reset();
        m_bluePlane.reset();
        m_work.Release();
        m_params = nullptr;
        return CDIBPtr();
    };

    if (m_filters == 9) {
        if (!Demosaic6x6()) return fail();
        m_params = nullptr;
        return m_work;
    }
    if (p->RowFactor > 1 || p->SecondaryFactor > 1) {
        ThreadedDemosaic threaded;
        ThreadedDemosaic::Run(&threaded, m_work, *p);
        m_params = nullptr;
        return m_work;
    }
    if (m_filters == 0) return fail();

    const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    m_bayer = m_filters == 0x94949494u || m_filters == 0x16161616u || m_filters == 0x61616161u ||
              m_filters == 0x49494949u;
    if (m_bayer) {
        // On the Bayer phases the passes write every plane entry of the
        // interior before any pass reads it: only the two-pixel frame the
        // passes read but never write needs its zeros.
        m_redPlane.reset(new (std::nothrow) std::int32_t[count]);
        m_bluePlane.reset(new (std::nothrow) std::int32_t[count]);
        if (!m_redPlane || !m_bluePlane) return fail();
        ZeroPlaneFrame();
    } else {
        m_redPlane.reset(new (std::nothrow) std::int32_t[count]());
        m_bluePlane.reset(new (std::nothrow) std::int32_t[count]());
        if (!m_redPlane || !m_bluePlane) return fail();
    }
    if (!Demosaic()) return fail();
    m_redPlane.reset();
    m_bluePlane.reset();
    m_params = nullptr;
    return m_work;
}

void CDemosaik::ZeroPlaneFrame() {
    const int w = m_width, h = m_height;
    const int top = std::min(m_rowStart + 2, h), bottom = std::max(m_rowEnd - 2, top);
    par::ForRows(h, [&](long long r, par::BlockContext&) {
        const int row = static_cast<int>(r);
        for (std::int32_t* plane : {m_redPlane.get(), m_bluePlane.get()}) {
            std::int32_t* line = plane + Index(row, 0);
            if (row < top || row >= bottom) {
                std::fill(line, line + w, 0);
            } else {
                for (int col = 0; col < std::min(2, w); ++col) line[col] = 0;
                for (int col = std::max(w - 2, 0); col < w; ++col) line[col] = 0;
            }
        }
    });
}

bool CDemosaik::Demosaic() {
    if (m_filters == 0) return false;
    switch (m_params->Method) {
        case 1:
            BorderAverages();
            InterpolateGreenByGradient();
            InterpolateRedBlueByGreen();
            return true;
        case 0:
            if (m_params->Colors != 3) return false;
            switch (m_params->Quality) {
                case 0: return RunStages(3, true);
                case 1: return RunStages(3, false);
                case 2: return RunStages(5, false);
                default: return false;
            }
        default: return false;
    }
}

bool CDemosaik::RunStages(int medianSize, bool fast) {
    const long long h = m_height;
    if (fast) {
        const long long t = 6 * h;
        return ColorBalance(0, t) && InterpolateGreen(h, t) && InterpolateRedAtBlueBlueAtRed(2 * h, t) &&
               InterpolateRedAndBlueAtGreen(3 * h, t) && InterpolateBorder(3, 4 * h, t) &&
               ColorBalanceInverse(5 * h, t);
    }
    // Ten passes over a total of eleven heights: the run ends at ten
    // elevenths of its range.
    const long long t = 11 * h;
    return ColorBalance(0, t) && InterpolateGreen(h, t) && InterpolateRedAtBlueBlueAtRed(2 * h, t) &&
           InterpolateRedAndBlueAtGreen(3 * h, t) && EnhanceGreen(4 * h, t) &&
           InterpolateRedAtBlueBlueAtRed(5 * h, t) && InterpolateRedAndBlueAtGreen(6 * h, t) &&
           (medianSize == 3 ? MedianLines(7 * h, t) : MedianBox(medianSize, 7 * h, t)) &&
           InterpolateBorder(3, 8 * h, t) && ColorBalanceInverse(9 * h, t);
}

bool CDemosaik::ColorBalance(long long offset, long long total) {
    if (!m_params->ApplyWhiteBalance) return true;
    DemosaicBalanceFactors(m_params->WhiteBalance, m_scale, m_inverse);
    return RowPass(m_rowStart, m_rowEnd, offset, total, [&](int row) {
        std::uint16_t* px = m_rows[row];
        for (int col = 0; col < m_width; ++col, px += 4) {
            for (int k = 0; k < 3; ++k) px[k] = RoundClamp16(static_cast<float>(px[k]) * m_scale[k]);
            px[3] = 0;
        }
    });
}

bool CDemosaik::ColorBalanceInverse(long long offset, long long total) {
    if (!m_params->ApplyWhiteBalance) return true;
    return RowPass(m_rowStart, m_rowEnd, offset, total, [&](int row) {
        std::uint16_t* px = m_rows[row];
        for (int col = 0; col < m_width; ++col, px += 4) {
            const std::uint16_t g = px[1];
            for (int k = 0; k < 3; ++k) px[k] = RoundClamp16(static_cast<float>(px[k]) * m_inverse[k]);
            px[3] = g;
        }
    });
}

bool CDemosaik::InterpolateGreen(long long offset, long long total) {
    const int w = m_width;
    return RowPass(m_rowStart + 2, m_rowEnd - 2, offset, total, [&](int row) {
        ForSites(row, 2, w - 2, kColourSites, [&](int col, int c) {
            std::uint16_t* px = Pixel(row, col);
            const auto [C, gl, gr, gu, gd, cl2, cr2, cu2, cd2] = Neighbours(row, col, c);
            const int lh = 2 * C - cl2 - cr2;
            const int lv = 2 * C - cu2 - cd2;
            const int gradH = std::abs(gl - gr) + std::abs(lh);
            const int gradV = std::abs(gu - gd) + std::abs(lv);
            int g;
            if (gradH < gradV)
                g = FloorDiv2(gl + gr) + FloorDiv2(lh);
            else if (gradV < gradH)
                g = FloorDiv2(gu + gd) + FloorDiv2(lv);
            else
                g = FloorDiv8(4 * C - cl2 - cr2 - cu2 - cd2) + FloorDiv4(gl + gr + gu + gd);
            g = Clamp16(g);
            px[1] = static_cast<std::uint16_t>(g);
            (c == 0 ? m_redPlane : m_bluePlane)[Index(row, col)] = g - C;
        });
    });
}

bool CDemosaik::InterpolateRedAtBlueBlueAtRed(long long offset, long long total) {
    const int w = m_width;
    return RowPass(m_rowStart + 2, m_rowEnd - 2, offset, total, [&](int row) {
        ForSites(row, 2, w - 2, kColourSites, [&](int col, int c) {
            // At blue sites the red plane, at red sites the blue plane.
            std::int32_t* plane = (c == 2 ? m_redPlane : m_bluePlane).get();
            const size_t i = Index(row, col);
            const int d = Pair4(plane[i - w - 1], plane[i + w + 1], plane[i - w + 1], plane[i + w - 1]);
            plane[i] = d;
            std::uint16_t* px = Pixel(row, col);
            px[c == 2 ? 0 : 2] = static_cast<std::uint16_t>(Clamp16(px[1] - d));
        });
    });
}

bool CDemosaik::InterpolateRedAndBlueAtGreen(long long offset, long long total) {
    const int w = m_width;
    return RowPass(m_rowStart + 2, m_rowEnd - 2, offset, total, [&](int row) {
        ForSites(row, 2, w - 2, kGreenSites, [&](int col, int) {
            const size_t i = Index(row, col);
            std::uint16_t* px = Pixel(row, col);
            std::int32_t* blue = m_bluePlane.get();
            const int db = Pair4(blue[i - w], blue[i + w], blue[i + 1], blue[i - 1]);
            blue[i] = db;
            px[2] = static_cast<std::uint16_t>(Clamp16(px[1] - db));
            std::int32_t* red = m_redPlane.get();
            const int dr = Pair4(red[i - w], red[i + w], red[i + 1], red[i - 1]);
            red[i] = dr;
            px[0] = static_cast<std::uint16_t>(Clamp16(px[1] - dr));
        });
    });
}

bool CDemosaik::EnhanceGreen(long long offset, long long total) {
    const int w = m_width;
    return RowPass(m_rowStart + 2, m_rowEnd - 2, offset, total, [&](int row) {
        ForSites(row, 2, w - 2, kColourSites, [&](int col, int c) {
            std::uint16_t* px = Pixel(row, col);
            const std::uint16_t* up = Pixel(row - 1, col);
            const std::uint16_t* down = Pixel(row + 1, col);
            const auto [C, gl, gr, gu, gd, cl2, cr2, cu2, cd2] = Neighbours(row, col, c);
            const int xu = up[c], xd = down[c], xl = px[-4 + c], xr = px[4 + c];
            const double wn = 1.0 / (std::abs(cu2 - C) + std::abs(xu - C) + std::abs(gu - gd) + 1);
            const double ws = 1.0 / (std::abs(cd2 - C) + std::abs(xd - C) + std::abs(gu - gd) + 1);
            const double ww = 1.0 / (std::abs(cl2 - C) + std::abs(xl - C) + std::abs(gl - gr) + 1);
            const double we = 1.0 / (std::abs(cr2 - C) + std::abs(xr - C) + std::abs(gl - gr) + 1);
            const int en = gu + FloorDiv2(C - cu2), es = gd + FloorDiv2(C - cd2);
            const int ew = gl + FloorDiv2(C - cl2), ee = gr + FloorDiv2(C - cr2);
            const double g = (wn * en + ws * es + ww * ew + we * ee) / (wn + ws + ww + we);
            const int gi = Clamp16(static_cast<int>(std::trunc(g)));
            px[1] = static_cast<std::uint16_t>(gi);
            (c == 0 ? m_redPlane : m_bluePlane)[Index(row, col)] = gi - C;
        });
    });
}

bool CDemosaik::MedianLines(long long offset, long long total) {
    const int w = m_width;
    auto lineClamp = [w](const std::int32_t* plane, size_t i) {
        const int v = plane[i];
        const int m1 = Median3(plane[i - w], v, plane[i + w]);
        const int m2 = Median3(plane[i - 1], v, plane[i + 1]);
        const int m3 = Median3(plane[i - w - 1], v, plane[i + w + 1]);
        const int m4 = Median3(plane[i - w + 1], v, plane[i + w - 1]);
        const int lo = std::min(std::min(m1, m2), std::min(m3, m4));
        const int hi = std::max(std::max(m1, m2), std::max(m3, m4));
        return std::clamp(v, lo, hi);
    };
    return RowPass(m_rowStart + 5, m_rowEnd - 5, offset, total, [&](int row) {
        for (int col = 5; col < w - 5; ++col) {
            const size_t i = Index(row, col);
            const int dr = lineClamp(m_redPlane.get(), i);
            const int db = lineClamp(m_bluePlane.get(), i);
            std::uint16_t* px = Pixel(row, col);
            const int g = px[1];
            const int r = Clamp16(g - dr), b = Clamp16(g - db);
            px[0] = static_cast<std::uint16_t>(r);
            px[2] = static_cast<std::uint16_t>(b);
            px[1] = static_cast<std::uint16_t>(Clamp16(FloorDiv2(r + b + dr + db)));
        }
    });
}

bool CDemosaik::MedianBox(int size, long long offset, long long total) {
    static constexpr int kBins = 131072;
    static constexpr int kZero = 65535;
    const int r = (size - 1) / 2;
    const int rank = (2 * r + 1) * (2 * r + 1) / 2;
    const int w = m_width;
    const int colEnd = w - size - 2;
    const std::int32_t* planes[2] = {m_redPlane.get(), m_bluePlane.get()};
    return RowPass(m_rowStart + size + 2, m_rowEnd - size - 2, offset, total, [&](int row) {
        if (colEnd <= 3) return;
        // Two histograms per thread, kept while the thread lives.
        thread_local std::vector<std::int32_t> store;
        store.assign(2 * static_cast<size_t>(kBins), 0);
        std::int32_t* hist[2] = {store.data(), store.data() + kBins};
        int lower[2] = {0, 0};
        int below[2] = {0, 0};
        auto bin = [](std::int32_t v) { return std::clamp(v + kZero, 0, kBins - 1); };
        for (int h = 0; h < 2; ++h) {
            for (int y = row - r; y <= row + r; ++y)
                for (int x = 3 - r - 1; x <= 3 + r - 1; ++x) ++hist[h][bin(planes[h][Index(y, x)])];
            int& L = lower[h];
            int& S = below[h];
            while (S < rank) S += hist[h][L++];
            while (S > rank) S -= hist[h][--L];
        }
        for (int col = 3; col < colEnd; ++col) {
            int median[2];
            for (int h = 0; h < 2; ++h) {
                int& L = lower[h];
                int& S = below[h];
                for (int y = row - r; y <= row + r; ++y) {
                    const int out = bin(planes[h][Index(y, col - r - 1)]);
                    --hist[h][out];
                    if (out < L) --S;
                    const int in = bin(planes[h][Index(y, col + r)]);
                    ++hist[h][in];
                    if (in < L) ++S;
                }
                while (S < rank) S += hist[h][L++];
                while (S > rank) S -= hist[h][--L];
                median[h] = L - kZero;
            }
            std::uint16_t* px = Pixel(row, col);
            const int g = px[1];
            const int dr = median[0], db = median[1];
            const int rr = Clamp16(g - dr), bb = Clamp16(g - db);
            px[0] = static_cast<std::uint16_t>(rr);
            px[2] = static_cast<std::uint16_t>(bb);
            px[1] = static_cast<std::uint16_t>(Clamp16(FloorDiv2(rr + bb + dr + db)));
        }
    });
}

void CDemosaik::AverageBorderPixel(int row, int col) {
    int sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
    for (int y = std::max(row - 1, 0); y <= std::min(row + 1, m_height - 1); ++y)
        for (int x = std::max(col - 1, 0); x <= std::min(col + 1, m_width - 1); ++x) {
            const int k = Color(y, x);
            if (k > 2) continue;
            sum[k] += Pixel(y, x)[k];
            ++count[k];
        }
    std::uint16_t* px = Pixel(row, col);
    const int own = Color(row, col);
    for (int k = 0; k < 3; ++k)
        if (k != own && count[k] > 0) px[k] = static_cast<std::uint16_t>(sum[k] / count[k]);
}

void CDemosaik::AverageBorderRow(int row, int border, int lastRowEnd) {
    const int w = m_width;
    const bool wholeRow = row < border || row >= lastRowEnd - border;
    for (int col = 0; col < w; ++col) {
        if (!wholeRow && col >= border && col < w - border) col = w - border;
        AverageBorderPixel(row, col);
    }
}

bool CDemosaik::InterpolateBorder(int border, long long offset, long long total) {
    return RowPass(m_rowStart, m_rowEnd, offset, total, [&](int row) { AverageBorderRow(row, border, m_rowEnd); });
}

void CDemosaik::BorderAverages() {
    par::ForRows(m_height, [&](long long r, par::BlockContext&) { AverageBorderRow(static_cast<int>(r), 3, m_height); });
}

void CDemosaik::InterpolateGreenByGradient() {
    const int w = m_width;
    par::ForRows(std::max(m_height - 4, 0), [&](long long r, par::BlockContext&) {
        const int row = static_cast<int>(r) + 2;
        ForSites(row, 2, w - 2, kColourSites, [&](int col, int c) {
            std::uint16_t* px = Pixel(row, col);
            const auto [C, gl, gr, gu, gd, cl2, cr2, cu2, cd2] = Neighbours(row, col, c);
            const int gU = 2 * std::abs(C - cu2) + std::abs(gu - gd);
            const int gD = 2 * std::abs(C - cd2) + std::abs(gu - gd);
            const int gL = 2 * std::abs(C - cl2) + std::abs(gl - gr);
            const int gR = 2 * std::abs(C - cr2) + std::abs(gl - gr);
            int best = gU, e = 3 * gu + gd + C - cu2;
            if (gR < best) best = gR, e = 3 * gr + gl + C - cr2;
            if (gL < best) best = gL, e = 3 * gl + gr + C - cl2;
            if (gD < best) best = gD, e = 3 * gd + gu + C - cd2;
            px[1] = static_cast<std::uint16_t>(Clamp16(FloorDiv4(e)));
        });
    });
}

void CDemosaik::InterpolateRedBlueByGreen() {
    const int w = m_width;
    // The colour-x value at a pixel, led by green: interpolated along green
    // when the pixel's green lies between its neighbours', else the mean
    // corrected by the green step.
    auto guide = [](int g, int g1, int g2, int x1, int x2) {
        double x;
        if ((g1 < g && g < g2) || (g2 < g && g < g1))
            x = x1 + static_cast<double>(x2 - x1) * (g - g1) / (g2 - g1);
        else
            x = (2.0 * g - g1 - g2) * 0.25 + (x1 + x2) * 0.5;
        return static_cast<std::uint16_t>(std::trunc(std::clamp(x, 0.0, 65535.0)));
    };
    par::ForRows(std::max(m_height - 6, 0), [&](long long r, par::BlockContext&) {
        const int row = static_cast<int>(r) + 3;
        for (int col = 3; col < w - 3; ++col) {
            const int c = Color(row, col);
            std::uint16_t* px = Pixel(row, col);
            const int g = px[1];
            if (c == 1) {
                const std::uint16_t* l = Pixel(row, col - 1);
                const std::uint16_t* rt = Pixel(row, col + 1);
                const int kh = Color(row, col - 1);
                if (kh <= 2) px[kh] = guide(g, l[1], rt[1], l[kh], rt[kh]);
                const std::uint16_t* u = Pixel(row - 1, col);
                const std::uint16_t* d = Pixel(row + 1, col);
                const int kv = Color(row - 1, col);
                if (kv <= 2) px[kv] = guide(g, u[1], d[1], u[kv], d[kv]);
            } else if (c == 0 || c == 2) {
                const int x = c == 0 ? 2 : 0;
                const std::uint16_t* ul = Pixel(row - 1, col - 1);
                const std::uint16_t* dr = Pixel(row + 1, col + 1);
                const std::uint16_t* ur = Pixel(row - 1, col + 1);
                const std::uint16_t* dl = Pixel(row + 1, col - 1);
                const int C = px[c];
                const int d1 = std::abs(ul[1] - g) + std::abs(dr[1] - g) + std::abs(Pixel(row - 2, col - 2)[c] - C) +
                               std::abs(Pixel(row + 2, col + 2)[c] - C) + std::abs(ul[x] - dr[x]);
                const int d2 = std::abs(ur[1] - g) + std::abs(dl[1] - g) + std::abs(Pixel(row - 2, col + 2)[c] - C) +
                               std::abs(Pixel(row + 2, col - 2)[c] - C) + std::abs(ur[x] - dl[x]);
                px[x] = d1 < d2 ? guide(g, ul[1], dr[1], ul[x], dr[x]) : guide(g, ur[1], dl[1], ur[x], dl[x]);
            }
        }
    });
}

bool CDemosaik::Demosaic6x6() {
    if (m_work->GetFlags() & kDIBFlagDemosaiced) return true;
    // Each balance pass counts as one row of its own.
    if (!ColorBalance(0, std::max(m_height, 1))) return false;
    const int w = m_width, h = m_height;
    const bool inPlace = !m_work->IsStriped() && m_work->GetStride() == 8LL * w && m_work->GetBits();
    std::vector<std::uint16_t> copy;
    std::uint16_t* memory = nullptr;
    if (inPlace) {
        memory = reinterpret_cast<std::uint16_t*>(m_work->GetBits());
    } else {
        copy.assign(static_cast<size_t>(w) * h * 4, 0);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                for (int k = 0; k < 3; ++k) copy[(static_cast<size_t>(row) * w + col) * 4 + k] = Pixel(row, col)[k];
        memory = copy.data();
    }
    BandedDemosaicJob job{h, w, memory, 9};
    if (!BandedDemosaic::Run(job, m_params->ProgressCallback, m_params->ProgressUserData)) return false;
    if (!inPlace) {
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                for (int k = 0; k < 3; ++k) Pixel(row, col)[k] = copy[(static_cast<size_t>(row) * w + col) * 4 + k];
    }
    ColorBalanceInverse(0, std::max(m_height, 1));
    return true;
}

// ---- repeated rows ------------------------------------------------------------------

int ThreadedDemosaic::Run(ThreadedDemosaic* self, const CDIBPtr& image, const CDemosaikParams& params) {
    if (!self || image.IsEmpty() || params.Filters == 0 || image->GetBitCount() != 64) return 0;
    self->m_image = image;
    const int factor = std::max(params.RowFactor, 1);
    // Filters describes the sensor's rows; the worker takes the pattern of
    // the rows it keeps (row i of those is sensor row i * factor).
    std::uint32_t pattern = params.Filters;
    if (factor > 1) {
        pattern = 0;
        for (int i = 0; i < 8; ++i)
            for (int col = 0; col < 2; ++col)
                pattern |= static_cast<std::uint32_t>(CDemosaik::PatternColor(params.Filters, i * factor, col))
                           << (((i << 1) | col) << 1);
    }
    DuplicateRowsParams rows;
    rows.Pattern = pattern;
    rows.Method = std::clamp(params.Quality, 0, 2);
    rows.RowFactor = factor;
    rows.Colors = 3;
    for (int k = 0; k < 4; ++k) rows.Gains[k] = params.WhiteBalance[k];
    rows.UseGains = params.ApplyWhiteBalance;
    rows.ProgressCallback = params.ProgressCallback;
    rows.ProgressUserData = params.ProgressUserData;
    CDemosaikDuplicateRows worker;
    const bool ok = worker.Run(self->m_image, rows);
    if (ok && self->m_image.Get() != image.Get()) {
        // A bitmap held in strips was demosaiced in a contiguous copy.
        const size_t rowBytes = static_cast<size_t>(image->GetWidth()) * 8;
        for (int r = 0; r < image->GetHeight(); ++r)
            std::memcpy(image->GetScanLine(r), self->m_image->GetScanLine(r), rowBytes);
    }
    self->m_image.Release();
    return ok ? 1 : 0;
}

// ---- the 6 x 6 pattern --------------------------------------------------------------

namespace BandedDemosaic {

int Run(const BandedDemosaicJob& job, FilterProgressCallback callback, void* userData) {
    if (!job.pixels || job.width <= 0 || job.height <= 0 || job.pattern != 9) return 0;
    LmmseContext context;
    context.Height = job.height;
    context.Width = job.width;
    context.Image = job.pixels;
    context.Pattern = job.pattern;
    return LmmseDemosaicRun(context, callback, userData) ? 1 : 0;
}

}  // namespace BandedDemosaic
