#include "common/pimage/gpu/d2d_advanced_color.h"

#include "common/pimage/gpu/row_kernel.h"
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/kernel.h"

#include <cmath>

namespace pgpu {

using namespace gfx;

void FillGaussianBumpCurve(double centre, double base, double height, double width, double* out) {
    for (int k = 0; k < 256; ++k) out[k] = base + height * std::exp(-(k - centre) * (k - centre) / (2 * width * width));
}

// ---- advanced colour ---------------------------------------------------------------------

void CD2DEffectAdvancedColor::BandCurve(const float values[8], float curve[256]) {
    double sum[256] = {};
    double bump[256];
    for (int j = 0; j <= 8; ++j) {
        const int band = j % 8;
        const float centre = j == 8 ? 255.0f : float(int(256.0f * kBands[band][0]));
        const float width = 150.0f * kBands[band][1];
        const float height = -8.0f * values[band];
        FillGaussianBumpCurve(centre, 128.0, height, width, bump);
        for (int k = 0; k < 256; ++k) sum[k] += bump[k];
    }
    for (int k = 0; k < 256; ++k) curve[k] = float(sum[k] * 0.1111111111111111);
}

HRESULT CD2DEffectAdvancedColor::PrepareForRender(gfx::ChangeType) {
    if (!m_drawInfo) return E_FAIL;
    HRESULT hr = m_drawInfo->SetPixelShader(kShaderId);
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectAdvancedColor::PrepareForRender");
        return hr;
    }
    BandCurve(m_constants.lightness, m_lightnessCurve);
    BandCurve(m_constants.hue, m_hueCurve);
    BandCurve(m_constants.saturation, m_saturationCurve);
    // Row 0 hue, row 1 lightness, row 2 saturation; column i is curve entry i.
    hr = CreateOrUpdateResourceTextureLUT2D1(
        m_effectContext, 256, 3,
        [this](float u, float v) {
            const float* curve = v < 0.3f ? m_hueCurve : v < 0.6f ? m_lightnessCurve : m_saturationCurve;
            return 1.0f - curve[std::clamp(int(std::lround(u * 255.0f)), 0, 255)] / 256.0f;
        },
        &m_lutTexture);
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectAdvancedColor::PrepareForRender");
        return hr;
    }
    if (m_lutTexture) {
        hr = m_drawInfo->SetResourceTexture(1, m_lutTexture);
        if (FAILED(hr)) {
            CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectAdvancedColor::PrepareForRender");
            return hr;
        }
    }
    return m_drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&m_constants.vibrance), 4);
}

void CD2DEffectAdvancedColor::ReleaseHeld() {
    if (m_lutTexture) m_lutTexture->Release();
    m_lutTexture = nullptr;
}

namespace {

void FromHsl(float h, float l, float s, float* rgb) {
    h -= std::floor(h);
    const float q = l <= 0.5f ? l * (1.0f + s) : l + s - l * s, p = 2.0f * l - q;
    const float h6 = h * 6.0f;
    int sector = int(h6);
    const float f = h6 - float(sector);
    if (sector > 5) sector = 5;
    const float up = p + f * (q - p), down = q - f * (q - p);
    const float table[6][3] = {{q, up, p}, {down, q, p}, {p, q, up}, {p, down, q}, {up, p, q}, {q, p, down}};
    for (int i = 0; i < 3; ++i) rgb[i] = table[sector][i];
}

// The hue of the advanced colour rule: hexcone, red at 1 (and 0).
float RuleHue(float r, float g, float b, float mx, float mn) {
    const float d = mx - mn;
    if (r == mx) return (g == mn ? 5.0f + (mx - b) / d : 1.0f - (mx - g) / d) / 6.0f;
    if (g == mx) return (b == mn ? 1.0f + (mx - r) / d : 3.0f - (mx - b) / d) / 6.0f;
    return (r == mn ? 3.0f + (mx - g) / d : 5.0f - (mx - r) / d) / 6.0f;
}

}  // namespace

void AdvancedColorHsl(float* c, float hueUnits, float saturationUnits, float lightnessUnits, float vibrance) {
    if (hueUnits == 0 && saturationUnits == 0 && lightnessUnits == 0 && vibrance == 0) return;
    float r = Clamp01(c[0]), g = Clamp01(c[1]), b = Clamp01(c[2]);
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const float l = (mx + mn) * 0.5f;
    if (mx == mn) return;
    const float d = mx - mn;
    const float S = l > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
    const float H = RuleHue(r, g, b, mx, mn);
    const float hueShift = 0.3f * hueUnits, satPct = saturationUnits, lum = 0.5f * lightnessUnits;
    float S1 = satPct < 0 ? S * (1.0f + satPct / 100.0f) : S * (1.0f + satPct / 64.0f);
    if (vibrance > 0) S1 *= (1.0f - S) * 2.0f * vibrance + 1.0f;
    else if (vibrance < 0) S1 += 1.2f * vibrance * S;
    const float Hs = H - hueShift / 256.0f;
    float out[3] = {r, g, b};
    if (S1 >= S) {
        FromHsl(Hs, l, std::min(S1, 1.0f), out);
    } else {
        if (hueShift != 0) FromHsl(Hs, l, S, out);
        const float t = std::max(0.0f, S1) / S;
        const float k = (79.0f * out[0] + 156.0f * out[1] + 21.0f * out[2]) * (1.0f - t) / 256.0f;
        for (float& v : out) v = t * v + k;
    }
    if (lum != 0) {
        const float K = std::pow(4.8f, 1.04f - 2.6f * std::min(l, 1.0f - l));
        const float shift = 2.0f * lum * (1.0f - 0.2f * K) * S / 255.0f;
        for (float& v : out) v += shift;
    }
    for (int i = 0; i < 3; ++i) c[i] = Clamp01(out[i]);
}

// ---- local contrast -------------------------------------------------------------------------

HRESULT CD2DEffectLCE::Register(ID2D1Factory1* factory) {
    const HRESULT hr = CD2DEffectLocalToneMap::Register(factory);
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectLCE::Register");
        return hr;
    }
    return CD2DEffectBase::Register(factory);
}

HRESULT CD2DEffectLCE::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    KeepContext(context);
    m_transformGraph = graph;
    const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderId, kShaderFile);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectLCE::Initialize");
    return hr;
}

float CD2DEffectLCE::Lighting(float u, float v, float b, float k) {
    float a = u;
    a = a + (1 - std::sqrt(v)) * b * 4 * ((1 - (1 - a) * (1 - a)) - a);
    a = a + v * v * k * 3 * (a * a - a);
    return a > 0 ? std::min(a, 1.0f) : 0.0f;  // below 0, or not a number: 0
}

// Built again before every render, from an empty graph.
HRESULT CD2DEffectLCE::SetGraph(ID2D1TransformGraph* graph) {
    if (!graph) return E_INVALIDARG;
    graph->Clear();
    const float w = m_constants.imageWidth, h = m_constants.imageHeight;
    D2DGraphBuilder b(m_effectContext, graph, "CD2DEffectLCE::SetGraph");
    m_toneMapEffect = b.Effect(CD2DEffectLocalToneMap::kClsid);
    b.Set(m_toneMapEffect, CD2DEffectLocalToneMap::kRadius, std::sqrt(w * w + h * h) * 0.05f, false);
    ID2D1TransformNode* toneMap = b.Node(m_toneMapEffect);
    b.FromInput(0, toneMap, 0);
    ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(this);
    b.Add(self);
    b.FromInput(0, self, 0);
    b.Connect(toneMap, self, 1);
    b.Output(self);
    return b.Result();
}

HRESULT CD2DEffectLCE::PrepareForRender(gfx::ChangeType) {
    SetGraph(m_transformGraph);
    const float bright = m_constants.brightening, dark = m_constants.darkening;
    const HRESULT hr = CreateOrUpdateResourceTextureLUT2D1(
        m_effectContext, 256, 16, [bright, dark](float u, float v) { return Lighting(u, v, bright, dark); },
        &m_lutTexture);
    if (FAILED(hr)) CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectLCE::PrepareForRender");
    return hr;
}

// The transform is placed again in every build, so its draw information
// comes after the texture is made: the shader and the texture are given to
// it here.
HRESULT CD2DEffectLCE::SetDrawInfo(ID2D1DrawInfo* info) {
    KeepDrawInfo(info);
    if (!info) return S_OK;
    HRESULT hr = info->SetPixelShader(kShaderId);
    if (SUCCEEDED(hr) && m_lutTexture) hr = info->SetResourceTexture(2, m_lutTexture);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectLCE::PrepareForRender");
    return hr;
}

HRESULT CD2DEffectLCE::MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const {
    if (count != 2 || !output || !inputs) return E_INVALIDARG;
    inputs[0] = inputs[1] = *output;
    return S_OK;
}

HRESULT CD2DEffectLCE::MapInputRectsToOutputRect(const RectL* inputs, const RectL*, UINT32 count, RectL* output,
                                                 RectL* opaque) {
    if (count != 2 || !inputs || !output) return E_INVALIDARG;
    m_inputRect = *output = inputs[0];
    if (opaque) *opaque = RectL{};
    return S_OK;
}

void CD2DEffectLCE::ReleaseHeld() {
    if (m_lutTexture) m_lutTexture->Release();
    m_lutTexture = nullptr;
    m_toneMapEffect = nullptr;
    m_transformGraph = nullptr;
}

// ---- kernels --------------------------------------------------------------------------------------

namespace {

// The three curves at the pixel's hue (texture slot 1: row 0 hue, 1
// lightness, 2 saturation, texel 1 - curve / 256), back in band units.
void AdvancedColorRow(const gfx::PixelRowArgs& a, const float& vibrance, float* px, int32_t n, int32_t, int32_t) {
    const gfx::ResourceTexture* t = a.Texture(1);
    const bool curves = t && t->Width() >= 256 && t->Height() >= 3;
    if (!curves && vibrance == 0) return;
    ForStraightColours(px, n, [&](float* c) {
        float units[3] = {0, 0, 0};
        const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
        if (curves && mx > mn) {
            const float h = RuleHue(c[0], c[1], c[2], mx, mn);
            const uint32_t x = uint32_t(std::clamp(int(std::nearbyint(255.0f * h)), 0, 255));
            for (uint32_t row = 0; row < 3; ++row) units[row] = (t->Texel(x, row)[0] * 256.0f - 128.0f) * 1.125f;
        }
        AdvancedColorHsl(c, units[0], units[2], units[1], vibrance);
    });
}

// The lighting texture (slot 2) at (the pixel's luminance, the tone map's
// luminance), bilinear, and the colour scaled to that luminance.
void LocalContrast(const gfx::KernelArgs& a, const float&) {
    Tile& o = *a.out;
    const gfx::ResourceTexture* t = a.Texture(2);
    if (a.inputCount < 2) return;
    for (int32_t y = o.rect.top; y < o.rect.bottom; ++y) {
        float* d = o.Row(y);
        for (int32_t x = o.rect.left; x < o.rect.right; ++x, d += 4) {
            const float* s = a.inputs[0]->At(x, y);
            if (!s || !(s[3] > 0)) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            const float al = std::min(s[3], 1.0f);
            float c[3];
            for (int i = 0; i < 3; ++i) c[i] = Clamp01(s[i] / s[3]);
            const float* m = a.inputs[1]->At(x, y);
            const float u = Clamp01(0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]);
            const float v = m && m[3] > 0 ? Clamp01((0.299f * m[0] + 0.587f * m[1] + 0.114f * m[2]) / m[3]) : u;
            float lit = u;
            if (t && t->Width() > 1 && t->Height() > 1) {
                const float fx = u * float(t->Width() - 1), fy = v * float(t->Height() - 1);
                const uint32_t x0 = std::min(uint32_t(fx), t->Width() - 2), y0 = std::min(uint32_t(fy), t->Height() - 2);
                const float tx = fx - float(x0), ty = fy - float(y0);
                const float top = t->Texel(x0, y0)[0] * (1 - tx) + t->Texel(x0 + 1, y0)[0] * tx;
                const float bottom = t->Texel(x0, y0 + 1)[0] * (1 - tx) + t->Texel(x0 + 1, y0 + 1)[0] * tx;
                lit = top * (1 - ty) + bottom * ty;
            }
            if (u > 1e-3f) {
                const float k = std::min(lit / u, 8.0f);
                for (int i = 0; i < 3; ++i) d[i] = Clamp01(c[i] * k) * al;
            } else {
                for (int i = 0; i < 3; ++i) d[i] = Clamp01(c[i] + lit - u) * al;
            }
            d[3] = al;
        }
    }
}

}  // namespace

void RegisterAdvancedColorKernels() {
    gfx::RegisterPixelKernel<&AdvancedColorRow>("AdvancedColor");
    gfx::RegisterKernel<&LocalContrast>("LCE");
}

}  // namespace pgpu
