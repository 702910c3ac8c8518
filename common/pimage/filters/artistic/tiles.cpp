#include "common/pimage/filters/artistic/tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/par/crt_rand.h"

using namespace artistic;

namespace {

bool Check24(const CDIBPtr& output, const CDIBPtr& source) {
    return !output.IsEmpty() && !source.IsEmpty() && source->GetBitCount() == 24 && output->GetBitCount() == 24 &&
           output->GetWidth() == source->GetWidth() && output->GetHeight() == source->GetHeight();
}

// Distance from v to the nearest edge of the crossings of a strip: the set A
// holds P, P + S, 3P, 3P + S, ... (odd multiples of P and each plus S); the
// set B holds S, 2P, 2P + S, 4P, 4P + S, ... Only the members around v can be
// nearest.
long long NearestEdgeDistance(long long v, long long P, long long S, bool setA) {
    long long best = -1;
    auto consider = [&](long long e) {
        const long long d = e > v ? e - v : v - e;
        if (best < 0 || d < best) best = d;
    };
    if (!setA) consider(S);
    const long long k = v / P;
    for (long long m = std::max(0LL, k - 2); m <= k + 2; ++m) {
        const bool odd = (m % 2) == 1;
        if (m == 0) continue;
        if (setA == odd) {
            consider(m * P);
            consider(m * P + S);
        }
    }
    return best;
}

}  // namespace

bool CWeaveParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CWeaveParams*>(&other);
    return o && o->StripWidth == StripWidth && o->GapWidth == GapWidth && o->BGColor == BGColor;
}

CDIBPtr CWeave::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CWeaveParams*>(&baseParams);
    if (!params) return {};
    return RunCommon(source, *params, false, kSourcePalette,
                     [&](const CDIBPtr& out, const CDIBPtr& src) { return Process(out, src, *params); });
}

bool CWeave::Process(const CDIBPtr& output, const CDIBPtr& source, const CWeaveParams& p) {
    if (!Check24(output, source)) return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    if (H <= 0) return true;
    // Settings are not clamped; sizes beyond the picture behave as one strip.
    const int S = TruncClamp(std::min(W, H) * static_cast<double>(p.StripWidth) * 0.001, -(1 << 30), 1 << 30);
    int G = TruncClamp(p.GapWidth * (S * 0.004), -(1 << 30), 1 << 30);
    if (G > 0 && G % 2 == 1) ++G;
    G = std::max(G, 2);
    const Rows24 out(output), src(source);
    if (S < 1) {
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) PutColor(out.Pixel(x, y), p.BGColor);
            if (!Report(p, y, H)) return false;
        }
        return true;
    }
    const long long P = static_cast<long long>(S) + G;
    const int u = static_cast<int>(S * 0.5);
    for (int y = 0; y < H; ++y) {
        const long long r = y / P;
        const bool inRowStrip = y % P < S;
        for (int x = 0; x < W; ++x) {
            std::uint8_t* d = out.Pixel(x, y);
            const long long c = x / P;
            const bool inColStrip = x % P < S;
            if (!inRowStrip && !inColStrip) {
                PutColor(d, p.BGColor);
                continue;
            }
            long long dist;
            if (inColStrip && (!inRowStrip || (r + c) % 2 == 0))
                dist = NearestEdgeDistance(y, P, S, c % 2 == 0);
            else
                dist = NearestEdgeDistance(x, P, S, r % 2 == 1);
            std::memcpy(d, src.Pixel(x, y), 3);
            if (dist < u) {
                const double shade = -204.0 * std::pow(0.3, 4.0 - (1.0 - static_cast<double>(dist) / u) * 4.0);
                OffsetPixelLevels(d, static_cast<int>(shade));
            }
        }
        if (!Report(p, y, H)) return false;
    }
    return true;
}

bool CPixelateParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CPixelateParams*>(&other);
    return o && o->HorizontalWidth == HorizontalWidth && o->VerticalWidth == VerticalWidth && o->Square == Square;
}

CDIBPtr CPixelate::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CPixelateParams*>(&baseParams);
    if (!params) return {};
    return RunCommon(source, *params, false, kSourcePalette,
                     [&](const CDIBPtr& out, const CDIBPtr& src) { return Process(out, src, *params); });
}

bool CPixelate::Process(const CDIBPtr& output, const CDIBPtr& source, const CPixelateParams& p) {
    if (!Check24(output, source)) return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    const double D = Diagonal(W, H);
    const int bw = std::max(1, static_cast<int>(ClampInt(p.HorizontalWidth, 1, 100) * D * 0.001));
    const int bh = p.Square ? bw : std::max(1, static_cast<int>(ClampInt(p.VerticalWidth, 1, 100) * D * 0.001));
    const Rows24 out(output), src(source);
    for (long long y0 = 0; y0 < H; y0 += bh) {
        const int yEnd = static_cast<int>(std::min<long long>(y0 + bh, H));
        for (long long x0 = 0; x0 < W; x0 += bw) {
            const int xEnd = static_cast<int>(std::min<long long>(x0 + bw, W));
            std::uint64_t sum[3] = {0, 0, 0};
            for (int y = static_cast<int>(y0); y < yEnd; ++y)
                for (int x = static_cast<int>(x0); x < xEnd; ++x) {
                    const std::uint8_t* s = src.Pixel(x, y);
                    sum[0] += s[0], sum[1] += s[1], sum[2] += s[2];
                }
            const std::uint64_t n = static_cast<std::uint64_t>(yEnd - y0) * static_cast<std::uint64_t>(xEnd - x0);
            const std::uint8_t mean[3] = {static_cast<std::uint8_t>(sum[0] / n), static_cast<std::uint8_t>(sum[1] / n),
                                          static_cast<std::uint8_t>(sum[2] / n)};
            for (int y = static_cast<int>(y0); y < yEnd; ++y)
                for (int x = static_cast<int>(x0); x < xEnd; ++x) std::memcpy(out.Pixel(x, y), mean, 3);
        }
        if (!Report(p, static_cast<int>(y0), H)) return false;
    }
    return true;
}

bool CScatteredTilesParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CScatteredTilesParams*>(&other);
    return o && o->HorizontalWidth == HorizontalWidth && o->VerticalWidth == VerticalWidth && o->Square == Square &&
           o->ScatterAmount == ScatterAmount && o->BGColor == BGColor && o->RandomSeed == RandomSeed;
}

CDIBPtr CScatteredTiles::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CScatteredTilesParams*>(&baseParams);
    if (!params) return {};
    return RunCommon(source, *params, false, kSourcePalette,
                     [&](const CDIBPtr& out, const CDIBPtr& src) { return Process(out, src, *params); });
}

bool CScatteredTiles::Process(const CDIBPtr& output, const CDIBPtr& source, const CScatteredTilesParams& p) {
    if (!Check24(output, source)) return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    const double D = Diagonal(W, H);
    const int tw = std::max(1, static_cast<int>(ClampInt(p.HorizontalWidth, 1, 1000) * D * 0.0001));
    const int th = p.Square ? tw : std::max(1, static_cast<int>(ClampInt(p.VerticalWidth, 1, 1000) * D * 0.0001));
    // The draw divides 32767 by the range: a range above it is held there.
    const int s = std::clamp(static_cast<int>(ClampInt(p.ScatterAmount, 1, 1000) * D * 0.0003), 1, crt::kRandMax);
    crt::Rand rand(static_cast<std::uint32_t>(ClampInt(p.RandomSeed, 1, 999)));
    const Rows24 out(output), src(source);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) PutColor(out.Pixel(x, y), p.BGColor);
    for (long long y0 = 0; y0 < H; y0 += th) {
        for (long long x0 = 0; x0 < W; x0 += tw) {
            const long long o = rand() / (crt::kRandMax / s) - s / 2;
            for (long long i = 0; i < th && y0 + i < H; ++i) {
                const long long ty = y0 + i + o;
                if (ty < 0 || ty >= H) continue;
                for (long long j = 0; j < tw && x0 + j < W; ++j) {
                    const long long tx = x0 + j + o;
                    if (tx < 0 || tx >= W) continue;
                    std::uint8_t* d = out.Pixel(static_cast<int>(tx), static_cast<int>(ty));
                    if (i == 0 || i == th - 1 || j == 0 || j == tw - 1)
                        PutColor(d, p.BGColor);
                    else
                        std::memcpy(d, src.Pixel(static_cast<int>(x0 + j), static_cast<int>(y0 + i)), 3);
                }
            }
        }
        if (!Report(p, static_cast<int>(y0), H)) return false;
    }
    return true;
}

CDIBPtr CImageFilter::GetPixelateCache(CPixelateParams& params) {
    return GetParamsCache<CPixelate>(kPixelateCacheSlot, params);
}
