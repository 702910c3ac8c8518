#include "common/pimage/gpu/d2d_photo_effects.h"

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/lut_bitmaps.h"
#include "common/pimage/gpu/resource_bitmap.h"
#include "common/pimage/gpu/row_kernel.h"
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/kernel.h"

#include <png.h>

#include <cmath>
#include <cstring>
#include <string>

namespace pgpu {

using namespace gfx;

// ---- looks -------------------------------------------------------------------------------

size_t CPhotoEffectResourceSource::FindEffect(std::string_view key) const {
    for (size_t i = 0; i < m_effects.size() && m_effects[i].key; ++i)
        if (key == m_effects[i].key) return i;
    return 0;
}

CDIBPtr CPhotoEffectResourceSource::LoadLUTBitmap(uint32_t resourceId) const {
    const std::filesystem::path path =
        ResourceLibraryFolder() / "custom" / "PNG" / (std::to_string(resourceId & 0xFFFF) + ".png");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    constexpr png_uint_32 kMaxSide = 4096;  // look tables are small
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        return {};
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    const int bytes = alpha ? 4 : 3;
    std::vector<uint8_t> px(size_t(image.width) * image.height * bytes);
    if (!png_image_finish_read(&image, nullptr, px.data(), png_int_32(image.width * bytes), nullptr)) {
        png_image_free(&image);
        return {};
    }
    auto factory = GetDIBFactory();
    if (!factory) return {};
    CDIBPtr dib = factory->GetDIB(int(image.width), int(image.height), bytes * 8);
    if (!dib) return {};
    // The picture's top row is the bitmap's last memory row.
    for (png_uint_32 y = 0; y < image.height; ++y)
        std::memcpy(dib->GetScanLine(int(image.height - 1 - y)), &px[size_t(y) * image.width * bytes],
                    size_t(image.width) * bytes);
    return dib;
}

// ---- photo effect ---------------------------------------------------------------------------

HRESULT CD2DEffectPhotoEffect::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    KeepContext(context);
    m_transformGraph = graph;
    const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderId, kShaderFile);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectPhotoEffect::Initialize");
    return S_OK;
}

HRESULT CD2DEffectPhotoEffect::PrepareForRender(gfx::ChangeType) {
    SetGraph(m_transformGraph);
    return S_OK;
}

HRESULT CD2DEffectPhotoEffect::SetGraph(ID2D1TransformGraph* graph) {
    if (!graph) return E_INVALIDARG;
    return graph->SetSingleTransformNode(static_cast<ID2D1DrawTransform*>(this));
}

HRESULT CD2DEffectPhotoEffect::SetDrawInfo(ID2D1DrawInfo* info) {
    if (!info) return E_INVALIDARG;
    HRESULT hr = info->SetPixelShader(kShaderId);
    if (SUCCEEDED(hr)) hr = UpdateLUTResourceTexture();
    if (SUCCEEDED(hr) && m_lutTexture) hr = info->SetResourceTexture(1, m_lutTexture);
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectPhotoEffect::SetDrawInfo");
        return hr;
    }
    KeepDrawInfo(info);
    return S_OK;
}

HRESULT CD2DEffectPhotoEffect::UpdateLUTResourceTexture() {
    const CDIBPtr dib = m_resourceSource ? m_resourceSource->LoadLUTBitmap(m_constants) : CDIBPtr();
    if (!dib || (dib->GetBitCount() != 24 && dib->GetBitCount() != 32)) return E_FAIL;
    const int w = dib->GetWidth(), h = dib->GetHeight(), step = dib->GetBitCount() / 8;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int i = 0; i < h; ++i) {
        const uint8_t* src = dib->GetScanLine(i);
        uint8_t* dst = &rgba[size_t(h - 1 - i) * w * 4];
        for (int x = 0; x < w; ++x, src += step, dst += 4) {
            dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
            dst[3] = step == 4 ? src[3] : 255;
        }
    }
    const HRESULT hr = CreateOrUpdateResourceTextureLUT2D4(m_effectContext, w, h, rgba.data(), &m_lutTexture);
    CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectPhotoEffect::UpdateLUTResourceTexture");
    return S_OK;
}

void CD2DEffectPhotoEffect::ReleaseHeld() {
    m_transformGraph = nullptr;
    if (m_lutTexture) m_lutTexture->Release();
    m_lutTexture = nullptr;
}

// ---- skin tune ------------------------------------------------------------------------------------

HRESULT CD2DEffectSkinTune::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
    KeepContext(context);
    m_transformGraph = graph;
    std::vector<uint8_t> data;
    if (!LoadEffectFromFile(CustomEffectsFolder() / kShaderFile, data)) return S_FALSE;
    const HRESULT hr = context->LoadPixelShader(kShaderId, data.data(), UINT32(data.size()));
    if (FAILED(hr)) CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectSkinTune::Initialize");
    return hr;
}

HRESULT CD2DEffectSkinTune::PrepareForRender(gfx::ChangeType) {
    SetGraph(m_transformGraph);
    return S_OK;
}

float CD2DEffectSkinTune::BlurDeviation() const {
    const float w = m_constants.imageWidth, h = m_constants.imageHeight;
    return 0.5f * m_constants.radius * std::sqrt(w * w + h * h);
}

HRESULT CD2DEffectSkinTune::SetGraph(ID2D1TransformGraph* graph) {
    if (!graph) return E_INVALIDARG;
    graph->Clear();
    const float sigma = BlurDeviation();
    D2DGraphBuilder b(m_effectContext, graph, "CD2DEffectSkinTune::SetGraph");
    if (!m_blurEffect) m_blurEffect = b.Effect(CLSID_GaussianBlur);
    b.Set(m_blurEffect, GAUSSIANBLUR_PROP_STANDARD_DEVIATION, sigma);
    b.Set(m_blurEffect, GAUSSIANBLUR_PROP_BORDER_MODE, uint32_t(BorderMode::Hard));
    ID2D1TransformNode* blur = b.Node(m_blurEffect);
    if (!b.Ok()) return b.Result();
    auto* smooth = NewTransform<CD2DTransformHybridSmooth>(m_effectContext);
    smooth->SetLuminanceMode(0);
    smooth->SetRadius(4 * sigma);
    b.Add(smooth);
    ID2D1TransformNode* self = static_cast<ID2D1DrawTransform*>(this);
    b.Add(self);
    b.FromInput(0, self, 0);
    b.FromInput(0, blur, 0);
    b.FromInput(0, smooth, 0);
    b.Connect(blur, smooth, 1);
    b.Connect(smooth, self, 1);
    b.Output(self);
    smooth->Release();  // the graph holds it
    return b.Result();
}

void CD2DEffectSkinTune::SkinTexel(int x, int y, float smoothing, float glow, float* out) {
    constexpr float kStep = 0.06666667f, kE = 2.7182817f;
    const float r = float(x % 16) * kStep, g = float(y) * kStep, b = float(x / 16) * kStep;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    float h = -1.0f, s = 0.0f;
    if (mx != mn) {
        s = (mx + mn) * 0.5f <= 0.5f ? (mx - mn) / (mx + mn) : (mx - mn) / (2 - mx - mn);
        const float m = (1.0f / 6) / (mx - mn);
        if (r == mx) h = g != mn ? 1.0f / 6 - (mx - g) * m : 5.0f / 6 + (mx - b) * m;
        else if (g == mx) h = b != mn ? 0.5f - (mx - b) * m : 1.0f / 6 + (mx - r) * m;
        else h = r != mn ? 5.0f / 6 - (mx - r) * m : 0.5f + (mx - g) * m;
    }
    const float hue = std::min(1.0f, std::pow(kE, -50 * h * h) + std::pow(kE, -50 * (0.999f - h) * (0.999f - h)));
    const float w = hue * (1 - std::pow(kE, -50 * s * s));
    out[0] = w * smoothing;
    out[1] = std::sqrt(w) * glow;
    out[2] = std::pow(kE, -0.0001230296f * float(x) * float(x));
    out[3] = 1.0f;
}

HRESULT CD2DEffectSkinTune::UpdateLUTResourceTexture() {
    std::vector<float> texels(256 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x)
            SkinTexel(x, y, m_constants.smoothing, m_constants.glow, &texels[(size_t(y) * 256 + x) * 4]);
    const HRESULT hr = CreateOrUpdateResourceTextureLUT2D4(m_effectContext, 256, 16, texels.data(), &m_lutTexture);
    if (FAILED(hr)) CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectSkinTune::UpdateLUTResourceTexture");
    return hr;
}

HRESULT CD2DEffectSkinTune::SetDrawInfo(ID2D1DrawInfo* info) {
    if (!info) return E_INVALIDARG;
    HRESULT hr = info->SetPixelShader(kShaderId);
    if (SUCCEEDED(hr)) hr = UpdateLUTResourceTexture();
    if (SUCCEEDED(hr) && m_lutTexture) hr = info->SetResourceTexture(2, m_lutTexture);
    if (FAILED(hr)) {
        CheckD2DResult(hr, __FILE__, __LINE__, "CD2DEffectSkinTune::SetDrawInfo");
        return hr;
    }
    KeepDrawInfo(info);
    return S_OK;
}

HRESULT CD2DEffectSkinTune::MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const {
    if (count != 2 || !output || !inputs) return E_INVALIDARG;
    inputs[0] = inputs[1] = *output;
    return S_OK;
}

HRESULT CD2DEffectSkinTune::MapInputRectsToOutputRect(const RectL* inputs, const RectL*, UINT32 count, RectL* output,
                                                      RectL* opaque) {
    if (count != 2 || !inputs || !output) return E_INVALIDARG;
    m_inputRect = *output = inputs[0];
    if (opaque) *opaque = RectL{};
    return S_OK;
}

void CD2DEffectSkinTune::ReleaseHeld() {
    m_blurEffect = nullptr;
    m_transformGraph = nullptr;
    if (m_lutTexture) m_lutTexture->Release();
    m_lutTexture = nullptr;
}

// ---- kernels --------------------------------------------------------------------------------------

namespace {

// Trilinear lookup in a colour cube of side n laid out by `at(r, g, b)`.
template <class At>
void CubeLookup(const float* c, int n, At&& at, float* out, int channels) {
    float f[3];
    int i0[3];
    for (int k = 0; k < 3; ++k) {
        const float v = Clamp01(c[k]) * float(n - 1);
        i0[k] = std::min(n - 2, int(v));
        f[k] = v - float(i0[k]);
    }
    for (int k = 0; k < channels; ++k) out[k] = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
        const float w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
        if (w == 0) continue;
        const float* t = at(i0[0] + dr, i0[1] + dg, i0[2] + db);
        for (int k = 0; k < channels; ++k) out[k] += w * t[k];
    }
}

// Each colour through the look in texture slot 1: a colour table of side n
// laid out as tiles (n found from the texture's size).
void PhotoEffectRow(const gfx::PixelRowArgs& a, const uint32_t&, float* px, int32_t count, int32_t, int32_t) {
    const gfx::ResourceTexture* t = a.Texture(1);
    if (!t || t->Channels() != 4) return;
    int n = 0;
    for (int k = 2; k <= 256 && !n; ++k) {
        const LUTTileLayout l = GetLUTTileLayout(uint32_t(k));
        if (uint32_t(k) * l.columns == t->Width() && uint32_t(k) * l.rows == t->Height()) n = k;
    }
    if (!n) return;
    const uint32_t columns = GetLUTTileLayout(uint32_t(n)).columns;
    auto at = [&](int r, int g, int b) {
        return t->Texel((uint32_t(b) % columns) * uint32_t(n) + uint32_t(r), (uint32_t(b) / columns) * uint32_t(n) + uint32_t(g));
    };
    ForStraightColours(px, count, [&](float* c) {
        float out[3];
        CubeLookup(c, n, at, out, 3);
        for (int k = 0; k < 3; ++k) c[k] = out[k];
    });
}

// The skin weights of the colour (the cube in texture slot 2: 16 slices of
// 16 x 16 side by side) move the pixel toward its smoothed copy (input 1) by
// the smoothing weight and screen it with that copy by half the glow weight.
void SkinTune(const gfx::KernelArgs& a, const float&) {
    Tile& o = *a.out;
    const gfx::ResourceTexture* t = a.Texture(2);
    if (a.inputCount < 2) return;
    const bool cube = t && t->Width() >= 256 && t->Height() >= 16 && t->Channels() == 4;
    auto at = [&](int r, int g, int b) { return t->Texel(uint32_t(b) * 16 + uint32_t(r), uint32_t(g)); };
    for (int32_t y = o.rect.top; y < o.rect.bottom; ++y) {
        float* d = o.Row(y);
        for (int32_t x = o.rect.left; x < o.rect.right; ++x, d += 4) {
            const float* s = a.inputs[0]->At(x, y);
            if (!s || !(s[3] > 0)) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            const float al = std::min(s[3], 1.0f);
            float c[3], m[3] = {0, 0, 0}, weights[2] = {0, 0};
            for (int k = 0; k < 3; ++k) c[k] = Clamp01(s[k] / s[3]);
            const float* sm = a.inputs[1]->At(x, y);
            for (int k = 0; k < 3; ++k) m[k] = sm && sm[3] > 0 ? Clamp01(sm[k] / sm[3]) : c[k];
            if (cube) CubeLookup(c, 16, at, weights, 2);
            for (int k = 0; k < 3; ++k) {
                float v = c[k] + (m[k] - c[k]) * weights[0];
                v += 0.5f * weights[1] * ((1 - (1 - v) * (1 - m[k])) - v);
                d[k] = Clamp01(v) * al;
            }
            d[3] = al;
        }
    }
}

}  // namespace

void RegisterPhotoEffectKernels() {
    gfx::RegisterPixelKernel<&PhotoEffectRow>("PhotoEffect");
    gfx::RegisterKernel<&SkinTune>("SkinTune");
}

}  // namespace pgpu
