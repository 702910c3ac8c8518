#include "common/pimage/filters/select/magic_wand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/color/hsl_model.h"
#include "common/pimage/filters/tone/cubic_spline.h"
#include "platform/par/par.h"

bool CMagicWandSelectorParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CMagicWandSelectorParams*>(&other);
    return o && std::equal(std::begin(ReferenceColor), std::end(ReferenceColor), std::begin(o->ReferenceColor)) &&
           o->Tolerance == Tolerance && o->SeedX == SeedX && o->SeedY == SeedY && o->ColorMetric == ColorMetric &&
           o->Contiguous == Contiguous && o->Soft == Soft;
}

void BuildMagicWandWeightCurve(int* table) {
    static const int kPoints[] = {0, 256, 48, 224, 64, 208, 128, 208, 192, 208, 208, 224, 256, 256};
    CCubicSpline spline;
    spline.SplineInit();
    spline.SplineSetPoints(kPoints, 7);
    spline.ComputeCubicSpline();
    spline.SplineToTable(table, 256.0, 0.0, 256.0, 0.0, 256);
}

MagicWandReference MakeMagicWandReference(const std::uint8_t* bgra) {
    MagicWandReference r{};
    r.B0 = bgra[0], r.G0 = bgra[1], r.R0 = bgra[2], r.A0 = bgra[3];
    r.Y0 = std::trunc(0.3 * r.R0 + 0.59 * r.G0 + 0.11 * r.B0);
    RgbToHsl(r.R0, r.G0, r.B0, &r.H0, &r.S0, &r.L0);
    int curve[256];
    BuildMagicWandWeightCurve(curve);
    for (int i = 0; i < 256; ++i)
        r.W[i] = std::min(1.0f, static_cast<float>(60 - std::min(curve[i], 50)) * 0.02f);
    r.WL = r.W[std::clamp(static_cast<int>(r.L0 * 255.0f), 0, 255)];
    r.WS = r.W[std::clamp(static_cast<int>(r.S0 * 255.0f), 0, 255)];
    return r;
}

namespace {

// The alpha rule of 32-bit sources: -1 when the colour decides, else 0 / 1.
int AlphaRule(const std::uint8_t* p, const MagicWandReference& ref, int bytesPerPixel) {
    if (bytesPerPixel != 4) return -1;
    if (ref.A0 == 0) return p[3] == 0 ? 1 : 0;
    return p[3] == 0 ? 0 : -1;
}

float HueDistance(float H0, float h) {
    return std::min({std::fabs(H0 - (h + 1.0f)), std::fabs(H0 - h), std::fabs(H0 + 1.0f - h)});
}

double Luma(const std::uint8_t* p) { return 0.59 * p[1] + 0.3 * p[2] + 0.11 * p[0]; }

}  // namespace

bool MagicWandMatch(const std::uint8_t* p, const MagicWandReference& ref, int tolerance, int metric,
                    int bytesPerPixel) {
    if (tolerance == 255) return true;
    if (const int a = AlphaRule(p, ref, bytesPerPixel); a >= 0) return a == 1;
    const int R = p[2], G = p[1], B = p[0];
    switch (metric) {
        case 0: {
            float h, s, l;
            RgbToHsl(R, G, B, &h, &s, &l);
            if (h < 0) return false;
            const float t = static_cast<float>(tolerance) * 0.002f;
            return std::fabs(h - ref.H0) < t || (ref.H0 + 1.0f - h) < t || (1.0f - ref.H0 + h) < t;
        }
        case 1: return std::fabs(ref.Y0 - Luma(p)) < tolerance;
        case 2: return std::abs(R - ref.R0) <= tolerance && std::abs(G - ref.G0) <= tolerance &&
                       std::abs(B - ref.B0) <= tolerance;
        case 3: {
            float h, s, l;
            RgbToHsl(R, G, B, &h, &s, &l);
            const float w = h >= 0 ? ref.WL : 1.0f;
            return (1.0f - w) * HueDistance(ref.H0, h) + w * std::fabs(ref.L0 - l) < tolerance / 255.0f;
        }
        default: return false;
    }
}

float MagicWandMembership(const std::uint8_t* p, const MagicWandReference& ref, float sigma, int metric,
                          int bytesPerPixel) {
    if (const int a = AlphaRule(p, ref, bytesPerPixel); a >= 0) return static_cast<float>(a);
    const float D = 2.0f * sigma * sigma;
    const int R = p[2], G = p[1], B = p[0];
    auto e = [](float x) { return std::pow(2.7182817f, x); };
    switch (metric) {
        case 0: {
            float h, s, l;
            RgbToHsl(R, G, B, &h, &s, &l);
            if (h < 0) h = 0.0f;  // a grey counts as hue 0
            const float d = HueDistance(ref.H0, h);
            return e(-(d * d) / D);
        }
        case 1: {
            const float d = static_cast<float>(std::fabs(ref.Y0 - Luma(p)));
            return e(d * d * -1.53787e-5f / D);
        }
        case 2: {
            const float d = static_cast<float>((std::abs(R - ref.R0) + std::abs(G - ref.G0) + std::abs(B - ref.B0)) / 3);
            return e(d * d * -1.53787e-5f / D);
        }
        case 3: {
            float h, s, l;
            RgbToHsl(R, G, B, &h, &s, &l);
            const float w = h >= 0 ? ref.WL : 1.0f;
            const float u = (1.0f - ref.WL) * HueDistance(ref.H0, h) + w * std::fabs(ref.L0 - l) +
                            ref.WS * std::fabs(ref.S0 - s);
            return e(-(u * u) / D);
        }
        default: return 0.0f;
    }
}

CMagicWandSelector::CMagicWandSelector() { m_formats = {kDIB_BGR24, kDIB_BGRA32}; }

namespace {

// The flood fill of the contiguous hard mode, over rows in memory order.
class FloodFill {
public:
    FloodFill(const CDIBPtr& mask, const CDIBPtr& source, const MagicWandReference& ref, int tolerance, int metric)
        : m_mask(mask), m_source(source), m_ref(ref), m_tolerance(tolerance), m_metric(metric),
          m_bpp(source->GetBitCount() / 8), m_w(source->GetWidth()), m_h(source->GetHeight()) {}

    void Run(int x, int row) {
        m_stack.push_back({x, row});
        while (!m_stack.empty()) {
            auto [px, r] = m_stack.back();
            m_stack.pop_back();
            while (px > 0 && Match(px - 1, r)) --px;
            FillRun(px, r);
        }
    }

private:
    bool Match(int x, int r) const {
        return MagicWandMatch(m_source->GetScanLine(r) + static_cast<std::size_t>(x) * m_bpp, m_ref, m_tolerance,
                              m_metric, m_bpp);
    }
    std::uint8_t& Mask(int x, int r) const { return m_mask->GetScanLine(r)[x]; }

    void FillRun(int x, int r) {
        if (Mask(x, r)) return;
        const int next[2] = {r + 1, r - 1};
        for (int nr : next)
            if (nr >= 0 && nr < m_h && !Mask(x, nr) && Match(x, nr)) m_stack.push_back({x, nr});
        bool flag[2] = {false, false};
        for (int i = x; i < m_w; ++i) {
            if (!Match(i, r)) {
                Mask(i, r) = 0;
                return;
            }
            Mask(i, r) = 255;
            for (int j = 0; j < 2; ++j) {
                const int nr = next[j];
                if (nr < 0 || nr >= m_h) continue;
                if (!Mask(i, nr) && !Match(i, nr)) {
                    flag[j] = true;
                } else if (flag[j]) {
                    m_stack.push_back({i, nr});
                    flag[j] = false;
                }
            }
        }
    }

    const CDIBPtr& m_mask;
    const CDIBPtr& m_source;
    const MagicWandReference& m_ref;
    int m_tolerance, m_metric, m_bpp, m_w, m_h;
    std::vector<std::pair<int, int>> m_stack;
};

}  // namespace

bool CMagicWandSelector::Select(const CDIBPtr& mask, const CDIBPtr& source, const CMagicWandSelectorParams& p) {
    if (mask.IsEmpty() || source.IsEmpty()) return false;
    const DIBPixelFormat format = source->GetPixelFormat();
    if (format != kDIB_BGR24 && format != kDIB_BGRA32) return false;
    if (mask->GetBitCount() != 8 || !mask->SameSize(source)) return false;
    const int w = source->GetWidth(), h = source->GetHeight();
    for (int y = 0; y < h; ++y) std::memset(mask->GetScanLine(y), 0, static_cast<std::size_t>(w));
    const int bpp = format == kDIB_BGR24 ? 3 : 4;
    const MagicWandReference ref = MakeMagicWandReference(p.ReferenceColor);
    const int metric = p.Tolerance == 255 ? 1 : p.ColorMetric;
    if (p.Soft && p.Contiguous) return true;  // no caller combines them: nothing is selected
    if (p.Contiguous) {
        if (p.SeedX < 0 || p.SeedX >= w || p.SeedY < 0 || p.SeedY >= h) return true;
        FloodFill(mask, source, ref, p.Tolerance, metric).Run(p.SeedX, h - 1 - p.SeedY);
        return true;
    }
    const float sigma = static_cast<float>(p.Tolerance) * 0.00095f + 0.005f;
    par::For(h, 0, [&](par::BlockContext& block) {
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            const int y = static_cast<int>(yy);
            const std::uint8_t* row = source->GetScanLine(y);
            std::uint8_t* out = mask->GetScanLine(y);
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* px = row + static_cast<std::size_t>(x) * bpp;
                if (p.Soft)
                    out[x] = static_cast<std::uint8_t>(
                        std::clamp(static_cast<int>(MagicWandMembership(px, ref, sigma, metric, bpp) * 255.0f), 0, 255));
                else if (MagicWandMatch(px, ref, p.Tolerance, metric, bpp))
                    out[x] = 255;
            }
        }
    });
    return true;
}

CDIBPtr CMagicWandSelector::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CMagicWandSelectorParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    auto factory = GetDIBFactory();
    CDIBPtr mask = factory ? factory->GetDIB(source->GetWidth(), source->GetHeight(), 8) : CDIBPtr();
    if (!mask.IsEmpty() && !Select(mask, source, *p)) mask.Release();
    ReleaseSource();
    return mask;
}
