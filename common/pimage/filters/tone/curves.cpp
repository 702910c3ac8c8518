#include "common/pimage/filters/tone/curves.h"

#include <algorithm>
#include <cstdint>

#include "common/pimage/filters/framework/filter_rows.h"

bool CCurvesParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CCurvesParams*>(&other);
    return o && o->RGBCurve == RGBCurve && o->RedCurve == RedCurve && o->GreenCurve == GreenCurve &&
           o->BlueCurve == BlueCurve && o->ShowClipping == ShowClipping;
}

CCurves::CCurves() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

namespace {

// Maps rows of samples T (8 or 16 bits) with `step` samples per pixel; red,
// green and blue at the offsets given.
template <class T>
bool MapRows(const CDIBPtr& output, const CDIBPtr& source, const CCurvesParams& p, const T* tR, const T* tG,
             const T* tB, int step, int ri, int gi, int bi, int M) {
    const int w = source->GetWidth(), h = source->GetHeight();
    const bool clip = p.ShowClipping != 0;
    return ForEachFilterRow(
        0, h, h, p.ProgressCallback, p.ProgressUserData,
        [&](int y) {
            const T* in = reinterpret_cast<const T*>(source->GetScanLine(y));
            T* out = reinterpret_cast<T*>(output->GetScanLine(y));
            for (int x = 0; x < w; ++x) {
                const T* s = in + step * x;
                T* d = out + step * x;
                const T r = tR[s[ri]], g = tG[s[gi]], b = tB[s[bi]];
                d[ri] = r;
                d[gi] = g;
                d[bi] = b;
                if (step == 4) d[3] = s[3];
                if (!clip) continue;
                if ((r == M && s[ri] != M) || (g == M && s[gi] != M) || (b == M && s[bi] != M)) {
                    d[ri] = static_cast<T>(M), d[gi] = 0, d[bi] = 0;
                } else if ((r == 0 && s[ri] != 0) || (g == 0 && s[gi] != 0) || (b == 0 && s[bi] != 0)) {
                    d[ri] = 0, d[gi] = static_cast<T>(M), d[bi] = 0;
                }
            }
        },
        20);
}

template <class T>
bool ApplyCurves(const CDIBPtr& output, const CDIBPtr& source, const CCurvesParams& p, int N, bool wide) {
    const int M = N - 1;
    std::vector<T> tR(static_cast<std::size_t>(N)), tG(static_cast<std::size_t>(N)), tB(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        const long long c = static_cast<long long>(p.RGBCurve[i]) - i;
        tR[i] = static_cast<T>(std::clamp<long long>(c + p.RedCurve[i], 0, M));
        tG[i] = static_cast<T>(std::clamp<long long>(c + p.GreenCurve[i], 0, M));
        tB[i] = static_cast<T>(std::clamp<long long>(c + p.BlueCurve[i], 0, M));
    }
    // 64-bit pixels are red, green, blue, alpha; 8-bit ones blue, green, red.
    if (wide) return MapRows<T>(output, source, p, tR.data(), tG.data(), tB.data(), 4, 0, 1, 2, M);
    const int step = source->GetBitCount() / 8;
    return MapRows<T>(output, source, p, tR.data(), tG.data(), tB.data(), step, 2, 1, 0, M);
}

}  // namespace

bool CCurves::ApplyTables(const CDIBPtr& output, const CDIBPtr& source, const CCurvesParams& p) {
    if (output.IsEmpty() || source.IsEmpty()) return false;
    const DIBPixelFormat format = source->GetPixelFormat();
    if (format != kDIB_BGR24 && format != kDIB_BGRA32 && format != kDIB_RGBA64) return false;
    if (output->GetBitCount() != source->GetBitCount() || !output->SameSize(source)) return false;
    const bool wide = format == kDIB_RGBA64;
    const std::size_t N = wide ? 65536 : 256;
    for (const auto* t : {&p.RGBCurve, &p.RedCurve, &p.GreenCurve, &p.BlueCurve})
        if (t->size() < N) return false;
    return wide ? ApplyCurves<std::uint16_t>(output, source, p, static_cast<int>(N), true)
                : ApplyCurves<std::uint8_t>(output, source, p, static_cast<int>(N), false);
}

CDIBPtr CCurves::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CCurvesParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    if (!out.IsEmpty() && !ApplyTables(out, source, *p)) out.Release();
    ReleaseSource();
    return out;
}
