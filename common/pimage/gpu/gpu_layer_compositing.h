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

namespace gfx {

// One node of an adjustment chain: the effect and the input that takes the
// image below (negative: none).
struct D2DEffectNode {
    EffectPtr effect;
    int inputIndex = 0;
};

// The layer-effects renderer of the document model: given the wrapper, the
// drawn layer, a scale, the layer size and the opacity, the stack's output or
// null when no effect is enabled.
using LayerEffectsRenderer =
    std::function<ImagePtr(const Direct2DContextPtr&, const BitmapPtr& drawn, float scale, SizeU layerSize, float opacity)>;

struct D2DLayerCompositeParams {
    Direct2DContextPtr wrapper;
    float opacity = 1;
    int blendMode = 0;
    BitmapPtr base;
    BitmapPtr layer;
    BitmapPtr mask;
    std::shared_ptr<std::vector<D2DEffectNode>> effects;
    int maskFeather = 0;
    Matrix3x2F transform{};
    int layerPremultiplied = 0;
    int basePremultiplied = 0;
    int reuse = 0;
    float reserved = 1;
    float maskFeatherScale = 1;
    SizeU layerSize{};
    sys::RECT outputRect{};
    int hasOutputRect = 0;
    SizeU layerBitmapSize{};
    int cropToOutputRect = 0;
    bool keepLayerScale = false;
    const LayerEffectsRenderer* layerEffects = nullptr;
    float layerEffectScale = 1;
};

BitmapPtr CompositeLayerD2D(const D2DLayerCompositeParams& p);
BitmapPtr BlendD2DImages(const ImagePtr& background, const ImagePtr& foreground, const Direct2DContextPtr& wrapper,
                         int blendMode, SizeU size, DxgiFormat format);
BitmapPtr RenderMaskedImageD2D(const BitmapPtr& image, const Direct2DContextPtr& wrapper, const BitmapPtr& mask,
                               SizeU size, float opacity, const Matrix3x2F* transform, bool imagePremultiplied,
                               float maskFeather);
BitmapPtr TransformD2DBitmap(const BitmapPtr& source, const Direct2DContextPtr& wrapper, const Matrix3x2F* matrix,
                             DxgiFormat format);
BitmapPtr CreateBlurredMaskBitmap(const BitmapPtr& source, const Direct2DContextPtr& wrapper, unsigned blur, bool flip);
// Flushes the wrapper, reads the source back un-premultiplied, turns it into
// 8-bit grey and uploads that as an alpha-only bitmap into the mask slot
// (emptied when the read-back or conversion fails). The source reference
// passed in is dropped.
void ConvertBitmapToAlphaMask(const Direct2DContextPtr& wrapper, BitmapPtr source, BitmapPtr& mask);
BitmapPtr RenderImageToBitmap(const Direct2DContextPtr& wrapper, const ImagePtr& image, SizeU size);

}  // namespace gfx
