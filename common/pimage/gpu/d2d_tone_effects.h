// The white-balance, split-tone and low-light effects: each its own single
// draw transform running one per-pixel kernel (tone_kernels.h), so each joins
// the fused per-pixel run of the renderer.
#pragma once

#include "common/pimage/gpu/d2d_effect_base.h"
#include "common/pimage/gpu/tone_kernels.h"

namespace pgpu {

// The effects' properties beside the block their kernels read.
struct WhiteBalanceState {
    WhiteBalanceConstants constants;  // the channel gains, computed before each render
    float temperatureOffset, tintOffset;
};
struct LowLightState {
    LowLightConstants constants;
    float curve[256];  // the tone curve, output 0..1 for input level i
};

// Takes out a colour cast described by a temperature and a tint offset: the
// gains of the light they describe (ComputeWhiteBalanceGains) are worked out
// before each render and divided out of the colours.
class CD2DEffectWhiteBalance final : public CD2DEffectBase<CD2DEffectWhiteBalance, WhiteBalanceState> {
public:
    static constexpr GUID kClsid = GUID{0x1c53ee20, 0xf664, 0x494e, {0xba, 0x11, 0x04, 0xc9, 0x29, 0x67, 0x1c, 0xc0}};
    static constexpr GUID kShaderId = GUID{0x39ef7043, 0x42d1, 0x43ad, {0xb9, 0xe0, 0x6c, 0x0a, 0x1e, 0xa5, 0x5e, 0xde}};
    static constexpr const char* kShaderFile = "D2DEffectWhiteBalance.cso";
    static constexpr const char* kDisplayName = "White Balance";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Photo";
    static constexpr const char* kDescription = "Adds a color cast correction";
    static constexpr const char* kInputs[] = {"Source"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
    static constexpr D2DPropertySpec kProps[] = {
        {"TemperatureOffset", "float", "Temperature Offset",
         "<Property name = 'Min' type = 'float' value = '-1.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> "
         "<Property name = 'Default' type = 'float' value = '0.0'/>",
         offsetof(WhiteBalanceState, temperatureOffset), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"TintOffset", "float", "Tint Offset",
         "<Property name = 'Min' type = 'float' value = '-1.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> "
         "<Property name = 'Default' type = 'float' value = '0.0'/>",
         offsetof(WhiteBalanceState, tintOffset), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
    };
    CD2DEffectWhiteBalance() { m_constants.constants = {1, 1, 1}; }
    static HRESULT Register(ID2D1Factory1* factory);
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    const WhiteBalanceConstants& Gains() const { return m_constants.constants; }
    void ReleaseHeld();

private:
    ID2D1TransformGraph* m_transformGraph = nullptr;
};

// Tints shadows and highlights with two hues. The block (highlights first)
// is the properties' storage (shadows first among the properties); values
// are stored as given.
class CD2DEffectSplitTone final : public CD2DEffectBase<CD2DEffectSplitTone, SplitToneConstants> {
public:
    static constexpr GUID kClsid = GUID{0x1df1ee61, 0x79d5, 0x4b8e, {0x80, 0xd8, 0xad, 0x57, 0xd8, 0xa6, 0xea, 0x38}};
    static constexpr GUID kShaderId = GUID{0x577dc3db, 0x6445, 0x46ff, {0xba, 0xb6, 0xcc, 0xce, 0x5e, 0xaa, 0xe5, 0xf8}};
    static constexpr const char* kShaderFile = "D2DEffectSplitTone.cso";
    static constexpr const char* kDisplayName = "SplitTone";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Photo";
    static constexpr const char* kDescription = "Changes the look and feel of a photograph by applying a color filter";
    static constexpr const char* kInputs[] = {"Source"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
    static constexpr D2DPropertySpec kProps[] = {
        {"ShadowsHue", "float", "ShadowsHue", "", offsetof(SplitToneConstants, shadowsHue), 4, D2DSetter::Plain, 0, 0, 0},
        {"ShadowsSaturation", "float", "ShadowsSaturation", "", offsetof(SplitToneConstants, shadowsSaturation), 4,
         D2DSetter::Plain, 0, 0, 0},
        {"HighlightsHue", "float", "HighlightsHue", "", offsetof(SplitToneConstants, highlightsHue), 4,
         D2DSetter::Plain, 0, 0, 0},
        {"HighlightsSaturation", "float", "HighlightsSaturation", "",
         offsetof(SplitToneConstants, highlightsSaturation), 4, D2DSetter::Plain, 0, 0, 0},
        {"Balance", "float", "Balance", "", offsetof(SplitToneConstants, balance), 4, D2DSetter::Plain, 0, 0, 0},
    };
    CD2DEffectSplitTone() = default;
    static HRESULT Register(ID2D1Factory1* factory);
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetGraph(ID2D1TransformGraph* graph) override;
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    void ReleaseHeld();

private:
    ID2D1TransformGraph* m_transformGraph = nullptr;
};

// Renders an image as seen in low light: the rods' response toward the
// scotopic white, then the tone curve, which reaches the kernel as a
// 256 x 1 float texture in slot 1. The description declares a second input
// ("LowLightLUT") that no kernel reads.
class CD2DEffectLowLight final : public CD2DEffectBase<CD2DEffectLowLight, LowLightState> {
public:
    static constexpr GUID kClsid = GUID{0x736a71fc, 0xeb90, 0x4e19, {0x95, 0x88, 0xd3, 0xc4, 0x94, 0xf3, 0xf4, 0xe0}};
    static constexpr GUID kShaderId = GUID{0x38ecad8e, 0x5932, 0x42c5, {0xbd, 0x7e, 0xfa, 0x74, 0xc8, 0x8e, 0xe4, 0x61}};
    static constexpr const char* kShaderFile = "D2DEffectLowLight.cso";
    static constexpr const char* kDisplayName = "LowLight";
    static constexpr const char* kAuthor = "Microsoft Corporation";
    static constexpr const char* kCategory = "Stylize";
    static constexpr const char* kDescription = "Makes image day or night depending on the curve";
    static constexpr const char* kInputs[] = {"Source", "LowLightLUT"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
    static constexpr D2DPropertySpec kProps[] = {
        {"XYZ_sw", "vector3", "ScotopicWhite", "", offsetof(LowLightState, constants), 12, D2DSetter::Plain, 0, 0, 0},
        {"curve", "blob", "Curve", "", offsetof(LowLightState, curve), 1024, D2DSetter::Blob, 0, 0, 0},
    };
    CD2DEffectLowLight() { m_constants.constants = {0.96422f, 1.0f, 0.82521f * 1.953125f, 0.5f, 0.01f}; }
    static HRESULT Register(ID2D1Factory1* factory);
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    UINT32 GetInputCount() const override { return UINT32(m_inputCount); }
    void ReleaseHeld();
    gfx::ResourceTexture* CurveTexture() const { return m_lutTexture; }

private:
    int16_t m_inputCount = 1;
    gfx::ResourceTexture* m_lutTexture = nullptr;
};

}  // namespace pgpu
