// Dehaze: the effect is its own three-input draw transform, fed the source,
// the source's local tone map and a heavily blurred copy (shrunk to a
// sixteenth, blurred, enlarged). Above quality level 0 its result passes
// through the dehaze-clarity effect, levels of local contrast weighted by
// the haze the blurred copy shows.
#pragma once

#include "common/pimage/gpu/d2d_denoise.h"
#include "common/pimage/gpu/d2d_local_tone_map.h"

namespace pgpu {

struct DehazeClarityConstants {
    float radius, amount;
};
static_assert(kFloatBlock<DehazeClarityConstants, 2>);

// One level of detail: the image (input 0) pushed away from its blur
// (input 1, read up to the radius around the output) by the amount times
// the haze of the amount mask (input 2: its smallest channel).
class CD2DTransformDehazeClarity final : public CD2DTransformBase<CD2DTransformDehazeClarity, DehazeClarityConstants, 3> {
public:
    static constexpr GUID kShaderId = GUID{0x07d8ee1c, 0xd91a, 0x4cd2, {0x8c, 0xc8, 0xee, 0x39, 0x10, 0x8c, 0xc5, 0xf1}};
    static constexpr const char* kShaderFile = "D2DTransformDehazeClarity.cso";
    explicit CD2DTransformDehazeClarity(ID2D1EffectContext* context);
    HRESULT SetRadius(float v) {
        m_radius = std::isnan(v) || v < 1.0f ? 1.0f : v;
        return gfx::S_OK;
    }
    HRESULT SetAmount(float v) { return m_amount = v, gfx::S_OK; }
    float GetRadius() const { return m_radius; }
    float GetAmount() const { return m_amount; }
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    // Inputs 0 and 2 need the output rectangle, input 1 that grown by the
    // radius (outward to whole pixels).
    HRESULT MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const override;

private:
    float m_amount = 0, m_radius = 8.0f;
};

struct DehazeClarityProperties {
    float amount, radius;
    uint32_t multiscaleLevels;
};

class CD2DEffectDehazeClarity final : public CD2DEffectBase<CD2DEffectDehazeClarity, DehazeClarityProperties> {
public:
    static constexpr GUID kClsid = GUID{0xd5c698ce, 0xcadb, 0x4b66, {0x90, 0xc7, 0x5a, 0x80, 0x31, 0xda, 0x67, 0xd0}};
    static constexpr const char* kDisplayName = "Dehaze Clarity";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Filter";
    static constexpr const char* kDescription =
        "Increases detail after applying the tone-mapping portion of the dehaze correction";
    static constexpr const char* kInputs[] = {"Source", "AmountMask"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::Pair;
    static constexpr D2DPropertySpec kProps[] = {
        {"Amount", "float", "Amount",
         "<Property name = 'Default' type = 'float' value = '0.0'/> <Property name = 'Min' type = 'float' value = "
         "'0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/>",
         offsetof(DehazeClarityProperties, amount), 4, D2DSetter::Plain, 0, 0, 0},
        {"Radius", "float", "Radius",
         "<Property name = 'Min' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = "
         "'8.0'/>",
         offsetof(DehazeClarityProperties, radius), 4, D2DSetter::Clamped, 1.0f, 3.4e38f, 0},
        {"MultiscaleLevels", "uint32", "Multiscale Levels",
         "<Property name = 'Min' type = 'uint32' value = '1'/> <Property name = 'Default' type = 'uint32' value = "
         "'4'/>",
         offsetof(DehazeClarityProperties, multiscaleLevels), 4, D2DSetter::NonZero, 0, 0, 0},
    };
    enum Property : uint32_t { kAmount = 0, kRadius = 1, kMultiscaleLevels = 2 };

    CD2DEffectDehazeClarity() { m_constants = {0.0f, 8.0f, 4}; }
    static HRESULT Register(ID2D1Factory1* factory);
    HRESULT QueryInterface(const GUID& iid, void** out) override { return QueryEffectOnly(this, iid, out); }
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetGraph(ID2D1TransformGraph* graph) override;
    void ReleaseHeld();
    const std::vector<CD2DTransformDehazeClarity*>& ClarityTransforms() const { return m_clarityTransforms; }

private:
    void Drop();
    std::vector<CD2DTransformDehazeClarity*> m_clarityTransforms;
    ID2D1TransformGraph* m_transformGraph = nullptr;
};

struct DehazeProperties {
    float amount;  // the whole constant block
    float imageWidth, imageHeight;
    uint32_t qualityLevel;
};

class CD2DEffectDehaze final : public CD2DEffectBase<CD2DEffectDehaze, DehazeProperties> {
public:
    static constexpr GUID kClsid = GUID{0x53951a62, 0xd74d, 0x4365, {0xa9, 0x8d, 0xd7, 0x1f, 0xab, 0xd4, 0x5d, 0x3c}};
    static constexpr GUID kShaderId = GUID{0xc28e2d01, 0x4c28, 0x41a6, {0xbd, 0xba, 0xf5, 0xee, 0x72, 0xa2, 0xb3, 0xf6}};
    static constexpr const char* kShaderFile = "D2DEffectDehaze.cso";
    static constexpr const char* kDisplayName = "Dehaze";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Photo";
    static constexpr const char* kDescription = "Compensates for atmospheric haze";
    static constexpr const char* kInputs[] = {"Source"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
    static constexpr D2DPropertySpec kProps[] = {
        {"Amount", "float", "Amount",
         "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> "
         "<Property name = 'Default' type = 'float' value = '0.0'/>",
         offsetof(DehazeProperties, amount), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0},
        {"ImageSize", "vector2", "Image Size",
         "<Property name = 'Min' type = 'vector2' value = '(1.0, 1.0)'/> "
         "<Property name = 'Default' type = 'vector2' value = '(1000.0, 1000.0)'/>",
         offsetof(DehazeProperties, imageWidth), 8, D2DSetter::Plain, 0, 0, 0},
        {"QualityLevel", "uint32", "Quality Level",
         "<Property name = 'Min' type = 'uint32' value = '0'/> <Property name = 'Max' type = 'uint32' value = '2'/> "
         "<Property name = 'Default' type = 'uint32' value = '1'/>",
         offsetof(DehazeProperties, qualityLevel), 4, D2DSetter::Plain, 0, 0, 0},
    };
    enum Property : uint32_t { kAmount = 0, kImageSize = 1, kQualityLevel = 2 };

    CD2DEffectDehaze() { m_constants = {0.0f, 1000.0f, 1000.0f, g_dehazeDefaultQualityLevel.load()}; }
    static HRESULT Register(ID2D1Factory1* factory);
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetGraph(ID2D1TransformGraph* graph) override;
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    UINT32 GetInputCount() const override { return 3; }
    HRESULT MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const override;
    HRESULT MapInputRectsToOutputRect(const RectL* inputs, const RectL* opaqueIn, UINT32 count, RectL* output,
                                      RectL* opaque) override;
    void ReleaseHeld();

    const gfx::EffectPtr& ToneMapEffect() const { return m_toneMapEffect; }
    const gfx::EffectPtr& ClarityEffect() const { return m_clarityEffect; }

private:
    ID2D1TransformGraph* m_transformGraph = nullptr;
    gfx::EffectPtr m_toneMapEffect, m_clarityEffect;
};

// Registers the dehaze and dehaze-clarity kernels.
void RegisterDehazeKernels();

}  // namespace pgpu
