#include "common/pimage/gpu/d2d_single_shader_effects.h"

#include "platform/gfx/fx/builtin/builtin.h"

namespace pgpu {

using namespace gfx;

namespace {

// Describes inputs first..count-1 with point sampling and one level of
// detail; stops at the first failure and returns the last result.
HRESULT DescribeInputs(ID2D1DrawInfo* info, UINT32 first, UINT32 count) {
    HRESULT hr = S_OK;
    for (UINT32 i = first; i < count; ++i) {
        hr = info->SetInputDescription(i, FilterMode::MinMagMipPoint, 1);
        if (FAILED(hr)) break;
    }
    return hr;
}

}  // namespace

// ---- unsharp mask: the source and its Gaussian blur -------------------------

HRESULT CD2DEffectUnsharpMask::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    if (!context || !graph) return E_INVALIDARG;
    KeepContext(context);
    std::vector<uint8_t> data;
    bool loaded = false;
    if (LoadEffectFromFile(CustomEffectsFolder() / kShaderFile, data)) {
        const HRESULT hr = context->LoadPixelShader(kShaderId, data.data(), UINT32(data.size()));
        if (FAILED(hr)) return hr;
        loaded = true;
    }
    EffectPtr blur;
    HRESULT hr = context->CreateEffect(CLSID_GaussianBlur, &blur);
    if (FAILED(hr)) return hr;
    m_blurEffect = blur;
    m_blurEffect->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 10.0f);
    m_blurEffect->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(BorderMode::Hard));
    ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(this);
    if (loaded) {
        if (m_blurNode) m_blurNode->Release();
        m_blurNode = nullptr;
        hr = context->CreateTransformNodeFromEffect(m_blurEffect, &m_blurNode);
        if (SUCCEEDED(hr)) {
            hr = graph->AddNode(m_blurNode);
            if (SUCCEEDED(hr)) graph->AddNode(self);
        }
    }
    graph->ConnectToEffectInput(0, m_blurNode, 0);
    hr = graph->ConnectToEffectInput(0, self, 0);
    if (FAILED(hr)) return hr;
    hr = graph->ConnectNode(m_blurNode, self, 1);
    if (FAILED(hr)) return hr;
    return graph->SetOutputNode(self);
}

HRESULT CD2DEffectUnsharpMask::SetDrawInfo(ID2D1DrawInfo* info) {
    KeepDrawInfo(info);
    if (!info) return E_INVALIDARG;
    HRESULT hr = info->SetPixelShader(kShaderId);
    if (FAILED(hr)) return hr;
    hr = info->SetInputDescription(0, FilterMode::MinMagMipPoint, 1);
    if (FAILED(hr)) return hr;
    return DescribeInputs(info, 0, GetInputCount());
}

void CD2DEffectUnsharpMask::OnPropertySet(uint32_t index, float raw) {
    // The radius drives the blur: half of the value given, not limited.
    if (index == 1 && m_blurEffect) m_blurEffect->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, raw * 0.5f);
}

void CD2DEffectUnsharpMask::ReleaseHeld() {
    if (m_blurNode) m_blurNode->Release();
    m_blurNode = nullptr;
    m_blurEffect.reset();
}

// ---- 3D lookup table -------------------------------------------------------------

HRESULT CD2DEffect3DLUT::Register(ID2D1Factory1* factory) {
    const HRESULT hr = CD2DEffectBase::Register(factory);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffect3DLUT::Register");
    return hr;
}

HRESULT CD2DEffect3DLUT::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    KeepContext(context);
    m_transformGraph = graph;
    const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderId, kShaderFile);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffect3DLUT::Initialize");
    return S_OK;
}

HRESULT CD2DEffect3DLUT::PrepareForRender(ChangeType) {
    SetGraph(m_transformGraph);
    return S_OK;
}

HRESULT CD2DEffect3DLUT::SetGraph(ID2D1TransformGraph* graph) {
    if (!graph) return E_INVALIDARG;
    ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(this);
    graph->AddNode(self);
    graph->ConnectToEffectInput(0, self, 0);
    graph->ConnectToEffectInput(1, self, 1);
    return graph->SetOutputNode(self);
}

HRESULT CD2DEffect3DLUT::SetDrawInfo(ID2D1DrawInfo* info) {
    if (!info) return E_INVALIDARG;
    const HRESULT hr = info->SetPixelShader(kShaderId);
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffect3DLUT::SetDrawInfo");
        return hr;
    }
    KeepDrawInfo(info);
    return info->SetPixelShaderConstantBuffer(ConstantBytes(), UINT32(kConstantBytes));
}

HRESULT CD2DEffect3DLUT::MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const {
    if (count != 2 || !output || !inputs) return E_INVALIDARG;
    inputs[0] = *output;
    inputs[1] = m_lutRect;
    return S_OK;
}

HRESULT CD2DEffect3DLUT::MapInputRectsToOutputRect(const RectL* inputs, const RectL*, UINT32 count, RectL* output,
                                                   RectL* opaque) {
    if (count != 2 || !inputs || !output) return E_INVALIDARG;
    m_inputRect = inputs[0];
    m_lutRect = inputs[1];
    *output = inputs[0];
    if (opaque) *opaque = RectL{};
    return S_OK;
}

// ---- two-input effects ---------------------------------------------------------------

HRESULT CD2DEffectColorBalance::SetDrawInfo(ID2D1DrawInfo* info) {
    KeepDrawInfo(info);
    if (!info) return E_INVALIDARG;
    const HRESULT hr = info->SetPixelShader(kShaderId);
    info->SetInputDescription(0, FilterMode::MinMagMipPoint, 1);
    info->SetInputDescription(1, FilterMode::MinMagMipPoint, 1);
    return hr;
}

HRESULT CD2DEffectBumpMapBlend::SetDrawInfo(ID2D1DrawInfo* info) {
    KeepDrawInfo(info);
    if (!info) return E_INVALIDARG;
    const HRESULT hr = info->SetPixelShader(kShaderId);
    if (FAILED(hr)) return hr;
    return DescribeInputs(info, 0, GetInputCount());
}

HRESULT CD2DEffectSubtract::SetDrawInfo(ID2D1DrawInfo* info) {
    KeepDrawInfo(info);
    if (!info) return E_INVALIDARG;
    const HRESULT hr = info->SetPixelShader(kShaderId);
    if (FAILED(hr)) return hr;
    return DescribeInputs(info, 0, GetInputCount());
}

BitmapPtr CreateColorBalanceLookupBitmap(DeviceContext* context, const float* values, size_t count) {
    if (!context || !values) return nullptr;
    const uint32_t height = uint32_t(count / 1024);
    BitmapProperties props;
    props.pixelFormat = {DxgiFormat::R32G32B32A32_Float, AlphaMode::Ignore};
    return context->CreateBitmap({256, height}, values, 4096, props);
}

}  // namespace pgpu
