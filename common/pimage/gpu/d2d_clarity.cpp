#include "common/pimage/gpu/d2d_clarity.h"

#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/kernel.h"

namespace pgpu {

using namespace gfx;

HRESULT CD2DEffectClarity::Register(ID2D1Factory1* factory) {
    HRESULT hr = CD2DEffectBase::Register(factory);
    if (SUCCEEDED(hr)) hr = CD2DEffectLocalToneMap::Register(factory);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectClarity::Register");
    return hr;
}

HRESULT CD2DEffectClarity::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    KeepContext(context);
    m_transformGraph = graph;
    const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderId, kShaderFile);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectClarity::Initialize");
    return hr;
}

HRESULT CD2DEffectClarity::PrepareForRender(gfx::ChangeType) {
    SetGraph(m_transformGraph);
    return S_OK;
}

float CD2DEffectClarity::BlurRadius() const {
    const float w = m_constants.imageWidth, h = m_constants.imageHeight;
    return std::sqrt(w * w + h * h) * m_constants.radius * 0.5f;
}

ClarityConstants CD2DEffectClarity::ShaderConstants() const {
    const float clarity = m_constants.enhancedEdgeProcessing ? m_constants.clarity * 1.25f : m_constants.clarity;
    return {clarity, m_constants.orton, m_constants.softLight, m_constants.tonalWidth * m_constants.tonalWidth};
}

// Built again before every render, from an empty graph, with the current
// edge processing, clarity, radius and image size.
HRESULT CD2DEffectClarity::SetGraph(ID2D1TransformGraph* graph) {
    if (!graph) return E_INVALIDARG;
    graph->Clear();
    const float r = BlurRadius();
    D2DGraphBuilder b(m_effectContext, graph, "CD2DEffectClarity::SetGraph");
    ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(this);
    b.Add(self);
    b.FromInput(0, self, 0);
    ID2D1TransformNode* smooth = nullptr;
    if (m_constants.enhancedEdgeProcessing) {
        EffectPtr toneMap = b.Effect(CD2DEffectLocalToneMap::kClsid);
        b.Set(toneMap, CD2DEffectLocalToneMap::kLuminanceMode, int32_t(0), false);
        b.Set(toneMap, CD2DEffectLocalToneMap::kMultiscaleLevels, m_constants.clarity > 0 ? 4u : 1u, false);
        b.Set(toneMap, CD2DEffectLocalToneMap::kRadius, 2 * r, false);
        smooth = b.Node(toneMap);
    } else {
        EffectPtr blur = b.Effect(CLSID_GaussianBlur);
        b.Set(blur, GAUSSIANBLUR_PROP_STANDARD_DEVIATION, r);
        b.Set(blur, GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(BorderMode::Hard));
        smooth = b.Node(blur);
    }
    b.FromInput(0, smooth, 0);
    b.Connect(smooth, self, 1);
    b.Output(self);
    return b.Result();
}

HRESULT CD2DEffectClarity::SetDrawInfo(ID2D1DrawInfo* info) {
    if (!info) return E_INVALIDARG;
    const HRESULT hr = info->SetPixelShader(kShaderId);
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectClarity::SetDrawInfo");
        return hr;
    }
    KeepDrawInfo(info);
    const ClarityConstants k = ShaderConstants();
    info->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&k), sizeof k);
    return S_OK;
}

HRESULT CD2DEffectClarity::MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const {
    if (count != 2 || !output || !inputs) return E_INVALIDARG;
    inputs[0] = inputs[1] = *output;
    return S_OK;
}

HRESULT CD2DEffectClarity::MapInputRectsToOutputRect(const RectL* inputs, const RectL*, UINT32 count, RectL* output,
                                                     RectL* opaque) {
    if (count != 2 || !inputs || !output) return E_INVALIDARG;
    m_inputRect = *output = inputs[0];
    if (opaque) *opaque = RectL{};
    return S_OK;
}

namespace {

// The clarity colour rule on the source (input 0) and its smoothed copy
// (input 1), straight colour, alpha kept.
void Clarity(const gfx::KernelArgs& a, const ClarityConstants& k) {
    Tile& o = *a.out;
    if (a.inputCount < 2) return;
    for (int32_t y = o.rect.top; y < o.rect.bottom; ++y) {
        float* d = o.Row(y);
        const float* srow = a.inputs[0]->At(o.rect.left, y);
        const float* brow = a.inputs[1]->At(o.rect.left, y);
        for (int32_t i = 0; i < o.Width(); ++i, d += 4) {
            const float* s = srow ? srow + size_t(i) * 4 : nullptr;
            if (!s || !(s[3] > 0)) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            const float al = std::min(s[3], 1.0f);
            float c[3], b[3];
            for (int j = 0; j < 3; ++j) c[j] = Clamp01(s[j] / s[3]);
            const float* bp = brow ? brow + size_t(i) * 4 : nullptr;
            for (int j = 0; j < 3; ++j) b[j] = bp && bp[3] > 0 ? Clamp01(bp[j] / bp[3]) : 0.0f;
            ClarityColour(c, b, k);
            for (int j = 0; j < 3; ++j) d[j] = Clamp01(c[j]) * al;
            d[3] = al;
        }
    }
}

}  // namespace

void RegisterClarityKernels() { gfx::RegisterKernel<&Clarity>("Clarity"); }

}  // namespace pgpu
