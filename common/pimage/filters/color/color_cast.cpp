#include "common/pimage/filters/color/color_cast.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/pimage/filters/framework/filter_rows.h"
#include "common/pimage/filters/tone/channel_tables.h"

// ---- colour cast ----------------------------------------------------------------

bool CColorCastParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CColorCastParams*>(&other);
    return o && o->Strength == Strength && o->Color[0] == Color[0] && o->Color[1] == Color[1] &&
           o->Color[2] == Color[2];
}

CColorCast::CColorCast() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

int CColorCast::Correct(int v, double k, int top) {
    if (k == 0.0) return v == 0 ? 0 : top;
    return SaturateToInt(v / k, 0, top);
}

CDIBPtr CColorCast::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CColorCastParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    const DIBPixelFormat format = source->GetPixelFormat();
    if (!out.IsEmpty() && format != kDIB_BGR24 && format != kDIB_BGRA32 && format != kDIB_RGBA64) out.Release();
    if (!out.IsEmpty()) {
        const int Rc = p->Color[2], Gc = p->Color[1], Bc = p->Color[0];
        int Y = (306 * Rc + 601 * Gc + 117 * Bc) >> 10;
        if (Y == 0) Y = 1;
        const double f = p->Strength * 0.01;
        const double kR = (Rc * (1.0 / Y) - 1.0) * f + 1.0;
        const double kG = (Gc * (1.0 / Y) - 1.0) * f + 1.0;
        const double kB = (Bc * (1.0 / Y) - 1.0) * f + 1.0;
        const bool wide = format == kDIB_RGBA64;
        const int N = wide ? 65536 : 256, M = N - 1;
        std::vector<std::uint16_t> tR(N), tG(N), tB(N);
        std::uint8_t bR[256], bG[256], bB[256];
        for (int v = 0; v < N; ++v) {
            tR[v] = static_cast<std::uint16_t>(Correct(v, kR, M));
            tG[v] = static_cast<std::uint16_t>(Correct(v, kG, M));
            tB[v] = static_cast<std::uint16_t>(Correct(v, kB, M));
            if (!wide) bR[v] = static_cast<std::uint8_t>(tR[v]), bG[v] = static_cast<std::uint8_t>(tG[v]),
                       bB[v] = static_cast<std::uint8_t>(tB[v]);
        }
        const int w = source->GetWidth(), h = source->GetHeight();
        const int step = source->GetBitCount() / 8;
        const bool ok = ForEachFilterRow(0, h, h, p->ProgressCallback, p->ProgressUserData, [&](int y) {
            if (wide) {
                MapRow<std::uint16_t, 4, 0, 1, 2, false>(reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y)),
                                                         reinterpret_cast<std::uint16_t*>(out->GetScanLine(y)), w,
                                                         tR.data(), tG.data(), tB.data(), M);
            } else if (step == 4) {
                MapRow<std::uint8_t, 4, 2, 1, 0, false>(source->GetScanLine(y), out->GetScanLine(y), w, bR, bG, bB, M);
            } else {
                MapRow<std::uint8_t, 3, 2, 1, 0, false>(source->GetScanLine(y), out->GetScanLine(y), w, bR, bG, bB, M);
            }
        });
        if (!ok) out.Release();
    }
    ReleaseSource();
    return out;
}

// ---- saturation -------------------------------------------------------------------

bool CSaturationParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSaturationParams*>(&other);
    return o && o->Saturation == Saturation;
}

CSaturation::CSaturation() { m_formats = {kDIB_BGR24, kDIB_RGBA64}; }

namespace {
const bool kSaturationBands = (RegisterBandFilter(CSaturation::kFilterId, [] { return std::make_unique<CSaturation>(); }),
                               true);
}  // namespace

CDIBPtr CSaturation::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CSaturationParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    const DIBPixelFormat format = source->GetPixelFormat();
    if (!out.IsEmpty() && format != kDIB_BGR24 && format != kDIB_RGBA64) out.Release();
    if (!out.IsEmpty()) {
        const double f = p->Saturation * 0.01 + 1.0, k = 1.0 - f;
        // Integer weights (truncated), in 256ths.
        const long long wR = SaturateToInt(k * 79.0), wG = SaturateToInt(k * 156.0), wB = SaturateToInt(k * 21.0);
        const bool wide = format == kDIB_RGBA64;
        const int M = wide ? 65535 : 255;
        const int w = source->GetWidth(), h = source->GetHeight();
        auto channel = [&](unsigned c, long long grey) {
            return SaturateToInt(c * f + static_cast<double>(grey), 0, M);
        };
        // One thread per run (the framework runs bands side by side).
        for (int y = 0; y < h; ++y) {
            if (wide) {
                const auto* in = reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y));
                auto* o = reinterpret_cast<std::uint16_t*>(out->GetScanLine(y));
                for (int x = 0; x < w; ++x) {
                    const std::uint16_t* s = in + 4 * x;
                    const long long grey = (wG * s[1] + wB * s[2] + wR * s[0]) >> 8;
                    o[4 * x] = static_cast<std::uint16_t>(channel(s[0], grey));
                    o[4 * x + 1] = static_cast<std::uint16_t>(channel(s[1], grey));
                    o[4 * x + 2] = static_cast<std::uint16_t>(channel(s[2], grey));
                    o[4 * x + 3] = s[3];  // the framework copies the source alpha as well
                }
            } else {
                const std::uint8_t* in = source->GetScanLine(y);
                std::uint8_t* o = out->GetScanLine(y);
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* s = in + 3 * x;
                    const long long grey = (wG * s[1] + wB * s[0] + wR * s[2]) >> 8;
                    o[3 * x] = static_cast<std::uint8_t>(channel(s[0], grey));
                    o[3 * x + 1] = static_cast<std::uint8_t>(channel(s[1], grey));
                    o[3 * x + 2] = static_cast<std::uint8_t>(channel(s[2], grey));
                }
            }
            if (p->ProgressCallback && p->ProgressCallback(p->ProgressUserData, y, h) == 0) {
                out.Release();
                break;
            }
        }
    }
    ReleaseSource();
    return out;
}
