#include "common/pimage/filters/tone/clarity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/pimage/filters/framework/filter_rows.h"

bool CClarityFilterParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CClarityFilterParams*>(&other);
    return o && o->Amount == Amount && o->Radius == Radius;
}

CClarity::CClarity() { m_formats = {kDIB_Gray8, kDIB_Gray16, kDIB_BGR24, kDIB_RGBA64}; }

void CClarity::BuildTables(int levels) {
    if (static_cast<int>(m_weights.size()) == levels) return;
    const int M = levels - 1, knee = levels == 256 ? 128 : 32767;
    m_weights.resize(static_cast<std::size_t>(levels));
    m_response.resize(static_cast<std::size_t>(levels));
    for (int i = 0; i < levels; ++i) {
        const double t = static_cast<double>(i) / M;
        m_weights[i] = std::exp(-(t - 0.5) * (t - 0.5) / (2 * 0.15 * 0.15));
        m_response[i] = i < knee ? std::sin(i * 3.14 / M) : 1.0;
    }
}

namespace {

// The change of one channel: k x sign(d) x D[|d|] x w rounded to the nearest
// whole number (ties to even) in single precision; beyond twice the range
// (and NaN) it is held, as it is clamped afterwards anyway.
int Change(double gain, int d, const double* response, double weight, int M) {
    if (d == 0) return 0;
    const double v = gain * (d > 0 ? 1.0 : -1.0) * response[std::abs(d)] * weight;
    const float f = static_cast<float>(v);
    if (!(f > -2.0f * M)) return std::isnan(f) ? 0 : -2 * M;
    if (f > 2.0f * M) return 2 * M;
    return static_cast<int>(std::nearbyint(f));
}

int RoundLuminance(double v) { return static_cast<int>(std::nearbyint(static_cast<float>(v))); }

}  // namespace

CDIBPtr CClarity::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CClarityFilterParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    const double s = params->ProgressStart, e = params->ProgressEnd;
    const double second = s + 0.1 * (e - s), third = s + 0.7 * (e - s);
    SetCurrentSource(source);
    const int bpp = source->GetBitCount();
    const int w = source->GetWidth(), h = source->GetHeight();
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 64) {
        ReleaseSource();
        return {};
    }
    CDIBPtr out = params->InPlace ? source : AllocateLike(source, w, h);
    if (out.IsEmpty()) {
        ReleaseSource();
        return {};
    }
    const bool wide = bpp == 16 || bpp == 64;
    const int levels = wide ? 65536 : 256, M = levels - 1;
    BuildTables(levels);
    const double gain = params->Amount * (wide ? 16383.75 : 63.75);
    CDIBPtr blurred = GetBlurCache(static_cast<float>(params->Radius), 1, params->ProgressCallback,
                                   params->ProgressUserData, CDIBPtr(), second, third, 1, 1);
    if (blurred.IsEmpty() || blurred->GetWidth() != w || blurred->GetHeight() != h ||
        blurred->GetBitCount() != bpp) {
        ReleaseSource();
        return {};
    }
    // With the output being the source, the source's rows are read before
    // they are written, pixel by pixel.
    const double* W = m_weights.data();
    const double* D = m_response.data();
    auto channel = [&](int value, int blur, double weight) {
        return std::clamp(value + Change(gain, value - blur, D, weight, M), 0, M);
    };
    auto report = [&](int row) {
        if (row % 10 != 0 || !params->ProgressCallback) return true;
        const int percent = static_cast<int>((static_cast<double>(row) / h * (e - third) + third) * 100.0);
        return params->ProgressCallback(params->ProgressUserData, percent, 100) != 0;
    };
    const bool complete = par::For(h, 0, [&](par::BlockContext& block) {
        for (long long row = block.begin(); row < block.end(); ++row) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(row);
            const std::uint8_t* sr = source->GetScanLine(y);
            const std::uint8_t* br = blurred->GetScanLine(y);
            std::uint8_t* dr = out->GetScanLine(y);
            switch (bpp) {
                case 8:
                    for (int x = 0; x < w; ++x) dr[x] = static_cast<std::uint8_t>(channel(sr[x], br[x], W[br[x]]));
                    break;
                case 16: {
                    const auto* s16 = reinterpret_cast<const std::uint16_t*>(sr);
                    const auto* b16 = reinterpret_cast<const std::uint16_t*>(br);
                    auto* d16 = reinterpret_cast<std::uint16_t*>(dr);
                    for (int x = 0; x < w; ++x) d16[x] = static_cast<std::uint16_t>(channel(s16[x], b16[x], W[b16[x]]));
                    break;
                }
                case 24:
                    for (int x = 0; x < w; ++x, sr += 3, br += 3, dr += 3) {
                        const int b = sr[0], g = sr[1], r = sr[2];
                        const double weight = W[std::clamp(RoundLuminance(0.2126 * r + 0.7152 * g + 0.0722 * b), 0, M)];
                        dr[0] = static_cast<std::uint8_t>(channel(b, br[0], weight));
                        dr[1] = static_cast<std::uint8_t>(channel(g, br[1], weight));
                        dr[2] = static_cast<std::uint8_t>(channel(r, br[2], weight));
                    }
                    break;
                default: {
                    const auto* s16 = reinterpret_cast<const std::uint16_t*>(sr);
                    const auto* b16 = reinterpret_cast<const std::uint16_t*>(br);
                    auto* d16 = reinterpret_cast<std::uint16_t*>(dr);
                    for (int x = 0; x < w; ++x, s16 += 4, b16 += 4, d16 += 4) {
                        const int r = s16[0], g = s16[1], b = s16[2], a = s16[3];
                        const double weight = W[std::clamp(RoundLuminance(0.2126 * r + 0.7152 * g + 0.0722 * b), 0, M)];
                        d16[0] = static_cast<std::uint16_t>(channel(r, b16[0], weight));
                        d16[1] = static_cast<std::uint16_t>(channel(g, b16[1], weight));
                        d16[2] = static_cast<std::uint16_t>(channel(b, b16[2], weight));
                        d16[3] = static_cast<std::uint16_t>(a);
                    }
                    break;
                }
            }
            if (block.IsFirst() && !report(y)) block.Cancel();
        }
    });
    ReleaseSource();
    if (!complete) return {};
    return out;
}
