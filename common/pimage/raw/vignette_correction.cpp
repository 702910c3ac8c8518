#include "common/pimage/raw/vignette_correction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "platform/par/crt_rand.h"
#include "platform/par/par.h"
#include "platform/system/eventlog.h"

namespace {

constexpr int kTables = 256;
constexpr int kEntries = 257;
// Seed of the map dither's generator (the C runtime's start value).
constexpr std::uint32_t kDitherSeed = 1;

template <class E>
bool BuildTables(std::vector<E>& brighten, std::vector<E>& darken, bool deep, int maximum, int strength) {
    if (strength == 0) return true;
    const double s = deep ? 256.0 : 1.0;
    const double M = deep ? maximum : 255.0;
    std::vector<E>& tables = strength > 0 ? brighten : darken;
    try {
        tables.assign(static_cast<std::size_t>(kTables) * kEntries, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    par::ForRows(kTables, [&](long long t, par::BlockContext&) {
        const double g = strength > 0 ? 1.0 + 2.0 * t / 256.0 : (256.0 - t) / 256.0;
        E* table = tables.data() + t * kEntries;
        for (int j = 0; j < 256; ++j) {
            const double v = std::trunc(BrightnessCurve(j * s / M, g) * M + 0.5);
            table[j] = static_cast<E>(std::clamp(v, 0.0, M));
        }
        table[256] = table[255];
    });
    return true;
}

}  // namespace

double BrightnessCurve(double x, double g) {
    return std::cbrt(std::log(1.0 + g * g * g * (std::pow(500.0, x * x * x) - 1.0)) / std::log(500.0));
}

bool CVignetteCorrectionParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CVignetteCorrectionParams*>(&other);
    return o && Radius == o->Radius && Strength == o->Strength && MaximumValue == o->MaximumValue &&
           FullWidth == o->FullWidth && FullHeight == o->FullHeight && Region.left == o->Region.left &&
           Region.top == o->Region.top && Region.right == o->Region.right && Region.bottom == o->Region.bottom &&
           Linear == o->Linear;
}

bool BuildVignetteTables8(VignetteTables8& brighten, VignetteTables8& darken, bool deep, int maximum, int strength) {
    return BuildTables(brighten, darken, deep, maximum, strength);
}

bool BuildVignetteTables16(VignetteTables16& brighten, VignetteTables16& darken, bool deep, int maximum,
                           int strength) {
    return BuildTables(brighten, darken, deep, maximum, strength);
}

CVignetteCorrection::CVignetteCorrection() { m_formats = {kDIB_BGR24, kDIB_RGBA64}; }

CVignetteCorrection::~CVignetteCorrection() { m_map.Release(); }

CDIBPtr CVignetteCorrection::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CVignetteCorrectionParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr output = p->InPlace ? source : GetDIBFactory()->CloneDIB(source);
    bool ok = !output.IsEmpty();
    if (ok) {
        const int bpp = source->GetBitCount();
        if (bpp == 24)
            ok = ApplyToRGB24(output, source, *p);
        else if (bpp == 64)
            ok = ApplyToRGB64(output, source, *p);
        else
            ok = false;
    }
    ReleaseSource();
    return ok ? output : CDIBPtr();
}

bool CVignetteCorrection::ApplyToRGB24(const CDIBPtr& output, const CDIBPtr& source,
                                       const CVignetteCorrectionParams& p) {
    return Correct(output, source, p, false);
}

bool CVignetteCorrection::ApplyToRGB64(const CDIBPtr& output, const CDIBPtr& source,
                                       const CVignetteCorrectionParams& p) {
    return Correct(output, source, p, true);
}

bool CVignetteCorrection::Correct(const CDIBPtr& output, const CDIBPtr& source, const CVignetteCorrectionParams& p,
                                bool deep) {
    const int w = source->GetWidth(), h = source->GetHeight();
    int fullW = w, fullH = h, dx0 = 0, dy0 = 0;
    if (p.FullWidth > 0 && p.FullHeight > 0) {
        const sys::RECT& r = p.Region;
        if (r.left < 0 || r.top < 0 || r.right > p.FullWidth || r.bottom > p.FullHeight || r.right - r.left != w ||
            r.bottom - r.top != h)
            return false;
        fullW = p.FullWidth;
        fullH = p.FullHeight;
        dx0 = r.left;
        dy0 = p.FullHeight - r.bottom;
    }
    // Strength 0 is no correction: the output is the source's copy as it is.
    if (p.Strength == 0) return true;
    const bool linear = deep && p.Linear;
    int A = static_cast<int>(std::trunc(2.56 * std::abs(p.Strength))) - 1;
    if (linear) A *= 256;
    if (!BuildMap(p.Radius / 2, fullW, fullH, A, linear)) return false;

    VignetteTables8 b8, d8;
    VignetteTables16 b16, d16;
    if (!linear) {
        const bool built = deep ? BuildVignetteTables16(b16, d16, true, p.MaximumValue, p.Strength)
                                : BuildVignetteTables8(b8, d8, false, 255, p.Strength);
        if (!built) return false;
    }
    const std::uint8_t* t8 = p.Strength > 0 ? b8.data() : d8.data();
    const std::uint16_t* t16 = p.Strength > 0 ? b16.data() : d16.data();
    const int maximum = p.MaximumValue;
    const bool darken = p.Strength < 0;
    const int H2 = fullH / 2;
    const CDIBPtr& map = m_map;

    par::ProgressCtl progress;
    par::For(h, 0, [&](par::BlockContext& block) {
        for (long long i = block.begin(); i < block.end(); ++i) {
            if (!block.Continue()) return;
            const int mapRow = std::clamp(H2 - std::abs(dy0 + static_cast<int>(i) - H2), 0, map->GetHeight() - 1);
            const std::uint8_t* mrow = map->GetScanLine(mapRow);
            const std::uint8_t* src = source->GetScanLine(static_cast<int>(i));
            std::uint8_t* out = output->GetScanLine(static_cast<int>(i));
            if (!deep) {
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* t = t8 + static_cast<std::size_t>(mrow[dx0 + x]) * kEntries;
                    for (int c = 0; c < 3; ++c) out[x * 3 + c] = t[src[x * 3 + c]];
                }
            } else if (linear) {
                const auto* m16 = reinterpret_cast<const std::uint16_t*>(mrow) + dx0;
                const auto* s16 = reinterpret_cast<const std::uint16_t*>(src);
                auto* o16 = reinterpret_cast<std::uint16_t*>(out);
                for (int x = 0; x < w; ++x) {
                    double g = 1.0 + m16[x] / 28160.0;
                    // A negative strength darkens by the reciprocal gain.
                    if (darken) g = 1.0 / g;
                    for (int c = 0; c < 4; ++c)
                        o16[x * 4 + c] = static_cast<std::uint16_t>(
                            std::trunc(std::max(0.0, std::min(s16[x * 4 + c] * g, static_cast<double>(maximum)))));
                }
            } else {
                const auto* s16 = reinterpret_cast<const std::uint16_t*>(src);
                auto* o16 = reinterpret_cast<std::uint16_t*>(out);
                for (int x = 0; x < w; ++x) {
                    const std::uint16_t* t = t16 + static_cast<std::size_t>(mrow[dx0 + x]) * kEntries;
                    for (int c = 0; c < 4; ++c) {
                        const int v = s16[x * 4 + c];
                        const int lo = t[v >> 8], hi = t[(v >> 8) + 1];
                        const double r = static_cast<double>(hi - lo) * (v & 255) / 256.0;
                        o16[x * 4 + c] = static_cast<std::uint16_t>(lo + std::lrint(static_cast<float>(r)));
                    }
                }
            }
            if (i % 10 == 0 && block.IsFirst() && p.ProgressCallback &&
                !p.ProgressCallback(p.ProgressUserData, static_cast<int>(i), h))
                block.Cancel();
        }
    }, &progress);
    return progress.ShouldContinue();
}

bool CVignetteCorrection::BuildMap(int k, int W, int H, int A, bool sixteenBit) {
    if (!m_map.IsEmpty() && k == m_keyRadius && W == m_keyWidth && H == m_keyHeight && A == m_keyAmplitude &&
        (m_map->GetBitCount() == 16) == sixteenBit)
        return true;
    m_map.Release();
    const int hw = W / 2, hh = H / 2;
    const double R = std::sqrt(static_cast<double>(hh) * hh + static_cast<double>(hw) * hw);
    const int n = std::max(1, static_cast<int>(std::trunc(R + 0.5)));
    const int c = std::max(1, std::min(n, static_cast<int>(std::trunc(k * 0.01 * 2 * n))));
    std::vector<float> P(static_cast<std::size_t>(n));
    FillGaussianCurve(0.0f, 0.0f, static_cast<float>(A), static_cast<float>(0.25 * c), P.data(), n);

    std::vector<std::uint16_t> Q;
    std::vector<std::vector<std::uint8_t>> variants;
    if (sixteenBit) {
        Q.resize(P.size());
        for (std::size_t i = 0; i < P.size(); ++i)
            Q[i] = static_cast<std::uint16_t>(std::clamp(std::trunc(P[i] + 0.5f), 0.0f, 65535.0f));
    } else {
        std::vector<std::uint8_t> B(P.size());
        for (std::size_t i = 0; i < P.size(); ++i)
            B[i] = static_cast<std::uint8_t>(std::clamp(std::trunc(P[i] + 0.5f), 0.0f, 255.0f));
        std::vector<int> S;
        for (int i = 1; i < n; ++i)
            if (B[static_cast<std::size_t>(i)] != B[static_cast<std::size_t>(i - 1)]) S.push_back(i);
        crt::Rand rand(kDitherSeed);
        variants.assign(30, B);
        const int steps = static_cast<int>(S.size());
        for (std::vector<std::uint8_t>& V : variants) {
            for (int t = 1; t < steps; ++t) {
                const int v = S[t] - S[t - 1];
                if (v > 1)
                    for (int j = 0; j < v / 2; ++j) {
                        const int pos = S[t] - v / 2 + j;
                        const int u = v / 2 - j;
                        if (static_cast<int>(std::trunc(static_cast<double>(u) / v * 32767)) < rand())
                            V[static_cast<std::size_t>(pos)] = V[static_cast<std::size_t>(S[t])];
                    }
                if (t < steps - 1) {
                    const int v2 = S[t + 1] - S[t];
                    if (v2 > 1)
                        for (int j = 0; j < v2 / 2; ++j) {
                            const int pos = S[t] + j;
                            if (rand() < static_cast<int>(std::trunc(static_cast<double>(j) / v2 * 32767)))
                                V[static_cast<std::size_t>(pos)] = V[static_cast<std::size_t>(S[t + 1])];
                        }
                }
            }
        }
    }

    CDIBPtr map = sixteenBit ? GetDIBFactory()->GetDIB(W, hh + 1, 16) : GetDIBFactory()->GetGrayDIB(W, hh + 1);
    if (map.IsEmpty()) return false;
    const int m = W / 2 + 1;
    par::For(hh + 1, 0, [&](par::BlockContext& block) {
        crt::Rand rand = par::BlockRand(kDitherSeed, block.index());
        for (long long i = block.begin(); i < block.end(); ++i) {
            std::uint8_t* row = map->GetScanLine(static_cast<int>(i));
            const std::vector<std::uint8_t>* variant = nullptr;
            if (!sixteenBit) {
                const int r = std::clamp((rand() * 30 - 1) / 32767, 0, 29);
                variant = &variants[static_cast<std::size_t>(r)];
            }
            for (int j = 0; j < m; ++j) {
                const double d = std::sqrt(static_cast<double>(hh - i) * (hh - i) + static_cast<double>(m - j) * (m - j));
                const int index = std::clamp(static_cast<int>(std::trunc(R - d)), 0, n - 1);
                for (const int col : {j, W - 1 - j}) {
                    if (col < 0 || col >= W) continue;
                    if (sixteenBit)
                        reinterpret_cast<std::uint16_t*>(row)[col] = Q[static_cast<std::size_t>(index)];
                    else
                        row[col] = (*variant)[static_cast<std::size_t>(index)];
                }
            }
        }
    });
    m_map = map;
    m_keyRadius = k;
    m_keyWidth = W;
    m_keyHeight = H;
    m_keyAmplitude = A;
    return true;
}
