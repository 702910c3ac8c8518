#include "common/pimage/gpu/d2d_local_tone_map.h"

#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/kernel.h"

#include <cmath>

namespace pgpu {

using namespace gfx;

// ---- hybrid-smooth transform -----------------------------------------------------

CD2DTransformHybridSmooth::CD2DTransformHybridSmooth(ID2D1EffectContext* context) {
    m_constants.radius = 40.0f;
    LoadShader(context, kLuminanceShaderId, kLuminanceShaderFile, "CD2DTransformHybridSmooth::CD2DTransformHybridSmooth");
    LoadShader(context, kRgbShaderId, kRgbShaderFile, "CD2DTransformHybridSmooth::CD2DTransformHybridSmooth");
}

HRESULT CD2DTransformHybridSmooth::SetRadius(float radius) {
    m_constants.radius = std::isnan(radius) || radius < 1.0f ? 1.0f : radius;
    if (m_drawInfo)
        return m_drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&m_constants), sizeof m_constants);
    return S_OK;
}

HRESULT CD2DTransformHybridSmooth::SetDrawInfo(ID2D1DrawInfo* info) {
    return DrawWith(info, m_luminanceMode ? kLuminanceShaderId : kRgbShaderId, "CD2DTransformHybridSmooth::SetDrawInfo");
}

HRESULT CD2DTransformHybridSmooth::MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const {
    if (count != 2 || !output || !inputs) return E_INVALIDARG;
    inputs[0] = *output;
    inputs[1] = Grow(*output, int32_t(std::ceil(std::min(m_constants.radius, 1.0e6f))));
    return S_OK;
}

// ---- local tone map ------------------------------------------------------------------------

HRESULT CD2DEffectLocalToneMap::Register(ID2D1Factory1* factory) {
    const HRESULT hr = CD2DEffectBase::Register(factory);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectLocalToneMap::Register");
    return hr;
}

HRESULT CD2DEffectLocalToneMap::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    KeepContext(context);
    m_transformGraph = graph;
    return S_OK;
}

HRESULT CD2DEffectLocalToneMap::PrepareForRender(gfx::ChangeType) {
    SetGraph(m_transformGraph);
    return S_OK;
}

void CD2DEffectLocalToneMap::DropTransforms() {
    for (auto* t : m_smoothTransforms) t->Release();
    m_smoothTransforms.clear();
}

// Each build starts from an empty graph and keeps only its own transforms:
// the effect builds again before every render, and the graph and the list
// would otherwise grow with every draw.
HRESULT CD2DEffectLocalToneMap::SetGraph(ID2D1TransformGraph* graph) {
    if (!graph) return E_INVALIDARG;
    graph->Clear();
    DropTransforms();
    D2DGraphBuilder b(m_effectContext, graph, "CD2DEffectLocalToneMap::SetGraph");
    const float s = WorkingScale(m_constants.radius);
    const float workRadius = m_constants.radius * s;
    EffectPtr work = b.Effect(CLSID_Scale);
    b.Set(work, SCALE_PROP_SCALE, Vector2F{s, s});
    ID2D1TransformNode* workNode = b.Node(work);
    b.FromInput(0, workNode, 0);

    const uint32_t n = m_constants.multiscaleLevels;
    float r = workRadius * std::pow(2.5f, -float(n - 1));
    ID2D1TransformNode* src = workNode;
    for (uint32_t i = 0; i < n && b.Ok(); ++i, r *= 2.5f) {
        if (n > 1 && i == 0) continue;  // the smallest level reaches the output only alone
        EffectPtr blur = b.Effect(CLSID_GaussianBlur);
        b.Set(blur, GAUSSIANBLUR_PROP_STANDARD_DEVIATION, r / 4);
        b.Set(blur, GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(BorderMode::Hard));
        b.Set(blur, GAUSSIANBLUR_PROP_OPTIMIZATION, kBlurOptimizationQuality);
        ID2D1TransformNode* blurNode = b.Node(blur);
        EffectPtr edge = b.Effect(CLSID_Border);
        b.Set(edge, BORDER_PROP_EDGE_MODE_X, uint32_t(ExtendMode::Clamp));
        b.Set(edge, BORDER_PROP_EDGE_MODE_Y, uint32_t(ExtendMode::Clamp));
        ID2D1TransformNode* edgeNode = b.Node(edge);
        b.Connect(blurNode, edgeNode, 0);
        b.Connect(src, blurNode, 0);
        if (!b.Ok()) break;
        auto* smooth = NewTransform<CD2DTransformHybridSmooth>(m_effectContext);
        m_smoothTransforms.push_back(smooth);
        smooth->SetRadius(r);
        smooth->SetLuminanceMode(m_constants.luminanceMode);
        b.Add(smooth);
        b.Connect(src, smooth, 0);
        b.Connect(edgeNode, smooth, 1);
        src = smooth;
    }
    if (!b.Ok()) return b.Result();
    EffectPtr restore = b.Effect(CLSID_Scale);
    b.Set(restore, SCALE_PROP_SCALE, Vector2F{1 / s, 1 / s});
    ID2D1TransformNode* restoreNode = b.Node(restore);
    b.Connect(m_smoothTransforms.back(), restoreNode, 0);
    b.Output(restoreNode);
    return b.Result();
}

void CD2DEffectLocalToneMap::ReleaseHeld() {
    DropTransforms();
    m_transformGraph = nullptr;
}

// ---- kernels --------------------------------------------------------------------------------------

namespace {

inline float Luma(const float* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

// The weighted mean m of input 1 at the pixel and at eight points half the
// radius away, each weighted 1 / (1 + (20 dL)^2) by its luminance's distance
// dL from the pixel's (input 0), so that the pixel takes it from its own side
// of an edge; the pixel then moves toward m by 1 / (1 + (D / 0.15)^2), D the
// luminance distance between the two, so that what stands out further than
// noise and fine texture (an edge the mean still straddles) stays.
template <bool kLuminance>
void HybridSmooth(const gfx::KernelArgs& a, const HybridSmoothConstants& k) {
    Tile& o = *a.out;
    if (a.inputCount < 2) return;
    const Tile& src = *a.inputs[0];
    const Tile& blur = *a.inputs[1];
    const int32_t d = std::max(1, int32_t(std::lround(std::min(k.radius, 1.0e6f) * 0.5f)));
    const int32_t e = std::max(1, int32_t(std::lround(float(d) * 0.70710678f)));
    const int32_t dx[9] = {0, d, -d, 0, 0, e, -e, e, -e};
    const int32_t dy[9] = {0, 0, 0, d, -d, e, e, -e, -e};
    for (int32_t y = o.rect.top; y < o.rect.bottom; ++y) {
        float* out = o.Row(y);
        const float* srow = src.At(o.rect.left, y);
        for (int32_t x = o.rect.left; x < o.rect.right; ++x, out += 4) {
            const float* s = srow ? srow + size_t(x - o.rect.left) * 4 : nullptr;
            if (!s || !(s[3] > 0)) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            const float ls = Luma(s);
            float sum[4] = {0, 0, 0, 0}, wsum = 0;
            for (int t = 0; t < 9; ++t) {
                const float* p = blur.At(x + dx[t], y + dy[t]);
                if (!p) continue;
                const float dl = (Luma(p) - ls) * 20.0f;
                const float w = 1.0f / (1.0f + dl * dl);
                for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
                wsum += w;
            }
            if (!(wsum > 0)) {
                std::copy(s, s + 4, out);
                continue;
            }
            const float inv = 1.0f / wsum;
            const float shift = (0.299f * sum[0] + 0.587f * sum[1] + 0.114f * sum[2]) * inv - ls;
            const float far = shift * (1.0f / 0.15f);
            const float g = 1.0f / (1.0f + far * far);
            if constexpr (kLuminance) {
                for (int c = 0; c < 3; ++c) out[c] = std::clamp(s[c] + shift * g, 0.0f, s[3]);
                out[3] = s[3];
            } else {
                for (int c = 0; c < 4; ++c) out[c] = s[c] + (sum[c] * inv - s[c]) * g;
                out[3] = std::clamp(out[3], 0.0f, 1.0f);
                for (int c = 0; c < 3; ++c) out[c] = std::clamp(out[c], 0.0f, out[3]);
            }
        }
    }
}

}  // namespace

void RegisterLocalToneMapKernels() {
    gfx::RegisterKernel<&HybridSmooth<true>>("HybridSmooth");
    gfx::RegisterKernel<&HybridSmooth<false>>("HybridSmoothRGB");
}

}  // namespace pgpu
