#include "common/pimage/filters/texture/add_noise.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "platform/par/crt_rand.h"

bool CAddNoiseParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CAddNoiseParams*>(&other);
    return o && o->Intensity == Intensity && o->ColorProximity == ColorProximity && o->AdjustColor == AdjustColor &&
           o->AdjustArea == AdjustArea && o->MonochromeNoise == MonochromeNoise &&
           o->noiseColorAdjust == noiseColorAdjust && o->noiseSource == noiseSource && o->RandomSeed == RandomSeed &&
           o->FillWithNoise == FillWithNoise;
}

CDIBPtr CAddNoise::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CAddNoiseParams*>(&baseParams);
    if (!params || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    const int w = source->GetWidth(), h = source->GetHeight();
    const unsigned seed = static_cast<unsigned>(std::clamp(params->RandomSeed, 1, 999));
    bool ok = !out.IsEmpty();
    if (ok && params->FillWithNoise) {
        // One generator, drawn row by row in order (256 divides 2^32: the
        // low byte of each output is uniform).
        std::mt19937 mt(seed);
        for (int y = 0; y < h && ok; ++y) {
            std::uint8_t* d = out->GetScanLine(y);
            for (int x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = static_cast<std::uint8_t>(mt() % 256u);
            if (y % 10 == 0 && params->ProgressCallback && params->ProgressCallback(params->ProgressUserData, y, h) == 0)
                ok = false;
        }
    } else if (ok) {
        const int intensity = std::clamp(params->Intensity, 1, 1000);
        const int d = std::clamp(params->ColorProximity, 1, 255);
        const int k = 32767 / (2 * d);
        const bool adjustArea = params->AdjustArea != 0, mono = params->MonochromeNoise != 0,
                   adjustColor = params->AdjustColor != 0;
        const int sr = params->noiseSource & 0xFF, sg = (params->noiseSource >> 8) & 0xFF,
                  sb = (params->noiseSource >> 16) & 0xFF;
        auto divisor = [](std::uint32_t byte) { return 32767 / std::max<int>(1, static_cast<int>(byte & 0xFF)); };
        const int kr = divisor(params->noiseColorAdjust), kg = divisor(params->noiseColorAdjust >> 8),
                  kb = divisor(params->noiseColorAdjust >> 16);
        crt::Rand rnd(seed);
        for (int y = 0; y < h && ok; ++y) {
            const std::uint8_t* s = source->GetScanLine(y);
            std::uint8_t* o = out->GetScanLine(y);
            for (int x = 0; x < w; ++x, s += 3, o += 3) {
                const int B = s[0], G = s[1], R = s[2];
                const int t = adjustArea ? 3 * (std::abs(R - sr) + std::abs(G - sg) + std::abs(B - sb)) : 0;
                if (intensity < t + rnd() / 32) {
                    o[0] = s[0], o[1] = s[1], o[2] = s[2];
                    continue;
                }
                if (mono) {
                    const int n = rnd() / k;
                    o[0] = o[1] = o[2] = static_cast<std::uint8_t>(std::clamp(R + n - d, 0, 255));
                    continue;
                }
                const int nr = rnd() / k, ng = rnd() / k, nb = rnd() / k;
                int er = 0, eg = 0, eb = 0;
                if (adjustColor) er = rnd() / kr, eg = rnd() / kg, eb = rnd() / kb;
                o[1] = static_cast<std::uint8_t>(std::clamp(G + ng + eg - d, 0, 255));
                o[0] = static_cast<std::uint8_t>(std::clamp(B + nb + eb - d, 0, 255));
                o[2] = static_cast<std::uint8_t>(std::clamp(R + nr + er - d, 0, 255));
            }
            if (params->ProgressCallback && params->ProgressCallback(params->ProgressUserData, y, h) == 0) ok = false;
        }
    }
    ReleaseSource();
    return ok ? out : CDIBPtr();
}
