// The effect object behind a registered custom effect: forwards properties to
// the binding table and renders the implementation's transform graph.
#pragma once

#include "platform/gfx/fx/custom.h"
#include "platform/gfx/fx/kernel.h"

#include <atomic>

namespace gfx {

// Raised before every draw; effects that cache their graph's rectangles
// recompute them once per draw (on the drawing thread, before the tiles run
// in parallel).
uint64_t NextDrawGeneration();

class CustomEffect final : public Effect {
public:
    CustomEffect(FactoryPtr factory, const Factory::Registration& reg);
    ~CustomEffect() override;
    HRESULT Init(IUnknownBase* created);

    uint32_t GetPropertyCount() const override { return uint32_t(reg_.properties.size()); }
    std::string GetPropertyName(uint32_t index) const override;
    HRESULT SetValue(uint32_t index, PropertyType type, const void* data, uint32_t size) override;
    HRESULT GetValue(uint32_t index, PropertyType type, void* data, uint32_t size) const override;
    using Effect::GetValue;
    using Effect::SetValue;

    RectL Bounds() override;
    void Render(Tile& out) override;
    // A graph of one draw transform over effect input 0 whose kernel is
    // per-pixel (and whose mapping passes rectangles through) joins fused
    // per-pixel runs.
    Image* PerPixelInput() override;
    void ApplyRow(float* px, int32_t count, int32_t x, int32_t y) const override;
    HRESULT RenderStatus() const override { return status_.load(); }

    IEffectImpl* Impl() const { return impl_; }
    TransformGraph* Graph() const { return graph_; }

    // Graph sources, for the images that feed nodes made from effects.
    RectL SourceBounds(int effectInput, ITransformNode* node);
    void RenderSource(int effectInput, ITransformNode* node, Tile& t);

private:
    void Prepare();
    void PlanPixelRoute();
    void GiveDrawInfos();
    RectL NodeBounds(ITransformNode* node, int depth);
    void EvalNode(ITransformNode* node, Tile& t, int depth);

    FactoryPtr factory_;
    Factory::Registration reg_;
    std::vector<std::vector<uint8_t>> store_;  // properties without a binding
    IEffectImpl* impl_ = nullptr;
    EffectContext* context_ = nullptr;
    TransformGraph* graph_ = nullptr;
    bool dirty_ = true;
    uint64_t generation_ = 0;
    RectL bounds_{};
    std::map<ITransformNode*, RectL> nodeBounds_;
    // The per-pixel route, set by Prepare when the graph allows it.
    PixelRowFn pixelRow_ = nullptr;
    PixelRowArgs pixelArgs_;
    std::vector<const ResourceTexture*> pixelTextures_;
    std::atomic<HRESULT> status_{S_OK};
};

}  // namespace gfx
