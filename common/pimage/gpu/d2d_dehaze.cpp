#include "common/pimage/gpu/d2d_dehaze.h"

#include "common/pimage/gpu/row_kernel.h"
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/kernel.h"

#include <cmath>

namespace pgpu {

using namespace gfx;

// ---- dehaze-clarity transform ---------------------------------------------------------

CD2DTransformDehazeClarity::CD2DTransformDehazeClarity(ID2D1EffectContext* context) {
    LoadShader(context, kShaderId, kShaderFile, "CD2DTransformDehazeClarity::CD2DTransformDehazeClarity");
}

HRESULT CD2DTransformDehazeClarity::SetDrawInfo(ID2D1DrawInfo* info) {
    m_constants = {m_radius, m_amount};
    return DrawWith(info, kShaderId, "CD2DTransformDehazeClarity::SetDrawInfo");
}

HRESULT CD2DTransformDehazeClarity::MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const {
    if (count != 3 || !output || !inputs) return E_INVALIDARG;
    const float r = std::min(m_constants.radius, 1.0e6f);
    inputs[0] = inputs[2] = *output;
    inputs[1] = {int32_t(std::floor(float(output->left) - r)), int32_t(std::floor(float(output->top) - r)),
                 int32_t(std::ceil(float(output->right) + r)), int32_t(std::ceil(float(output->bottom) + r))};
    return S_OK;
}

// ---- dehaze-clarity effect -----------------------------------------------------------------

HRESULT CD2DEffectDehazeClarity::Register(ID2D1Factory1* factory) {
    const HRESULT hr = CD2DEffectBase::Register(factory);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectDehazeClarity::Register");
    return hr;
}

HRESULT CD2DEffectDehazeClarity::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    KeepContext(context);
    m_transformGraph = graph;
    return S_OK;
}

HRESULT CD2DEffectDehazeClarity::PrepareForRender(gfx::ChangeType) {
    SetGraph(m_transformGraph);
    return S_OK;
}

void CD2DEffectDehazeClarity::Drop() {
    for (auto* t : m_clarityTransforms) t->Release();
    m_clarityTransforms.clear();
}

void CD2DEffectDehazeClarity::ReleaseHeld() {
    Drop();
    m_transformGraph = nullptr;
}

// Each build starts from an empty graph and keeps only its own transforms
// (the effect builds again before every render).
HRESULT CD2DEffectDehazeClarity::SetGraph(ID2D1TransformGraph* graph) {
    if (!graph) return E_INVALIDARG;
    graph->Clear();
    Drop();
    const uint32_t n = m_constants.multiscaleLevels;
    if (n == 0) return S_OK;
    D2DGraphBuilder b(m_effectContext, graph, "CD2DEffectDehazeClarity::SetGraph");
    float r = m_constants.radius * std::pow(2.5f, -float(n - 1));
    ID2D1TransformNode* src = nullptr;  // effect input 0
    for (uint32_t i = 0; i < n && b.Ok(); ++i, r *= 2.5f) {
        if (n > 1 && i == 0) continue;
        EffectPtr blur = b.Effect(CLSID_GaussianBlur);
        b.Set(blur, GAUSSIANBLUR_PROP_STANDARD_DEVIATION, r / 4);
        b.Set(blur, GAUSSIANBLUR_PROP_OPTIMIZATION, kBlurOptimizationSpeed);
        b.Set(blur, GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(BorderMode::Hard));
        ID2D1TransformNode* blurNode = b.Node(blur);
        if (!b.Ok()) break;
        auto* clarity = NewTransform<CD2DTransformDehazeClarity>(m_effectContext);
        m_clarityTransforms.push_back(clarity);
        clarity->SetRadius(r);
        clarity->SetAmount(m_constants.amount);
        b.Add(clarity);
        if (src) {
            b.Connect(src, blurNode, 0);
            b.Connect(src, clarity, 0);
        } else {
            b.FromInput(0, blurNode, 0);
            b.FromInput(0, clarity, 0);
        }
        b.Connect(blurNode, clarity, 1);
        b.FromInput(1, clarity, 2);
        b.Output(clarity);
        src = clarity;
    }
    return b.Result();
}

// ---- dehaze -----------------------------------------------------------------------------------

HRESULT CD2DEffectDehaze::Register(ID2D1Factory1* factory) {
    HRESULT hr = CD2DEffectBase::Register(factory);
    if (SUCCEEDED(hr)) hr = CD2DEffectLocalToneMap::Register(factory);
    if (SUCCEEDED(hr)) hr = CD2DEffectDehazeClarity::Register(factory);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectDehaze::Register");
    return hr;
}

HRESULT CD2DEffectDehaze::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    KeepContext(context);
    m_transformGraph = graph;
    const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderId, kShaderFile);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectDehaze::Initialize");
    return hr;
}

HRESULT CD2DEffectDehaze::PrepareForRender(gfx::ChangeType) {
    SetGraph(m_transformGraph);
    return S_OK;
}

HRESULT CD2DEffectDehaze::SetGraph(ID2D1TransformGraph* graph) {
    if (!graph) return E_INVALIDARG;
    graph->Clear();
    const float w = m_constants.imageWidth, h = m_constants.imageHeight;
    const float d = std::sqrt(w * w + h * h);
    const uint32_t levels = m_constants.qualityLevel + 2;
    const float l = float(levels);
    D2DGraphBuilder b(m_effectContext, graph, "CD2DEffectDehaze::SetGraph");

    m_toneMapEffect = b.Effect(CD2DEffectLocalToneMap::kClsid);
    b.Set(m_toneMapEffect, CD2DEffectLocalToneMap::kRadius, d * 0.0125f * l, false);
    b.Set(m_toneMapEffect, CD2DEffectLocalToneMap::kLuminanceMode, int32_t(0), false);
    b.Set(m_toneMapEffect, CD2DEffectLocalToneMap::kMultiscaleLevels, levels, false);
    ID2D1TransformNode* toneMap = b.Node(m_toneMapEffect);
    b.FromInput(0, toneMap, 0);

    const float sx = std::round(w * 0.0625f) / w, sy = std::round(h * 0.0625f) / h;
    auto scale = [&](float x, float y) {
        EffectPtr e = b.Effect(CLSID_Scale);
        b.Set(e, SCALE_PROP_SCALE, Vector2F{x, y}, false);
        b.Set(e, SCALE_PROP_BORDER_MODE, uint32_t(BorderMode::Hard), false);
        b.Set(e, SCALE_PROP_INTERPOLATION_MODE, uint32_t(InterpolationMode::Cubic), false);
        return b.Node(e);
    };
    ID2D1TransformNode* shrink = scale(sx, sy);
    b.FromInput(0, shrink, 0);
    EffectPtr blur = b.Effect(CLSID_GaussianBlur);
    b.Set(blur, GAUSSIANBLUR_PROP_STANDARD_DEVIATION, d * 0.0010416667f);
    b.Set(blur, GAUSSIANBLUR_PROP_OPTIMIZATION, kBlurOptimizationQuality);
    b.Set(blur, GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(BorderMode::Hard));
    ID2D1TransformNode* haze = b.Node(blur);
    b.Connect(shrink, haze, 0);
    ID2D1TransformNode* expand = scale(1 / sx, 1 / sy);
    b.Connect(haze, expand, 0);

    ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(this);
    b.Add(self);
    b.FromInput(0, self, 0);
    b.Connect(toneMap, self, 1);
    b.Connect(expand, self, 2);
    m_clarityEffect = nullptr;
    if (m_constants.qualityLevel == 0) {
        b.Output(self);
        return b.Result();
    }
    m_clarityEffect = b.Effect(CD2DEffectDehazeClarity::kClsid);
    b.Set(m_clarityEffect, CD2DEffectDehazeClarity::kAmount, m_constants.amount * 0.5f);
    b.Set(m_clarityEffect, CD2DEffectDehazeClarity::kRadius, d * 0.00125f * l);
    b.Set(m_clarityEffect, CD2DEffectDehazeClarity::kMultiscaleLevels, levels);
    ID2D1TransformNode* clarity = b.Node(m_clarityEffect);
    b.Connect(self, clarity, 0);
    b.Connect(expand, clarity, 1);
    b.Output(clarity);
    return b.Result();
}

HRESULT CD2DEffectDehaze::SetDrawInfo(ID2D1DrawInfo* info) {
    if (!info) return E_INVALIDARG;
    const HRESULT hr = info->SetPixelShader(kShaderId);
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectDehaze::SetDrawInfo");
        return hr;
    }
    KeepDrawInfo(info);
    info->SetPixelShaderConstantBuffer(ConstantBytes(), 4);
    return S_OK;
}

HRESULT CD2DEffectDehaze::MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const {
    if (count != 3 || !output || !inputs) return E_INVALIDARG;
    inputs[0] = inputs[1] = inputs[2] = *output;
    return S_OK;
}

HRESULT CD2DEffectDehaze::MapInputRectsToOutputRect(const RectL* inputs, const RectL*, UINT32 count, RectL* output,
                                                    RectL* opaque) {
    if (count != 3 || !inputs || !output) return E_INVALIDARG;
    m_inputRect = *output = inputs[0];
    if (opaque) *opaque = RectL{};
    return S_OK;
}

void CD2DEffectDehaze::ReleaseHeld() {
    m_toneMapEffect = nullptr;
    m_clarityEffect = nullptr;
    m_transformGraph = nullptr;
}

// ---- kernels --------------------------------------------------------------------------------------

namespace {

// Straight colour of a premultiplied pixel (0 when transparent).
inline void Unpremultiply(const float* p, float* c) {
    const float a = p && p[3] > 0 ? p[3] : 0.0f;
    for (int i = 0; i < 3; ++i) c[i] = a > 0 ? Clamp01(p[i] / a) : 0.0f;
}

// The haze model I = J t + A (1 - t): the haze light A is the heavily
// blurred copy (input 2) with its brightest channel taken as its level; the
// haze in front of each pixel is the darkest channel of the edge-preserving
// smoothed copy (input 1) over that light, so that it follows edges without
// halos; t = 1 - amount x 0.95 x haze, at least 0.1; J = (I - A (1 - t)) / t.
void Dehaze(const gfx::KernelArgs& a, const float& amount) {
    Tile& o = *a.out;
    if (a.inputCount < 3) return;
    for (int32_t y = o.rect.top; y < o.rect.bottom; ++y) {
        float* d = o.Row(y);
        for (int32_t x = o.rect.left; x < o.rect.right; ++x, d += 4) {
            const float* s = a.inputs[0]->At(x, y);
            if (!s || !(s[3] > 0)) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            float c[3], base[3], light[3];
            Unpremultiply(s, c);
            Unpremultiply(a.inputs[1]->At(x, y), base);
            Unpremultiply(a.inputs[2]->At(x, y), light);
            const float level = std::max({light[0], light[1], light[2], 0.05f});
            float haze = 1.0f;
            for (int i = 0; i < 3; ++i) haze = std::min(haze, base[i] / std::max(light[i], level * 0.05f));
            const float t = std::max(0.1f, 1.0f - Clamp01(amount) * 0.95f * Clamp01(haze));
            const float al = std::min(s[3], 1.0f);
            for (int i = 0; i < 3; ++i) d[i] = Clamp01((c[i] - light[i] * (1 - t)) / t) * al;
            d[3] = al;
        }
    }
}

// The image pushed away from its blur by the amount times the haze of the
// mask (its darkest channel).
void DehazeClarity(const gfx::KernelArgs& a, const DehazeClarityConstants& k) {
    Tile& o = *a.out;
    if (a.inputCount < 3) return;
    for (int32_t y = o.rect.top; y < o.rect.bottom; ++y) {
        float* d = o.Row(y);
        for (int32_t x = o.rect.left; x < o.rect.right; ++x, d += 4) {
            const float* s = a.inputs[0]->At(x, y);
            if (!s || !(s[3] > 0)) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            float c[3], blur[3], mask[3];
            Unpremultiply(s, c);
            Unpremultiply(a.inputs[1]->At(x, y), blur);
            Unpremultiply(a.inputs[2]->At(x, y), mask);
            const float weight = k.amount * std::min({mask[0], mask[1], mask[2]});
            const float al = std::min(s[3], 1.0f);
            for (int i = 0; i < 3; ++i) d[i] = Clamp01(c[i] + (c[i] - blur[i]) * weight) * al;
            d[3] = al;
        }
    }
}

}  // namespace

void RegisterDehazeKernels() {
    gfx::RegisterKernel<&Dehaze>("Dehaze");
    gfx::RegisterKernel<&DehazeClarity>("DehazeClarity");
}

}  // namespace pgpu
