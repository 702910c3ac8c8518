#include "common/pimage/gpu/d2d_denoise.h"

#include "common/pimage/gpu/row_kernel.h"
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/kernel.h"
#include "platform/system/registry.h"

#include <cmath>
#include <vector>

namespace pgpu {

using namespace gfx;

std::atomic<uint32_t> g_denoiseDefaultQualityLevel{1};
std::atomic<uint32_t> g_dehazeDefaultQualityLevel{1};

void ReadLowSpecD2DEffectsSetting() {
    sys::DWORD value = 0;
    bool lowSpec = false;
    sys::HKEY key = nullptr;
    if (sys::RegOpenKeyEx(sys::HKEY_CURRENT_USER, "Software\\QEL Systems\\Tolvex Photo Editor\\110", 0, sys::KEY_READ,
                          &key) == sys::ERROR_SUCCESS) {
        lowSpec = sys::RegGetDWORD(key, "UseLowSpecD2DEffects", &value) == sys::ERROR_SUCCESS && value != 0;
        sys::RegCloseKey(key);
    }
    g_denoiseDefaultQualityLevel = lowSpec ? 0 : 1;
    g_dehazeDefaultQualityLevel = lowSpec ? 0 : 1;
}

// ---- the two filter transforms ----------------------------------------------------------

CD2DTransformDenoiseNLM::CD2DTransformDenoiseNLM(ID2D1EffectContext* context) {
    LoadShader(context, kShaderId, kShaderFile, "CD2DTransformDenoiseNLM::CD2DTransformDenoiseNLM");
}

HRESULT CD2DTransformDenoiseNLM::SetDrawInfo(ID2D1DrawInfo* info) {
    const float l = 0.37f * m_lumaStrength + 0.001f, c = 0.37f * m_colorStrength + 0.001f;
    m_constants = {m_factorA, m_factorB, 0.5f / (l * l * l), 0.5f / (c * c * c)};
    return DrawWith(info, kShaderId, "CD2DTransformDenoiseNLM::SetDrawInfo");
}

HRESULT CD2DTransformDenoiseNLM::MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const {
    if (count != 1 || !output || !inputs) return E_INVALIDARG;
    inputs[0] = Grow(*output, 3);
    return S_OK;
}

CD2DTransformDenoiseSWA::CD2DTransformDenoiseSWA(ID2D1EffectContext* context) {
    LoadShader(context, kShaderId, kShaderFile, "CD2DTransformDenoiseSWA::CD2DTransformDenoiseSWA");
    m_constants.radius = m_radius;
}

HRESULT CD2DTransformDenoiseSWA::SetDrawInfo(ID2D1DrawInfo* info) {
    const float l = m_lumaStrength + 0.001f, c = m_colorStrength + 0.001f;
    m_constants = {m_radius, m_factorA, m_factorB, 0.1f * (l * l) * (l * l), 0.03f * (c * c) * (c * c), 0.5f};
    return DrawWith(info, kShaderId, "CD2DTransformDenoiseSWA::SetDrawInfo");
}

HRESULT CD2DTransformDenoiseSWA::MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const {
    if (count != 1 || !output || !inputs) return E_INVALIDARG;
    inputs[0] = Grow(*output, int32_t(std::ceil(std::clamp(m_constants.radius, 0.0f, 64.0f))));
    return S_OK;
}

// ---- the effect ------------------------------------------------------------------------------

HRESULT CD2DEffectDenoise::Register(ID2D1Factory1* factory) {
    const HRESULT hr = CD2DEffectBase::Register(factory);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectDenoise::Register");
    return hr;
}

HRESULT CD2DEffectDenoise::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    KeepContext(context);
    m_transformGraph = graph;
    return S_OK;
}

HRESULT CD2DEffectDenoise::PrepareForRender(gfx::ChangeType) {
    SetGraph(m_transformGraph);
    return S_OK;
}

void CD2DEffectDenoise::LevelSizes(float w, float h, float sizes[3][2]) {
    sizes[0][0] = w, sizes[0][1] = h;
    sizes[1][0] = std::ceil(w * 0.5f), sizes[1][1] = std::ceil(h * 0.5f);
    sizes[2][0] = std::ceil(w * 0.25f), sizes[2][1] = std::ceil(h * 0.25f);
}

HRESULT CD2DEffectDenoise::SetGraph(ID2D1TransformGraph* graph) {
    if (!graph) return E_INVALIDARG;
    // Built again before every render: the graph starts empty each time.
    graph->Clear();
    if (m_constants.qualityLevel == 1)
        return BuildGraph<CD2DTransformDenoiseNLM>(graph, std::pow(m_constants.scale, 0.6f),
                                                   "CD2DEffectDenoise::SetGraphNLM");
    return BuildGraph<CD2DTransformDenoiseSWA>(graph, std::sqrt(m_constants.scale), "CD2DEffectDenoise::SetGraphSWA");
}

template <class T>
HRESULT CD2DEffectDenoise::BuildGraph(ID2D1TransformGraph* graph, float k, const char* function) {
    const float luma = k * m_constants.lumaAmount, colour = k * m_constants.colorAmount;
    float size[3][2];
    LevelSizes(m_constants.imageWidth, m_constants.imageHeight, size);
    D2DGraphBuilder b(m_effectContext, graph, function);
    auto scale = [&](int from, int to) {
        EffectPtr e = b.Effect(CLSID_Scale);
        b.Set(e, SCALE_PROP_SCALE, Vector2F{size[to][0] / size[from][0], size[to][1] / size[from][1]});
        b.Set(e, SCALE_PROP_BORDER_MODE, uint32_t(BorderMode::Hard));
        return b.Node(e);
    };
    auto composite = [&](float c2, float c3, float c4) {
        EffectPtr e = b.Effect(CLSID_ArithmeticComposite);
        b.Set(e, ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, Vector4F{0, c2, c3, c4});
        return b.Node(e);
    };
    std::vector<T*> made;
    // Each filter's output is held to its level's extent: the composites
    // with a constant term reach without end, and the expansions must meet
    // the level's edge (hard border) rather than what lies beyond it.
    auto filter = [&](float l, float c, int level) -> ID2D1TransformNode* {
        if (!b.Ok()) return nullptr;
        T* t = NewTransform<T>(m_effectContext);
        made.push_back(t);
        t->SetOutputLimit({0, 0, int32_t(std::ceil(size[level][0])), int32_t(std::ceil(size[level][1]))});
        t->SetLumaStrength(l);
        t->SetColorStrength(c);
        t->SetFactorA(1.0f);
        t->SetFactorB(1.0f);
        return b.Add(t) ? t : nullptr;
    };
    ID2D1TransformNode* half = scale(0, 1);
    b.FromInput(0, half, 0);
    ID2D1TransformNode* halfUp = scale(1, 0);
    b.Connect(half, halfUp, 0);
    ID2D1TransformNode* detail0 = composite(-0.5f, 0.5f, 0.5f);
    b.Connect(halfUp, detail0, 0);
    b.FromInput(0, detail0, 1);
    ID2D1TransformNode* quarter = scale(1, 2);
    b.Connect(half, quarter, 0);
    ID2D1TransformNode* quarterUp = scale(2, 1);
    b.Connect(quarter, quarterUp, 0);
    ID2D1TransformNode* detail1 = composite(-0.5f, 0.5f, 0.5f);
    b.Connect(quarterUp, detail1, 0);
    b.Connect(half, detail1, 1);
    ID2D1TransformNode* filtered2 = filter(luma * 0.25f, colour, 2);
    b.Connect(quarter, filtered2, 0);
    ID2D1TransformNode* filtered2Up = scale(2, 1);
    b.Connect(filtered2, filtered2Up, 0);
    ID2D1TransformNode* rebuilt1 = composite(1, 2, -1);
    b.Connect(filtered2Up, rebuilt1, 0);
    b.Connect(detail1, rebuilt1, 1);
    ID2D1TransformNode* filtered1 = filter(luma * 0.5f, colour, 1);
    b.Connect(rebuilt1, filtered1, 0);
    ID2D1TransformNode* filtered1Up = scale(1, 0);
    b.Connect(filtered1, filtered1Up, 0);
    ID2D1TransformNode* rebuilt0 = composite(1, 2, -1);
    b.Connect(filtered1Up, rebuilt0, 0);
    b.Connect(detail0, rebuilt0, 1);
    ID2D1TransformNode* filtered0 = filter(luma, colour, 0);
    b.Connect(rebuilt0, filtered0, 0);
    b.Output(filtered0);
    for (T* t : made) t->Release();  // the graph holds them
    return b.Result();
}

// ---- kernels --------------------------------------------------------------------------------------

namespace {

// The input tile as planar luminance and colour differences over `r`
// (pixels outside the tile read as transparent black).
struct Planes {
    int32_t w = 0, h = 0;
    std::vector<float> y, cb, cr;
    void Load(const Tile& in, const RectL& r) {
        w = r.Width(), h = r.Height();
        y.assign(size_t(w) * h, 0.0f), cb.assign(y.size(), 0.0f), cr.assign(y.size(), 0.0f);
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                if (const float* p = in.At(r.left + i, r.top + j)) {
                    const size_t k = size_t(j) * w + i;
                    ToYCC(p, y[k], cb[k], cr[k]);
                }
    }
};

// Writes the filtered luminance and colour differences of the output pixel
// (moved from the centre toward them by `amount`), alpha from the centre.
void Store(const Tile& in, Tile& o, int32_t x, int32_t yy, const float* centre, float y, float cb, float cr,
           float amount) {
    float* d = o.Row(yy) + size_t(x - o.rect.left) * 4;
    const float* s = in.At(x, yy);
    if (!s || !(s[3] > 0)) {
        d[0] = d[1] = d[2] = d[3] = 0;
        return;
    }
    float f[3];
    FromYCC(centre[0] + (y - centre[0]) * amount, centre[1] + (cb - centre[1]) * amount,
            centre[2] + (cr - centre[2]) * amount, f);
    for (int c = 0; c < 3; ++c) d[c] = std::clamp(f[c], 0.0f, s[3]);
    d[3] = s[3];
}

void DenoiseNLM(const gfx::KernelArgs& a, const DenoiseNLMConstants& k) {
    Tile& o = *a.out;
    if (a.inputCount < 1 || o.rect.Empty()) return;
    const Tile& in = *a.inputs[0];
    constexpr int32_t kReach = 3, kSearch = 2;
    const int32_t W = o.Width(), H = o.Height();
    Planes p;
    p.Load(in, {o.rect.left - kReach, o.rect.top - kReach, o.rect.right + kReach, o.rect.bottom + kReach});
    const int32_t pw = p.w;
    const size_t n = size_t(W) * H;
    std::vector<float> sy(n, 0.0f), wy(n, 0.0f), su(n, 0.0f), sv(n, 0.0f), wc(n, 0.0f);
    // Squared differences over the patch centres (one pixel around the
    // output), summed along rows, then along columns.
    const int32_t dw = W, dh = H + 2;
    std::vector<float> rowY(size_t(dw) * dh), rowC(size_t(dw) * dh), lineY(size_t(W) + 2), lineC(size_t(W) + 2);
    const float ky = k.lumaWeight * k.factorB * (1.0f / 9), kc = k.colorWeight * k.factorB * (1.0f / 9);
    for (int32_t oy = -kSearch; oy <= kSearch; ++oy)
        for (int32_t ox = -kSearch; ox <= kSearch; ++ox) {
            for (int32_t r = 0; r < dh; ++r) {
                // Patch-centre row r - 1 of the output, at plane row r - 1 + kReach.
                const int32_t py = r - 1 + kReach;
                const float* y0 = &p.y[size_t(py) * pw + kReach - 1];
                const float* y1 = &p.y[size_t(py + oy) * pw + kReach - 1 + ox];
                const float* u0 = &p.cb[size_t(py) * pw + kReach - 1];
                const float* u1 = &p.cb[size_t(py + oy) * pw + kReach - 1 + ox];
                const float* v0 = &p.cr[size_t(py) * pw + kReach - 1];
                const float* v1 = &p.cr[size_t(py + oy) * pw + kReach - 1 + ox];
                int32_t i = 0;
                for (; i + 4 <= W + 2; i += 4) {
                    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(y0 + i), _mm_loadu_ps(y1 + i));
                    const __m128 du = _mm_sub_ps(_mm_loadu_ps(u0 + i), _mm_loadu_ps(u1 + i));
                    const __m128 dv = _mm_sub_ps(_mm_loadu_ps(v0 + i), _mm_loadu_ps(v1 + i));
                    _mm_storeu_ps(&lineY[size_t(i)], _mm_mul_ps(dy, dy));
                    _mm_storeu_ps(&lineC[size_t(i)], _mm_add_ps(_mm_mul_ps(du, du), _mm_mul_ps(dv, dv)));
                }
                for (; i < W + 2; ++i) {
                    const float dy = y0[i] - y1[i], du = u0[i] - u1[i], dv = v0[i] - v1[i];
                    lineY[size_t(i)] = dy * dy;
                    lineC[size_t(i)] = du * du + dv * dv;
                }
                float* ry = &rowY[size_t(r) * dw];
                float* rc = &rowC[size_t(r) * dw];
                const float* ly = lineY.data();
                const float* lc = lineC.data();
                for (i = 0; i + 4 <= W; i += 4) {
                    _mm_storeu_ps(ry + i, _mm_add_ps(_mm_add_ps(_mm_loadu_ps(ly + i), _mm_loadu_ps(ly + i + 1)),
                                                     _mm_loadu_ps(ly + i + 2)));
                    _mm_storeu_ps(rc + i, _mm_add_ps(_mm_add_ps(_mm_loadu_ps(lc + i), _mm_loadu_ps(lc + i + 1)),
                                                     _mm_loadu_ps(lc + i + 2)));
                }
                for (; i < W; ++i) {
                    ry[i] = lineY[size_t(i)] + lineY[size_t(i) + 1] + lineY[size_t(i) + 2];
                    rc[i] = lineC[size_t(i)] + lineC[size_t(i) + 1] + lineC[size_t(i) + 2];
                }
            }
            for (int32_t y = 0; y < H; ++y) {
                const float *a0 = &rowY[size_t(y) * dw], *a1 = a0 + dw, *a2 = a1 + dw;
                const float *c0 = &rowC[size_t(y) * dw], *c1 = c0 + dw, *c2 = c1 + dw;
                const size_t base = size_t(y + kReach + oy) * pw + kReach + ox;
                float* ty = &sy[size_t(y) * W];
                float* tw = &wy[size_t(y) * W];
                float* tu = &su[size_t(y) * W];
                float* tv = &sv[size_t(y) * W];
                float* tc = &wc[size_t(y) * W];
                const float* py = &p.y[base];
                const float* pu = &p.cb[base];
                const float* pv = &p.cr[base];
                int32_t x = 0;
                const __m128 kyv = _mm_set1_ps(ky), kcv = _mm_set1_ps(kc);
                for (; x + 4 <= W; x += 4) {
                    const __m128 w1 = ExpNeg4(_mm_mul_ps(
                        _mm_add_ps(_mm_add_ps(_mm_loadu_ps(a0 + x), _mm_loadu_ps(a1 + x)), _mm_loadu_ps(a2 + x)), kyv));
                    const __m128 w2 = ExpNeg4(_mm_mul_ps(
                        _mm_add_ps(_mm_add_ps(_mm_loadu_ps(c0 + x), _mm_loadu_ps(c1 + x)), _mm_loadu_ps(c2 + x)), kcv));
                    _mm_storeu_ps(ty + x, _mm_add_ps(_mm_loadu_ps(ty + x), _mm_mul_ps(w1, _mm_loadu_ps(py + x))));
                    _mm_storeu_ps(tw + x, _mm_add_ps(_mm_loadu_ps(tw + x), w1));
                    _mm_storeu_ps(tu + x, _mm_add_ps(_mm_loadu_ps(tu + x), _mm_mul_ps(w2, _mm_loadu_ps(pu + x))));
                    _mm_storeu_ps(tv + x, _mm_add_ps(_mm_loadu_ps(tv + x), _mm_mul_ps(w2, _mm_loadu_ps(pv + x))));
                    _mm_storeu_ps(tc + x, _mm_add_ps(_mm_loadu_ps(tc + x), w2));
                }
                for (; x < W; ++x) {
                    const float w1 = ExpNeg((a0[x] + a1[x] + a2[x]) * ky);
                    const float w2 = ExpNeg((c0[x] + c1[x] + c2[x]) * kc);
                    ty[x] += w1 * p.y[base + size_t(x)];
                    tw[x] += w1;
                    tu[x] += w2 * p.cb[base + size_t(x)];
                    tv[x] += w2 * p.cr[base + size_t(x)];
                    tc[x] += w2;
                }
            }
        }
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const size_t i = size_t(y) * W + x, c = size_t(y + kReach) * pw + x + kReach;
            const float centre[3] = {p.y[c], p.cb[c], p.cr[c]};
            Store(in, o, o.rect.left + x, o.rect.top + y, centre, sy[i] / wy[i], su[i] / wc[i], sv[i] / wc[i],
                  k.factorA);
        }
}

void DenoiseSWA(const gfx::KernelArgs& a, const DenoiseSWAConstants& k) {
    Tile& o = *a.out;
    if (a.inputCount < 1 || o.rect.Empty()) return;
    const Tile& in = *a.inputs[0];
    const int32_t reach = int32_t(std::ceil(std::clamp(k.radius, 0.0f, 64.0f)));
    const int32_t step = std::max(1, reach / 2);
    const int32_t W = o.Width(), H = o.Height();
    Planes p;
    p.Load(in, {o.rect.left - reach, o.rect.top - reach, o.rect.right + reach, o.rect.bottom + reach});
    const float ly = k.lumaSpread > 0 ? k.factorB / k.lumaSpread : 3.0e38f;
    const float lc = k.colorSpread > 0 ? k.factorB / k.colorSpread : 3.0e38f;
    struct Tap {
        int32_t dx, dy;
        float w;
    };
    std::vector<Tap> taps;
    const float r2 = std::max(1.0f, k.radius * k.radius);
    for (int32_t dy = -2 * step; dy <= 2 * step; dy += step)
        for (int32_t dx = -2 * step; dx <= 2 * step; dx += step)
            taps.push_back({dx, dy, ExpNeg(k.spatial * float(dx * dx + dy * dy) / r2)});
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const size_t c = size_t(y + reach) * p.w + x + reach;
            const float cy = p.y[c], cu = p.cb[c], cv = p.cr[c];
            float sy = 0, wy = 0, su = 0, sv = 0, wc = 0;
            for (const Tap& t : taps) {
                const size_t q = c + size_t(ptrdiff_t(t.dy) * p.w + t.dx);
                const float dy = p.y[q] - cy, du = p.cb[q] - cu, dv = p.cr[q] - cv;
                const float w1 = t.w * ExpNeg(std::min(dy * dy * ly, 100.0f));
                const float w2 = t.w * ExpNeg(std::min((du * du + dv * dv) * lc, 100.0f));
                sy += w1 * p.y[q], wy += w1;
                su += w2 * p.cb[q], sv += w2 * p.cr[q], wc += w2;
            }
            const float centre[3] = {cy, cu, cv};
            Store(in, o, o.rect.left + x, o.rect.top + y, centre, sy / wy, su / wc, sv / wc, k.factorA);
        }
}

}  // namespace

void RegisterDenoiseKernels() {
    gfx::RegisterKernel<&DenoiseNLM>("DenoiseNLM");
    gfx::RegisterKernel<&DenoiseSWA>("DenoiseSWA");
}

}  // namespace pgpu
