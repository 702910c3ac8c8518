#include "common/pimage/raw/demosaic_duplicate_rows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/pimage/bitmap/dib_factory.h"
#include "platform/par/par.h"
#include "platform/system/thread.h"

namespace {

inline int Clip(int v) { return std::clamp(v, 0, 65535); }

// One band's view of the mosaic.
struct Mosaic {
    std::vector<std::uint16_t*> rows;
    std::int32_t* diff = nullptr;
    std::uint32_t pattern = 0;
    int width = 0, height = 0;
    int first = 0, end = 0;

    int Colour(int r, int c) const { return static_cast<int>((pattern >> (2 * (((r * 2) & 14) + (c & 1)))) & 3); }
    std::uint16_t* Px(int r, int c) const { return rows[static_cast<std::size_t>(r)] + 4 * c; }
    // Sample k of (r, c).
    int S(int r, int c, int k) const { return Px(r, c)[k]; }
    // The green of a green site, at its own index (1 or 3).
    int G(int r, int c) const { return Px(r, c)[Colour(r, c)]; }
    std::int32_t* D(int r, int c) const { return diff + 2 * (static_cast<std::size_t>(r) * width + c); }
};

// Progress of the sequential passes.
struct Progress {
    const DuplicateRowsParams* p;
    double totalRows;
    bool Row(int passIndex, int row, int height) const {
        if (!p->ProgressCallback) return true;
        const double share = (static_cast<double>(passIndex) * height + row) / totalRows;
        const int percent = static_cast<int>((share * (p->ProgressEnd - p->ProgressStart) + p->ProgressStart) * 100);
        return p->ProgressCallback(p->ProgressUserData, percent, 100) != 0;
    }
};

// The four-value rule: (a, b) one pair, (c, d) the other; the pair (a, b) is
// taken only when strictly more consistent.
int FourValueSum(int a, int b, int c, int d) {
    const int m = (a + b + c + d) >> 2;
    const bool opposed = (a > m && b > m && c < m && d < m) || (a < m && b < m && c > m && d > m);
    if (opposed) return std::abs(a - b) < std::abs(c - d) ? a + b : c + d;
    return a + b + c + d - std::max({a, b, c, d}) - std::min({a, b, c, d});
}

template <class Body>
bool SequentialPass(const Mosaic& m, int rowFrom, int rowTo, const Progress& pr, int passIndex, Body body) {
    for (int r = rowFrom; r < rowTo; ++r) {
        body(r);
        if (!pr.Row(passIndex, r, m.height)) return false;
    }
    return true;
}

bool InterpolateGreen(const Mosaic& m, const Progress& pr, int pass) {
    return SequentialPass(m, m.first + 2, m.end - 2, pr, pass, [&](int r) {
        for (int c = 2; c <= m.width - 3; ++c) {
            const int k = m.Colour(r, c);
            std::uint16_t* px = m.Px(r, c);
            if (k == 3) {
                px[1] = px[3];
                continue;
            }
            if (k == 1) continue;
            const int X = px[k];
            const int dH = 2 * X - m.S(r, c + 2, k) - m.S(r, c - 2, k);
            const int dV = 2 * X - m.S(r + 2, c, k) - m.S(r - 2, c, k);
            const int gL = m.G(r, c - 1), gR = m.G(r, c + 1), gU = m.G(r - 1, c), gD = m.G(r + 1, c);
            const int gradH = std::abs(gL - gR) + std::abs(dH), gradV = std::abs(gU - gD) + std::abs(dV);
            int g;
            if (gradH < gradV)
                g = ((gL + gR) >> 1) + (dH >> 1);
            else if (gradV < gradH)
                g = ((gU + gD) >> 1) + (dV >> 1);
            else
                g = ((4 * X - m.S(r, c + 2, k) - m.S(r, c - 2, k) - m.S(r + 2, c, k) - m.S(r - 2, c, k)) >> 3) +
                    ((gL + gR + gU + gD) >> 2);
            g = Clip(g);
            px[1] = static_cast<std::uint16_t>(g);
            m.D(r, c)[k == 0 ? 0 : 1] = g - X;
        }
    });
}

bool RedBlueAtBlueRed(const Mosaic& m, const Progress& pr, int pass) {
    return SequentialPass(m, m.first + 2, m.end - 2, pr, pass, [&](int r) {
        for (int c = 2; c <= m.width - 3; ++c) {
            const int k = m.Colour(r, c);
            if (k != 0 && k != 2) continue;
            const int plane = k == 2 ? 0 : 1;  // blue sites estimate green - red, red sites green - blue
            const int est = FourValueSum(m.D(r - 1, c - 1)[plane], m.D(r + 1, c + 1)[plane], m.D(r - 1, c + 1)[plane],
                                         m.D(r + 1, c - 1)[plane]) >>
                            1;
            m.D(r, c)[plane] = est;
            std::uint16_t* px = m.Px(r, c);
            const int green = px[1];
            px[plane == 0 ? 0 : 2] = static_cast<std::uint16_t>(green < est ? 0 : Clip(green - est));
        }
    });
}

bool RedBlueAtGreen(const Mosaic& m, const Progress& pr, int pass) {
    return SequentialPass(m, m.first + 2, m.end - 2, pr, pass, [&](int r) {
        for (int c = 2; c <= m.width - 3; ++c) {
            const int k = m.Colour(r, c);
            if (k != 1 && k != 3) continue;
            std::uint16_t* px = m.Px(r, c);
            const int green = px[1];
            for (const int plane : {1, 0}) {
                const int est = FourValueSum(m.D(r - 1, c)[plane], m.D(r + 1, c)[plane], m.D(r, c - 1)[plane],
                                             m.D(r, c + 1)[plane]) >>
                                1;
                m.D(r, c)[plane] = est;
                px[plane == 0 ? 0 : 2] = static_cast<std::uint16_t>(green < est ? 0 : Clip(green - est));
            }
        }
    });
}

bool EnhanceGreen(const Mosaic& m, const Progress& pr, int pass) {
    return SequentialPass(m, m.first + 2, m.end - 2, pr, pass, [&](int r) {
        for (int c = 2; c <= m.width - 3; ++c) {
            const int k = m.Colour(r, c);
            if (k != 0 && k != 2) continue;
            std::uint16_t* px = m.Px(r, c);
            const int X = px[k];
            const int gU = m.G(r - 1, c), gD = m.G(r + 1, c), gL = m.G(r, c - 1), gR = m.G(r, c + 1);
            const double up = gU + ((X - m.S(r - 2, c, k)) >> 1), down = gD + ((X - m.S(r + 2, c, k)) >> 1);
            const double left = gL + ((X - m.S(r, c - 2, k)) >> 1), right = gR + ((X - m.S(r, c + 2, k)) >> 1);
            const double wU = 1.0 / (1 + std::abs(gU - gD) + std::abs(m.S(r - 1, c, k) - X) + std::abs(m.S(r - 2, c, k) - X));
            const double wD = 1.0 / (1 + std::abs(gU - gD) + std::abs(m.S(r + 1, c, k) - X) + std::abs(m.S(r + 2, c, k) - X));
            const double wL = 1.0 / (1 + std::abs(gL - gR) + std::abs(m.S(r, c + 1, k) - X) + std::abs(m.S(r, c - 2, k) - X));
            const double wR = 1.0 / (1 + std::abs(gL - gR) + std::abs(m.S(r, c + 1, k) - X) + std::abs(m.S(r, c + 2, k) - X));
            const int g = Clip(static_cast<int>((up * wU + down * wD + left * wL + right * wR) / (wU + wD + wL + wR)));
            px[1] = static_cast<std::uint16_t>(g);
            m.D(r, c)[k == 0 ? 0 : 1] = g - X;
        }
    });
}

bool MedianDifferences(const Mosaic& m, int radius, const Progress& pr, int pass) {
    const int margin = 2 * radius + 3, side = 2 * radius + 1;
    int values[25];
    return SequentialPass(m, m.first + margin, m.end - margin, pr, pass, [&](int r) {
        for (int c = margin; c <= m.width - margin - 1; ++c)
            for (int plane = 0; plane < 2; ++plane) {
                int n = 0;
                for (int dy = -radius; dy <= radius; ++dy)
                    for (int dx = -radius; dx <= radius; ++dx) values[n++] = m.D(r + dy, c + dx)[plane];
                if (side == 5) {
                    m.D(r, c)[plane] = Median25(values);
                } else {
                    std::nth_element(values, values + 4, values + 9);
                    m.D(r, c)[plane] = values[4];
                }
            }
    });
}

bool Reconstruct(const Mosaic& m, const Progress& pr, int pass) {
    return SequentialPass(m, m.first + 4, m.end - 4, pr, pass, [&](int r) {
        for (int c = 4; c <= m.width - 5; ++c) {
            std::uint16_t* px = m.Px(r, c);
            const std::int32_t* d = m.D(r, c);
            const int red = Clip(px[1] - d[0]), blue = Clip(px[1] - d[1]);
            px[0] = static_cast<std::uint16_t>(red);
            px[2] = static_cast<std::uint16_t>(blue);
            px[1] = static_cast<std::uint16_t>(Clip((red + d[0] + blue + d[1]) >> 1));
        }
    });
}

bool FillBorder(const Mosaic& m, int border, const Progress& pr, int pass) {
    return SequentialPass(m, m.first, m.end, pr, pass, [&](int r) {
        for (int c = 0; c < m.width; ++c) {
            if (!(r < border || r >= m.end - border || c < border || c >= m.width - border)) continue;
            int total[3] = {0, 0, 0}, count[3] = {0, 0, 0};
            for (int y = std::max(0, r - 1); y <= std::min(m.height - 1, r + 1); ++y)
                for (int x = std::max(0, c - 1); x <= std::min(m.width - 1, c + 1); ++x) {
                    const int k = m.Colour(y, x);
                    const int slot = k == 3 ? 1 : k;
                    total[slot] += m.S(y, x, k);
                    ++count[slot];
                }
            // A second-green site has no green sample yet: it gets the mean too.
            const int own = m.Colour(r, c);
            std::uint16_t* px = m.Px(r, c);
            for (int k = 0; k < 3; ++k)
                if (k != own && count[k]) px[k] = static_cast<std::uint16_t>(total[k] / count[k]);
        }
    });
}

struct Gains {
    float g[4], inv[4];
    explicit Gains(const double* gains) {
        const float e = std::max({static_cast<float>(gains[0]), static_cast<float>(gains[1]),
                                  static_cast<float>(gains[2])});
        for (int j = 0; j < 4; ++j) {
            g[j] = static_cast<float>(gains[j]) / e;
            inv[j] = 1.0f / g[j];
        }
    }
};

bool ApplyGains(const Mosaic& m, const Gains& gains) {
    return par::ForRows(m.end - m.first, [&](long long i, par::BlockContext&) {
        const int r = m.first + static_cast<int>(i);
        for (int c = 0; c < m.width; ++c) {
            std::uint16_t* px = m.Px(r, c);
            // A fourth gain above the largest of the first three would wrap a
            // 16-bit sample: it is held at 65535.
            for (int j = 0; j < 4; ++j) px[j] = static_cast<std::uint16_t>(Clip(static_cast<int>(std::lrint(px[j] * gains.g[j]))));
        }
    });
}

bool RemoveGains(const Mosaic& m, const Gains& gains) {
    return par::ForRows(m.end - m.first, [&](long long i, par::BlockContext&) {
        const int r = m.first + static_cast<int>(i);
        for (int c = 0; c < m.width; ++c) {
            std::uint16_t* px = m.Px(r, c);
            px[3] = px[1];
            for (int j = 0; j < 3; ++j) px[j] = static_cast<std::uint16_t>(Clip(static_cast<int>(std::lrint(px[j] * gains.inv[j]))));
        }
    });
}

CDIBPtr CopyRows(const CDIBPtr& from, int firstMemoryRow, int rows, int step = 1) {
    CDIBPtr to = GetDIBFactory()->GetDIB(from->GetWidth(), rows, 64);
    if (to.IsEmpty()) return {};
    const std::size_t bytes = static_cast<std::size_t>(from->GetWidth()) * 8;
    for (int i = 0; i < rows; ++i) std::memcpy(to->GetScanLine(i), from->GetScanLine(firstMemoryRow + i * step), bytes);
    return to;
}

int ContinueFlagCallback(void* flag, int, int) { return static_cast<std::atomic<int>*>(flag)->load(); }

}  // namespace

int Median25(int* v) {
    std::nth_element(v, v + 12, v + 25);
    return v[12];
}

bool CDemosaikDuplicateRows::DemosaicBand(const CDIBPtr& image, const DuplicateRowsParams& p, std::int32_t* diff) {
    if (image.IsEmpty() || image->GetBitCount() != 64 || !diff) return false;
    if (p.Pattern == 0 || p.Reserved != 0 || p.Colors != 3 || p.Method < 0 || p.Method > 2) return false;
    Mosaic m;
    m.width = image->GetWidth();
    m.height = image->GetHeight();
    m.pattern = p.Pattern;
    m.diff = diff;
    m.first = std::clamp(p.FirstRow, 0, m.height);
    m.end = p.EndRow > 0 ? std::clamp(p.EndRow, m.first, m.height) : m.height;
    if (p.FirstRow == 0 && p.EndRow == 0) m.end = m.height;
    m.rows.resize(static_cast<std::size_t>(m.height));
    for (int r = 0; r < m.height; ++r) m.rows[static_cast<std::size_t>(r)] = reinterpret_cast<std::uint16_t*>(image->GetScanLine(r));
    const bool quick = p.Method == 0;
    const Progress pr{&p, static_cast<double>(quick ? 6 : 11) * m.height};
    const Gains gains(p.Gains);
    if (p.UseGains && !ApplyGains(m, gains)) return false;
    if (!InterpolateGreen(m, pr, 1) || !RedBlueAtBlueRed(m, pr, 2) || !RedBlueAtGreen(m, pr, 3)) return false;
    if (!quick) {
        if (!EnhanceGreen(m, pr, 4) || !RedBlueAtBlueRed(m, pr, 5) || !RedBlueAtGreen(m, pr, 6) ||
            !MedianDifferences(m, p.Method == 1 ? 1 : 2, pr, 7) || !Reconstruct(m, pr, 8))
            return false;
    }
    if (!FillBorder(m, 3, pr, quick ? 4 : 9)) return false;
    if (p.UseGains && !RemoveGains(m, gains)) return false;
    return true;
}

bool CDemosaikDuplicateRows::Run(CDIBPtr& image, const DuplicateRowsParams& params) {
    if (image.IsEmpty() || image->GetBitCount() != 64) return false;
    if (image->IsStriped()) {
        CDIBPtr contiguous = MakeContiguousDIB(image);
        if (contiguous.IsEmpty()) return false;
        image = contiguous;
    }
    if (params.Pattern == 0) return false;
    const int f = std::max(1, params.RowFactor);
    CDIBPtr work = image;
    if (f > 1) {
        work = CopyRows(image, 0, image->GetHeight() / f, f);
        if (work.IsEmpty()) return false;
    }
    const int w = work->GetWidth(), h = work->GetHeight();
    std::vector<std::int32_t> diff(static_cast<std::size_t>(w) * h * 2, 0);
    bool ok;
    if (std::thread::hardware_concurrency() < 2 || h <= 160) {
        ok = DemosaicBand(work, params, diff.data());
    } else {
        int l = h / 2;
        l &= ~1;
        const int g = (h - l - 16) % 2;
        const int stripFirst = h - (l + 16 + g), stripRows = 33 + g;
        CDIBPtr strip = CopyRows(work, stripFirst, stripRows);
        if (strip.IsEmpty()) return false;
        DuplicateRowsParams stripParams = params;
        stripParams.FirstRow = 0;
        stripParams.EndRow = stripRows;
        stripParams.ProgressCallback = nullptr;
        std::vector<std::int32_t> stripDiff(static_cast<std::size_t>(w) * stripRows * 2, 0);
        if (!DemosaicBand(strip, stripParams, stripDiff.data())) return false;

        std::atomic<int> keepGoing{1};
        DuplicateRowsParams upper = params;
        upper.FirstRow = 0;
        upper.EndRow = l - 1;
        upper.ProgressCallback = ContinueFlagCallback;
        upper.ProgressUserData = &keepGoing;
        bool upperOk = false;
        sys::Thread worker([&]() -> sys::DWORD {
            sys::SetThreadName(sys::GetCurrentThread(), "CDemosaikDuplicateRows Demosaik");
            upperOk = CDemosaikDuplicateRows().DemosaicBand(work, upper, diff.data());
            return 1;
        });
        if (!worker) upperOk = DemosaicBand(work, upper, diff.data());
        DuplicateRowsParams lower = params;
        lower.FirstRow = l;
        lower.EndRow = h;
        const bool lowerOk = DemosaicBand(work, lower, diff.data());
        if (!lowerOk) keepGoing = 0;
        if (worker) worker.Wait();
        ok = lowerOk && upperOk;
        if (ok) {
            const std::size_t bytes = static_cast<std::size_t>(w) * 8;
            for (int i = 8; i <= stripRows - 9; ++i)
                std::memcpy(work->GetScanLine(stripFirst + i), strip->GetScanLine(i), bytes);
        }
    }
    if (f > 1 && ok) {
        const std::size_t bytes = static_cast<std::size_t>(w) * 8;
        for (int i = 0; i < h; ++i)
            for (int k = 0; k < f; ++k) std::memcpy(image->GetScanLine(i * f + k), work->GetScanLine(i), bytes);
    }
    return ok;
}
