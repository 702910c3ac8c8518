#include "common/pimage/gpu/d2d_tone_effects.h"

#include "common/pimage/color/color_temperature.h"

namespace pgpu {

using namespace gfx;

// ---- white balance ---------------------------------------------------------------

HRESULT CD2DEffectWhiteBalance::Register(ID2D1Factory1* factory) { return CD2DEffectBase::Register(factory); }

HRESULT CD2DEffectWhiteBalance::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    if (!context || !graph) return E_INVALIDARG;
    KeepContext(context);
    m_transformGraph = graph;
    const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderId, kShaderFile);
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectWhiteBalance::Initialize");
        return hr;
    }
    return graph->SetSingleTransformNode(static_cast<ID2D1DrawTransform*>(this));
}

HRESULT CD2DEffectWhiteBalance::PrepareForRender(gfx::ChangeType) {
    if (!m_drawInfo) return E_FAIL;
    HRESULT hr = m_drawInfo->SetPixelShader(kShaderId);
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectWhiteBalance::PrepareForRender");
        return hr;
    }
    WhiteBalanceConstants& g = m_constants.constants;
    ComputeWhiteBalanceGains(m_constants.temperatureOffset, m_constants.tintOffset, &g.red, &g.green, &g.blue);
    return m_drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&g), sizeof g);
}

HRESULT CD2DEffectWhiteBalance::SetDrawInfo(ID2D1DrawInfo* info) {
    KeepDrawInfo(info);
    return S_OK;
}

void CD2DEffectWhiteBalance::ReleaseHeld() { m_transformGraph = nullptr; }

// ---- split tone ----------------------------------------------------------------------

HRESULT CD2DEffectSplitTone::Register(ID2D1Factory1* factory) { return CD2DEffectBase::Register(factory); }

HRESULT CD2DEffectSplitTone::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    if (!context || !graph) return E_INVALIDARG;
    KeepContext(context);
    m_transformGraph = graph;
    const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderId, kShaderFile);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectSplitTone::Initialize");
    graph->SetSingleTransformNode(static_cast<ID2D1DrawTransform*>(this));
    return S_OK;
}

// Placing the transform again makes the renderer hand it its draw
// information, which carries the constants, before every render.
HRESULT CD2DEffectSplitTone::PrepareForRender(gfx::ChangeType) { return SetGraph(m_transformGraph); }

HRESULT CD2DEffectSplitTone::SetGraph(ID2D1TransformGraph* graph) {
    if (!graph) return E_INVALIDARG;
    return graph->SetSingleTransformNode(static_cast<ID2D1DrawTransform*>(this));
}

HRESULT CD2DEffectSplitTone::SetDrawInfo(ID2D1DrawInfo* info) {
    if (!info) return E_INVALIDARG;
    HRESULT hr = info->SetPixelShader(kShaderId);
    if (SUCCEEDED(hr)) {
        KeepDrawInfo(info);
        hr = info->SetPixelShaderConstantBuffer(ConstantBytes(), UINT32(kConstantBytes));
    }
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectSplitTone::SetDrawInfo");
    return hr;
}

void CD2DEffectSplitTone::ReleaseHeld() { m_transformGraph = nullptr; }

// ---- low light ---------------------------------------------------------------------------

HRESULT CD2DEffectLowLight::Register(ID2D1Factory1* factory) { return CD2DEffectBase::Register(factory); }

HRESULT CD2DEffectLowLight::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    if (!context || !graph) return E_INVALIDARG;
    KeepContext(context);
    std::vector<uint8_t> data;
    if (!LoadEffectFromFile(CustomEffectsFolder() / kShaderFile, data)) return S_FALSE;
    const HRESULT hr = context->LoadPixelShader(kShaderId, data.data(), UINT32(data.size()));
    if (FAILED(hr)) return hr;
    ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(this);
    graph->AddNode(self);
    graph->ConnectToEffectInput(0, self, 0);
    // The transform has one input: the second connection is refused, and
    // the declared curve input reaches no kernel.
    graph->ConnectToEffectInput(1, self, 1);
    return graph->SetOutputNode(self);
}

HRESULT CD2DEffectLowLight::SetDrawInfo(ID2D1DrawInfo* info) {
    KeepDrawInfo(info);
    return info ? info->SetPixelShader(kShaderId) : E_INVALIDARG;
}

HRESULT CD2DEffectLowLight::PrepareForRender(gfx::ChangeType) {
    if (!m_drawInfo) return E_FAIL;
    HRESULT hr = m_drawInfo->SetPixelShader(kShaderId);
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectLowLight::PrepareForRender");
        return hr;
    }
    // Texel j holds curve entry j: the function is sampled at j / 255.
    const float* curve = m_constants.curve;
    hr = CreateOrUpdateResourceTextureLUT2D1(
        m_effectContext, 256, 1,
        [curve](float x, float) { return curve[std::clamp(int(std::lround(255.0f * x)), 0, 255)]; }, &m_lutTexture);
    if (m_lutTexture) m_drawInfo->SetResourceTexture(1, m_lutTexture);
    return m_drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&m_constants.constants),
                                                    sizeof(LowLightConstants));
}

void CD2DEffectLowLight::ReleaseHeld() {
    if (m_lutTexture) m_lutTexture->Release();
    m_lutTexture = nullptr;
}

}  // namespace pgpu
