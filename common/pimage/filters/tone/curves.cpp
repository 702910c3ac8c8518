#include "common/pimage/filters/tone/curves.h"

#include <algorithm>
#include <cstdint>

#include "common/pimage/filters/framework/filter_rows.h"
#include "common/pimage/filters/tone/channel_tables.h"

bool CCurvesParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CCurvesParams*>(&other);
    return o && o->RGBCurve == RGBCurve && o->RedCurve == RedCurve && o->GreenCurve == GreenCurve &&
           o->BlueCurve == BlueCurve && o->ShowClipping == ShowClipping;
}

CCurves::CCurves() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

namespace {

// Maps the rows of the source through the tables.
template <class T, int Step, int RI, int GI, int BI>
bool MapRows(const CDIBPtr& output, const CDIBPtr& source, const CCurvesParams& p, const T* tR, const T* tG,
             const T* tB, int M) {
    const int w = source->GetWidth(), h = source->GetHeight();
    const bool clip = p.ShowClipping != 0;
    return ForEachFilterRow(
        0, h, h, p.ProgressCallback, p.ProgressUserData,
        [&](int y) {
            const T* in = reinterpret_cast<const T*>(source->GetScanLine(y));
            T* out = reinterpret_cast<T*>(output->GetScanLine(y));
            if (clip) MapRow<T, Step, RI, GI, BI, true>(in, out, w, tR, tG, tB, M);
            else MapRow<T, Step, RI, GI, BI, false>(in, out, w, tR, tG, tB, M);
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
    if (wide) return MapRows<T, 4, 0, 1, 2>(output, source, p, tR.data(), tG.data(), tB.data(), M);
    if (source->GetBitCount() == 32) return MapRows<T, 4, 2, 1, 0>(output, source, p, tR.data(), tG.data(), tB.data(), M);
    return MapRows<T, 3, 2, 1, 0>(output, source, p, tR.data(), tG.data(), tB.data(), M);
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
