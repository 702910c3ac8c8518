#include "common/pimage/layers/adjustment_effect_chain.h"

gfx::ImagePtr ApplyAdjustmentEffectChain(const CAdjustmentLayerEffectChain* chain, const gfx::ImagePtr& beneath) {
    if (!chain || chain->empty()) return nullptr;
    gfx::ImagePtr out;
    for (const auto& element : *chain) {
        if (!element || !element->effect) continue;
        if (element->input >= 0 && std::uint32_t(element->input) < element->effect->GetInputCount())
            element->effect->SetInput(std::uint32_t(element->input), beneath);
        out = element->effect;
    }
    return out;
}
