// The effect chain an adjustment layer hands to the renderer: an ordered list
// of effects whose last output is the adjusted image, and the scale at which
// the document is being drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/fx/effect.h"

namespace pgpu {
class CDirect2DContextWrapper;
}
using pgpu::CDirect2DContextWrapper;

// What the renderer tells a settings object about the drawing it asks for.
struct AdjustmentRenderScale {
    // Scale of the rendering (1 = document pixels).
    float scale = 1.0f;
    // Size in document pixels of the adjustment layer's image.
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One element of a chain: an effect, and the input of it to which the
// renderer connects the image beneath the adjustment layer (-1: none; the
// settings object wired that effect's inputs itself).
class CAdjustmentLayerEffect {
public:
    CAdjustmentLayerEffect() = default;
    CAdjustmentLayerEffect(gfx::EffectPtr e, std::int32_t inputIndex) : effect(std::move(e)), input(inputIndex) {}
    virtual ~CAdjustmentLayerEffect() = default;

    gfx::EffectPtr effect;
    std::int32_t input = -1;
};

// The colour look-up element: keeps the table atlas that feeds the effect's
// second input alive as long as the chain.
class CColorLUTAdjustmentLayerEffect : public CAdjustmentLayerEffect {
public:
    using CAdjustmentLayerEffect::CAdjustmentLayerEffect;
    gfx::BitmapPtr lutBitmap;
};

// The chain: applied in order, the output of the last element is the result.
class CAdjustmentLayerEffectChain : public std::vector<std::shared_ptr<CAdjustmentLayerEffect>> {
public:
    // Appends an element for the effect with that input index.
    void Add(gfx::EffectPtr effect, std::int32_t inputIndex = 0) {
        push_back(std::make_shared<CAdjustmentLayerEffect>(std::move(effect), inputIndex));
    }
};
using CAdjustmentLayerEffectChainPtr = std::shared_ptr<CAdjustmentLayerEffectChain>;

// Connects the image beneath the adjustment layer to every element that asks
// for it and gives the output of the last element; null for a null or empty
// chain (the renderer then draws the layer as one without a chain).
gfx::ImagePtr ApplyAdjustmentEffectChain(const CAdjustmentLayerEffectChain* chain, const gfx::ImagePtr& beneath);
