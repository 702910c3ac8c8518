#include "common/pimage/filters/color/advanced_color_processor.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "common/pimage/filters/develop/selective_adjustments.h"
#include "platform/par/par.h"

namespace {

constexpr float kAnchors[8] = {0, 47, 80, 143, 195, 235, 280, 327};

inline float SrgbToLinear(float x) {
    return x > 0.04045f ? std::pow(x * 0.94786733f + 0.052132703f, 2.4f) : x * 0.07739938f;
}

inline float LinearToSrgb(float x) {
    // A value that is not 0 or more (NaN included) becomes 0.
    if (!(x >= 0.0f)) x = 0.0f;
    if (x > 1.0f) x = 1.0f;
    return x > 0.0031308f ? 1.055f * std::pow(x, 0.41666666f) - 0.055f : 12.92f * x;
}

inline int RoundEven(float v) { return static_cast<int>(std::nearbyint(v)); }

struct Lab {
    float J, s, h;
};

Lab Forward(const CIECAM02Model& model, float r, float g, float b) {
    r = SrgbToLinear(r);
    g = SrgbToLinear(g);
    b = SrgbToLinear(b);
    const float X = 0.4124f * r + 0.3576f * g + 0.1805f * b;
    const float Y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float Z = 0.0193f * r + 0.1192f * g + 0.9505f * b;
    const CIECAM02Appearance a = CIECAM02Forward(model, X, Y, Z);
    return {static_cast<float>(a.J), static_cast<float>(a.s), static_cast<float>(a.h)};
}

void Reverse(const CIECAM02Model& model, float J, float s, float h, float rgb[3]) {
    double dX, dY, dZ;
    CIECAM02Reverse(model, J, s, h, dX, dY, dZ);
    const float X = static_cast<float>(dX), Y = static_cast<float>(dY), Z = static_cast<float>(dZ);
    rgb[0] = LinearToSrgb(3.2406f * X - 1.5372f * Y - 0.4986f * Z);
    rgb[1] = LinearToSrgb(-0.9689f * X + 1.8758f * Y + 0.0415f * Z);
    rgb[2] = LinearToSrgb(0.0557f * X - 0.204f * Y + 1.057f * Z);
}

// Hue position of the processor's scale (hue less 32 degrees, 0 .. 1) and
// its three bells.
struct HueBells {
    float m;
    int index;
    float e1, e2, e3;
    float damp;
};

HueBells Bells(float h, float s) {
    HueBells hb;
    hb.m = std::fmod(h * 0.0027777778f + 0.9111111f, 1.0f);
    hb.index = std::clamp(RoundEven(255.0f * hb.m), 0, 255);
    const float m = hb.m;
    hb.e1 = std::exp(-15.0f * (m - 0.0833333f) * (m - 0.0833333f));
    const float d2 = 0.5f - std::fabs(m - 0.4f);
    hb.e2 = std::exp(-15.0f * d2 * d2);
    hb.e3 = std::exp(-15.0f * (m - 0.75f) * (m - 0.75f));
    hb.damp = 1.0f - hb.e3 * std::max(0.0f, (s - 50.0f) * 0.02f);
    return hb;
}

// Lightness, saturation change and hue of one colour after the adjustments.
struct Adjusted {
    float J, s, h;
};

struct AdjustInput {
    float J, s, h;     // appearance of the colour (s and h after the tint)
    HueBells bells;
    float light;       // lightness exponent
    float sat;         // saturation amount
    float vibrance;
    float hueShift;    // 1.0 = 45 degrees
    float contrast;    // contrast weight
    float balance;     // balance value selecting the curve
    float mix;
    float offset;
};

Adjusted Adjust(const AdjustInput& in, const std::vector<std::array<int, 256>>& curves) {
    const float J1 = ApplyLightnessPower(in.J, in.light);
    // Clamp before converting: a large lightness exponent overflows int.
    const float nf = 32.722637f * J1;
    const int n = !(nf > 0.0f) ? 0 : nf >= 255.0f ? 255 : static_cast<int>(nf);
    // Balance values beyond -1 .. 1 use the end curves.
    const float rowf = std::clamp(-100.0f * in.balance, -100.0f, 100.0f);
    const int row = 100 - static_cast<int>(rowf);
    const float J2 = n + (curves[row][n] - n) * in.contrast;
    const float Jout = J2 / 256.0f * CAdvancedColorProcessor::kWhiteJ * in.mix + in.offset;

    const float s = in.s;
    const HueBells& hb = in.bells;
    float dv = 0.0f;
    const float v = in.vibrance;
    if (v != 0.0f) {
        const float bell = std::min(0.9f, 0.9f * hb.e2 + 0.4f * hb.e1);
        float f;
        if (v > 0.0f) f = std::max(0.0f, 1.0f - bell) * v * hb.damp + 1.0f;
        else f = std::max(0.0f, std::max(0.0f, 1.0f - bell / 3.0f) * v * 1.5f + 1.0f);
        dv = f * s - s;
    }
    float ds = 0.0f;
    if (in.sat > 0.0f) ds = (std::max(0.0f, 1.0f - (0.2f * hb.e2 + 0.1f * hb.e1)) * in.sat * 0.5f + 1.0f) * s - s;
    else if (in.sat < 0.0f) ds = std::max(0.0f, in.sat + 1.0f) * s - s;
    const float d = std::clamp(ds + dv, std::min(ds, dv), std::max(ds, dv));
    return {Jout, s + d, 45.0f * in.hueShift + in.h};
}

}  // namespace

CAdvancedColorProcessorParams::CAdvancedColorProcessorParams()
    : CurveValuesHue(256, 0),
      CurveValuesSaturation(256, 0),
      CurveValuesBrightness(256, 0),
      BandValuesHue(8, 0.0f),
      BandValuesSaturation(8, 0.0f),
      BandValuesBrightness(8, 0.0f),
      BandValuesContrast(8, 0.0f),
      BandValuesBalance(8, 0.0f) {}

bool CAdvancedColorProcessorParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CAdvancedColorProcessorParams*>(&other);
    return o && CFilterParams::Equals(other) && o->Mode == Mode && o->Saturation == Saturation &&
           o->Vibrance == Vibrance && o->CurveValuesHue == CurveValuesHue &&
           o->CurveValuesSaturation == CurveValuesSaturation && o->CurveValuesBrightness == CurveValuesBrightness &&
           o->BandValuesHue == BandValuesHue && o->BandValuesSaturation == BandValuesSaturation &&
           o->BandValuesBrightness == BandValuesBrightness && o->BandValuesContrast == BandValuesContrast &&
           o->BandValuesBalance == BandValuesBalance && o->TintAmount == TintAmount && o->TintHue == TintHue &&
           o->Red == Red && o->Blue == Blue && o->Green == Green && o->Brightness == Brightness &&
           o->ReservedTail == ReservedTail;
}

std::array<float, 256> BuildHueBandTable(const std::vector<float>& q) {
    std::array<float, 256> T{};
    for (int i = 0; i <= 8; ++i) {
        const float w = q.at(i % 8);
        const float B = i == 0 ? -33.0f : kAnchors[i - 1] + 10.0f;
        const float C = i == 8 ? 360.0f : kAnchors[i] - 10.0f;
        for (int n = 0; n < 256; ++n) {
            const float e = n * 1.40625f;
            if (e < B) T[n] += w * std::pow(2.7182817f, -0.005f * (B - e) * (B - e));
            else if (e > C) T[n] += w * std::pow(2.7182817f, -0.005f * (e - C) * (e - C));
            else T[n] += w;
        }
    }
    for (int n = 0; n < 256; ++n) {
        const float e = n * 1.40625f;
        int k = 0;
        for (int a = 1; a < 8; ++a)
            if (std::fabs(kAnchors[a] - e) < std::fabs(kAnchors[k] - e)) k = a;
        const float a = q.at(k), b = q.at(k == 7 ? 0 : k + 1);
        T[n] = std::min(std::max(T[n], std::min(a, b)), std::max(a, b));
    }
    return T;
}

float ApplyLightnessPower(float J, float p) {
    if (p > 0.0f) return std::pow(0.1f * J, 1.0f - 0.6f * p) * 10.0f * std::pow(2.0f, 1.2f * p);
    if (p < 0.0f) return std::pow(0.1f * J, 1.0f - 0.4f * p * J) * 10.0f * std::pow(2.0f, 0.5f * p * J);
    return J;
}

CAdvancedColorProcessor::CAdvancedColorProcessor()
    : m_skin(std::make_unique<CSkinFilter>()),
      m_model(CreateCIECAM02Model(100.0f * 0.95047f, 100.0, 100.0f * 1.08883f, 20, 4, 1, 1.0)),
      m_curves(201) {
    for (int k = 0; k <= 200; ++k) BuildBalanceCurve(m_curves[k].data(), 32, k - 100, 256);
}

CAdvancedColorProcessor::~CAdvancedColorProcessor() { FreeCIECAM02Model(m_model); }

int CAdvancedColorProcessor::Prepare(const CAdvancedColorProcessorParams& params, bool sixteenBit, int /*colorSpace*/,
                                     bool /*fourInputs*/) {
    m_params = std::make_unique<CAdvancedColorProcessorParams>(params);
    const auto& p = *m_params;
    if (p.BandValuesHue.empty() || p.BandValuesSaturation.empty() || p.BandValuesBrightness.empty() ||
        p.BandValuesContrast.empty() || p.BandValuesBalance.empty())
        throw std::out_of_range("CAdvancedColorProcessor::Prepare: empty band vector");
    m_hueTable = BuildHueBandTable(p.BandValuesHue);
    m_saturationTable = BuildHueBandTable(p.BandValuesSaturation);
    m_brightnessTable = BuildHueBandTable(p.BandValuesBrightness);
    m_contrastTable = BuildHueBandTable(p.BandValuesContrast);
    m_balanceTable = BuildHueBandTable(p.BandValuesBalance);

    m_sixteenBit = sixteenBit;
    m_maxValue = sixteenBit ? 65535 : 255;
    m_maxValueF = static_cast<float>(m_maxValue);
    m_scale = m_maxValueF + 0.5f;
    m_mode = p.Mode;

    if (m_mode != 0) {
        constexpr size_t kSamples = size_t(kGridPoints) * kGridPoints * kGridPoints * 3;
        if (!m_table) {
            try {
                m_samples.assign(kSamples, 0);
            } catch (const std::bad_alloc&) {
                m_samples.clear();
                return 0;
            }
            const int points[3] = {kGridPoints, kGridPoints, kGridPoints};
            m_table = CreateTableInterpolation(points, 3, 3, m_samples.data(), 0);
            if (!m_table) return 0;
        }
        CIECAM02Model* model = CreateCIECAM02Model(100.0f * 0.95047f, 100.0, 100.0f * 1.08883f, 20, 4, 1, 1.0);
        const float bwOffset = p.ChannelMixActive() ? p.Brightness * 0.030679725f : 0.0f;
        par::For(kGridPoints, 1, [&](par::BlockContext& ctx) {
            for (long long i = ctx.begin(); i < ctx.end(); ++i) ComputeTableRow(*model, static_cast<int>(i), bwOffset);
        });
        FreeCIECAM02Model(model);
        return 1;
    }

    m_saturationPercent = static_cast<int>(p.Saturation * 100.0f + 0.5f);
    m_vibrance = p.Vibrance;
    if (m_skinEntries != 256) {
        if (!m_skin->Build(50, 50, 85, 85, 256)) return 0;
        m_skinEntries = 256;
    }
    m_curveHue.fill(0);
    m_curveSaturation.fill(0);
    m_curveBrightness.fill(0);
    std::copy_n(p.CurveValuesHue.begin(), std::min<size_t>(256, p.CurveValuesHue.size()), m_curveHue.begin());
    std::copy_n(p.CurveValuesSaturation.begin(), std::min<size_t>(256, p.CurveValuesSaturation.size()),
                m_curveSaturation.begin());
    std::copy_n(p.CurveValuesBrightness.begin(), std::min<size_t>(256, p.CurveValuesBrightness.size()),
                m_curveBrightness.begin());
    m_curvesNonZero = false;
    for (int n = 0; n < 256; ++n)
        if (m_curveHue[n] || m_curveSaturation[n] || m_curveBrightness[n]) m_curvesNonZero = true;
    return 1;
}

void CAdvancedColorProcessor::ComputeTableRow(const CIECAM02Model& model, int i, float bwOffset) {
    const auto& p = *m_params;
    const bool mixActive = p.ChannelMixActive();
    for (int j = 0; j < kGridPoints; ++j)
        for (int k = 0; k < kGridPoints; ++k) {
            const float step = 1.0f / 27.0f;
            Lab lab = Forward(model, i * step, j * step, k * step);
            const HueBells hb = Bells(lab.h, lab.s);
            const int c = hb.index;
            AdjustInput in{lab.J, lab.s, lab.h, hb, 0, 0, p.Vibrance, 0, m_contrastTable[c], m_balanceTable[c], 1.0f,
                           bwOffset};
            float sat = p.Saturation;
            if (sat > 0.0f) sat *= hb.damp;
            in.light = lab.s * lab.s * m_brightnessTable[c] * 0.0001f;
            if (m_mode == 1) {
                sat += m_saturationTable[c];
                in.hueShift = m_hueTable[c];
            } else if (m_mode == 2) {
                if (mixActive) {
                    const int L0 = static_cast<int>(1.0017858f * k + 2.732143f * i + 5.3732142f * j + 0.5f);
                    in.mix = 0.0f;
                    if (L0 != 0) {
                        const int G = std::clamp(
                            static_cast<int>((p.Blue * k + p.Red * i + p.Green * j) * 0.09107143f + 0.5f), 0, 255);
                        in.mix = static_cast<float>(G) / L0;
                    }
                }
                if (in.light < 0.0f) in.light *= 2.0f;
                if (p.TintAmount != 0.0f) {
                    in.s *= p.TintAmount;
                    in.h = p.TintHue + 32.0f;
                } else {
                    in.s = 0.0f;
                }
                sat = 0.0f;
            }
            in.sat = sat;
            const Adjusted out = Adjust(in, m_curves);
            float rgb[3];
            Reverse(model, out.J, out.s, out.h, rgb);
            uint16_t v[3];
            for (int ch = 0; ch < 3; ++ch)
                v[ch] = static_cast<uint16_t>(std::clamp(static_cast<int>(65535.0f * rgb[ch] + 0.5f), 0, 65535));
            if (!(out.s > 0.0f)) v[0] = v[2] = v[1];
            uint16_t* node = m_samples.data() + ((size_t(i) * kGridPoints + j) * kGridPoints + k) * 3;
            node[0] = v[0];
            node[1] = v[1];
            node[2] = v[2];
        }
}

void CAdvancedColorProcessor::BuildSelectiveTables(const std::vector<CSelectiveAdjustmentGroup>& groups) {
    for (auto& group : m_selective)
        for (auto& list : group) list.clear();
    static const float kScale[4] = {0.01f, 0.02f, 0.01f, 0.01f};
    for (size_t g = 0; g < std::min<size_t>(3, groups.size()); ++g) {
        for (const CSelectiveAdjustment& adj : groups[g].Adjustments) {
            const bool used = adj.Mask && adj.Enabled && adj.HasBandAdjustments();
            for (int kind = 0; kind < 4; ++kind) {
                if (!used) {
                    m_selective[g][kind].push_back(HueTable{});
                    continue;
                }
                std::vector<float> bands(8);
                for (int b = 0; b < 8; ++b) bands[b] = adj.Bands[kind * 8 + b] * kScale[kind];
                m_selective[g][kind].push_back(BuildHueBandTable(bands));
            }
        }
    }
}

void CAdvancedColorProcessor::ProcessPixel(int& r, int& g, int& b) const {
    if (m_mode != 0) LookupColorTable(r, g, b);
    else ProcessPixelHsl(r, g, b, m_saturationPercent, 0, {}, {}, {});
}

void CAdvancedColorProcessor::LookupColorTable(int& r, int& g, int& b) const {
    r = std::clamp(r, 0, m_maxValue);
    g = std::clamp(g, 0, m_maxValue);
    b = std::clamp(b, 0, m_maxValue);
    if (!m_table) return;  // nothing baked yet: colours pass unchanged
    uint16_t in[3], out[3];
    if (m_sixteenBit) {
        in[0] = static_cast<uint16_t>(r), in[1] = static_cast<uint16_t>(g), in[2] = static_cast<uint16_t>(b);
    } else {
        in[0] = static_cast<uint16_t>(r * 256 + 127);
        in[1] = static_cast<uint16_t>(g * 256 + 127);
        in[2] = static_cast<uint16_t>(b * 256 + 127);
    }
    m_table->Evaluate(*m_table, in, out);
    if (m_sixteenBit) {
        r = out[0], g = out[1], b = out[2];
    } else {
        r = out[0] >> 8, g = out[1] >> 8, b = out[2] >> 8;
    }
}

void CAdvancedColorProcessor::RebuildHsl(int& r, int& g, int& b, float H, float l, float S) const {
    if (S == 0.0f) {
        r = g = b = static_cast<int>(l * m_maxValueF + 0.5f);
        return;
    }
    H -= std::floor(H);
    const float q = l <= 0.5f ? l * (1.0f + S) : l + S - l * S;
    const float p = 2.0f * l - q;
    const float h6 = H * 6.0f;
    int sector = static_cast<int>(h6);
    const float f = h6 - sector;
    if (sector > 5) sector = 5;
    const float up = p + f * (q - p), down = q - f * (q - p);
    float R, G, B;
    switch (sector) {
    case 0: R = q, G = up, B = p; break;
    case 1: R = down, G = q, B = p; break;
    case 2: R = p, G = q, B = up; break;
    case 3: R = p, G = down, B = q; break;
    case 4: R = up, G = p, B = q; break;
    default: R = q, G = p, B = down; break;
    }
    r = static_cast<int>(R * m_maxValueF + 0.5f);
    g = static_cast<int>(G * m_maxValueF + 0.5f);
    b = static_cast<int>(B * m_maxValueF + 0.5f);
}

void CAdvancedColorProcessor::ProcessPixelHsl(int& r, int& g, int& b, int saturationPercent, int vibrancePercent,
                                              const WeightList& list1, const WeightList& list2,
                                              const WeightList& list3) const {
    r = std::clamp(r, 0, m_maxValue);
    g = std::clamp(g, 0, m_maxValue);
    b = std::clamp(b, 0, m_maxValue);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const float l = (mx + mn) / (m_sixteenBit ? 131070.0f : 510.0f);
    if (mx == mn) return;
    const float d = static_cast<float>(mx - mn);
    const float S = l > 0.5f ? d / static_cast<float>(2 * m_maxValue - mx - mn) : d / static_cast<float>(mx + mn);
    float H;
    if (r == mx) H = (g == mn ? 5.0f + (mx - b) / d : 1.0f - (mx - g) / d) / 6.0f;
    else if (g == mx) H = (b == mn ? 1.0f + (mx - r) / d : 3.0f - (mx - b) / d) / 6.0f;
    else H = (r == mn ? 3.0f + (mx - g) / d : 5.0f - (mx - r) / d) / 6.0f;
    const int x = std::clamp(RoundEven(255.0f * H), 0, 255);

    float lum = static_cast<float>(m_curveBrightness[x]);
    int hueShift = 0;
    float S1 = S;
    const WeightList* lists[3] = {&list1, &list2, &list3};
    const bool anyList = !list1.empty() || !list2.empty() || !list3.empty();
    if (m_curvesNonZero || saturationPercent != 0 || vibrancePercent != 0 || anyList) {
        hueShift = m_curveHue[x];
        int satPct = saturationPercent + m_curveSaturation[x];
        for (int grp = 0; grp < 3; ++grp)
            for (const auto& [w, k] : *lists[grp]) {
                if (k < 0 || static_cast<size_t>(k) >= m_selective[grp][0].size()) continue;
                satPct += static_cast<int>(100.0f * w * m_selective[grp][0][k][x]);
                hueShift += static_cast<int>(30.0f * w * m_selective[grp][1][k][x]);
                lum += 100.0f * w * m_selective[grp][2][k][x];
            }
        S1 = satPct < 0 ? S * (1.0f + satPct / 100.0f) : S * (1.0f + satPct / 64.0f);
    }
    float V = 0.01f * vibrancePercent + m_vibrance;
    if (V != 0.0f && m_skin->Count() == 256) {
        V *= (V > 0.0f ? m_skin->Table(3) : m_skin->Table(6))[x];
        if (V > 0.0f) S1 *= (1.0f - S) * 2.0f * V + 1.0f;
        else if (V < 0.0f) S1 += 1.2f * V * S;
    }
    const float Hs = H - hueShift / 256.0f;
    if (S1 >= S) {
        RebuildHsl(r, g, b, Hs, l, std::min(S1, 1.0f));
    } else {
        if (hueShift != 0) RebuildHsl(r, g, b, Hs, l, S);
        const float t = std::max(0.0f, S1) / S;
        const int k = (RoundEven(79.0f * (1.0f - t)) * r + RoundEven(156.0f * (1.0f - t)) * g +
                       RoundEven(21.0f * (1.0f - t)) * b) >>
                      8;
        r = std::clamp(RoundEven(t * r + k), 0, m_maxValue);
        g = std::clamp(RoundEven(t * g + k), 0, m_maxValue);
        b = std::clamp(RoundEven(t * b + k), 0, m_maxValue);
    }
    if (lum != 0.0f) {
        const float K = std::pow(4.8f, 1.04f - 2.6f * std::min(l, 1.0f - l));
        const float lumP = m_sixteenBit ? 256.0f * lum : lum;
        const int shift = RoundEven(2.0f * lumP * (1.0f - 0.2f * K) * S);
        r = std::clamp(r + shift, 0, m_maxValue);
        g = std::clamp(g + shift, 0, m_maxValue);
        b = std::clamp(b + shift, 0, m_maxValue);
    }
}

void CAdvancedColorProcessor::ProcessPixelAppearance(const CAdvancedColorProcessorParams& p, int& r, int& g, int& b,
                                                     int saturationPercent, int vibrancePercent,
                                                     const WeightList& list1, const WeightList& list2,
                                                     const WeightList& list3) const {
    const Lab lab = Forward(*m_model, r / m_maxValueF, g / m_maxValueF, b / m_maxValueF);
    const HueBells hb = Bells(lab.h, lab.s);
    const int u = hb.index;
    float satSum = 0, hueSum = 0, lightSum = 0, contrastSum = 0;
    const WeightList* lists[3] = {&list1, &list2, &list3};
    for (int grp = 0; grp < 3; ++grp)
        for (const auto& [w, k] : *lists[grp]) {
            if (k < 0 || static_cast<size_t>(k) >= m_selective[grp][0].size()) continue;
            satSum += w * m_selective[grp][0][k][u];
            hueSum += w * m_selective[grp][1][k][u];
            lightSum += w * m_selective[grp][2][k][u];
            contrastSum += w * m_selective[grp][3][k][u];
        }
    if (satSum == 0 && hueSum == 0 && lightSum == 0 && contrastSum == 0 && saturationPercent == 0 &&
        vibrancePercent == 0) {
        if (p.Saturation == 0 && p.Vibrance == 0 && m_saturationTable[u] == 0 && m_hueTable[u] == 0 &&
            m_brightnessTable[u] == 0 && m_contrastTable[u] == 0 && m_mode != 2)
            return;
        ProcessPixel(r, g, b);
        return;
    }
    AdjustInput in{lab.J, lab.s, lab.h, hb, 0, 0, 0.01f * vibrancePercent + p.Vibrance, 0,
                   contrastSum + m_contrastTable[u], m_balanceTable[u], 1.0f, 0.0f};
    float sat = 0.01f * saturationPercent + p.Saturation;
    if (sat > 0.0f) sat *= hb.damp;
    const float s2 = lab.s * lab.s;
    if (m_mode == 1) {
        in.light = s2 * (lightSum + m_brightnessTable[u]) * 0.0001f;
        sat += satSum + m_saturationTable[u];
        in.hueShift = hueSum + m_hueTable[u];
    } else if (m_mode == 2) {
        const float F = s2 * 0.0001f * m_brightnessTable[u];
        in.light = (F >= 0.0f ? F : 2.0f * F) + s2 * 0.0001f * lightSum;
        if (p.TintAmount != 0.0f) {
            in.s *= p.TintAmount;
            in.h = p.TintHue + 32.0f;
        } else {
            in.s = 0.0f;
        }
        sat = 0.01f * saturationPercent;
    }
    in.sat = sat;
    const Adjusted out = Adjust(in, m_curves);
    float rgb[3];
    Reverse(*m_model, out.J, out.s, out.h, rgb);
    int v[3];
    for (int ch = 0; ch < 3; ++ch) v[ch] = std::max(0, std::min(m_maxValue, static_cast<int>(m_scale * rgb[ch])));
    if (!(out.s > 0.0f)) v[0] = v[2] = v[1];
    r = v[0];
    g = v[1];
    b = v[2];
}
