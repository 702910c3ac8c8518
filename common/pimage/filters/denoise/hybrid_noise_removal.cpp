#include "common/pimage/filters/denoise/hybrid_noise_removal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/pimage/filters/denoise/median_networks.h"
#include "common/pimage/filters/framework/ycbcr.h"

namespace {

const bool kHybridNoiseBands =
    (RegisterBandFilter(CHybridNoiseRemoval::kFilterId, [] { return std::make_unique<CHybridNoiseRemoval>(); }), true);

// The hybrid median of the pixel at x in the window's middle row: the five-
// point medians along the row, the column and both diagonals (points at h and
// R either side), folded with three copies of the centre.
template <class T>
T HybridMedianAt(const T* const* rows, int x, int r, int h) {
    // rows[R + d] is the row d memory rows from the centre's.
    const T* c = rows[r];
    const T v = c[x];
    const T* up1 = rows[r + h];
    const T* up2 = rows[r + r];
    const T* dn1 = rows[r - h];
    const T* dn2 = rows[0];
    const T horizontal = Median5(v, c[x - h], c[x + h], c[x - r], c[x + r]);
    const T vertical = Median5(v, up1[x], dn1[x], up2[x], dn2[x]);
    const T diagonal = Median5(v, up1[x + h], dn1[x - h], up2[x + r], dn2[x - r]);      // dx = dy
    const T antiDiagonal = Median5(v, up1[x - h], dn1[x + h], up2[x - r], dn2[x + r]);  // dx = -dy
    const T m1 = Median3(horizontal, antiDiagonal, v);
    const T m2 = Median3(vertical, diagonal, v);
    return Median3(m1, m2, v);
}

// One output row of one plane; `ring(y)` is the stored row y of the plane.
template <class T, class Ring>
void FilterRow(const Ring& ring, T* out, int y, int width, int height, const HybridNoiseScales& scales) {
    const T* centre = ring(y);
    std::vector<const T*> rows;
    for (int x = 0; x < width; ++x) out[x] = centre[x];
    // Scales are tried per pixel in order; a pixel done at one scale is
    // marked so that later scales leave it.
    std::vector<std::uint8_t> done(static_cast<size_t>(width), 0);
    for (int s = 0; s < 4; ++s) {
        const int r = scales.radius[s];
        if (r == 0 || y < r || y >= height - r) continue;
        const int h = (r + 1) / 2;
        rows.assign(static_cast<size_t>(2 * r + 1), nullptr);
        for (int d = -r; d <= r; ++d) rows[static_cast<size_t>(r + d)] = ring(y + d);
        const int tol = scales.tolerance[s];
        for (int x = r; x < width - r; ++x) {
            if (done[static_cast<size_t>(x)]) continue;
            const T v = centre[x];
            const T m = HybridMedianAt(rows.data(), x, r, h);
            if (m != v && std::abs(static_cast<int>(m) - static_cast<int>(v)) < tol) {
                out[x] = m;
                done[static_cast<size_t>(x)] = 1;
            }
        }
    }
}

// The kernel: passes p = 0 .. height + Rmax - 1 load row p into the planes'
// rings and make output row p - Rmax. `load(row, planes)` fills the planes
// of a source row, `store(row, planes)` writes an output row.
template <class T, class Load, class Store>
bool HybridKernel(int width, int height, int planes, const HybridNoiseScales* scales, Load&& load, Store&& store,
                  const CFilterParams& params) {
    int rmax = 0;
    for (int k = 0; k < planes; ++k) rmax = std::max(rmax, scales[k].MaxRadius());
    const int ringRows = 2 * rmax + 1;
    const size_t w = static_cast<size_t>(width);
    std::vector<std::vector<T>> rings(static_cast<size_t>(planes));
    std::vector<std::vector<T>> outs(static_cast<size_t>(planes));
    for (int k = 0; k < planes; ++k) {
        rings[static_cast<size_t>(k)].resize(w * static_cast<size_t>(ringRows));
        outs[static_cast<size_t>(k)].resize(w);
    }
    std::vector<T*> loadRows(static_cast<size_t>(planes));
    std::vector<const T*> storeRows(static_cast<size_t>(planes));
    for (int p = 0; p < height + rmax; ++p) {
        if (p < height) {
            for (int k = 0; k < planes; ++k)
                loadRows[static_cast<size_t>(k)] = rings[static_cast<size_t>(k)].data() + w * static_cast<size_t>(p % ringRows);
            load(p, loadRows.data());
        }
        const int y = p - rmax;
        if (y >= 0) {
            for (int k = 0; k < planes; ++k) {
                const T* base = rings[static_cast<size_t>(k)].data();
                auto ring = [&](int row) { return base + w * static_cast<size_t>(row % ringRows); };
                FilterRow<T>(ring, outs[static_cast<size_t>(k)].data(), y, width, height, scales[k]);
                storeRows[static_cast<size_t>(k)] = outs[static_cast<size_t>(k)].data();
            }
            store(y, storeRows.data());
        }
        if (params.ProgressCallback) {
            const int pos = static_cast<int>(
                (params.ProgressStart + (params.ProgressEnd - params.ProgressStart) * p / height) * 100.0);
            if (params.ProgressCallback(params.ProgressUserData, pos, 100) == 0) return false;
        }
    }
    return true;
}

}  // namespace

bool CHybridNoiseRemovalParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CHybridNoiseRemovalParams*>(&other);
    return o && o->Size == Size && o->LuminanceTolerance == LuminanceTolerance &&
           o->ChromaTolerance == ChromaTolerance;
}

int HybridNoiseScales::MaxRadius() const { return *std::max_element(radius.begin(), radius.end()); }

HybridNoiseScales MakeHybridNoiseScales(int size, double tolerance, bool sixteenBit) {
    HybridNoiseScales s;
    s.radius = {size / 2, size / 5, size / 9, 1};
    // Stored settings may hold anything: a negative or NaN tolerance changes
    // nothing, and a huge one is held where every difference lies below it.
    const double held = std::isnan(tolerance) ? 0.0 : std::clamp(tolerance, 0.0, 1000.0);
    int t = static_cast<int>(held * 100.0 + 0.5);
    if (sixteenBit) t <<= 8;
    s.tolerance = {t / 3, t / 2, 2 * t, 10 * t};
    return s;
}

CHybridNoiseRemoval::CHybridNoiseRemoval() { m_formats = {kDIB_BGR24, kDIB_RGBA64}; }

int CHybridNoiseRemoval::GetBandOverlap(int, const CFilterParams& baseParams) const {
    const auto* params = dynamic_cast<const CHybridNoiseRemovalParams*>(&baseParams);
    if (!params || params->Size <= 0) return 0;
    return params->Size / 2 + 1;
}

CDIBPtr CHybridNoiseRemoval::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CHybridNoiseRemovalParams*>(&baseParams);
    if (!params || source.IsEmpty() || params->Size < 0) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    const int bpp = source->GetBitCount();
    if (out.IsEmpty() || !(bpp == 8 || bpp == 16 || bpp == 24 || bpp == 64)) {
        ReleaseSource();
        return {};
    }
    const int w = source->GetWidth(), h = source->GetHeight();
    const bool wide = bpp == 16 || bpp == 64;
    HybridNoiseScales scales[3] = {MakeHybridNoiseScales(params->Size, params->LuminanceTolerance, wide),
                                   MakeHybridNoiseScales(params->Size, params->ChromaTolerance, wide), {}};
    // A scale whose window is larger than the picture never fits anywhere:
    // switch it off so that its rows are neither held nor visited.
    for (auto& s : scales)
        for (int& r : s.radius)
            if (2LL * r + 1 > w || 2LL * r + 1 > h) r = 0;
    scales[2] = scales[1];
    const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(bpp / 8);
    bool ok = false;
    if (bpp == 8 || bpp == 16) {
        auto load = [&](int row, auto** planes) {
            std::memcpy(planes[0], source->GetScanLine(row), rowBytes);
        };
        auto store = [&](int row, auto const* const* planes) {
            std::memcpy(out->GetScanLine(row), planes[0], rowBytes);
        };
        if (bpp == 8)
            ok = HybridKernel<std::uint8_t>(w, h, 1, scales, load, store, *params);
        else
            ok = HybridKernel<std::uint16_t>(w, h, 1, scales, load, store, *params);
    } else if (bpp == 24) {
        ok = HybridKernel<std::uint8_t>(
            w, h, 3, scales,
            [&](int row, std::uint8_t** p) { RGBToYCbCr8(source->GetScanLine(row), p[0], p[1], p[2], w, 3); },
            [&](int row, const std::uint8_t* const* p) { YCbCrToRGB8(p[0], p[1], p[2], out->GetScanLine(row), w, 3); },
            *params);
    } else {
        ok = HybridKernel<std::uint16_t>(
            w, h, 3, scales,
            [&](int row, std::uint16_t** p) {
                RGBToYCbCr16(reinterpret_cast<const std::uint16_t*>(source->GetScanLine(row)), p[0], p[1], p[2], w);
            },
            [&](int row, const std::uint16_t* const* p) {
                YCbCrToRGB16(p[0], p[1], p[2], reinterpret_cast<std::uint16_t*>(out->GetScanLine(row)), w);
            },
            *params);
    }
    if (!ok) out.Reset();
    ReleaseSource();
    return out;
}
