#include "common/pimage/raw/skin_lip_curves.h"

#include <algorithm>

#include "common/pimage/bitmap/dib_pixels.h"

int SkinLipAvoidanceCurves::Update(const Settings& s, int n) {
    if (!Cached) Cached = std::make_unique<Settings>(kDefaults);
    const bool built = !S1.empty() && !L1.empty() && !P1.empty() && !S2.empty() && !L2.empty() && !P2.empty();
    if (*Cached == s && built) return 1;
    n = std::max(n, 1);
    const float N = static_cast<float>(n);
    std::vector<float> lipLow(static_cast<std::size_t>(n)), lipHigh(static_cast<std::size_t>(n));
    auto make = [&](float scale, std::vector<float>& S, std::vector<float>& L, std::vector<float>& P) {
        S.resize(static_cast<std::size_t>(n));
        L.resize(static_cast<std::size_t>(n));
        P.resize(static_cast<std::size_t>(n));
        const float skinHeight = s[2] * 0.01f * scale, lipHeight = s[3] * 0.01f * scale;
        FillGaussianCurve(0.054f * N, 0.0f, skinHeight, 0.2f * s[0], S.data(), n);
        FillGaussianCurve(0.001f * N, 0.0f, lipHeight, 0.2f * s[1], lipLow.data(), n);
        FillGaussianCurve(0.999f * N, 0.0f, lipHeight, 0.2f * s[1], lipHigh.data(), n);
        for (std::size_t i = 0; i < L.size(); ++i) {
            L[i] = std::max(lipLow[i], lipHigh[i]);
            P[i] = 1.0f - std::max(S[i], L[i]);
        }
    };
    make(1.0f, S1, L1, P1);
    make(0.33333334f, S2, L2, P2);
    *Cached = s;
    return 1;
}
