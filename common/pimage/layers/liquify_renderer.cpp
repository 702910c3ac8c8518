// The liquify renderer (liquify_renderer.h).
#include "common/pimage/layers/liquify_renderer.h"

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/d2d_liquify_effects.h"
#include "common/pimage/gpu/dib_alpha.h"
#include "common/pimage/gpu/direct2d_utils.h"
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/par/par.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using gfx::FAILED;
using gfx::HRESULT;
using gfx::RectL;
using gfx::S_OK;
using gfx::SUCCEEDED;

constexpr HRESULT E_POINTER_ = static_cast<HRESULT>(0x80004003u);

#define LIQUIFY_CHECK(hr, step) pgpu::CheckD2DResult((hr), "liquifyrenderer", __LINE__, "CLiquifyRenderer::" step)

// The neutral map value: no displacement.
constexpr gfx::ColorF kNeutral{0.5f, 0.5f, 0.5f, 1.0f};

gfx::DxgiFormat TextureFormat(int format) {
    return format == CLiquifyRenderer::kFormatRGBA16 ? gfx::DxgiFormat::R16G16B16A16_UNorm
                                                     : gfx::DxgiFormat::B8G8R8A8_UNorm;
}

int FormatOf(const CDIBPtr& dib) {
    return dib && dib->Is16BitPerChannel() ? CLiquifyRenderer::kFormatRGBA16 : CLiquifyRenderer::kFormatBGRA8;
}

gfx::BitmapPtr FloatBitmap(int w, int h) {
    return gfx::Bitmap::Create({uint32_t(w), uint32_t(h)},
                               {gfx::DxgiFormat::R32G32B32A32_Float, gfx::AlphaMode::Premultiplied},
                               gfx::BITMAP_OPTIONS_TARGET);
}

}  // namespace

CLiquifyRenderer::CLiquifyRenderer(const CDIBPtr& image, NotifyProc notifyProc, void* data)
    : notify(notifyProc), notifyData(data) {
    if (image) {
        textureFormat = FormatOf(image);
        height = image->GetHeight();
        width = image->GetWidth();
    }
    if (!InitDirectXStuff(image) || !d2dContext) valid = 0;
}

CLiquifyRenderer::~CLiquifyRenderer() {
    std::lock_guard<std::recursive_mutex> g(lock);
    outputBitmap.reset();
    sharedBitmap.reset();
    warpEffect.reset();
    pinchBulgeEffect.reset();
    restoreEffect.reset();
    callerFactory.reset();
    d2dContext.reset();
    d2dFactory.reset();
    valid = 0;
}

// ---- initialisation ----

bool CLiquifyRenderer::InitDirectXStuff(const CDIBPtr& image) {
    HRESULT hr = CreateD2DFactory();
    if (FAILED(hr)) return false;
    hr = InitDevice();
    if (FAILED(hr)) {
        LIQUIFY_CHECK(hr, "InitDirectXStuff");
        return false;
    }
    hr = CreateAndSetRenderTarget();
    if (SUCCEEDED(hr)) hr = CreateDispMapBufferViewAndBitmap(width, height);
    if (SUCCEEDED(hr)) hr = SetNewBaseImage(image);
    if (SUCCEEDED(hr)) hr = AddDispMapSegment({0, 0}, {0, 0});
    if (FAILED(hr)) {
        LIQUIFY_CHECK(hr, "InitDirectXStuff");
        return false;
    }
    return true;
}

HRESULT CLiquifyRenderer::CreateD2DFactory() {
    d2dFactory = gfx::Factory::Create();
    if (!d2dFactory) {
        LIQUIFY_CHECK(gfx::E_OUTOFMEMORY, "CreateD2DFactory");
        return gfx::E_OUTOFMEMORY;
    }
    // Registered once, here; the first failure is logged and ends the list.
    HRESULT hr = pgpu::CD2DEffectForwardWarp::Register(d2dFactory.get());
    if (SUCCEEDED(hr)) hr = pgpu::CD2DEffectLiquifyPinchBulge::Register(d2dFactory.get());
    if (SUCCEEDED(hr)) hr = pgpu::CD2DEffectLiquifyRestore::Register(d2dFactory.get());
    if (FAILED(hr)) LIQUIFY_CHECK(hr, "CreateD2DFactory");
    return S_OK;
}

HRESULT CLiquifyRenderer::InitDevice() {
    d2dContext = std::make_shared<gfx::DeviceContext>(d2dFactory);
    // The warp pass's two programs stand in the effects folder like every
    // shader; a renderer without them is not made.
    for (const char* file : {"D3DLiquifyDisplacementMapVS.cso", "D3DLiquifyDisplacementMapPS.cso"}) {
        std::vector<uint8_t> bytes;
        std::string kernel;
        if (!pgpu::LoadEffectFromFile(pgpu::CustomEffectsFolder() / file, bytes) ||
            !gfx::ParseShaderManifest(bytes.data(), bytes.size(), &kernel)) {
            LIQUIFY_CHECK(gfx::E_INVALIDARG, "CreateVertexShaderAndSetInputlayout");
            return gfx::E_INVALIDARG;
        }
    }
    return S_OK;
}

HRESULT CLiquifyRenderer::CreateAndSetRenderTarget() {
    targetTexture.reset();
    if (width <= 0 || height <= 0) {
        LIQUIFY_CHECK(gfx::E_INVALIDARG, "CreateAndSetRenderTarget");
        return gfx::E_INVALIDARG;
    }
    targetTexture = gfx::Bitmap::Create({uint32_t(width), uint32_t(height)},
                                        {TextureFormat(textureFormat), gfx::AlphaMode::Premultiplied},
                                        gfx::BITMAP_OPTIONS_TARGET);
    if (!targetTexture) {
        LIQUIFY_CHECK(gfx::E_OUTOFMEMORY, "CreateAndSetRenderTarget");
        return gfx::E_OUTOFMEMORY;
    }
    m_pending = RectL{0, 0, width, height};
    return S_OK;
}

HRESULT CLiquifyRenderer::CreateDispMapBufferViewAndBitmap(int w, int h) {
    if (w < 0 || h < 0) return gfx::E_INVALIDARG;
    if (!d2dContext) return E_POINTER_;
    dispMapBitmap.reset();
    dispMapBitmap = FloatBitmap(w, h);
    if (!dispMapBitmap) {
        LIQUIFY_CHECK(gfx::E_OUTOFMEMORY, "CreateDispMapBufferViewAndBitmap");
        return gfx::E_OUTOFMEMORY;
    }
    d2dContext->BeginDraw();
    d2dContext->SetTarget(dispMapBitmap);
    d2dContext->Clear(&kNeutral);
    const HRESULT hr = d2dContext->EndDraw();
    d2dContext->SetTarget(nullptr);
    if (FAILED(hr)) LIQUIFY_CHECK(hr, "CreateDispMapBufferViewAndBitmap");
    return hr;
}

HRESULT CLiquifyRenderer::CreateDispMapSourceBitmap() {
    if (dispMapSourceBitmap) return S_OK;
    if (!dispMapBitmap) return E_POINTER_;
    const gfx::SizeU s = dispMapBitmap->GetPixelSize();
    dispMapSourceBitmap = gfx::Bitmap::CreateFrom(s, dispMapBitmap->GetPixelFormat(), dispMapBitmap->Data(),
                                                  dispMapBitmap->Stride());
    if (!dispMapSourceBitmap) {
        LIQUIFY_CHECK(gfx::E_OUTOFMEMORY, "CreateDispMapSourceBitmap");
        return gfx::E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CLiquifyRenderer::UpdateDisplacementMapSourceBitmap(const RectL& area) {
    if (!dispMapBitmap) return E_POINTER_;
    if (!dispMapSourceBitmap) return CreateDispMapSourceBitmap();
    // Only the part a brush changed differs between the two.
    const RectL r = gfx::Intersect(area, RectL{0, 0, width, height});
    if (r.Empty()) return S_OK;
    const gfx::RectU u{uint32_t(r.left), uint32_t(r.top), uint32_t(r.right), uint32_t(r.bottom)};
    const HRESULT hr = dispMapSourceBitmap->CopyFromBitmap(u.left, u.top, *dispMapBitmap, &u);
    if (FAILED(hr)) LIQUIFY_CHECK(hr, "UpdateDisplacementMapSourceBitmap");
    return hr;
}

HRESULT CLiquifyRenderer::ResizeDisplacementMap(float scaleX, float scaleY) {
    if (!(scaleX >= 0) || !(scaleY >= 0)) return gfx::E_INVALIDARG;
    if (!d2dContext || !dispMapBitmap || !dispMapSourceBitmap) return E_POINTER_;
    HRESULT hr = S_OK;
    auto scale = d2dContext->CreateEffect(gfx::CLSID_Scale, &hr);
    if (!scale) {
        LIQUIFY_CHECK(hr, "ResizeDisplacementMap");
        return hr;
    }
    scale->SetInput(0, dispMapSourceBitmap);
    scale->SetValue(gfx::SCALE_PROP_SCALE, gfx::Vector2F{scaleX, scaleY});
    d2dContext->BeginDraw();
    d2dContext->SetTarget(dispMapBitmap);
    d2dContext->DrawImage(scale, nullptr, nullptr, gfx::InterpolationMode::Linear, gfx::CompositeMode::SourceOver);
    hr = d2dContext->EndDraw();
    d2dContext->SetTarget(nullptr);
    if (FAILED(hr)) {
        LIQUIFY_CHECK(hr, "ResizeDisplacementMap");
        return hr;
    }
    dispMapSourceBitmap.reset();
    return CreateDispMapSourceBitmap();
}

HRESULT CLiquifyRenderer::CreateBaseImageTextureAndView(const CDIBPtr& dib) {
    if (!dib || dib->GetWidth() != width || dib->GetHeight() != height || FormatOf(dib) != textureFormat)
        return gfx::E_INVALIDARG;
    if (!d2dContext) return E_POINTER_;
    baseImageTexture.reset();
    const CDIBPtr pre = pgpu::PremultipliedDIB(dib);
    if (!pre) return gfx::E_FAIL;
    baseImageTexture = gfx::Bitmap::Create({uint32_t(width), uint32_t(height)},
                                           {TextureFormat(textureFormat), gfx::AlphaMode::Premultiplied});
    if (!baseImageTexture) {
        LIQUIFY_CHECK(gfx::E_OUTOFMEMORY, "CreateBaseImageTextureAndView");
        return gfx::E_OUTOFMEMORY;
    }
    // Top image row first: memory row height - 1 of the DIB.
    const size_t rowBytes = size_t(width) * (textureFormat == kFormatRGBA16 ? 8 : 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(baseImageTexture->Data() + size_t(y) * size_t(baseImageTexture->Stride()),
                    pre->GetScanLine(height - 1 - y), rowBytes);
    return S_OK;
}

// ---- the base image ----

HRESULT CLiquifyRenderer::SetNewBaseImage(const CDIBPtr& image) {
    if (!image) return gfx::E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(lock);
    const int format = FormatOf(image);
    const int w = image->GetWidth(), h = image->GetHeight();
    const bool resized = w != width || h != height;
    HRESULT hr = S_OK;
    if (resized) {
        const float sx = width > 0 ? float(w) / float(width) : 1.0f;
        const float sy = height > 0 ? float(h) / float(height) : 1.0f;
        width = w;
        height = h;
        hr = CreateDispMapBufferViewAndBitmap(w, h);
        if (SUCCEEDED(hr)) hr = ResizeDisplacementMap(sx, sy);
        if (FAILED(hr)) {
            LIQUIFY_CHECK(hr, "SetNewBaseImage");
            return hr;
        }
    }
    if (resized || format != textureFormat) {
        sharedBitmap.reset();
        outputBitmap.reset();
        textureFormat = format;
        CreateAndSetRenderTarget();  // a failure shows at the next render
    }
    if (resized || m_mesh.Empty()) {
        if (!m_mesh.Reset(width, height)) {
            LIQUIFY_CHECK(gfx::E_OUTOFMEMORY, "SetNewBaseImage");
            return gfx::E_OUTOFMEMORY;
        }
        m_mesh.Update(dispMapBitmap->View(), RectL{0, 0, width, height});
        m_tilesX = (width + kReachTile - 1) / kReachTile;
        m_tilesY = (height + kReachTile - 1) / kReachTile;
        m_reach.assign(size_t(m_tilesX) * m_tilesY, gfx::RectF{});
        RefreshReach(RectL{0, 0, width, height});
    }
    const CDIBPtr converted =
        ConvertDIBToFormat(image, format == kFormatRGBA16 ? pgpu::kDIBFormatRGBA64 : pgpu::kDIBFormatRGBA32);
    if (!converted) return gfx::E_FAIL;
    hr = CreateBaseImageTextureAndView(converted);
    if (FAILED(hr)) {
        LIQUIFY_CHECK(hr, "SetNewBaseImage");
        return hr;
    }
    m_pending = RectL{0, 0, width, height};
    return S_OK;
}

// ---- brush operations ----

void CLiquifyRenderer::RefreshReach(const RectL& area) {
    if (!dispMapBitmap || width <= 0 || height <= 0) return;
    const int tx0 = std::max(0, area.left / kReachTile), tx1 = std::min(m_tilesX - 1, (area.right - 1) / kReachTile);
    const int ty0 = std::max(0, area.top / kReachTile), ty1 = std::min(m_tilesY - 1, (area.bottom - 1) / kReachTile);
    if (tx0 > tx1 || ty0 > ty1) return;
    const gfx::ImageView map = dispMapBitmap->View();
    const float fw = float(width), fh = float(height);
    const int64_t tiles = int64_t(ty1 - ty0 + 1) * (tx1 - tx0 + 1);
    par::For(tiles, tiles <= 16 ? tiles : 1, [&](par::BlockContext& block) {
        for (long long k = block.begin(); k < block.end(); ++k) {
            const int ty = ty0 + int(k / (tx1 - tx0 + 1)), tx = tx0 + int(k % (tx1 - tx0 + 1));
            gfx::RectF box{1e30f, 1e30f, -1e30f, -1e30f};
            const int x1 = std::min(width, (tx + 1) * kReachTile), y1 = std::min(height, (ty + 1) * kReachTile);
            for (int y = ty * kReachTile; y < y1; ++y) {
                const float* p = reinterpret_cast<const float*>(map.Row(uint32_t(y)));
                for (int x = tx * kReachTile; x < x1; ++x) {
                    const float sx = float(x) + 0.5f + (p[x * 4] - 0.5f) * fw;
                    const float sy = float(y) + 0.5f + (p[x * 4 + 1] - 0.5f) * fh;
                    if (!std::isfinite(sx) || !std::isfinite(sy)) continue;
                    box.left = std::min(box.left, sx);
                    box.right = std::max(box.right, sx);
                    box.top = std::min(box.top, sy);
                    box.bottom = std::max(box.bottom, sy);
                }
            }
            m_reach[size_t(ty) * m_tilesX + tx] = box;
        }
    });
}

std::vector<RectL> CLiquifyRenderer::BrushRuns(gfx::Point2F centre) const {
    std::vector<RectL> runs;
    const float r = radius * float(width) * 0.5f + 1.0f;  // the radius runs over the width
    const float cx = centre.x * float(width), cy = centre.y * float(height);
    if (!(r >= 0) || !std::isfinite(r) || !std::isfinite(cx) || !std::isfinite(cy)) return runs;
    for (int ty = 0; ty < m_tilesY; ++ty) {
        int start = -1;
        for (int tx = 0; tx <= m_tilesX; ++tx) {
            bool hit = false;
            if (tx < m_tilesX) {
                const gfx::RectF& b = m_reach[size_t(ty) * m_tilesX + tx];
                hit = b.right >= cx - r && b.left <= cx + r && b.bottom >= cy - r && b.top <= cy + r;
            }
            if (hit && start < 0) start = tx;
            if (!hit && start >= 0) {
                runs.push_back(RectL{start * kReachTile, ty * kReachTile, std::min(width, tx * kReachTile),
                                     std::min(height, (ty + 1) * kReachTile)});
                start = -1;
            }
        }
    }
    return runs;
}

template <class Effect>
HRESULT CLiquifyRenderer::RunBrush(gfx::EffectPtr& effect, const float* values, const uint32_t* sizes,
                                   uint32_t count, gfx::Point2F centre, const char* function) {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (!d2dContext) return E_POINTER_;
    HRESULT hr = CreateDispMapSourceBitmap();
    if (FAILED(hr)) return hr;
    if (!effect) {
        effect = d2dContext->CreateEffect(Effect::kClsid, &hr);
        if (!effect) {
            pgpu::CheckD2DResult(hr, "liquifyrenderer", __LINE__, function);
            return FAILED(hr) ? hr : gfx::E_FAIL;
        }
    }
    for (uint32_t i = 0, at = 0; i < count; at += sizes[i] / 4, ++i) {
        hr = effect->SetValue(i, gfx::PropertyType::Unknown, values + at, sizes[i]);
        if (FAILED(hr)) {
            pgpu::CheckD2DResult(hr, "liquifyrenderer", __LINE__, function);
            return hr;
        }
    }
    effect->SetInput(0, dispMapSourceBitmap, true);
    std::vector<RectL> runs = BrushRuns(centre);
    if (runs.empty()) return S_OK;
    // Runs close together are drawn as the one rectangle around them: the
    // brush leaves what it does not reach as it was, and one pass costs
    // less than many.
    RectL around{};
    int64_t covered = 0;
    for (const RectL& run : runs) {
        around = gfx::Union(around, run);
        covered += int64_t(run.Width()) * run.Height();
    }
    if (int64_t(around.Width()) * around.Height() <= 2 * covered) runs.assign(1, around);
    d2dContext->BeginDraw();
    d2dContext->SetTarget(dispMapBitmap);
    for (const RectL& run : runs) {
        const gfx::Point2F offset{float(run.left), float(run.top)};
        const gfx::RectF part{float(run.left), float(run.top), float(run.right), float(run.bottom)};
        // The map and the brushes' output are opaque: drawn over or copied
        // in, the result is the same.
        d2dContext->DrawImage(effect, &offset, &part, gfx::InterpolationMode::Linear, gfx::CompositeMode::SourceCopy);
    }
    hr = d2dContext->EndDraw();
    d2dContext->SetTarget(nullptr);
    if (FAILED(hr)) {
        // The map keeps what the last successful draw left: the parts drawn
        // now are put back from the source copy.
        for (const RectL& run : runs) {
            const gfx::RectU u{uint32_t(run.left), uint32_t(run.top), uint32_t(run.right), uint32_t(run.bottom)};
            dispMapBitmap->CopyFromBitmap(u.left, u.top, *dispMapSourceBitmap, &u);
        }
        pgpu::CheckD2DResult(hr, "liquifyrenderer", __LINE__, function);
        return hr;
    }
    for (const RectL& run : runs) {
        hr = UpdateDisplacementMapSourceBitmap(run);
        if (FAILED(hr)) return hr;
        RefreshReach(run);
        m_pending = gfx::Union(m_pending, m_mesh.Update(dispMapBitmap->View(), run));
    }
    return S_OK;
}

HRESULT CLiquifyRenderer::AddDispMapSegment(gfx::Point2F from, gfx::Point2F to) {
    const float values[8] = {from.x * 2 - 1, from.y * 2 - 1, to.x * 2 - 1, to.y * 2 - 1,
                             height > 0 && width > 0 ? float(height) / float(width) : 1.0f,
                             radius, float(feathering) * 0.01f, float(pressure) * 0.01f};
    const uint32_t sizes[6] = {8, 8, 4, 4, 4, 4};
    return RunBrush<pgpu::CD2DEffectForwardWarp>(warpEffect, values, sizes, 6, from,
                                                 "CLiquifyRenderer::AddDispMapSegment");
}

HRESULT CLiquifyRenderer::AddPinchPoint(gfx::Point2F point) {
    const float values[6] = {point.x * 2 - 1, point.y * 2 - 1,
                             height > 0 && width > 0 ? float(height) / float(width) : 1.0f, radius,
                             float(feathering) * 0.01f, float(pressure) * -0.01f};
    const uint32_t sizes[5] = {8, 4, 4, 4, 4};
    return RunBrush<pgpu::CD2DEffectLiquifyPinchBulge>(pinchBulgeEffect, values, sizes, 5, point,
                                                       "CLiquifyRenderer::AddPinchPoint");
}

HRESULT CLiquifyRenderer::AddBulgePoint(gfx::Point2F point) {
    const float values[6] = {point.x * 2 - 1, point.y * 2 - 1,
                             height > 0 && width > 0 ? float(height) / float(width) : 1.0f, radius,
                             float(feathering) * 0.01f, float(pressure) * 0.01f};
    const uint32_t sizes[5] = {8, 4, 4, 4, 4};
    return RunBrush<pgpu::CD2DEffectLiquifyPinchBulge>(pinchBulgeEffect, values, sizes, 5, point,
                                                       "CLiquifyRenderer::AddBulgePoint");
}

HRESULT CLiquifyRenderer::RestoreAtPoint(gfx::Point2F point) {
    const float values[6] = {point.x * 2 - 1, point.y * 2 - 1,
                             height > 0 && width > 0 ? float(height) / float(width) : 1.0f, radius,
                             float(feathering) * 0.01f, float(pressure) * 0.01f};
    const uint32_t sizes[5] = {8, 4, 4, 4, 4};
    return RunBrush<pgpu::CD2DEffectLiquifyRestore>(restoreEffect, values, sizes, 5, point,
                                                    "CLiquifyRenderer::RestoreAtPoint");
}

// ---- rendering and read-back ----

void CLiquifyRenderer::PremultipliedFill(float out[4]) const {
    const float a = std::clamp(fillColor[3], 0.0f, 1.0f);
    for (int c = 0; c < 3; ++c) out[c] = std::clamp(fillColor[c], 0.0f, 1.0f) * a;
    out[3] = a;
}

void CLiquifyRenderer::Render() {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (!targetTexture || !baseImageTexture || m_pending.Empty()) return;
    float fill[4];
    PremultipliedFill(fill);
    gfx::ImageView target = targetTexture->View();
    target.bottomUp = true;  // the target keeps the DIB's row order
    m_mesh.Render(baseImageTexture->View(), target, m_pending, fill);
    m_pending = RectL{};
}

RectL CLiquifyRenderer::PendingArea() const {
    std::lock_guard<std::recursive_mutex> g(lock);
    return m_pending;
}

bool CLiquifyRenderer::ForceRender() {
    std::lock_guard<std::recursive_mutex> g(lock);
    Render();
    if (outputBitmap && sharedBitmap) {
        const HRESULT hr = outputBitmap->CopyFromBitmap(0, 0, *sharedBitmap, &copyRect);
        if (FAILED(hr)) LIQUIFY_CHECK(hr, "ForceRender");
        return true;
    }
    return false;
}

void CLiquifyRenderer::MarkFailed() {
    const int was = valid;
    valid = 0;
    if (was == 1 && notify) notify(notifyData);
}

CDIBPtr CLiquifyRenderer::GetDisplacedImageDIB() {
    if (!d2dContext) return {};
    std::lock_guard<std::recursive_mutex> g(lock);
    if (!targetTexture) return {};
    Render();
    auto factory = GetDIBFactory();
    const int bits = pgpu::DXGIFormatBitsPerPixel(uint32_t(textureFormat));
    CDIBPtr dib = factory ? factory->GetDIB(width, height, bits) : CDIBPtr{};
    if (!dib) {
        LIQUIFY_CHECK(gfx::E_OUTOFMEMORY, "GetDisplacedImageDIB");
        MarkFailed();
        return {};
    }
    const size_t rowBytes = size_t(width) * size_t(bits / 8);
    for (int r = 0; r < height; ++r)
        std::memcpy(dib->GetScanLine(r), targetTexture->Data() + size_t(r) * size_t(targetTexture->Stride()), rowBytes);
    return dib;
}

gfx::BitmapPtr CLiquifyRenderer::GetSharedDisplacedImageBitmap(const pgpu::Direct2DContextPtr& context) {
    // The caller's context reads our render target itself: bitmaps of the
    // graphics layer are plain memory that any context can draw.
    if (!targetTexture || !context || !context->GetDeviceContext()) {
        LIQUIFY_CHECK(E_POINTER_, "GetSharedDisplacedImageBitmap");
        return nullptr;
    }
    return targetTexture;
}

gfx::BitmapPtr CLiquifyRenderer::CopyDisplacementImageToBitmap(const pgpu::Direct2DContextPtr& context,
                                                               const RECT& region) {
    if (!context) return nullptr;
    std::lock_guard<std::recursive_mutex> g(lock);
    const gfx::FactoryPtr factory = context->GetFactory();
    const bool sameCaller = factory == callerFactory;
    callerFactory = factory;
    const gfx::DeviceContextPtr dc = context->GetDeviceContext();
    if (!dc || width <= 0 || height <= 0) return nullptr;
    Render();
    if (sharedBitmap && !sameCaller) sharedBitmap.reset();
    if (!sharedBitmap) sharedBitmap = GetSharedDisplacedImageBitmap(context);
    CDIBPtr readBack;
    if (!sharedBitmap) {
        readBack = GetDisplacedImageDIB();
        if (!readBack) MarkFailed();
    }
    // The region in the target's rows (bottom row first); an empty one is
    // the whole image. A region reaching outside the image is cut to it.
    RectL r{0, 0, width, height};
    if (region.right > region.left && region.bottom > region.top)
        r = gfx::Intersect(RectL{region.left, region.top, region.right, region.bottom}, r);
    if (r.Empty()) return nullptr;
    copyRect = gfx::RectU{uint32_t(r.left), uint32_t(height - r.bottom), uint32_t(r.right), uint32_t(height - r.top)};
    const gfx::SizeU size{uint32_t(r.Width()), uint32_t(r.Height())};
    const bool keep = outputBitmap && sameCaller && outputBitmap->GetPixelSize() == size &&
                      outputBitmap->GetPixelFormat().format == TextureFormat(textureFormat);
    const int bpp = textureFormat == kFormatRGBA16 ? 8 : 4;
    HRESULT hr = S_OK;
    if (!keep) {
        outputBitmap.reset();
        gfx::BitmapProperties props;
        props.pixelFormat = {TextureFormat(textureFormat), gfx::AlphaMode::Premultiplied};
        props.options = gfx::BITMAP_OPTIONS_TARGET;
        const uint8_t* data = nullptr;
        uint32_t pitch = 0;
        if (readBack) {
            data = readBack->GetScanLine(int(copyRect.top)) + size_t(copyRect.left) * bpp;
            pitch = uint32_t(readBack->GetStride());
        }
        outputBitmap = dc->CreateBitmap(size, data, pitch, props, &hr);
        if (!outputBitmap) {
            LIQUIFY_CHECK(hr, "CopyDisplacementImageToBitmap");
            return nullptr;
        }
        if (!sharedBitmap) return outputBitmap;
    } else if (readBack) {
        hr = outputBitmap->CopyFromMemory(nullptr, readBack->GetScanLine(int(copyRect.top)) + size_t(copyRect.left) * bpp,
                                          uint32_t(readBack->GetStride()));
    }
    if (sharedBitmap) hr = outputBitmap->CopyFromBitmap(0, 0, *sharedBitmap, &copyRect);
    if (FAILED(hr)) {
        LIQUIFY_CHECK(hr, "CopyDisplacementImageToBitmap");
        return nullptr;
    }
    return outputBitmap;
}

sys::SIZE CLiquifyRenderer::GetSize() const {
    std::lock_guard<std::recursive_mutex> g(lock);
    return {width, height};
}

sys::SIZE CLiquifyRenderer::GetImageSize() const {
    std::lock_guard<std::recursive_mutex> g(lock);
    return {std::max(0, width), std::max(0, height)};
}

void CLiquifyRenderer::SetFillColor(sys::COLORREF colour) {
    std::lock_guard<std::recursive_mutex> g(lock);
    fillColor[0] = float(sys::GetRValue(colour)) * 0.003921569f;
    fillColor[1] = float(sys::GetGValue(colour)) * 0.003921569f;
    fillColor[2] = float(sys::GetBValue(colour)) * 0.003921569f;
    if (width > 0 && height > 0) m_pending = RectL{0, 0, width, height};
}

void CLiquifyRenderer::SetFillTransparent(bool transparent) {
    std::lock_guard<std::recursive_mutex> g(lock);
    fillColor[3] = transparent ? 0.0f : 1.0f;
    if (width > 0 && height > 0) m_pending = RectL{0, 0, width, height};
}
