#include "common/pimage/filters/color/vibrance.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "common/pimage/filters/color/hsl_model.h"
#include "common/pimage/filters/framework/filter_rows.h"

void BuildGaussianTable(float centre, float offset, float amplitude, float sigma, float* table, int n) {
    if (n < 1 || !table) return;
    const float twoS2 = 2.0f * sigma * sigma;
    for (int i = 0; i < n; ++i) {
        const float d = static_cast<float>(i) - centre;
        const float e = twoS2 > 0.0f ? std::exp(-(d * d) / twoS2) : (d == 0.0f ? 1.0f : 0.0f);
        table[i] = amplitude * e + offset;
    }
}

bool CVibranceAvoidance::Update(int skinRange, int lipRange, int skinStrength, int lipStrength, int n) {
    const std::array<int, 4> values{skinRange, lipRange, skinStrength, lipStrength};
    const std::size_t size = static_cast<std::size_t>(std::max(n, 0));
    if (values == m_values && !m_positive.empty() && m_positive.size() == size) return true;
    if (n < 1) return false;
    try {
        for (auto* t : {&m_skin, &m_lip, &m_positive, &m_skinNegative, &m_lipNegative, &m_negative})
            t->assign(size, 0.0f);
    } catch (...) {
        return false;
    }
    const float N = static_cast<float>(n);
    std::vector<float> second(size);
    auto build = [&](std::vector<float>& skin, std::vector<float>& lip, std::vector<float>& weights, float scale) {
        const float skinAmp = skinStrength * 0.01f * scale, lipAmp = lipStrength * 0.01f * scale;
        BuildGaussianTable(0.054f * N, 0.0f, skinAmp, skinRange * 0.2f, skin.data(), n);
        BuildGaussianTable(0.001f * N, 0.0f, lipAmp, lipRange * 0.2f, lip.data(), n);
        BuildGaussianTable(0.999f * N, 0.0f, lipAmp, lipRange * 0.2f, second.data(), n);
        for (std::size_t i = 0; i < size; ++i) {
            lip[i] = std::max(lip[i], second[i]);
            weights[i] = 1.0f - std::max(skin[i], lip[i]);
        }
    };
    build(m_skin, m_lip, m_positive, 1.0f);
    build(m_skinNegative, m_lipNegative, m_negative, 0.33333334f);
    m_values = values;
    return true;
}

CVibranceParams::CVibranceParams() {
    SaturationCurve.assign(256, 0);
    HueCurve.assign(256, 0);
    LightnessCurve.assign(256, 0);
}

void CVibranceParams::Init() {
    CFilterParams::Init();
    Strength = Hue = Range = CurveWidth = 0;
    SaturationCurve.assign(256, 0);
    HueCurve.assign(256, 0);
    LightnessCurve.assign(256, 0);
    SkinFilterRange = LipFilterRange = 50;
    SkinAvoidingStrength = LipAvoidingStrength = 85;
    UseHSLCache = 0;
}

bool CVibranceParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CVibranceParams*>(&other);
    return o && o->Strength == Strength && o->Hue == Hue && o->Range == Range &&
           o->SaturationCurve == SaturationCurve && o->HueCurve == HueCurve && o->LightnessCurve == LightnessCurve &&
           o->CurveWidth == CurveWidth && o->SkinFilterRange == SkinFilterRange &&
           o->LipFilterRange == LipFilterRange && o->SkinAvoidingStrength == SkinAvoidingStrength &&
           o->LipAvoidingStrength == LipAvoidingStrength && o->UseHSLCache == UseHSLCache;
}

CVibrance::CVibrance() : m_avoidance(std::make_unique<CVibranceAvoidance>()) {
    m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64};
}

namespace {

// Nearest integer, ties to even (the default rounding mode).
inline long long RoundEven(double v) {
    if (!(v > -4.0e18 && v < 4.0e18)) return std::isnan(v) ? 0 : (v < 0 ? -4000000000000000000LL : 4000000000000000000LL);
    return std::llrint(v);
}

struct VibranceSetup {
    int v;
    float f;
    const float* W;
    const int* sat;
    const int* hue;
    const int* light;
    int M;
    bool wide;
};

// One pixel (red, green, blue in 0 .. M) with its hue, saturation, lightness.
void AdjustPixel(const VibranceSetup& s, int R, int G, int B, float H, float S, float L, int out[3]) {
    out[0] = R, out[1] = G, out[2] = B;
    if (H <= -1.0f) return;  // grey: unchanged
    const int k = static_cast<int>(std::clamp<long long>(RoundEven(static_cast<double>(H * 255.0f)), 0, 255));
    const int sa = s.sat[k], hs = s.hue[k];
    if (sa != 0 || hs != 0 || s.v != 0) {
        float U = sa < 0 ? (static_cast<float>(sa) * 0.01f + 1.0f) * S : (static_cast<float>(sa) * 0.015625f + 1.0f) * S;
        if (s.v != 0) {
            const float w = s.f * s.W[k];
            U = s.f > 0 ? ((1.0f - S) * w + 1.0f) * U : w * 0.4f * S + U;
        }
        const bool lowered = S > U;
        const float S2 = lowered ? S : std::min(U, 1.0f);
        if (hs != 0 || !lowered) {
            float H2 = H - static_cast<float>(hs) / 256.0f;
            if (H2 < 0.0f) H2 += 1.0f;
            if (H2 > 1.0f) H2 -= 1.0f;
            H2 = std::clamp(H2, 0.0f, 1.0f);
            if (s.wide) HslToRgb16(H2, S2, L, &out[0], &out[1], &out[2]);
            else HslToRgb(H2, S2, L, &out[0], &out[1], &out[2]);
        }
        if (lowered) {
            const float X = std::max(U, 0.0f) / S;
            const double c = 1.0 - static_cast<double>(X);
            const long long aR = RoundEven(c * 79.0), aG = RoundEven(c * 156.0), aB = RoundEven(c * 21.0);
            const long long grey = (aR * out[0] + aG * out[1] + aB * out[2]) >> 8;
            for (int i = 0; i < 3; ++i)
                out[i] = static_cast<int>(std::clamp<long long>(
                    RoundEven(static_cast<double>(static_cast<float>(out[i]) * X + static_cast<float>(grey))), 0, s.M));
        }
    }
    const int lc = s.light[k];
    if (lc != 0) {
        const double t = 2.0 * lc * (s.wide ? 256.0 : 1.0);
        const double y = L > 0.5f ? 1.04 - (1.0 - L) * 2.6 : 1.04 - L * 2.6;
        const double d = (1.0 - 0.2 * std::pow(4.8, y)) * t * S;
        const long long add = RoundEven(d);
        for (int i = 0; i < 3; ++i) out[i] = static_cast<int>(std::clamp<long long>(out[i] + add, 0, s.M));
    }
}

}  // namespace

bool CVibrance::AdjustRows(const CDIBPtr& output, const CDIBPtr& source, const CVibranceParams& p, bool wide) {
    if (p.SaturationCurve.size() < 256 || p.HueCurve.size() < 256 || p.LightnessCurve.size() < 256) return false;
    const int v = std::clamp(p.Strength, -100, 100);
    float f = static_cast<float>(v) * 0.01f;
    f = f > 0 ? 2.0f * f : (f < 0 ? 3.0f * f : f);
    const HSLEntry* table = nullptr;
    if (p.UseHSLCache) {
        table = GetHSLTable(p.ProgressCallback, p.ProgressUserData);
        if (!table) return false;
    }
    if (!m_avoidance->Update(p.SkinFilterRange, p.LipFilterRange, p.SkinAvoidingStrength, p.LipAvoidingStrength, 256))
        return false;
    const VibranceSetup s{v,
                          f,
                          m_avoidance->Weights(f >= 0).data(),
                          p.SaturationCurve.data(),
                          p.HueCurve.data(),
                          p.LightnessCurve.data(),
                          wide ? 65535 : 255,
                          wide};
    const int w = source->GetWidth(), h = source->GetHeight();
    const int step = source->GetBitCount() / 8;
    std::atomic<int> rowsDone{0};
    return par::For(h, 0, [&](par::BlockContext& block) {
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            const HSLEntry* hsl = table ? table + static_cast<std::size_t>(y) * w : nullptr;
            int out[3];
            if (wide) {
                const auto* in = reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y));
                auto* o = reinterpret_cast<std::uint16_t*>(output->GetScanLine(y));
                for (int x = 0; x < w; ++x) {
                    const std::uint16_t* px = in + 4 * x;
                    float H, S, L;
                    if (hsl) H = hsl[x].hue, S = hsl[x].saturation, L = hsl[x].lightness;
                    else RgbToHsl16(px[0], px[1], px[2], &H, &S, &L);
                    AdjustPixel(s, px[0], px[1], px[2], H, S, L, out);
                    o[4 * x] = static_cast<std::uint16_t>(out[0]);
                    o[4 * x + 1] = static_cast<std::uint16_t>(out[1]);
                    o[4 * x + 2] = static_cast<std::uint16_t>(out[2]);
                    o[4 * x + 3] = px[3];
                }
            } else {
                const std::uint8_t* in = source->GetScanLine(y);
                std::uint8_t* o = output->GetScanLine(y);
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* px = in + step * x;
                    std::uint8_t* d = o + step * x;
                    if (step == 4) d[3] = px[3];
                    float H, S, L;
                    if (hsl) H = hsl[x].hue, S = hsl[x].saturation, L = hsl[x].lightness;
                    else RgbToHsl(px[2], px[1], px[0], &H, &S, &L);
                    AdjustPixel(s, px[2], px[1], px[0], H, S, L, out);
                    d[0] = static_cast<std::uint8_t>(out[2]);
                    d[1] = static_cast<std::uint8_t>(out[1]);
                    d[2] = static_cast<std::uint8_t>(out[0]);
                }
            }
            const int done = rowsDone.fetch_add(1, std::memory_order_relaxed) + 1;
            if (p.ProgressCallback && block.IsFirst() && p.ProgressCallback(p.ProgressUserData, done, h) == 0)
                block.Cancel();
        }
    });
}

bool CVibrance::AdjustRows8(const CDIBPtr& output, const CDIBPtr& source, const CVibranceParams& p) {
    return AdjustRows(output, source, p, false);
}

bool CVibrance::AdjustRows16(const CDIBPtr& output, const CDIBPtr& source, const CVibranceParams& p) {
    return AdjustRows(output, source, p, true);
}

CDIBPtr CVibrance::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CVibranceParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    if (!out.IsEmpty()) {
        const DIBPixelFormat format = source->GetPixelFormat();
        bool ok = false;
        if (format == kDIB_BGR24 || format == kDIB_BGRA32) ok = AdjustRows8(out, source, *p);
        else if (format == kDIB_RGBA64) ok = AdjustRows16(out, source, *p);
        if (!ok) out.Release();
    }
    ReleaseSource();
    return out;
}
