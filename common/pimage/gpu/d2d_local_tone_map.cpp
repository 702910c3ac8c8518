#include "common/pimage/gpu/d2d_local_tone_map.h"

#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/kernel.h"

#include <cmath>
#include <vector>

#include <emmintrin.h>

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
    // The luminance of each pixel of input 1, once: every one is read by up
    // to nine output pixels.
    const RectL br = blur.rect;
    const int32_t bw = br.Width();
    std::vector<float> luma(size_t(std::max(0, bw)) * size_t(std::max(0, br.Height())));
    for (int32_t y = br.top; y < br.bottom; ++y) {
        const float* p = blur.Row(y);
        float* l = &luma[size_t(y - br.top) * size_t(bw)];
        for (int32_t x = 0; x < bw; ++x, p += 4) l[x] = Luma(p);
    }
    // A tap's pixel and its luminance, or null outside input 1.
    auto tap = [&](int32_t x, int32_t y, const float*& lum) -> const float* {
        const float* p = blur.At(x, y);
        if (p) lum = &luma[size_t(y - br.top) * size_t(bw) + size_t(x - br.left)];
        return p;
    };
    for (int32_t y = o.rect.top; y < o.rect.bottom; ++y) {
        float* out = o.Row(y);
        const float* srow = src.At(o.rect.left, y);
        // Where every tap of the row lies inside input 1 they are walked by
        // pointer.
        const bool inside = o.rect.left - d >= br.left && o.rect.right + d <= br.right && y - d >= br.top &&
                            y + d < br.bottom;
        const float* rowPx[9] = {};
        const float* rowLum[9] = {};
        if (inside)
            for (int t = 0; t < 9; ++t) rowPx[t] = tap(o.rect.left + dx[t], y + dy[t], rowLum[t]);
        // The pixel's result from its weighted sums.
        auto finish = [&](const float* s, __m128 sum, float wsum, float ls, float* out) {
            if (!(wsum > 0)) {
                std::copy(s, s + 4, out);
                return;
            }
            float m[4];
            _mm_storeu_ps(m, sum);
            const float inv = 1.0f / wsum;
            const float shift = (0.299f * m[0] + 0.587f * m[1] + 0.114f * m[2]) * inv - ls;
            const float far = shift * (1.0f / 0.15f);
            const float g = 1.0f / (1.0f + far * far);
            if constexpr (kLuminance) {
                for (int c = 0; c < 3; ++c) out[c] = std::clamp(s[c] + shift * g, 0.0f, s[3]);
                out[3] = s[3];
            } else {
                for (int c = 0; c < 4; ++c) out[c] = s[c] + (m[c] * inv - s[c]) * g;
                out[3] = std::clamp(out[3], 0.0f, 1.0f);
                for (int c = 0; c < 3; ++c) out[c] = std::clamp(out[c], 0.0f, out[3]);
            }
        };
        int32_t x = o.rect.left;
        if (inside && srow) {
            // Four pixels at a time: their nine weights side by side.
            for (; x + 4 <= o.rect.right; x += 4, out += 16) {
                const size_t i = size_t(x - o.rect.left);
                const float* s = srow + i * 4;
                const __m128 ls = _mm_setr_ps(Luma(s), Luma(s + 4), Luma(s + 8), Luma(s + 12));
                __m128 sum[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
                __m128 wsum = _mm_setzero_ps();
                for (int t = 0; t < 9; ++t) {
                    const __m128 dl = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(rowLum[t] + i), ls), _mm_set1_ps(20.0f));
                    const __m128 w =
                        _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(dl, dl)));
                    wsum = _mm_add_ps(wsum, w);
                    const float* p = rowPx[t] + i * 4;
                    sum[0] = _mm_add_ps(sum[0], _mm_mul_ps(_mm_shuffle_ps(w, w, 0x00), _mm_loadu_ps(p)));
                    sum[1] = _mm_add_ps(sum[1], _mm_mul_ps(_mm_shuffle_ps(w, w, 0x55), _mm_loadu_ps(p + 4)));
                    sum[2] = _mm_add_ps(sum[2], _mm_mul_ps(_mm_shuffle_ps(w, w, 0xAA), _mm_loadu_ps(p + 8)));
                    sum[3] = _mm_add_ps(sum[3], _mm_mul_ps(_mm_shuffle_ps(w, w, 0xFF), _mm_loadu_ps(p + 12)));
                }
                float ws[4], l[4];
                _mm_storeu_ps(ws, wsum);
                _mm_storeu_ps(l, ls);
                for (int j = 0; j < 4; ++j) {
                    if (!(s[j * 4 + 3] > 0)) {
                        std::fill(out + j * 4, out + j * 4 + 4, 0.0f);
                        continue;
                    }
                    finish(s + j * 4, sum[j], ws[j], l[j], out + j * 4);
                }
            }
        }
        for (; x < o.rect.right; ++x, out += 4) {
            const float* s = srow ? srow + size_t(x - o.rect.left) * 4 : nullptr;
            if (!s || !(s[3] > 0)) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            const float ls = Luma(s);
            const size_t i = size_t(x - o.rect.left);
            __m128 sum = _mm_setzero_ps();
            float wsum = 0;
            for (int t = 0; t < 9; ++t) {
                const float* p;
                const float* lum;
                if (inside) {
                    p = rowPx[t] + i * 4;
                    lum = rowLum[t] + i;
                } else if (!(p = tap(x + dx[t], y + dy[t], lum))) {
                    continue;
                }
                const float dl = (*lum - ls) * 20.0f;
                const float w = 1.0f / (1.0f + dl * dl);
                sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w), _mm_loadu_ps(p)));
                wsum += w;
            }
            finish(s, sum, wsum, ls, out);
        }
    }
}

}  // namespace

void RegisterLocalToneMapKernels() {
    gfx::RegisterKernel<&HybridSmooth<true>>("HybridSmooth");
    gfx::RegisterKernel<&HybridSmooth<false>>("HybridSmoothRGB");
}

}  // namespace pgpu
