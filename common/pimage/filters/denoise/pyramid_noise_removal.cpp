#include "common/pimage/filters/denoise/pyramid_noise_removal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "common/pimage/filters/denoise/laplacian_pyramid.h"
#include "common/pimage/filters/framework/ycbcr.h"
#include "platform/par/par.h"

namespace {

// Settings read from stored actions may hold anything: NaN and values that
// would overflow the fixed-point work are held to ranges where the result is
// already decided (a threshold past the channel range cores everything, a
// radius past 32 pixels or 64 passes is not a setting anyone makes).
constexpr int kMaxRadius = 32;
constexpr int kMaxPasses = 64;

double Held(double v, double lo, double hi) { return std::isnan(v) ? 0.0 : std::clamp(v, lo, hi); }

PyramidNoiseLevel HeldLevel(PyramidNoiseLevel l) {
    l.Strength = Held(l.Strength, -16.0, 16.0);
    l.CoringThreshold = Held(l.CoringThreshold, -1.0, 1e6);
    l.MedianWeight = Held(l.MedianWeight, -1.0, 1.0);
    l.RangeScale = Held(l.RangeScale, -1.0, 1e6);
    l.Radius = std::clamp(l.Radius, 0, kMaxRadius);
    l.Passes = std::clamp(l.Passes, 0, kMaxPasses);
    return l;
}

struct Range {
    FilterProgressCallback callback;
    void* userData;
    double start, end;
    double At(double fraction) const { return start + (end - start) * fraction; }
    bool Report(double position) const {
        return !callback || callback(userData, static_cast<int>(position * 100.0), 100) != 0;
    }
};

bool HasWork(const PyramidNoiseLevel& l) {
    return l.CoringThreshold > 0 || (l.RangeScale > 0 && l.Strength > 0) || l.MedianWeight > 0;
}

template <class T>
constexpr int kMax = sizeof(T) == 1 ? 255 : 65535;

// Coring of a detail level: coefficients within T of zero are pulled toward
// it along a parabola, blended with the strength.
template <class T>
bool Core(const CDIBPtr& level, int threshold, double strength, const Range& range, double position) {
    const std::int64_t z = sizeof(T) == 1 ? 127 : 32767;
    const std::int64_t t = threshold;
    const int w = level->GetWidth();
    return par::For(level->GetHeight(), 0, [&](par::BlockContext& block) {
        for (long long y = block.begin(); y < block.end(); ++y) {
            if (!block.Continue()) return;
            T* row = reinterpret_cast<T*>(level->GetScanLine(static_cast<int>(y)));
            for (int x = 0; x < w; ++x) {
                const std::int64_t d = static_cast<std::int64_t>(row[x]) - z;
                if (std::abs(d) >= t) continue;
                const std::int64_t c = z + (d < 0 ? -1 : (d > 0 ? 1 : 0)) * ((d * d + t / 2) / t);
                const double v = strength * static_cast<double>(c) + (1.0 - strength) * row[x];
                row[x] = static_cast<T>(std::clamp(static_cast<std::int64_t>(v), std::int64_t{0},
                                                   static_cast<std::int64_t>(kMax<T>)));
            }
            if (block.IsFirst() && !range.Report(position)) block.Cancel();
        }
    });
}

// Range-weighted mean over a round window (cut at the borders), blended with
// the strength in 16-bit fixed point.
template <class T>
CDIBPtr RangeSmooth(const CDIBPtr& src, const PyramidNoiseLevel& level, const Range& range, double position) {
    const int w = src->GetWidth(), h = src->GetHeight();
    CDIBPtr dst = AllocateGrey(w, h, sizeof(T) == 2);
    if (dst.IsEmpty()) return {};
    const int dmax = kMax<T>;
    const std::vector<std::int64_t> weights = PyramidRangeWeights(level.RangeScale, dmax);
    const std::int64_t* wt = weights.data() + dmax;  // wt[δ], δ = -D .. D
    const int r = level.Radius;
    std::vector<int> halfWidth(static_cast<size_t>(2 * r + 1));
    for (int j = -r; j <= r; ++j) {
        int hw = 0;
        while ((hw + 1) * (hw + 1) + j * j <= r * r) ++hw;
        halfWidth[static_cast<size_t>(j + r)] = hw;
    }
    const std::int64_t f = static_cast<std::int64_t>(level.Strength * 65536.0 + 0.5);
    const bool ok = par::For(h, 0, [&](par::BlockContext& block) {
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            const T* centre = reinterpret_cast<const T*>(src->GetScanLine(y));
            T* out = reinterpret_cast<T*>(dst->GetScanLine(y));
            for (int x = 0; x < w; ++x) {
                const int v = centre[x];
                std::int64_t sumW = 0, sum = 0;
                for (int j = std::max(-r, -y); j <= std::min(r, h - 1 - y); ++j) {
                    const T* row = reinterpret_cast<const T*>(src->GetScanLine(y + j));
                    const int hw = halfWidth[static_cast<size_t>(j + r)];
                    for (int i = std::max(-hw, -x); i <= std::min(hw, w - 1 - x); ++i) {
                        const int u = row[x + i];
                        const std::int64_t wu = wt[v - u];
                        sumW += wu;
                        sum += wu * u;
                    }
                }
                const std::int64_t m = sumW == 0 ? v : (sum + sumW / 2) / sumW;
                const std::int64_t blended = f == 65536 ? m : ((65536 - f) * v + f * m + 32768) >> 16;
                out[x] = static_cast<T>(std::clamp<std::int64_t>(blended, 0, dmax));
            }
            if (block.IsFirst() && !range.Report(position)) block.Cancel();
        }
    });
    return ok ? dst : CDIBPtr();
}

// One plane through coring, collapse and smoothing; the plane itself when
// no level has work, empty on a failure or cancel.
CDIBPtr GreyKernel(const CDIBPtr& plane, const std::array<PyramidNoiseLevel, 5>& table, int detailLevels,
                   const Range& range, bool inPlace) {
    const bool wide = plane->GetBitCount() == 16;
    if (!std::any_of(table.begin(), table.begin() + detailLevels, HasWork)) return plane;
    CDIBPtr work = plane;
    if (table[0].MedianWeight > 0) {
        CDIBPtr smoothed = inPlace ? plane : AllocateGrey(plane->GetWidth(), plane->GetHeight(), wide);
        if (smoothed.IsEmpty() ||
            !HybridMedian5x5(plane, smoothed, table[0].MedianWeight, range.callback, range.userData, range.start,
                             range.start))
            return {};
        work = smoothed;
    }
    LaplacianPyramid pyramid;
    if (!pyramid.Build(work, detailLevels + 1, range.callback, range.userData, range.start, range.At(0.25)))
        return {};
    for (int k = detailLevels - 1; k >= 0; --k) {
        const PyramidNoiseLevel& level = table[static_cast<size_t>(k)];
        const double position = range.At(0.25 + 0.1875 * (detailLevels - 1 - k));
        if (level.CoringThreshold > 0 && level.Strength > 0) {
            int t = static_cast<int>(level.CoringThreshold + 0.5);
            if (wide) t = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(t) << 8, 1 << 24));
            if (t > 0) {
                const CDIBPtr detail = pyramid.GetLevel(k);
                const bool ok = wide ? Core<std::uint16_t>(detail, t, level.Strength, range, position)
                                     : Core<std::uint8_t>(detail, t, level.Strength, range, position);
                if (!ok) return {};
            }
        }
        CDIBPtr image = pyramid.Collapse(range.callback, range.userData, position, position);
        if (image.IsEmpty()) return {};
        for (int pass = 0; pass < level.Passes; ++pass) {
            if (pass == 0 && k != 0 && level.MedianWeight > 0) {
                CDIBPtr next = AllocateGrey(image->GetWidth(), image->GetHeight(), wide);
                if (next.IsEmpty() || !HybridMedian5x5(image, next, level.MedianWeight, range.callback,
                                                       range.userData, position, position))
                    return {};
                image = next;
            }
            if (level.Strength > 0 && level.RangeScale > 0) {
                image = wide ? RangeSmooth<std::uint16_t>(image, level, range, position)
                             : RangeSmooth<std::uint8_t>(image, level, range, position);
                if (image.IsEmpty()) return {};
            }
        }
        pyramid.SetLevel(k, image);
    }
    return pyramid.GetLevel(0);
}

// 24-bit BGR or 64-bit RGBA: three planes forward, each through the grey
// kernel, and back; each of the five steps takes a fifth of the range.
CDIBPtr ColourKernel(const CDIBPtr& source, const PyramidNoiseTables& tables, const Range& range, bool inPlace) {
    const int w = source->GetWidth(), h = source->GetHeight();
    const bool wide = source->GetBitCount() == 64;
    std::array<CDIBPtr, 3> planes;
    for (auto& p : planes) {
        p = AllocateGrey(w, h, wide);
        if (p.IsEmpty()) return {};
    }
    auto fifth = [&](int i) { return Range{range.callback, range.userData, range.At(i / 5.0), range.At((i + 1) / 5.0)}; };
    auto convert = [&](const Range& part, auto&& row) {
        std::atomic<int> done{0};
        return par::For(h, 0, [&](par::BlockContext& block) {
            for (long long y = block.begin(); y < block.end(); ++y) {
                if (!block.Continue()) return;
                row(static_cast<int>(y));
                const int n = done.fetch_add(1) + 1;
                if (block.IsFirst() && !part.Report(part.At(static_cast<double>(n) / h))) block.Cancel();
            }
        });
    };
    const bool forward = convert(fifth(0), [&](int y) {
        if (wide)
            RGBToYCbCr16(reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y)),
                         reinterpret_cast<std::uint16_t*>(planes[0]->GetScanLine(y)),
                         reinterpret_cast<std::uint16_t*>(planes[1]->GetScanLine(y)),
                         reinterpret_cast<std::uint16_t*>(planes[2]->GetScanLine(y)), w);
        else
            RGBToYCbCr8(source->GetScanLine(y), planes[0]->GetScanLine(y), planes[1]->GetScanLine(y),
                        planes[2]->GetScanLine(y), w, 3);
    });
    if (!forward) return {};
    for (int k = 0; k < 3; ++k) {
        planes[static_cast<size_t>(k)] =
            GreyKernel(planes[static_cast<size_t>(k)], k == 0 ? tables.luminance : tables.chroma, 4, fifth(k + 1), true);
        if (planes[static_cast<size_t>(k)].IsEmpty()) return {};
    }
    CDIBPtr out = inPlace ? source : AllocateLike(source, w, h);
    if (out.IsEmpty()) return {};
    const bool back = convert(fifth(4), [&](int y) {
        if (wide)
            YCbCrToRGB16(reinterpret_cast<const std::uint16_t*>(planes[0]->GetScanLine(y)),
                         reinterpret_cast<const std::uint16_t*>(planes[1]->GetScanLine(y)),
                         reinterpret_cast<const std::uint16_t*>(planes[2]->GetScanLine(y)),
                         reinterpret_cast<std::uint16_t*>(out->GetScanLine(y)), w);
        else
            YCbCrToRGB8(planes[0]->GetScanLine(y), planes[1]->GetScanLine(y), planes[2]->GetScanLine(y),
                        out->GetScanLine(y), w, 3);
    });
    return back ? out : CDIBPtr();
}

}  // namespace

bool CPyramidNoiseRemovalParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CPyramidNoiseRemovalParams*>(&other);
    return o && o->Scale == Scale && o->LuminanceStrength == LuminanceStrength &&
           o->ChromaStrength == ChromaStrength && o->LuminanceBlend == LuminanceBlend &&
           o->LuminanceLevels == LuminanceLevels && o->ChromaLevels == ChromaLevels;
}

PyramidNoiseTables MakePyramidNoiseTables(const CPyramidNoiseRemovalParams& params) {
    PyramidNoiseTables t;
    const double lumStrength = Held(params.LuminanceStrength, -1e6, 1e6);
    const double chromaStrength = Held(params.ChromaStrength, -1e6, 1e6);
    const double blend = Held(params.LuminanceBlend, -1e6, 1e6);
    for (size_t k = 0; k < 4; ++k) {
        PyramidNoiseLevel l = params.LuminanceLevels[k];
        l.MedianWeight = std::min(l.MedianWeight * blend, 1.0);
        l.CoringThreshold *= lumStrength;
        l.RangeScale *= lumStrength;
        l.Strength *= blend;
        t.luminance[k] = l;
        PyramidNoiseLevel c = params.ChromaLevels[k];
        c.CoringThreshold *= chromaStrength;
        c.RangeScale *= chromaStrength;
        if (c.Passes != 0)
            c.Passes = static_cast<int>(Held(c.Passes * chromaStrength, -kMaxPasses, kMaxPasses)) + 1;
        t.chroma[k] = c;
    }
    double s = params.Scale;
    if (!(s >= 0.125)) {  // NaN too
        t.off = true;
        return t;
    }
    for (auto* table : {&t.luminance, &t.chroma}) {
        if (s < 0.375) {
            (*table)[0] = (*table)[2], (*table)[1] = (*table)[3], (*table)[2] = (*table)[3] = {};
        } else if (s < 0.75) {
            for (size_t k = 0; k < 3; ++k) (*table)[k] = (*table)[k + 1];
            (*table)[3] = {};
        }
    }
    if (s < 0.375) s *= 8;
    else if (s < 0.75) s *= 4;
    s = std::min(s, 1e6);
    for (auto* table : {&t.luminance, &t.chroma})
        for (size_t k = 0; k < 4; ++k) {
            PyramidNoiseLevel& l = (*table)[k];
            l.CoringThreshold *= s;
            l.RangeScale *= s;
            l.MedianWeight = std::min(l.MedianWeight * s, 1.0);
            l = HeldLevel(l);
        }
    return t;
}

std::vector<std::int64_t> PyramidRangeWeights(double rangeScale, int maxValue) {
    std::vector<std::int64_t> w(static_cast<size_t>(2 * maxValue + 1));
    const double sigma = rangeScale;
    const double pi = std::numbers::pi;
    for (int d = -maxValue; d <= maxValue; ++d) {
        const double t = static_cast<double>(d) / maxValue;
        const double v = 4096.0 * (sigma / 2.0) / (pi * t * t + (pi / 4.0) * sigma * sigma);
        // Very small scales give very large centre weights: held at 2^31 so
        // that the window sums stay in 64 bits.
        w[static_cast<size_t>(d + maxValue)] =
            std::isfinite(v) ? static_cast<std::int64_t>(std::min(v, 2147483648.0)) : 2147483648LL;
    }
    return w;
}

CDIBPtr CPyramidNoiseRemoval::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CPyramidNoiseRemovalParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    const PyramidNoiseTables tables = MakePyramidNoiseTables(*params);
    if (tables.off) return source;
    SetCurrentSource(source);
    const Range range{params->ProgressCallback, params->ProgressUserData, params->ProgressStart, params->ProgressEnd};
    const bool inPlace = params->InPlace != 0;
    CDIBPtr result;
    switch (source->GetBitCount()) {
        case 8:
        case 16: result = GreyKernel(source, tables.luminance, 4, range, inPlace); break;
        case 24:
        case 64: result = ColourKernel(source, tables, range, inPlace); break;
        default: result = source; break;
    }
    ReleaseSource();
    return result;
}
