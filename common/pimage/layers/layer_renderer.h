// CEMLayerRenderer: composites a layered document on a drawing context. Each
// visible layer from the base layer up goes through the layer compositor
// with its opacity, blend mode, mask and transform; a clipping base is drawn
// together with the layers clipped to it; adjustment layers adjust what lies
// below through their mask. The document's layer cache lets a render resume
// above the layer below the active one.
#pragma once

#include <memory>

#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/em_layer.h"

class CEMLayerRenderer {
public:
    CEMLayerRenderer() = default;
    virtual ~CEMLayerRenderer() = default;

    void SetDocument(std::shared_ptr<CEMMultiLayerManager> document) { m_document = std::move(document); }
    const std::shared_ptr<CEMMultiLayerManager>& GetDocument() const { return m_document; }

    // While a drawing tool strokes: stands for the active layer's current
    // edit target (image or mask) and for the mask.
    void SetLiveImage(gfx::BitmapPtr bitmap) { m_liveImage = std::move(bitmap); }
    void SetLiveMask(gfx::BitmapPtr bitmap) { m_liveMask = std::move(bitmap); }
    void ReleaseLiveImage() { m_liveImage = nullptr; }
    void ReleaseLiveMask() { m_liveMask = nullptr; }
    void ClearLiveImages() {
        m_liveImage = nullptr;
        m_liveMask = nullptr;
    }

    // The layer's image (target 0) or mask (target 1) at document size as a
    // bitmap (rows in storage order, bottom row first); the live image or
    // mask for the active layer's edit target. Null when there is none (and
    // for a mask that is switched off). *premultiplied tells whether it is.
    gfx::BitmapPtr GetLayerTargetBitmap(const gfx::Direct2DContextPtr& context, int index, int target,
                                        int* premultiplied = nullptr) const;

    // The composite of the layers up to lastIndex (-1: all) at `size`, of
    // the document area `rect` (top-down). Premultiplied, rows bottom first.
    // With storeInCache the composite below the active layer goes into the
    // document's layer cache. Empty without document or context; a cleared
    // alpha-only bitmap when no layer can be the base. Call between
    // BeginDraw and EndDraw.
    gfx::BitmapPtr RenderComposite(const gfx::Direct2DContextPtr& context, gfx::SizeU size, const RECT& rect,
                                   bool storeInCache, int lastIndex = -1);
    // The whole document at its own size read back into a 32-bit DIB
    // (straight alpha), on an off-screen context of its own.
    CDIBPtr RenderCompositeDIB(int lastIndex = -1);

private:
    bool HasAdjustmentAbove(int index) const;
    gfx::BitmapPtr Blank(const gfx::Direct2DContextPtr& context, gfx::SizeU size) const;
    // Blends layer `index` onto `dest`; `ready` replaces its pixels when given.
    gfx::BitmapPtr CompositeLayer(const gfx::Direct2DContextPtr& context, int index, const gfx::BitmapPtr& dest,
                                  const gfx::BitmapPtr& ready, bool readyPremultiplied) const;
    // The layer's pixels with its active layer effects applied (the bitmap
    // itself when none is on or they cannot run); *premultiplied follows.
    gfx::BitmapPtr ApplyLayerEffects(const gfx::Direct2DContextPtr& context, int index,
                                     const gfx::BitmapPtr& layerBitmap, int* premultiplied) const;
    // The base layer drawn with its clipped layers, clipped to the base's
    // coverage; `consumed` receives the number of clipped layers.
    gfx::BitmapPtr RenderClippingGroup(const gfx::Direct2DContextPtr& context, int base, int* consumed) const;

    std::shared_ptr<CEMMultiLayerManager> m_document;
    gfx::BitmapPtr m_liveImage;
    gfx::BitmapPtr m_liveMask;
};
