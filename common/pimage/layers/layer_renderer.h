// CEMLayerRenderer: composites a layered document on a drawing context. Each
// visible layer from the base layer up goes through the layer compositor
// with its opacity, blend mode, mask and transform; a clipping base is drawn
// together with the layers clipped to it; adjustment layers adjust what lies
// below through their mask, with their effect chain when they give one and
// on the read-back pixels otherwise. A layer's linked layer is drawn on top
// of it. The document's layer cache lets a render resume above the layer
// below the active one; its composite cache serves an unchanged view.
//
// Geometry of a render: `size` is the whole document at the resolution being
// drawn (the render scale is size.width over the document's width) and
// `rect` the part of it wanted, top-down in those pixels. The result has the
// rectangle's size, premultiplied, rows bottom first. Layer pixels are asked
// at that resolution and for that part, so a zoomed-out view never uploads
// full-size layers.
#pragma once

#include <memory>

#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/em_multi_layer_manager.h"

class CEMLayerRenderer {
public:
    // The three switches, each 1 after construction.
    enum Switch {
        // Flush the context after every layer blend.
        kFlushAfterEachLayer = 0,
        // Scale a requested rectangle into the coordinates of a layer's
        // full-resolution target (processed pixels, liquify preview) when
        // its size differs from the requested one; 0 uses it unchanged.
        kScaleRegionRects = 1,
        // Honour the liquify preview and the layers' processed pixels, taken
        // whole and cut here; 0 takes every layer bitmap from the document's
        // scaled copies.
        kFullResolutionPixels = 2,
        // Views of plain layers and adjustments composited on the processor
        // from the scaled copies (what the graphics layer would draw, far
        // sooner); 0 always composites through the graphics layer.
        kProcessorViewComposite = 3,
    };

    CEMLayerRenderer() = default;
    virtual ~CEMLayerRenderer() = default;

    void SetDocument(std::shared_ptr<CEMMultiLayerManager> document) { m_document = std::move(document); }
    const std::shared_ptr<CEMMultiLayerManager>& GetDocument() const { return m_document; }

    int GetSwitch(Switch which) const;
    void SetSwitch(Switch which, int value);

    // While a drawing tool strokes, the live image stands for the active
    // layer's current edit target (image or mask) and the live mask for its
    // mask. Either covers the layer's whole target at any resolution; the
    // renderer fits it to the part drawn.
    void SetLiveImage(gfx::BitmapPtr bitmap) {
        if (bitmap != m_liveImage) m_liveImage = std::move(bitmap);
    }
    void SetLiveMask(gfx::BitmapPtr bitmap) {
        if (bitmap != m_liveMask) m_liveMask = std::move(bitmap);
    }
    // An overlay the view hands over for the renderer to hold until release.
    void SetOverlay(gfx::ImagePtr image) {
        if (image != m_overlay) m_overlay = std::move(image);
    }
    const gfx::BitmapPtr& GetLiveImage() const { return m_liveImage; }
    const gfx::BitmapPtr& GetLiveMask() const { return m_liveMask; }
    const gfx::ImagePtr& GetOverlay() const { return m_overlay; }
    void ReleaseLiveImage() { m_liveImage = nullptr; }
    void ReleaseLiveMask() { m_liveMask = nullptr; }
    void ReleaseOverlay() { m_overlay = nullptr; }
    void ClearLiveImages() {
        m_liveImage = nullptr;
        m_liveMask = nullptr;
        m_overlay = nullptr;
    }

    // The image (target 0) or mask (target 1) of a document-sized layer (or,
    // with linked, of its linked layer) for `rect` of the document drawn at
    // `size`, as a bitmap of the rectangle's size. In order: the live image
    // or live mask for the active layer; with the full-resolution switch the
    // liquify preview (image only) and the layer's processed pixels, cut and
    // fitted here; else the document's scaled copy of the part. A mask that
    // is switched off or does not match the layer's pixels gives null.
    // *premultiplied is 1 when the bitmap is premultiplied (premultiply asks
    // for that on upload).
    gfx::BitmapPtr GetLayerTargetBitmap(const pgpu::Direct2DContextPtr& context, int index, int target,
                                        gfx::SizeU size, const RECT& rect, int* premultiplied = nullptr,
                                        bool premultiply = false, bool linked = false) const;
    // The same for the active layer and the document's edit target.
    gfx::BitmapPtr GetActiveLayerTargetBitmap(const pgpu::Direct2DContextPtr& context, gfx::SizeU size,
                                              const RECT& rect) const;
    // One layer together with its linked layer as a standalone bitmap of the
    // rectangle's size (premultiplied): a pixel or text layer through its
    // mask at `opacity`, an adjustment layer's mask, with the linked layer's
    // image (for an adjustment layer its mask) drawn on top at `opacity`
    // through its own mask and transform. Null on failure.
    gfx::BitmapPtr RenderLayerImage(const pgpu::Direct2DContextPtr& context, int index, gfx::SizeU size,
                                    const RECT& rect, float opacity) const;

    // The composite of the layers up to lastIndex (-1: all). With
    // storeInCache the composite below the active layer goes into the
    // document's layer cache. Null without document or context, for an empty
    // rectangle, or when the base layer cannot be drawn; a cleared alpha-only
    // bitmap when no layer can be the base. Call between BeginDraw and
    // EndDraw.
    gfx::BitmapPtr RenderComposite(const pgpu::Direct2DContextPtr& context, gfx::SizeU size, const RECT& rect,
                                   bool storeInCache, int lastIndex = -1);
    // The view's composite. A display scale below 1 shrinks size and
    // rectangle first; on return *displayScale tells how much smaller the
    // result is than the rectangle asked for (1: not at all). Unless
    // skipCompositeCache, an unchanged view comes from the composite cache;
    // a held live bitmap or a running liquify preview bypasses it.
    // cacheStore bit 0 fills the layer cache, bit 1 the composite cache
    // (with a preview). fullResolution lets the processed pixels and the
    // liquify preview show. With no base layer: null when emptyWhenNothing,
    // else a cleared bitmap of the rectangle's size.
    gfx::BitmapPtr RenderView(const pgpu::Direct2DContextPtr& context, gfx::SizeU size, const RECT& rect,
                              int cacheStore, float* displayScale, bool emptyWhenNothing, bool fullResolution,
                              bool skipCompositeCache);
    gfx::BitmapPtr RenderViewAtDocumentSize(const pgpu::Direct2DContextPtr& context, int cacheStore,
                                            float* displayScale, bool emptyWhenNothing, bool fullResolution,
                                            bool skipCompositeCache);

    // The whole document at its own size read back into a 32-bit DIB
    // (straight alpha), on an off-screen context of its own.
    CDIBPtr RenderCompositeDIB(int lastIndex = -1);
    // The composite of `rect` of the document drawn at `size`, read back
    // the same way; empty for an empty size or rectangle.
    CDIBPtr RenderDocumentToDIB(gfx::SizeU size, const RECT& rect, int lastIndex = -1);

    // The composite of the layers up to lastIndex at the size of the active
    // layer's current target; the target itself for a simple document.
    // Empty without a document or an active target.
    CDIBPtr RenderToDIB(int lastIndex = -1);
    // The layer's image (full depth) as a premultiplied bitmap of its own
    // size, drawn through its opacity (1 with ignoreOpacity), mask (none with
    // ignoreMask) and transform when any of them has an effect. Empty for
    // adjustment layers, an invalid index or a failed draw.
    gfx::BitmapPtr GetLayerImageWithMask(const pgpu::Direct2DContextPtr& context, int index, bool ignoreOpacity,
                                         bool ignoreMask) const;
    // A layer that has a linked layer, through its mask and opacity, with the
    // linked layer blended on top by the linked layer's transform, as a DIB
    // of the layer's size (straight alpha). The opacity, unless ignored, is
    // baked in and the layer's own opacity set to 100 afterwards. Empty
    // without an active target or a linked layer.
    CDIBPtr RenderLayerWithLinkedLayer(int index, bool ignoreOpacity, bool ignoreMask);

    // The upper layer blended onto the lower one (through its mask, opacity,
    // blend mode, adjustment, transform and effects) as a DIB of the
    // document's size; only the visible one of the two through its own mask
    // and opacity when the other is hidden. The lower layer's opacity, now
    // baked in, is set to 100. Empty for an invalid index or two hidden
    // layers.
    CDIBPtr MergeLayers(int upperIndex, int lowerIndex);
    // The active text layer's text, with its active layer effects when asked,
    // as a DIB of the document's size (straight alpha). Empty unless the
    // active layer is a text layer and the index is valid.
    CDIBPtr RasterizeTextLayer(int index, bool withEffects);
    // The size previews show the document in: empty without an active
    // target; the document's size for a simple document unless the whole
    // document is asked for; else the document scaled so that its smaller
    // side is 300 pixels.
    sys::SIZE GetPreviewSize(bool wholeDocument) const;
    // A DIB for previews of the whole document: the active target of a simple
    // document (unless wholeDocument), the composite cache's preview when it
    // has one, else the composite drawn at the preview size.
    CDIBPtr GetCompositePreview(bool wholeDocument);

    // Questions asked before painting or acting; 0, false or empty without a
    // document.
    sys::SIZE GetDocumentSize() const;
    bool HasActiveLayerTarget() const;
    bool HasVisibleAdjustmentLayer() const;
    // Some layer's transform, or its linked layer's, is not the identity.
    bool AnyLayerTransformed() const;
    bool HasSeveralLayers() const;
    // The size of the document's reference image (em_multi_layer_manager.h);
    // false when it has none.
    bool GetReferenceImageSize(sys::SIZE* size) const;
    // The reference image uploaded as a bitmap of the context (premultiplied,
    // rows bottom first as every render); null without one.
    gfx::BitmapPtr GetReferenceImageBitmap(const pgpu::Direct2DContextPtr& context) const;

private:
    // What one render draws: the document at `size`, the part `rect` of it
    // into a bitmap of `out`; scale = size.width / document width.
    struct Frame {
        gfx::SizeU size{0, 0};
        RECT rect{0, 0, 0, 0};
        gfx::SizeU out{0, 0};
        float scale = 1;
        sys::SIZE document{0, 0};
        bool fullResolution = true;
    };
    // A layer's pixels ready for the compositor: the bitmap, whether it is
    // premultiplied, its mask, and the top-down placement in output pixels.
    struct LayerPixels {
        gfx::BitmapPtr bitmap;
        int premultiplied = 0;
        gfx::BitmapPtr mask;
        LayerMatrix matrix = kIdentityMatrix;
    };

    bool MakeFrame(gfx::SizeU size, const RECT& rect, bool fullResolution, Frame* frame) const;
    bool HasAdjustmentAbove(int index) const;
    gfx::BitmapPtr Blank(const pgpu::Direct2DContextPtr& context, gfx::SizeU size) const;
    // A bitmap covering a whole document-sized target at any resolution,
    // cut and resampled to the frame's part.
    gfx::BitmapPtr FitToFrame(const pgpu::Direct2DContextPtr& context, const gfx::BitmapPtr& whole,
                              const Frame& frame) const;
    gfx::BitmapPtr TargetBitmap(const pgpu::Direct2DContextPtr& context, int index, int target, const Frame& frame,
                                int* premultiplied, bool premultiply, bool linked) const;
    // Whether the layer is drawn for the frame's part only (a document-sized
    // pixel layer from the document's cut-out copy, or a text layer laid out
    // for the part; identity transform, no active layer effects) rather than
    // from its whole image placed by its transform.
    bool IsRegional(int index) const;
    LayerPixels FetchLayer(const pgpu::Direct2DContextPtr& context, int index, const Frame& frame, bool useMask) const;
    // The fetched pixels drawn alone on a transparent output-sized bitmap
    // through their mask (feathered), at opacity, in normal mode.
    gfx::BitmapPtr DrawOnBlank(const pgpu::Direct2DContextPtr& context, const CEMLayer& layer, const LayerPixels& px,
                               const Frame& frame, float opacity) const;
    // The layer's pixels with its active layer effects applied at the
    // frame's scale (the bitmap itself when none is on or they cannot run).
    gfx::BitmapPtr ApplyLayerEffects(const pgpu::Direct2DContextPtr& context, int index,
                                     const gfx::BitmapPtr& layerBitmap, float scale, int* premultiplied) const;
    // Blends layer `index` onto `dest`; `ready` (premultiplied, output-sized,
    // already through the layer's mask) replaces its pixels when given.
    gfx::BitmapPtr CompositeLayer(const pgpu::Direct2DContextPtr& context, int index, const gfx::BitmapPtr& dest,
                                  const gfx::BitmapPtr& ready, const Frame& frame) const;
    // The base layer drawn with its clipped layers, clipped to the base's
    // coverage; `consumed` receives the number of clipped layers.
    gfx::BitmapPtr RenderClippingGroup(const pgpu::Direct2DContextPtr& context, int base, const Frame& frame,
                                       int* consumed) const;
    gfx::BitmapPtr Composite(const pgpu::Direct2DContextPtr& context, const Frame& frame, bool storeInCache,
                             int lastIndex, int baseIndex);
    gfx::BitmapPtr LayerImage(const pgpu::Direct2DContextPtr& context, int index, const Frame& frame,
                              float opacity) const;
    void AfterLayer(const pgpu::Direct2DContextPtr& context) const;
    // A live bitmap is held or liquify runs on some layer.
    bool ShowsLiveContent() const;
    // Some layer shows processed pixels (a filter's preview).
    bool AnyProcessedTarget() const;

    std::shared_ptr<CEMMultiLayerManager> m_document;
    gfx::BitmapPtr m_liveImage;
    gfx::BitmapPtr m_liveMask;
    gfx::ImagePtr m_overlay;
    int m_flushAfterEachLayer = 1;
    int m_scaleRegionRects = 1;
    int m_fullResolutionPixels = 1;
    int m_processorViewComposite = 1;
};

// Every coordinate times factor, plus 0.5, truncated.
RECT ScaleRect(const RECT& rect, double factor);

// The pixels an operation on the active layer starts from: the composite up
// to and including it for an adjustment layer, else its image (full depth).
// Empty without an active layer.
CDIBPtr GetActiveLayerSourceImage(CEMMultiLayerManager& document, CEMLayerRenderer& renderer);
