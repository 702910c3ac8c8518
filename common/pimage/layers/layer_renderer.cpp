#include "common/pimage/layers/layer_renderer.h"

#include <cstring>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/gpu_layer_compositing.h"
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

// A new target bitmap of `size` and `format`, cleared, then `draw(dc)` run
// while it is the device context's target; the earlier target is put back.
// Null when the bitmap cannot be made.
template <class Draw>
gfx::BitmapPtr DrawNew(const gfx::Direct2DContextPtr& ctx, gfx::SizeU size, Draw&& draw,
                       gfx::DxgiFormat format = kBGRA) {
    auto dc = ctx->GetDeviceContext();
    gfx::BitmapPtr out = ctx->GetBlankD2DBitmap(size, format, gfx::BITMAP_OPTIONS_TARGET, false);
    if (!out) return nullptr;
    gfx::BitmapPtr saved = dc->GetTarget();
    dc->SetTarget(out);
    dc->Clear();
    draw(dc);
    dc->SetTarget(saved);
    return out;
}

// Draws `top` over a copy of nothing with the given composite mode against
// `bottom`, into a new bitmap.
gfx::BitmapPtr Combine(const gfx::Direct2DContextPtr& ctx, const gfx::BitmapPtr& bottom, const gfx::ImagePtr& top,
                       gfx::CompositeMode mode, gfx::SizeU size) {
    return DrawNew(ctx, size, [&](const auto& dc) {
        dc->DrawImage(bottom, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor,
                      gfx::CompositeMode::SourceCopy);
        dc->DrawImage(top, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor, mode);
    });
}

}  // namespace

gfx::BitmapPtr CEMLayerRenderer::Blank(const gfx::Direct2DContextPtr& context, gfx::SizeU size) const {
    return DrawNew(context, size, [](const auto&) {});
}

gfx::BitmapPtr CEMLayerRenderer::GetLayerTargetBitmap(const gfx::Direct2DContextPtr& context, int index, int target,
                                                      int* premultiplied) const {
    if (premultiplied) *premultiplied = 0;
    if (!m_document || !context) return nullptr;
    CEMLayerPtr layer = m_document->GetLayer(index);
    if (!layer) return nullptr;
    if (index == m_document->GetActiveLayerIndex() && target == m_document->GetEditTarget()) {
        if (m_liveImage) {
            if (premultiplied) *premultiplied = 1;
            return m_liveImage;
        }
        if (target == 1 && m_liveMask) return m_liveMask;
    }
    const sys::SIZE ds = m_document->GetDocumentSize();
    if (target == 1) {
        if (!layer->GetMaskSwitch()) return nullptr;
        CDIBPtr mask = To8(layer->GetMask());
        // A mask of another size than the pixels does not apply; a text
        // layer's pixels are its text drawn over the document.
        int w = 0, h = 0;
        if (layer->IsTextLayer()) {
            w = ds.cx, h = ds.cy;
        } else if (CDIBPtr image = layer->GetImage(0)) {
            w = image->GetWidth(), h = image->GetHeight();
        }
        if (!mask || (!layer->IsAdjustmentLayer() && w > 0 && (mask->GetWidth() != w || mask->GetHeight() != h)))
            return nullptr;
        return context->GetD2DBitmapFromDIB(mask, false, true, false);
    }
    CDIBPtr image = To32(layer->GetDisplayImage(ds.cx, ds.cy, HasAdjustmentAbove(index) ? 0 : 1));
    if (!image) return nullptr;
    return context->GetD2DBitmapFromDIB(image, false, false, false);
}

gfx::BitmapPtr CEMLayerRenderer::ApplyLayerEffects(const gfx::Direct2DContextPtr& context, int index,
                                                   const gfx::BitmapPtr& layerBitmap, int* premultiplied) const {
    CEMLayerPtr layer = m_document->GetLayer(index);
    if (!layer || !layerBitmap || layer->EffectValues().empty()) return layerBitmap;
    const CLayerEffectStack stack = LayerEffectsFromStyleValues(layer->EffectValues());
    if (!stack.AnyActive()) return layerBitmap;
    gfx::BitmapPtr source = layerBitmap;
    if (!*premultiplied) {
        // The effects work on premultiplied pixels.
        const sys::SIZE ds = m_document->GetDocumentSize();
        CDIBPtr image = To32(layer->GetDisplayImage(ds.cx, ds.cy, HasAdjustmentAbove(index) ? 0 : 1));
        source = image ? context->GetD2DBitmapFromDIB(image, false, false, true) : nullptr;
        if (!source) return layerBitmap;
    }
    const gfx::SizeU size = source->GetPixelSize();
    // The bitmaps keep their bottom row first while the effects measure
    // angles with y pointing down: run them on the picture turned upright
    // and turn the result back.
    const gfx::Matrix3x2F flip{1, 0, 0, -1, 0, static_cast<float>(size.height)};
    gfx::ImagePtr upright = gfx::MakeTransformedImage(source, flip, gfx::InterpolationMode::NearestNeighbor);
    const float opacity = static_cast<float>(layer->GetOpacity()) * 0.01f;
    gfx::EffectPtr effect = stack.Apply(context, upright, 1.0f, size, opacity);
    if (!effect) return layerBitmap;
    gfx::BitmapPtr out = DrawNew(context, size, [&](const auto& dc) {
        const gfx::Matrix3x2F savedTransform = dc->GetTransform();
        dc->SetTransform(flip);
        dc->DrawImage(effect, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor);
        dc->SetTransform(savedTransform);
    });
    if (!out) return layerBitmap;
    *premultiplied = 1;
    return out;
}

bool CEMLayerRenderer::HasAdjustmentAbove(int index) const {
    return m_document && m_document->HasAdjustmentAboveNeedingBase(index);
}

gfx::BitmapPtr CEMLayerRenderer::CompositeLayer(const gfx::Direct2DContextPtr& context, int index,
                                                const gfx::BitmapPtr& dest, const gfx::BitmapPtr& ready,
                                                bool readyPremultiplied) const {
    if (!dest) return nullptr;
    CEMLayerPtr layer = m_document->GetLayer(index);
    if (!layer) return dest;
    const gfx::SizeU size = dest->GetPixelSize();
    gfx::D2DLayerCompositeParams p;
    p.wrapper = context;
    p.opacity = static_cast<float>(layer->GetOpacity()) * 0.01f;
    p.blendMode = layer->GetBlendMode();
    p.base = dest;
    p.basePremultiplied = 1;
    p.maskFeather = layer->GetMaskFeathering();

    if (layer->IsAdjustmentLayer()) {
        // The adjustment runs on the composite below, read back.
        if (context->Flush() < 0) return dest;
        CDIBPtr below = context->GetDIBFromD2DBitmap(dest, true);
        if (!below || !layer->GetAdjustmentSettings()->Apply(below)) return dest;
        p.layer = context->GetD2DBitmapFromDIB(below, false, false, false);
        p.layerPremultiplied = 0;
        gfx::BitmapPtr mask = GetLayerTargetBitmap(context, index, 1);
        if (mask && mask->GetPixelSize() == size) p.mask = mask;
        p.layerSize = p.layerBitmapSize = size;
    } else {
        int pre = 0;
        p.layer = ready ? ready : GetLayerTargetBitmap(context, index, 0, &pre);
        if (!ready) p.layer = ApplyLayerEffects(context, index, p.layer, &pre);
        p.layerPremultiplied = ready ? (readyPremultiplied ? 1 : 0) : pre;
        if (!p.layer) return dest;
        if (!ready) {
            p.mask = GetLayerTargetBitmap(context, index, 1);
            const float h = static_cast<float>(p.layer->GetPixelSize().height);
            p.transform = ToD2D(ToBottomUpMatrix(layer->GetTransform(), h, static_cast<float>(size.height)));
        }
        p.layerSize = p.layerBitmapSize = p.layer->GetPixelSize();
    }
    gfx::BitmapPtr out = gfx::CompositeLayerD2D(p);
    context->Flush();
    return out;
}

gfx::BitmapPtr CEMLayerRenderer::RenderClippingGroup(const gfx::Direct2DContextPtr& context, int base,
                                                     int* consumed) const {
    *consumed = 0;
    if (!m_document->IsClippingBase(base)) return nullptr;
    const int clipped = m_document->CountClippedLayersAbove(base);
    *consumed = clipped;
    const sys::SIZE ds = m_document->GetDocumentSize();
    const gfx::SizeU size{static_cast<std::uint32_t>(ds.cx), static_cast<std::uint32_t>(ds.cy)};
    CEMLayerPtr layer = m_document->GetLayer(base);
    // The base at full opacity in normal mode: its own opacity and mode apply
    // when the group is blended onto the document.
    gfx::BitmapPtr blank = Blank(context, size);
    if (!blank) return nullptr;
    int pre = 0;
    gfx::D2DLayerCompositeParams p;
    p.wrapper = context;
    p.base = blank;
    p.basePremultiplied = 1;
    p.layer = ApplyLayerEffects(context, base, GetLayerTargetBitmap(context, base, 0, &pre), &pre);
    if (!p.layer) return nullptr;
    p.layerPremultiplied = pre;
    p.mask = GetLayerTargetBitmap(context, base, 1);
    p.maskFeather = layer->GetMaskFeathering();
    p.transform = ToD2D(ToBottomUpMatrix(layer->GetTransform(), static_cast<float>(p.layer->GetPixelSize().height),
                                         static_cast<float>(size.height)));
    p.layerSize = p.layerBitmapSize = p.layer->GetPixelSize();
    gfx::BitmapPtr baseDrawn = gfx::CompositeLayerD2D(p);
    if (!baseDrawn) return nullptr;
    gfx::BitmapPtr group = baseDrawn;
    for (int i = base + 1; i <= base + clipped; ++i)
        if (m_document->IsLayerVisible(i)) group = CompositeLayer(context, i, group, nullptr, false);
    if (!group) return nullptr;
    // Only where the base covers.
    return Combine(context, group, baseDrawn, gfx::CompositeMode::DestinationIn, size);
}

gfx::BitmapPtr CEMLayerRenderer::RenderComposite(const gfx::Direct2DContextPtr& context, gfx::SizeU size,
                                                 const RECT& rect, bool storeInCache, int lastIndex) {
    if (!m_document || !context || !context->GetDeviceContext()) return nullptr;
    if (size.width == 0 || size.height == 0) return nullptr;
    const int baseIndex = m_document->FindLowestVisibleLayer(false);
    if (baseIndex < 0) return DrawNew(context, size, [](const auto&) {}, gfx::DxgiFormat::A8_UNorm);
    const sys::SIZE ds = m_document->GetDocumentSize();
    if (ds.cx <= 0 || ds.cy <= 0) return nullptr;
    const gfx::SizeU docSize{static_cast<std::uint32_t>(ds.cx), static_cast<std::uint32_t>(ds.cy)};
    const int count = m_document->GetLayerCount();
    const int last = lastIndex < 0 || lastIndex >= count ? count - 1 : lastIndex;
    const int active = m_document->GetActiveLayerIndex();
    auto cache = m_document->GetLayerBlendingCache();

    gfx::BitmapPtr composite;
    int next = baseIndex;
    const RECT whole{0, 0, ds.cx, ds.cy};
    if (gfx::BitmapPtr hit = cache->Get(context, whole, docSize)) {
        const int i = cache->GetLayerIndex();
        if (i >= baseIndex && i <= last) {
            composite = hit;
            next = i + 1 + (m_document->IsClippingBase(i) ? m_document->CountClippedLayersAbove(i) : 0);
        }
    }
    if (!composite) {
        composite = Blank(context, docSize);
        if (!composite) return nullptr;
    }
    for (int i = next; i <= last && composite; ++i) {
        if (m_document->IsClippingBase(i)) {
            const int clipped = m_document->CountClippedLayersAbove(i);
            if (i + clipped <= last) {
                int consumed = 0;
                if (m_document->IsLayerVisible(i)) {
                    gfx::BitmapPtr group = RenderClippingGroup(context, i, &consumed);
                    if (group) composite = CompositeLayer(context, i, composite, group, true);
                }
                if (storeInCache && active >= 0 && active - 1 >= i && active - 1 <= i + clipped)
                    cache->Store(composite, context, i, whole, docSize, false);
                i += clipped;
                continue;
            }
        } else if (m_document->IsLayerClipped(i) && i != baseIndex) {
            // A clipped layer without base below it is drawn on its own.
        }
        if (m_document->IsLayerVisible(i)) composite = CompositeLayer(context, i, composite, nullptr, false);
        if (storeInCache && i == active - 1 && composite) cache->Store(composite, context, i, whole, docSize, false);
    }
    if (!composite) return nullptr;
    // The requested area at the requested size.
    if (size == docSize && rect.left == 0 && rect.top == 0 && rect.right == ds.cx && rect.bottom == ds.cy)
        return composite;
    if (rect.right <= rect.left || rect.bottom <= rect.top) return nullptr;
    // Rows are counted from the bottom in the bitmaps.
    const gfx::RectF src{static_cast<float>(rect.left), static_cast<float>(ds.cy - rect.bottom),
                         static_cast<float>(rect.right), static_cast<float>(ds.cy - rect.top)};
    const gfx::RectF dst{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
    return DrawNew(context, size,
                   [&](const auto& dc) { dc->DrawBitmap(composite, &dst, 1, gfx::InterpolationMode::Linear, &src); });
}

CDIBPtr CEMLayerRenderer::RenderCompositeDIB(int lastIndex) {
    if (!m_document) return {};
    const sys::SIZE ds = m_document->GetDocumentSize();
    if (ds.cx <= 0 || ds.cy <= 0) return {};
    gfx::Direct2DContextPtr wrapper;
    gfx::DeviceContextPtr dc;
    if (!gfx::GetOffscreenD2DContext(wrapper, dc, false)) return {};
    wrapper->BeginDraw();
    gfx::BitmapPtr composite = RenderComposite(
        wrapper, gfx::SizeU{static_cast<std::uint32_t>(ds.cx), static_cast<std::uint32_t>(ds.cy)},
        RECT{0, 0, ds.cx, ds.cy}, false, lastIndex);
    if (wrapper->EndDraw() < 0 || !composite) return {};
    if (composite->GetPixelFormat().format != kBGRA) {
        // Nothing to draw: a transparent picture.
        CDIBPtr dib = GetDIBFactory()->GetDIB(ds.cx, ds.cy, 32);
        if (!dib) return {};
        for (int r = 0; r < ds.cy; ++r) std::memset(dib->GetScanLine(r), 0, static_cast<std::size_t>(dib->GetStride()));
        return dib;
    }
    return wrapper->GetDIBFromD2DBitmap(composite, true);
}
