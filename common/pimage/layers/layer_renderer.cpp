#include "common/pimage/layers/layer_renderer.h"

#include <algorithm>
#include <cstring>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/gpu/gpu_layer_compositing.h"
#include "common/pimage/layers/adjustment_effect_chain.h"
#include "common/pimage/layers/layer_effects.h"
#include "platform/gfx/fx/builtin/builtin.h"

namespace {

constexpr gfx::DxgiFormat kBGRA = gfx::DxgiFormat::B8G8R8A8_UNorm;

gfx::Matrix3x2F ToD2D(const LayerMatrix& m) { return gfx::Matrix3x2F{m[0], m[1], m[2], m[3], m[4], m[5]}; }

CDIBPtr To32(const CDIBPtr& dib) {
    if (!dib || dib->GetPixelFormat() == kDIB_BGRA32) return dib;
    return ConvertDIBToFormat(dib, kDIB_BGRA32);
}

CDIBPtr To8(const CDIBPtr& mask) {
    if (!mask || mask->GetPixelFormat() == kDIB_Gray8) return mask;
    return ConvertDIBToFormat(mask, kDIB_Gray8);
}

gfx::SizeU SizeOf(const gfx::BitmapPtr& b) { return b->GetPixelSize(); }

// Every coordinate times f; left and top truncated, right and bottom
// rounded up from half, so that the scaled rectangle never loses a pixel.
RECT ScaleRectOut(const RECT& r, double f) {
    return RECT{static_cast<sys::LONG>(r.left * f), static_cast<sys::LONG>(r.top * f),
                static_cast<sys::LONG>(r.right * f + 0.5), static_cast<sys::LONG>(r.bottom * f + 0.5)};
}

// Every coordinate times f, plus 0.5, truncated.
RECT ScaleRectRound(const RECT& r, double f) {
    return RECT{static_cast<sys::LONG>(r.left * f + 0.5), static_cast<sys::LONG>(r.top * f + 0.5),
                static_cast<sys::LONG>(r.right * f + 0.5), static_cast<sys::LONG>(r.bottom * f + 0.5)};
}

std::uint32_t ScaledSide(int side, float scale) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(static_cast<float>(side) * scale + 0.5f));
}

// A new target bitmap of `size` and `format`, cleared, then `draw(dc)` run
// while it is the device context's target; the earlier target is put back.
// Null when the bitmap cannot be made.
template <class Draw>
gfx::BitmapPtr DrawNew(const pgpu::Direct2DContextPtr& ctx, gfx::SizeU size, Draw&& draw,
                       gfx::DxgiFormat format = kBGRA) {
    auto dc = ctx->GetDeviceContext();
    gfx::BitmapPtr out = ctx->GetBlankD2DBitmap(size, format, gfx::BITMAP_OPTIONS_TARGET, false);
    if (!out) return nullptr;
    gfx::BitmapPtr saved = dc->GetTarget();
    const gfx::Matrix3x2F savedTransform = dc->GetTransform();
    dc->SetTarget(out);
    dc->SetTransform(gfx::Matrix3x2F{});
    dc->Clear();
    draw(dc);
    dc->SetTransform(savedTransform);
    dc->SetTarget(saved);
    return out;
}

// The source part (bottom-up bitmap rows) of `bitmap` resampled into a new
// bitmap of `size` in the bitmap's own format.
gfx::BitmapPtr Resample(const pgpu::Direct2DContextPtr& ctx, const gfx::BitmapPtr& bitmap, const gfx::RectF& src,
                        gfx::SizeU size) {
    const gfx::RectF dst{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
    return DrawNew(
        ctx, size, [&](const auto& dc) { dc->DrawBitmap(bitmap, &dst, 1, gfx::InterpolationMode::Linear, &src); },
        bitmap->GetPixelFormat().format);
}

gfx::BitmapPtr ScaleBitmapTo(const pgpu::Direct2DContextPtr& ctx, const gfx::BitmapPtr& bitmap, gfx::SizeU size) {
    if (!bitmap) return nullptr;
    const gfx::SizeU s = SizeOf(bitmap);
    if (s == size) return bitmap;
    return Resample(ctx, bitmap, gfx::RectF{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)}, size);
}

// Draws `top` over a copy of `bottom` with the given composite mode, into
// a new bitmap.
gfx::BitmapPtr Combine(const pgpu::Direct2DContextPtr& ctx, const gfx::BitmapPtr& bottom, const gfx::ImagePtr& top,
                       gfx::CompositeMode mode, gfx::SizeU size) {
    return DrawNew(ctx, size, [&](const auto& dc) {
        dc->DrawImage(bottom, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor,
                      gfx::CompositeMode::SourceCopy);
        dc->DrawImage(top, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor, mode);
    });
}

bool HasActiveEffects(const CEMLayer& layer) {
    return !layer.EffectValues().empty() && LayerEffectsFromStyleValues(layer.EffectValues()).AnyActive();
}

}  // namespace

int CEMLayerRenderer::GetSwitch(Switch which) const {
    switch (which) {
        case kFlushAfterEachLayer: return m_flushAfterEachLayer;
        case kScaleRegionRects: return m_scaleRegionRects;
        case kFullResolutionPixels: return m_fullResolutionPixels;
        case kProcessorViewComposite: return m_processorViewComposite;
    }
    return 0;
}

void CEMLayerRenderer::SetSwitch(Switch which, int value) {
    switch (which) {
        case kFlushAfterEachLayer: m_flushAfterEachLayer = value; break;
        case kScaleRegionRects: m_scaleRegionRects = value; break;
        case kFullResolutionPixels: m_fullResolutionPixels = value; break;
        case kProcessorViewComposite: m_processorViewComposite = value; break;
    }
}

bool CEMLayerRenderer::MakeFrame(gfx::SizeU size, const RECT& rect, bool fullResolution, Frame* frame) const {
    if (!m_document || size.width == 0 || size.height == 0) return false;
    const sys::SIZE ds = m_document->GetDocumentSize();
    if (ds.cx <= 0 || ds.cy <= 0) return false;
    RECT r{std::max<sys::LONG>(rect.left, 0), std::max<sys::LONG>(rect.top, 0),
           std::min<sys::LONG>(rect.right, static_cast<sys::LONG>(size.width)),
           std::min<sys::LONG>(rect.bottom, static_cast<sys::LONG>(size.height))};
    if (r.right <= r.left || r.bottom <= r.top) return false;
    frame->size = size;
    frame->rect = r;
    frame->out = {static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top)};
    frame->scale = static_cast<float>(size.width) / static_cast<float>(ds.cx);
    frame->document = ds;
    frame->fullResolution = fullResolution;
    return true;
}

gfx::BitmapPtr CEMLayerRenderer::Blank(const pgpu::Direct2DContextPtr& context, gfx::SizeU size) const {
    return DrawNew(context, size, [](const auto&) {});
}

void CEMLayerRenderer::AfterLayer(const pgpu::Direct2DContextPtr& context) const {
    if (m_flushAfterEachLayer) context->Flush();
}

bool CEMLayerRenderer::HasAdjustmentAbove(int index) const {
    return m_document && m_document->HasAdjustmentAboveNeedingBase(index);
}

gfx::BitmapPtr CEMLayerRenderer::FitToFrame(const pgpu::Direct2DContextPtr& context, const gfx::BitmapPtr& whole,
                                            const Frame& frame) const {
    if (!whole) return nullptr;
    const gfx::SizeU bs = SizeOf(whole);
    const float fx = static_cast<float>(bs.width) / static_cast<float>(frame.size.width);
    const float fy = static_cast<float>(bs.height) / static_cast<float>(frame.size.height);
    const RECT& r = frame.rect;
    // Rows are counted from the bottom in the bitmaps.
    const gfx::RectF src{r.left * fx, static_cast<float>(bs.height) - r.bottom * fy, r.right * fx,
                         static_cast<float>(bs.height) - r.top * fy};
    if (bs == frame.out && src.left == 0 && src.top == 0 && src.right == static_cast<float>(bs.width) &&
        src.bottom == static_cast<float>(bs.height))
        return whole;
    return Resample(context, whole, src, frame.out);
}

gfx::BitmapPtr CEMLayerRenderer::GetLayerTargetBitmap(const pgpu::Direct2DContextPtr& context, int index, int target,
                                                      gfx::SizeU size, const RECT& rect, int* premultiplied,
                                                      bool premultiply, bool linked) const {
    if (premultiplied) *premultiplied = 0;
    Frame frame;
    if (!context || !MakeFrame(size, rect, true, &frame)) return nullptr;
    return TargetBitmap(context, index, target, frame, premultiplied, premultiply, linked);
}

gfx::BitmapPtr CEMLayerRenderer::GetActiveLayerTargetBitmap(const pgpu::Direct2DContextPtr& context, gfx::SizeU size,
                                                            const RECT& rect) const {
    if (!m_document) return nullptr;
    return GetLayerTargetBitmap(context, m_document->GetActiveLayerIndex(), m_document->GetEditTarget(), size, rect);
}

gfx::BitmapPtr CEMLayerRenderer::TargetBitmap(const pgpu::Direct2DContextPtr& context, int index, int target,
                                              const Frame& frame, int* premultiplied, bool premultiply,
                                              bool linked) const {
    if (premultiplied) *premultiplied = 0;
    if (target != 0 && target != 1) return nullptr;
    CEMLayerPtr layer = m_document->GetLayer(index);
    if (!layer) return nullptr;
    const bool isMask = target == 1;
    auto upload = [&](const CDIBPtr& dib) -> gfx::BitmapPtr {
        if (!dib) return nullptr;
        if (isMask) return context->GetD2DBitmapFromDIB(To8(dib), false, true, false);
        CDIBPtr image = To32(dib);
        if (!image) return nullptr;
        gfx::BitmapPtr b = context->GetD2DBitmapFromDIB(image, false, false, premultiply);
        if (b && premultiplied) *premultiplied = premultiply ? 1 : 0;
        return b;
    };

    if (!linked) {
        // A drawing tool's stroke in progress.
        if (index == m_document->GetActiveLayerIndex()) {
            if (target == m_document->GetEditTarget() && m_liveImage) {
                if (premultiplied) *premultiplied = isMask ? 0 : 1;
                return FitToFrame(context, m_liveImage, frame);
            }
            if (isMask && m_liveMask) return FitToFrame(context, m_liveMask, frame);
        }
        if (isMask) {
            if (!m_document->HasLayerMask(index) || !m_document->IsLayerMaskEnabled(index)) return nullptr;
            // A mask of another size than the pixels does not apply; a text
            // layer's pixels cover the document.
            if (!layer->IsAdjustmentLayer()) {
                CDIBPtr mask = layer->GetMask();
                const sys::SIZE ls = layer->IsTextLayer() ? frame.document : m_document->GetLayerSize(index);
                if (!mask || mask->GetWidth() != ls.cx || mask->GetHeight() != ls.cy) return nullptr;
            }
        }
        if (m_fullResolutionPixels && frame.fullResolution) {
            // The liquify preview stands for the image while it runs.
            if (!isMask && m_document->IsLiquifyingLayer(index)) {
                const sys::SIZE ls = m_document->GetLiquifySize(index);
                RECT r = frame.rect;
                if (m_scaleRegionRects && ls.cx > 0 && static_cast<std::uint32_t>(ls.cx) != frame.size.width)
                    r = ScaleRectOut(r, static_cast<double>(ls.cx) / frame.size.width);
                if (gfx::BitmapPtr shown = m_document->GetLiquifyDisplacement(context, index, r)) {
                    if (premultiplied) *premultiplied = 1;
                    return ScaleBitmapTo(context, shown, frame.out);
                }
            }
            // Pixels a running operation has processed, at full resolution.
            if (CDIBPtr whole = m_document->GetLayerTargetRegion(index, target)) {
                RECT r = frame.rect;
                if (m_scaleRegionRects && static_cast<std::uint32_t>(whole->GetWidth()) != frame.size.width)
                    r = ScaleRectOut(r, static_cast<double>(whole->GetWidth()) / frame.size.width);
                r.right = std::min<sys::LONG>(r.right, whole->GetWidth());
                r.bottom = std::min<sys::LONG>(r.bottom, whole->GetHeight());
                if (r.right <= r.left || r.bottom <= r.top) return nullptr;
                CDIBPtr part = whole;
                if (r.right - r.left < whole->GetWidth() || r.bottom - r.top < whole->GetHeight())
                    part = CropDIB(whole, r);
                gfx::BitmapPtr b = upload(part);
                return b ? ScaleBitmapTo(context, b, frame.out) : nullptr;
            }
        }
    }

    CDIBPtr dib;
    const int level = HasAdjustmentAbove(index) ? 0 : 1;
    if (linked) {
        dib = m_document->GetLinkedLayerTargetRegion(index, target, static_cast<int>(frame.size.width),
                                                     static_cast<int>(frame.size.height), frame.rect);
    } else if (!isMask && layer->IsTextLayer()) {
        // Text is laid out at the render scale, for the part drawn only.
        if (auto text = m_document->GetTextLayerSettingsAt(index))
            dib = text->RenderLayerTextAtZoom(frame.document.cx, static_cast<int>(frame.size.width), frame.rect);
    } else if (!isMask && layer->IsAdjustmentLayer()) {
        return nullptr;
    } else {
        dib = m_document->GetLayerTargetRect(index, target, static_cast<int>(frame.size.width),
                                             static_cast<int>(frame.size.height), frame.rect, level);
    }
    if (!dib || (!isMask && dib->GetBitCount() == 1)) return nullptr;
    return upload(dib);
}

bool CEMLayerRenderer::IsRegional(int index) const {
    CEMLayerPtr layer = m_document->GetLayer(index);
    if (!layer || layer->IsAdjustmentLayer() || layer->IsOversize()) return false;
    if (layer->GetTransform() != kIdentityMatrix || HasActiveEffects(*layer)) return false;
    // A text layer covers the document; its text is laid out for the part.
    if (layer->IsTextLayer()) return true;
    const sys::SIZE ls = m_document->GetLayerSize(index);
    const sys::SIZE ds = m_document->GetDocumentSize();
    return ls.cx == ds.cx && ls.cy == ds.cy;
}

CEMLayerRenderer::LayerPixels CEMLayerRenderer::FetchLayer(const pgpu::Direct2DContextPtr& context, int index,
                                                           const Frame& frame, bool useMask) const {
    LayerPixels px;
    CEMLayerPtr layer = m_document->GetLayer(index);
    if (!layer) return px;
    if (IsRegional(index)) {
        px.bitmap = TargetBitmap(context, index, 0, frame, &px.premultiplied, false, false);
        if (useMask) px.mask = TargetBitmap(context, index, 1, frame, nullptr, false, false);
        return px;
    }

    // The whole image at the render scale, placed by its transform.
    const int level = HasAdjustmentAbove(index) ? 0 : 1;
    // A text layer covers the document; its text is laid out below at the
    // render scale, so no document-sized rendering is needed here.
    const bool isText = layer->IsTextLayer();
    CDIBPtr image = isText ? CDIBPtr() : layer->GetDisplayImage(frame.document.cx, frame.document.cy, level);
    if (!image && !isText) return px;
    const int iw = image ? image->GetWidth() : frame.document.cx;
    const int ih = image ? image->GetHeight() : frame.document.cy;
    const gfx::SizeU placed{ScaledSide(iw, frame.scale), ScaledSide(ih, frame.scale)};
    const bool effects = HasActiveEffects(*layer);
    const bool active = index == m_document->GetActiveLayerIndex();
    const bool fullRes = m_fullResolutionPixels && frame.fullResolution;
    auto uploadImage = [&](const CDIBPtr& dib) -> gfx::BitmapPtr {
        CDIBPtr d = To32(dib);
        if (!d) return nullptr;
        // The layer effects work on premultiplied pixels.
        gfx::BitmapPtr b = context->GetD2DBitmapFromDIB(d, false, false, effects);
        px.premultiplied = effects ? 1 : 0;
        return b;
    };

    if (active && m_document->GetEditTarget() == 0 && m_liveImage) {
        px.bitmap = ScaleBitmapTo(context, m_liveImage, placed);
        px.premultiplied = 1;
    } else if (fullRes && m_document->IsLiquifyingLayer(index)) {
        px.bitmap =
            ScaleBitmapTo(context, m_document->GetLiquifyDisplacement(context, index, RECT{0, 0, 0, 0}), placed);
        px.premultiplied = 1;
    }
    if (!px.bitmap && fullRes && !layer->IsTextLayer()) {
        if (CDIBPtr processed = m_document->GetLayerTargetRegion(index, 0))
            px.bitmap = ScaleBitmapTo(context, uploadImage(processed), placed);
    }
    if (!px.bitmap) {
        CDIBPtr scaled = image;
        if (layer->IsTextLayer()) {
            // Laid out at the render scale rather than resampled, so that
            // zoomed text keeps sharp glyph edges.
            auto text = m_document->GetTextLayerSettingsAt(index);
            const RECT whole{0, 0, static_cast<sys::LONG>(placed.width), static_cast<sys::LONG>(placed.height)};
            scaled = text ? text->RenderLayerTextAtZoom(frame.document.cx, static_cast<int>(frame.size.width), whole)
                          : CDIBPtr();
        } else if (static_cast<std::uint32_t>(iw) != placed.width || static_cast<std::uint32_t>(ih) != placed.height) {
            scaled = m_document->GetLayerTargetScaled(index, 0, static_cast<int>(placed.width),
                                                      static_cast<int>(placed.height), level);
        }
        px.bitmap = uploadImage(scaled);
    }
    if (!px.bitmap) return px;
    if (effects && !px.premultiplied) {
        // Premultiply on the graphics side.
        auto pre = gfx::CreateBuiltinEffect(gfx::CLSID_Premultiply);
        pre->SetInput(0, px.bitmap);
        px.bitmap = DrawNew(context, SizeOf(px.bitmap), [&](const auto& dc) {
            dc->DrawImage(pre, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor,
                          gfx::CompositeMode::SourceCopy);
        });
        px.premultiplied = 1;
        if (!px.bitmap) return px;
    }
    if (effects) px.bitmap = ApplyLayerEffects(context, index, px.bitmap, frame.scale, &px.premultiplied);

    if (useMask) {
        if (active && m_document->GetEditTarget() == 1 && m_liveImage) {
            px.mask = ScaleBitmapTo(context, m_liveImage, placed);
        } else if (active && m_liveMask) {
            px.mask = ScaleBitmapTo(context, m_liveMask, placed);
        } else if (m_document->HasLayerMask(index) && m_document->IsLayerMaskEnabled(index)) {
            CDIBPtr mask = layer->GetMask();
            if (mask && mask->GetWidth() == iw && mask->GetHeight() == ih) {
                if (mask->GetWidth() != static_cast<int>(placed.width) ||
                    mask->GetHeight() != static_cast<int>(placed.height))
                    mask = m_document->GetLayerTargetScaled(index, 1, static_cast<int>(placed.width),
                                                            static_cast<int>(placed.height));
                if (mask) px.mask = context->GetD2DBitmapFromDIB(To8(mask), false, true, false);
            }
        }
    }
    LayerMatrix m = layer->GetTransform();
    m[4] = m[4] * frame.scale - static_cast<float>(frame.rect.left);
    m[5] = m[5] * frame.scale - static_cast<float>(frame.rect.top);
    px.matrix = m;
    return px;
}

gfx::BitmapPtr CEMLayerRenderer::ApplyLayerEffects(const pgpu::Direct2DContextPtr& context, int index,
                                                   const gfx::BitmapPtr& layerBitmap, float scale,
                                                   int* premultiplied) const {
    CEMLayerPtr layer = m_document->GetLayer(index);
    if (!layer || !layerBitmap || !*premultiplied || layer->EffectValues().empty()) return layerBitmap;
    const CLayerEffectStack stack = LayerEffectsFromStyleValues(layer->EffectValues());
    if (!stack.AnyActive()) return layerBitmap;
    const gfx::SizeU size = SizeOf(layerBitmap);
    // The bitmaps keep their bottom row first while the effects measure
    // angles with y pointing down: run them on the picture turned upright
    // and turn the result back.
    const gfx::Matrix3x2F flip{1, 0, 0, -1, 0, static_cast<float>(size.height)};
    gfx::ImagePtr upright = gfx::MakeTransformedImage(layerBitmap, flip, gfx::InterpolationMode::NearestNeighbor);
    const float opacity = static_cast<float>(layer->GetOpacity()) * 0.01f;
    gfx::EffectPtr effect = stack.Apply(context, upright, scale, size, opacity);
    if (!effect) return layerBitmap;
    gfx::BitmapPtr out = DrawNew(context, size, [&](const auto& dc) {
        dc->SetTransform(flip);
        dc->DrawImage(effect, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor);
    });
    return out ? out : layerBitmap;
}

gfx::BitmapPtr CEMLayerRenderer::RenderLayerImage(const pgpu::Direct2DContextPtr& context, int index, gfx::SizeU size,
                                                  const RECT& rect, float opacity) const {
    Frame frame;
    if (!context || !MakeFrame(size, rect, true, &frame)) return nullptr;
    return LayerImage(context, index, frame, opacity);
}

gfx::BitmapPtr CEMLayerRenderer::DrawOnBlank(const pgpu::Direct2DContextPtr& context, const CEMLayer& layer,
                                             const LayerPixels& px, const Frame& frame, float opacity) const {
    if (!px.bitmap) return nullptr;
    gfx::BitmapPtr blank = Blank(context, frame.out);
    if (!blank) return nullptr;
    pgpu::D2DLayerCompositeParams p;
    p.wrapper = context;
    p.opacity = opacity;
    p.base = blank;
    p.basePremultiplied = 1;
    p.layer = px.bitmap;
    p.layerPremultiplied = px.premultiplied;
    p.mask = px.mask;
    p.maskFeather = layer.GetMaskFeathering();
    p.maskFeatherScale = frame.scale;
    p.transform = ToD2D(ToBottomUpMatrix(px.matrix, static_cast<float>(SizeOf(px.bitmap).height),
                                         static_cast<float>(frame.out.height)));
    p.layerSize = p.layerBitmapSize = SizeOf(px.bitmap);
    return pgpu::CompositeLayerD2D(p);
}

gfx::BitmapPtr CEMLayerRenderer::LayerImage(const pgpu::Direct2DContextPtr& context, int index, const Frame& frame,
                                            float opacity) const {
    CEMLayerPtr layer = m_document->GetLayer(index);
    if (!layer) return nullptr;
    CEMLayerPtr linked = layer->GetLinkedLayer();
    const bool adjustment = layer->IsAdjustmentLayer();

    gfx::BitmapPtr own;
    if (adjustment) {
        // An adjustment layer's part is its mask; without one it applies
        // everywhere and a floating piece of mask adds nothing.
        own = TargetBitmap(context, index, 1, frame, nullptr, false, false);
        if (!own) return nullptr;
    } else {
        own = DrawOnBlank(context, *layer, FetchLayer(context, index, frame, true), frame, opacity);
        if (!own) return nullptr;
    }
    if (!linked) return own;

    // The linked layer at full resolution, brought to the render scale and
    // placed by its own transform.
    CDIBPtr image = adjustment ? linked->GetMask() : linked->GetImage(0);
    if (!image && adjustment) image = linked->GetImage(0);
    if (!image || image->GetBitCount() == 1) return own;
    const int iw = image->GetWidth(), ih = image->GetHeight();
    const gfx::SizeU placed{ScaledSide(iw, frame.scale), ScaledSide(ih, frame.scale)};
    auto scaled = [&](const CDIBPtr& dib) {
        if (dib->GetWidth() == static_cast<int>(placed.width) && dib->GetHeight() == static_cast<int>(placed.height))
            return dib;
        return ResampleImage(dib, static_cast<int>(placed.width), static_cast<int>(placed.height));
    };
    LayerMatrix m = linked->GetTransform();
    m[4] = m[4] * frame.scale - static_cast<float>(frame.rect.left);
    m[5] = m[5] * frame.scale - static_cast<float>(frame.rect.top);
    const gfx::Matrix3x2F transform =
        ToD2D(ToBottomUpMatrix(m, static_cast<float>(placed.height), static_cast<float>(frame.out.height)));
    if (adjustment) {
        // Mask on mask: the floating piece drawn over the layer's mask.
        CDIBPtr grey = scaled(To8(image));
        gfx::BitmapPtr piece = grey ? context->GetD2DBitmapFromDIB(grey, false, true, false) : nullptr;
        if (!piece) return own;
        gfx::BitmapPtr out = DrawNew(
            context, frame.out,
            [&](const auto& dc) {
                dc->DrawImage(own, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor,
                              gfx::CompositeMode::SourceCopy);
                dc->SetTransform(transform);
                dc->DrawBitmap(piece, nullptr, opacity, gfx::InterpolationMode::Linear);
            },
            SizeOf(own).width ? own->GetPixelFormat().format : gfx::DxgiFormat::A8_UNorm);
        AfterLayer(context);
        return out ? out : own;
    }
    CDIBPtr pixels = scaled(To32(image));
    gfx::BitmapPtr piece = pixels ? context->GetD2DBitmapFromDIB(pixels, false, false, false) : nullptr;
    if (!piece) return own;
    pgpu::D2DLayerCompositeParams p;
    p.wrapper = context;
    p.opacity = opacity;
    p.blendMode = linked->GetBlendMode();
    p.base = own;
    p.basePremultiplied = 1;
    p.layer = piece;
    p.layerPremultiplied = 0;
    if (CDIBPtr mask = linked->GetMask(); mask && linked->GetMaskSwitch() && mask->GetWidth() == iw &&
                                          mask->GetHeight() == ih)
        if (CDIBPtr m8 = scaled(To8(mask))) p.mask = context->GetD2DBitmapFromDIB(m8, false, true, false);
    p.maskFeather = layer->GetMaskFeathering();
    p.maskFeatherScale = frame.scale;
    p.transform = transform;
    p.layerSize = p.layerBitmapSize = placed;
    gfx::BitmapPtr out = pgpu::CompositeLayerD2D(p);
    AfterLayer(context);
    return out ? out : own;
}

gfx::BitmapPtr CEMLayerRenderer::CompositeLayer(const pgpu::Direct2DContextPtr& context, int index,
                                                const gfx::BitmapPtr& dest, const gfx::BitmapPtr& ready,
                                                const Frame& frame) const {
    if (!dest) return nullptr;
    CEMLayerPtr layer = m_document->GetLayer(index);
    if (!layer) return dest;
    const gfx::SizeU size = SizeOf(dest);
    pgpu::D2DLayerCompositeParams p;
    p.wrapper = context;
    p.opacity = static_cast<float>(layer->GetOpacity()) * 0.01f;
    p.blendMode = layer->GetBlendMode();
    p.base = dest;
    p.basePremultiplied = 1;
    p.maskFeather = layer->GetMaskFeathering();
    p.maskFeatherScale = frame.scale;

    if (layer->IsAdjustmentLayer()) {
        gfx::BitmapPtr mask = layer->HasLinkedLayer() ? LayerImage(context, index, frame, 1.0f)
                                                      : TargetBitmap(context, index, 1, frame, nullptr, false, false);
        if (mask && SizeOf(mask) == size) p.mask = mask;
        // The settings' effect chain runs on the graphics side; without one
        // the adjustment runs on the composite below, read back.
        std::shared_ptr<CAdjustmentLayerEffectChain> chain;
        if (auto settings = layer->GetAdjustmentSettings()) {
            pgpu::Direct2DContextPtr ctx = context;
            AdjustmentRenderScale scale;
            scale.scale = frame.scale;
            scale.width = frame.document.cx;
            scale.height = frame.document.cy;
            chain = settings->GetAdjustmentEffect(ctx, scale);
        }
        auto nodes = std::make_shared<std::vector<pgpu::D2DEffectNode>>();
        if (chain)
            for (const auto& element : *chain)
                if (element && element->effect) {
                    // An input the effect does not have is left unconnected.
                    const bool connect = element->input >= 0 &&
                                         static_cast<std::uint32_t>(element->input) < element->effect->GetInputCount();
                    nodes->push_back(pgpu::D2DEffectNode{element->effect, connect ? element->input : -1});
                }
        if (!nodes->empty()) {
            p.effects = nodes;
        } else {
            if (context->Flush() < 0) return dest;
            CDIBPtr below = context->GetDIBFromD2DBitmap(dest, true);
            auto settings = layer->GetAdjustmentSettings();
            if (!below || !settings || !settings->ApplyAtScale(below, frame.scale)) return dest;
            p.layer = context->GetD2DBitmapFromDIB(below, false, false, false);
            p.layerPremultiplied = 0;
            if (!p.layer) return dest;
        }
        p.layerSize = p.layerBitmapSize = size;
    } else {
        if (ready) {
            p.layer = ready;
            p.layerPremultiplied = 1;
        } else if (layer->HasLinkedLayer()) {
            // The layer through its mask with its linked layer on top; its
            // own opacity and blend mode apply here.
            p.layer = LayerImage(context, index, frame, 1.0f);
            p.layerPremultiplied = 1;
        } else {
            LayerPixels px = FetchLayer(context, index, frame, true);
            if (!px.bitmap) return dest;
            p.layer = px.bitmap;
            p.layerPremultiplied = px.premultiplied;
            p.mask = px.mask;
            p.transform = ToD2D(ToBottomUpMatrix(px.matrix, static_cast<float>(SizeOf(px.bitmap).height),
                                                 static_cast<float>(size.height)));
        }
        if (!p.layer) return dest;
        p.layerSize = p.layerBitmapSize = SizeOf(p.layer);
    }
    gfx::BitmapPtr out = pgpu::CompositeLayerD2D(p);
    AfterLayer(context);
    return out;
}

gfx::BitmapPtr CEMLayerRenderer::RenderClippingGroup(const pgpu::Direct2DContextPtr& context, int base,
                                                     const Frame& frame, int* consumed) const {
    *consumed = 0;
    if (!m_document->IsClippingBase(base)) return nullptr;
    const int clipped = m_document->CountClippedLayersAbove(base);
    *consumed = clipped;
    // The base at full opacity in normal mode: its own opacity and mode apply
    // when the group is blended onto the document.
    gfx::BitmapPtr baseDrawn;
    if (m_document->HasLinkedLayer(base)) {
        baseDrawn = LayerImage(context, base, frame, 1.0f);
    } else {
        CEMLayerPtr layer = m_document->GetLayer(base);
        if (!layer) return nullptr;
        baseDrawn = DrawOnBlank(context, *layer, FetchLayer(context, base, frame, true), frame, 1.0f);
        AfterLayer(context);
    }
    if (!baseDrawn) return nullptr;
    gfx::BitmapPtr group = baseDrawn;
    for (int i = base + 1; i <= base + clipped && group; ++i)
        if (m_document->IsLayerVisible(i)) group = CompositeLayer(context, i, group, nullptr, frame);
    if (!group) return nullptr;
    // Only where the base covers.
    return Combine(context, group, baseDrawn, gfx::CompositeMode::DestinationIn, frame.out);
}

gfx::BitmapPtr CEMLayerRenderer::Composite(const pgpu::Direct2DContextPtr& context, const Frame& frame,
                                           bool storeInCache, int lastIndex, int baseIndex) {
    const int count = m_document->GetLayerCount();
    int last = lastIndex < 0 || lastIndex >= count ? count - 1 : lastIndex;
    const int active = m_document->GetActiveLayerIndex();
    auto cache = m_document->GetLayerBlendingCache();

    // The liquify preview changes a layer's look without the document
    // knowing: no kept composite may contain that layer.
    int liquified = count;
    for (int i = 0; i < count; ++i)
        if (m_document->IsLiquifyingLayer(i)) {
            liquified = i;
            break;
        }

    gfx::BitmapPtr composite;
    int next = baseIndex;
    if (gfx::BitmapPtr hit = cache->Get(context, frame.rect, frame.size)) {
        const int i = cache->GetLayerIndex();
        const int end = i + (m_document->IsClippingBase(i) ? m_document->CountClippedLayersAbove(i) : 0);
        if (i >= baseIndex && i <= last && end < liquified) {
            composite = hit;
            next = end + 1;
        }
    }
    if (!composite) {
        composite = Blank(context, frame.out);
        if (!composite) return nullptr;
    }
    for (int i = next; i <= last && composite; ++i) {
        if (m_document->IsClippingBase(i)) {
            const int clipped = m_document->CountClippedLayersAbove(i);
            if (i + clipped <= last) {
                int consumed = 0;
                if (m_document->IsLayerVisible(i)) {
                    gfx::BitmapPtr group = RenderClippingGroup(context, i, frame, &consumed);
                    if (group) composite = CompositeLayer(context, i, composite, group, frame);
                }
                if (storeInCache && composite && active >= 0 && active - 1 >= i && active - 1 <= i + clipped &&
                    i + clipped < liquified)
                    cache->Store(composite, context, i, frame.rect, frame.size, false);
                i += clipped;
                continue;
            }
            // The group reaches above the last layer asked for: its base is
            // drawn alone and rendering stops there.
            last = i;
        }
        if (m_document->IsLayerVisible(i)) composite = CompositeLayer(context, i, composite, nullptr, frame);
        // A base drawn without its group is never kept: a kept base stands
        // for its whole group.
        if (storeInCache && i == active - 1 && i < liquified && composite && !m_document->IsClippingBase(i))
            cache->Store(composite, context, i, frame.rect, frame.size, false);
    }
    return composite;
}

gfx::BitmapPtr CEMLayerRenderer::RenderComposite(const pgpu::Direct2DContextPtr& context, gfx::SizeU size,
                                                 const RECT& rect, bool storeInCache, int lastIndex) {
    if (!m_document || !context || !context->GetDeviceContext()) return nullptr;
    if (size.width == 0 || size.height == 0) return nullptr;
    Frame frame;
    const bool framed = MakeFrame(size, rect, true, &frame);
    const int baseIndex = m_document->FindLowestVisibleLayer(false);
    if (baseIndex < 0)
        return DrawNew(context, framed ? frame.out : size, [](const auto&) {}, gfx::DxgiFormat::A8_UNorm);
    if (!framed) return nullptr;
    return Composite(context, frame, storeInCache, lastIndex, baseIndex);
}

bool CEMLayerRenderer::AnyProcessedTarget() const {
    const int count = m_document ? m_document->GetLayerCount() : 0;
    for (int i = 0; i < count; ++i)
        if (m_document->GetLayerTargetRegion(i, 0)) return true;
    return false;
}

bool CEMLayerRenderer::ShowsLiveContent() const {
    if (m_liveImage || m_liveMask) return true;
    if (!m_document) return false;
    const int count = m_document->GetLayerCount();
    for (int i = 0; i < count; ++i)
        if (m_document->IsLiquifyingLayer(i)) return true;
    return false;
}

gfx::BitmapPtr CEMLayerRenderer::RenderView(const pgpu::Direct2DContextPtr& context, gfx::SizeU size, const RECT& rect,
                                            int cacheStore, float* displayScale, bool emptyWhenNothing,
                                            bool fullResolution, bool skipCompositeCache) {
    if (!m_document || !context || !context->GetDeviceContext()) return nullptr;
    if (size.width == 0 || size.height == 0) return nullptr;
    const float s = displayScale ? *displayScale : 1.0f;
    gfx::SizeU viewSize = size;
    RECT viewRect = rect;
    float shrink = 1.0f;
    if (s > 0 && s < 1) {
        viewSize = {std::max<std::uint32_t>(1, static_cast<std::uint32_t>(size.width * s + 0.5f)),
                    std::max<std::uint32_t>(1, static_cast<std::uint32_t>(size.height * s + 0.5f))};
        viewRect = ScaleRectRound(rect, s);
        shrink = s;
    }
    if (displayScale) *displayScale = shrink;
    const int baseIndex = m_document->FindLowestVisibleLayer(false);
    if (baseIndex < 0) {
        if (displayScale) *displayScale = 1;
        if (emptyWhenNothing || rect.right <= rect.left || rect.bottom <= rect.top) return nullptr;
        const gfx::SizeU rs{static_cast<std::uint32_t>(rect.right - rect.left),
                            static_cast<std::uint32_t>(rect.bottom - rect.top)};
        return DrawNew(context, rs, [](const auto&) {}, gfx::DxgiFormat::A8_UNorm);
    }
    Frame frame;
    if (!MakeFrame(viewSize, viewRect, fullResolution, &frame)) return nullptr;
    // A stroke or a liquify preview in progress changes what shows without
    // the document knowing: the composite cache neither serves nor keeps it.
    const bool live = ShowsLiveContent();
    auto compositeCache = m_document->GetCompositeBlendingCache();
    if (!skipCompositeCache && !live)
        if (gfx::BitmapPtr hit = compositeCache->Get(context, frame.rect, frame.size)) return hit;
    // What shows is most often plain layers and adjustments: the processor
    // blends them from the cached scaled pixels far faster than the graphics
    // layer composites them.
    gfx::BitmapPtr composite;
    if (!live && m_processorViewComposite && !(fullResolution && m_fullResolutionPixels && AnyProcessedTarget())) {
        const CDIBPtr dib = m_document->RenderCompositeRegion(
            sys::SIZE{static_cast<sys::LONG>(frame.size.width), static_cast<sys::LONG>(frame.size.height)}, frame.rect);
        if (dib) composite = context->GetD2DBitmapFromDIB(dib, false, false, true);
    }
    if (!composite) composite = Composite(context, frame, (cacheStore & 1) != 0, -1, baseIndex);
    if (composite && (cacheStore & 2) && !live)
        compositeCache->Store(composite, context, m_document->GetLayerCount() - 1, frame.rect, frame.size, true);
    return composite;
}

gfx::BitmapPtr CEMLayerRenderer::RenderViewAtDocumentSize(const pgpu::Direct2DContextPtr& context, int cacheStore,
                                                          float* displayScale, bool emptyWhenNothing,
                                                          bool fullResolution, bool skipCompositeCache) {
    if (!m_document) return nullptr;
    const sys::SIZE ds = m_document->GetDocumentSize();
    if (ds.cx <= 0 || ds.cy <= 0) return nullptr;
    return RenderView(context, gfx::SizeU{static_cast<std::uint32_t>(ds.cx), static_cast<std::uint32_t>(ds.cy)},
                      RECT{0, 0, ds.cx, ds.cy}, cacheStore, displayScale, emptyWhenNothing, fullResolution,
                      skipCompositeCache);
}

CDIBPtr CEMLayerRenderer::RenderDocumentToDIB(gfx::SizeU size, const RECT& rect, int lastIndex) {
    if (!m_document || size.width == 0 || size.height == 0) return {};
    if (rect.right <= rect.left || rect.bottom <= rect.top) return {};
    pgpu::Direct2DContextPtr wrapper;
    gfx::DeviceContextPtr dc;
    if (!pgpu::GetOffscreenD2DContext(wrapper, dc, false)) return {};
    wrapper->BeginDraw();
    gfx::BitmapPtr composite = RenderComposite(wrapper, size, rect, false, lastIndex);
    if (wrapper->EndDraw() < 0 || !composite) return {};
    if (composite->GetPixelFormat().format != kBGRA) {
        // Nothing to draw: a transparent picture.
        const gfx::SizeU cs = SizeOf(composite);
        CDIBPtr dib = GetDIBFactory()->GetDIB(static_cast<int>(cs.width), static_cast<int>(cs.height), 32);
        if (!dib) return {};
        for (int r = 0; r < dib->GetHeight(); ++r)
            std::memset(dib->GetScanLine(r), 0, static_cast<std::size_t>(dib->GetStride()));
        return dib;
    }
    return wrapper->GetDIBFromD2DBitmap(composite, true);
}

CDIBPtr CEMLayerRenderer::RenderCompositeDIB(int lastIndex) {
    if (!m_document) return {};
    const sys::SIZE ds = m_document->GetDocumentSize();
    if (ds.cx <= 0 || ds.cy <= 0) return {};
    return RenderDocumentToDIB(gfx::SizeU{static_cast<std::uint32_t>(ds.cx), static_cast<std::uint32_t>(ds.cy)},
                               RECT{0, 0, ds.cx, ds.cy}, lastIndex);
}

CDIBPtr CEMLayerRenderer::RenderToDIB(int lastIndex) {
    if (!m_document) return {};
    CDIBPtr target = m_document->GetActiveLayerTarget(0);
    if (!target) return {};
    if (m_document->IsSimpleDocument()) return target;
    const int w = target->GetWidth(), h = target->GetHeight();
    return RenderDocumentToDIB(gfx::SizeU{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)},
                               RECT{0, 0, w, h}, lastIndex);
}

gfx::BitmapPtr CEMLayerRenderer::GetLayerImageWithMask(const pgpu::Direct2DContextPtr& context, int index,
                                                       bool ignoreOpacity, bool ignoreMask) const {
    if (!m_document || !context) return nullptr;
    CEMLayerPtr layer = m_document->GetLayer(index);
    if (!layer || layer->IsAdjustmentLayer()) return nullptr;
    const sys::SIZE ds = m_document->GetDocumentSize();
    CDIBPtr image = To32(layer->GetDisplayImage(ds.cx, ds.cy, 0));
    if (!image) return nullptr;
    gfx::BitmapPtr bitmap = context->GetD2DBitmapFromDIB(image, false, false, true);
    if (!bitmap) return nullptr;
    const float opacity = ignoreOpacity ? 1.0f : static_cast<float>(layer->GetOpacity()) * 0.01f;
    gfx::BitmapPtr mask;
    if (!ignoreMask && layer->GetMaskSwitch())
        if (CDIBPtr m = layer->GetMask();
            m && m->GetWidth() == image->GetWidth() && m->GetHeight() == image->GetHeight())
            mask = context->GetD2DBitmapFromDIB(To8(m), false, true, false);
    const LayerMatrix transform = layer->GetTransform();
    if (opacity == 1.0f && !mask && transform == kIdentityMatrix) return bitmap;
    gfx::BitmapPtr blank = Blank(context, SizeOf(bitmap));
    if (!blank) return nullptr;
    const float h = static_cast<float>(image->GetHeight());
    pgpu::D2DLayerCompositeParams p;
    p.wrapper = context;
    p.opacity = opacity;
    p.base = blank;
    p.basePremultiplied = 1;
    p.layer = bitmap;
    p.layerPremultiplied = 1;
    p.mask = mask;
    p.maskFeather = layer->GetMaskFeathering();
    p.transform = ToD2D(ToBottomUpMatrix(transform, h, h));
    p.layerSize = p.layerBitmapSize = SizeOf(bitmap);
    gfx::BitmapPtr out = pgpu::CompositeLayerD2D(p);
    AfterLayer(context);
    return out;
}

CDIBPtr CEMLayerRenderer::RenderLayerWithLinkedLayer(int index, bool ignoreOpacity, bool ignoreMask) {
    if (!m_document || !m_document->GetActiveLayerTarget(0) || !m_document->HasLinkedLayer(index)) return {};
    CEMLayerPtr layer = m_document->GetLayer(index);
    CEMLayerPtr linked = layer ? layer->GetLinkedLayer() : nullptr;
    if (!linked) return {};
    CDIBPtr piece = To32(linked->GetImage(0));
    if (!piece) return {};
    pgpu::Direct2DContextPtr wrapper;
    gfx::DeviceContextPtr dc;
    if (!pgpu::GetOffscreenD2DContext(wrapper, dc, false)) return {};
    wrapper->BeginDraw();
    gfx::BitmapPtr out = GetLayerImageWithMask(wrapper, index, ignoreOpacity, ignoreMask);
    if (out) {
        pgpu::D2DLayerCompositeParams p;
        p.wrapper = wrapper;
        p.opacity = ignoreOpacity ? 1.0f : static_cast<float>(layer->GetOpacity()) * 0.01f;
        p.blendMode = linked->GetBlendMode();
        p.base = out;
        p.basePremultiplied = 1;
        p.layer = wrapper->GetD2DBitmapFromDIB(piece, false, false, false);
        p.layerPremultiplied = 0;
        if (!ignoreMask && linked->GetMaskSwitch())
            if (CDIBPtr m = linked->GetMask();
                m && m->GetWidth() == piece->GetWidth() && m->GetHeight() == piece->GetHeight())
                p.mask = wrapper->GetD2DBitmapFromDIB(To8(m), false, true, false);
        p.maskFeather = layer->GetMaskFeathering();
        p.transform = ToD2D(ToBottomUpMatrix(linked->GetTransform(), static_cast<float>(piece->GetHeight()),
                                             static_cast<float>(SizeOf(out).height)));
        if (p.layer) {
            p.layerSize = p.layerBitmapSize = SizeOf(p.layer);
            out = pgpu::CompositeLayerD2D(p);
        } else {
            out = nullptr;
        }
    }
    if (wrapper->EndDraw() < 0 || !out) return {};
    CDIBPtr result = wrapper->GetDIBFromD2DBitmap(out, true);
    if (result && !ignoreOpacity) m_document->SetLayerOpacity(index, 100);
    return result;
}

CDIBPtr CEMLayerRenderer::MergeLayers(int upperIndex, int lowerIndex) {
    if (!m_document) return {};
    const int count = m_document->GetLayerCount();
    if (upperIndex < 0 || upperIndex >= count || lowerIndex < 0 || lowerIndex >= count) return {};
    const bool upperShown = m_document->IsLayerVisible(upperIndex);
    const bool lowerShown = m_document->IsLayerVisible(lowerIndex);
    if (!upperShown && !lowerShown) return {};
    Frame frame;
    const sys::SIZE ds = m_document->GetDocumentSize();
    if (!MakeFrame(gfx::SizeU{static_cast<std::uint32_t>(std::max<sys::LONG>(ds.cx, 0)),
                              static_cast<std::uint32_t>(std::max<sys::LONG>(ds.cy, 0))},
                   RECT{0, 0, ds.cx, ds.cy}, false, &frame))
        return {};
    pgpu::Direct2DContextPtr wrapper;
    gfx::DeviceContextPtr dc;
    if (!pgpu::GetOffscreenD2DContext(wrapper, dc, false)) return {};
    wrapper->BeginDraw();
    gfx::BitmapPtr out;
    if (!upperShown) {
        out = GetLayerImageWithMask(wrapper, lowerIndex, false, false);
    } else if (!lowerShown) {
        out = GetLayerImageWithMask(wrapper, upperIndex, false, false);
    } else {
        gfx::BitmapPtr lower = GetLayerImageWithMask(wrapper, lowerIndex, false, false);
        if (!lower && m_document->IsAdjustmentLayerAt(lowerIndex)) lower = Blank(wrapper, frame.out);
        if (lower && SizeOf(lower) == frame.out) out = CompositeLayer(wrapper, upperIndex, lower, nullptr, frame);
    }
    if (wrapper->EndDraw() < 0 || !out) return {};
    CDIBPtr result = wrapper->GetDIBFromD2DBitmap(out, true);
    if (result) m_document->SetLayerOpacity(lowerIndex, 100);
    return result;
}

CDIBPtr CEMLayerRenderer::RasterizeTextLayer(int index, bool withEffects) {
    if (!m_document || index < 0 || index >= m_document->GetLayerCount()) return {};
    CEMLayerPtr layer = m_document->GetActiveLayer();
    if (!layer || !layer->IsTextLayer()) return {};
    const sys::SIZE ds = m_document->GetDocumentSize();
    CDIBPtr text = To32(layer->GetDisplayImage(ds.cx, ds.cy, 0));
    if (!text || !withEffects || !HasActiveEffects(*layer)) return text;
    pgpu::Direct2DContextPtr wrapper;
    gfx::DeviceContextPtr dc;
    if (!pgpu::GetOffscreenD2DContext(wrapper, dc, false)) return {};
    wrapper->BeginDraw();
    gfx::BitmapPtr out;
    if (gfx::BitmapPtr source = wrapper->GetD2DBitmapFromDIB(text, false, false, true)) {
        const CLayerEffectStack stack = LayerEffectsFromStyleValues(layer->EffectValues());
        const gfx::SizeU size = SizeOf(source);
        const gfx::Matrix3x2F flip{1, 0, 0, -1, 0, static_cast<float>(size.height)};
        gfx::ImagePtr upright = gfx::MakeTransformedImage(source, flip, gfx::InterpolationMode::NearestNeighbor);
        if (gfx::EffectPtr effect = stack.Apply(wrapper, upright, 1.0f, size, 1.0f))
            out = DrawNew(wrapper, size, [&](const auto& d) {
                d->SetTransform(flip);
                d->DrawImage(effect, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor);
            });
        else
            out = source;
    }
    if (wrapper->EndDraw() < 0 || !out) return {};
    return wrapper->GetDIBFromD2DBitmap(out, true);
}

sys::SIZE CEMLayerRenderer::GetPreviewSize(bool wholeDocument) const {
    if (!HasActiveLayerTarget()) return {0, 0};
    const sys::SIZE ds = m_document->GetDocumentSize();
    if (ds.cx <= 0 || ds.cy <= 0) return {0, 0};
    if (m_document->IsSimpleDocument() && !wholeDocument) return ds;
    const double f = std::max(300.0 / ds.cx, 300.0 / ds.cy);
    return {static_cast<sys::LONG>(ds.cx * f), static_cast<sys::LONG>(ds.cy * f)};
}

CDIBPtr CEMLayerRenderer::GetCompositePreview(bool wholeDocument) {
    if (!m_document) return {};
    CDIBPtr target = m_document->GetActiveLayerTarget(0);
    if (!target) return {};
    if (m_document->IsSimpleDocument() && !wholeDocument) return target;
    if (CDIBPtr preview = m_document->GetCompositeBlendingCache()->GetPreview()) return preview;
    const sys::SIZE ps = GetPreviewSize(true);
    if (ps.cx <= 0 || ps.cy <= 0) return {};
    return RenderDocumentToDIB(gfx::SizeU{static_cast<std::uint32_t>(ps.cx), static_cast<std::uint32_t>(ps.cy)},
                               RECT{0, 0, ps.cx, ps.cy});
}

sys::SIZE CEMLayerRenderer::GetDocumentSize() const {
    return m_document ? m_document->GetDocumentSize() : sys::SIZE{0, 0};
}

bool CEMLayerRenderer::HasActiveLayerTarget() const {
    return m_document && static_cast<bool>(m_document->GetActiveLayerTarget(0));
}

bool CEMLayerRenderer::HasVisibleAdjustmentLayer() const {
    if (!m_document) return false;
    const int count = m_document->GetLayerCount();
    for (int i = 0; i < count; ++i)
        if (m_document->IsAdjustmentLayerAt(i) && m_document->IsLayerVisible(i)) return true;
    return false;
}

bool CEMLayerRenderer::AnyLayerTransformed() const {
    if (!m_document) return false;
    const int count = m_document->GetLayerCount();
    for (int i = 0; i < count; ++i)
        if (m_document->GetLayerTransform(i) != kIdentityMatrix ||
            m_document->GetLinkedLayerTransform(i) != kIdentityMatrix)
            return true;
    return false;
}

bool CEMLayerRenderer::HasSeveralLayers() const { return m_document && m_document->GetLayerCount() > 1; }

bool CEMLayerRenderer::GetReferenceImageSize(sys::SIZE* size) const {
    const CDIBPtr image = m_document ? m_document->GetReferenceImage() : CDIBPtr();
    if (!image || !size) return false;
    *size = sys::SIZE{image->GetWidth(), image->GetHeight()};
    return true;
}

gfx::BitmapPtr CEMLayerRenderer::GetReferenceImageBitmap(const pgpu::Direct2DContextPtr& context) const {
    const CDIBPtr image = m_document ? m_document->GetReferenceImage() : CDIBPtr();
    if (!image || !context) return nullptr;
    return context->GetD2DBitmapFromDIB(To32(image), false, false, true);
}

RECT ScaleRect(const RECT& rect, double factor) { return ScaleRectRound(rect, factor); }

CDIBPtr GetActiveLayerSourceImage(CEMMultiLayerManager& document, CEMLayerRenderer& renderer) {
    CEMLayerPtr active = document.GetActiveLayer();
    if (!active) return {};
    if (active->IsAdjustmentLayer()) return renderer.RenderToDIB(document.GetActiveLayerIndex());
    return active->GetImage(0);
}
