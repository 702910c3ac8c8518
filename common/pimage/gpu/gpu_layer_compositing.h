// Drawing the layers of a document: one layer (pixels or adjustment chain,
// mask, transform, opacity, blend mode, layer effects) over the image below,
// two images blended, an image through a mask, transformed and blurred masks,
// and any image into a bitmap. Each renders into a new blank bitmap of the
// context and puts the context's target back; none begins or ends drawing.
#pragma once

#include "common/pimage/gpu/direct2d_context_wrapper.h"

#include <functional>
#include <memory>
#include <vector>

namespace pgpu {

// One node of an adjustment chain: the effect and the input that takes the
// image below (negative: none).
struct D2DEffectNode {
    gfx::EffectPtr effect;
    int inputIndex = 0;
};

// The layer-effects renderer of the document model: given the wrapper, the
// drawn layer, a scale, the layer size and the opacity, the stack's output or
// null when no effect is enabled.
using LayerEffectsRenderer = std::function<gfx::ImagePtr(const Direct2DContextPtr&, const gfx::BitmapPtr& drawn,
                                                         float scale, gfx::SizeU layerSize, float opacity)>;

struct D2DLayerCompositeParams {
    Direct2DContextPtr wrapper;
    float opacity = 1;
    int blendMode = 0;
    gfx::BitmapPtr base;
    gfx::BitmapPtr layer;
    gfx::BitmapPtr mask;
    std::shared_ptr<std::vector<D2DEffectNode>> effects;
    int maskFeather = 0;
    gfx::Matrix3x2F transform{};
    int layerPremultiplied = 0;
    int basePremultiplied = 0;
    int reuse = 0;
    float reserved = 1;
    float maskFeatherScale = 1;
    gfx::SizeU layerSize{};
    sys::RECT outputRect{};
    int hasOutputRect = 0;
    gfx::SizeU layerBitmapSize{};
    int cropToOutputRect = 0;
    bool keepLayerScale = false;
    const LayerEffectsRenderer* layerEffects = nullptr;
    float layerEffectScale = 1;
};

gfx::BitmapPtr CompositeLayerD2D(const D2DLayerCompositeParams& p);
gfx::BitmapPtr BlendD2DImages(const gfx::ImagePtr& background, const gfx::ImagePtr& foreground,
                              const Direct2DContextPtr& wrapper, int blendMode, gfx::SizeU size,
                              gfx::DxgiFormat format);
gfx::BitmapPtr RenderMaskedImageD2D(const gfx::BitmapPtr& image, const Direct2DContextPtr& wrapper,
                                    const gfx::BitmapPtr& mask, gfx::SizeU size, float opacity,
                                    const gfx::Matrix3x2F* transform, bool imagePremultiplied, float maskFeather);
gfx::BitmapPtr TransformD2DBitmap(const gfx::BitmapPtr& source, const Direct2DContextPtr& wrapper,
                                  const gfx::Matrix3x2F* matrix, gfx::DxgiFormat format);
gfx::BitmapPtr CreateBlurredMaskBitmap(const gfx::BitmapPtr& source, const Direct2DContextPtr& wrapper, unsigned blur,
                                       bool flip);
// Flushes the wrapper, reads the source back un-premultiplied, turns it into
// 8-bit grey and uploads that as an alpha-only bitmap into the mask slot
// (emptied when the read-back or conversion fails). The source reference
// passed in is dropped.
void ConvertBitmapToAlphaMask(const Direct2DContextPtr& wrapper, gfx::BitmapPtr source, gfx::BitmapPtr& mask);
gfx::BitmapPtr RenderImageToBitmap(const Direct2DContextPtr& wrapper, const gfx::ImagePtr& image, gfx::SizeU size);

}  // namespace pgpu
