// Clarity: the effect is its own two-input draw transform, fed the source
// and a smoothed copy of it (the local tone map with enhanced edge
// processing, else a Gaussian blur), the smoothing following the image's
// size. The colour rule is shared with the clarity adjustment's processor
// form.
#pragma once

#include "common/pimage/gpu/d2d_local_tone_map.h"
#include "common/pimage/gpu/row_kernel.h"

#include <cmath>

namespace pgpu {

// Clarity (x 1.25 with enhanced edge processing), Orton, soft light, and the
// tonal width squared.
struct ClarityConstants {
    float clarity, orton, softLight, tonalWidthSquared;
};
static_assert(kFloatBlock<ClarityConstants, 4>);

// The W3C compositing soft light of backdrop b and source s (0..1).
inline float SoftLightChannel(float b, float s) {
    if (s <= 0.5f) return b - (1 - 2 * s) * b * (1 - b);
    const float d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * s - 1) * (d - b);
}

// One colour (straight, 0..1) against its smoothed copy: local contrast
// weighted toward the midtones (1 at mid-grey, falling to the tonal width at
// black and white), then an Orton glow (screen with the smoothed copy) and a
// soft-light self blend, each mixed in at its amount. Without a smoothed
// copy only the soft light applies.
inline void ClarityColour(float* c, const float* smoothed, const ClarityConstants& k) {
    const float width = std::sqrt(std::max(k.tonalWidthSquared, 0.0f));
    const float lum = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
    const float w = 1 - std::fabs(2 * lum - 1) * (1 - std::min(width, 1.0f));
    for (int i = 0; i < 3; ++i) {
        float v = c[i];
        if (smoothed) {
            const float b = smoothed[i];
            v = Clamp01(v + k.clarity * (v - b) * w);
            v += k.orton * ((1 - (1 - v) * (1 - b)) - v);
        }
        v += k.softLight * (SoftLightChannel(v, v) - v);
        c[i] = v;
    }
}

struct ClarityProperties {
    float clarity, orton, softLight, tonalWidth, radius;
    int32_t enhancedEdgeProcessing;
    float imageWidth, imageHeight;
};

class CD2DEffectClarity final : public CD2DEffectBase<CD2DEffectClarity, ClarityProperties> {
public:
    static constexpr GUID kClsid = GUID{0x37ff32fe, 0x921c, 0x42e0, {0xa6, 0x69, 0x55, 0xb9, 0xe5, 0xd1, 0x75, 0xdc}};
    static constexpr GUID kShaderId = GUID{0xb82c864b, 0x778d, 0x4c98, {0xb9, 0x4e, 0xc6, 0xb6, 0x43, 0x5a, 0xd7, 0x9e}};
    static constexpr const char* kShaderFile = "D2DEffectClarity.cso";
    static constexpr const char* kDisplayName = "Clarity";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Photo";
    static constexpr const char* kDescription = "Adds clarity and softness effects";
    static constexpr const char* kInputs[] = {"Source"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
#define TOLVEX_CLARITY_RANGE(lo, hi)                                                       \
    "<Property name = 'Min' type = 'float' value = '" lo "'/> <Property name = 'Max' type = " \
    "'float' value = '" hi "'/>"
    static constexpr D2DPropertySpec kProps[] = {
        {"Clarity", "float", "Clarity", TOLVEX_CLARITY_RANGE("-1.0", "1.0"), offsetof(ClarityProperties, clarity), 4,
         D2DSetter::Clamped, -1.0f, 1.0f, 0},
        {"Orton", "float", "Orton", TOLVEX_CLARITY_RANGE("0.0", "1.0"), offsetof(ClarityProperties, orton), 4,
         D2DSetter::Clamped, 0.0f, 1.0f, 0},
        {"SoftLight", "float", "Soft Light", TOLVEX_CLARITY_RANGE("0.0", "1.0"), offsetof(ClarityProperties, softLight),
         4, D2DSetter::Clamped, 0.0f, 1.0f, 0},
        {"TonalWidth", "float", "Tonal Width", TOLVEX_CLARITY_RANGE("0.0", "1.0"),
         offsetof(ClarityProperties, tonalWidth), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0},
        {"EnhancedEdgeProcessing", "bool", "Enhanced Edge Processing",
         "<Property name = 'Default' type = 'bool' value = 'true'/>",
         offsetof(ClarityProperties, enhancedEdgeProcessing), 4, D2DSetter::Plain, 0, 0, 0},
        {"Radius", "float", "Radius", TOLVEX_CLARITY_RANGE("0.0", "1.0"), offsetof(ClarityProperties, radius), 4,
         D2DSetter::Clamped, 0.0f, 1.0f, 0},
        {"ImageSize", "vector2", "Image Size",
         "<Property name = 'Min' type = 'vector2' value = '(1.0, 1.0)'/> "
         "<Property name = 'Default' type = 'vector2' value = '(1000.0, 1000.0)'/>",
         offsetof(ClarityProperties, imageWidth), 8, D2DSetter::Plain, 0, 0, 0},
    };
#undef TOLVEX_CLARITY_RANGE
    enum Property : uint32_t {
        kClarity = 0,
        kOrton = 1,
        kSoftLight = 2,
        kTonalWidth = 3,
        kEnhancedEdgeProcessing = 4,
        kRadius = 5,
        kImageSize = 6
    };

    CD2DEffectClarity() { m_constants = {0, 0, 0, 0.5f, 0.01f, 1, 1000.0f, 1000.0f}; }
    static HRESULT Register(ID2D1Factory1* factory);
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetGraph(ID2D1TransformGraph* graph) override;
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    UINT32 GetInputCount() const override { return 2; }
    HRESULT MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const override;
    HRESULT MapInputRectsToOutputRect(const RectL* inputs, const RectL* opaqueIn, UINT32 count, RectL* output,
                                      RectL* opaque) override;
    void ReleaseHeld() { m_transformGraph = nullptr; }

    // The block the kernel receives, from the current properties.
    ClarityConstants ShaderConstants() const;
    // The smoothing radius of the graph: half the image diagonal times Radius.
    float BlurRadius() const;

private:
    ID2D1TransformGraph* m_transformGraph = nullptr;
};

// Registers the clarity kernel.
void RegisterClarityKernels();

}  // namespace pgpu
