// Advanced colour (hue, saturation and lightness in eight hue bands, and
// vibrance) and local contrast (LCE): each its own draw transform reading a
// lookup texture the processor fills before every render. Advanced colour's
// three curves over hue are sums of Gaussian bumps; the local contrast's
// texture maps (a pixel's level, its neighbourhood's level) to a new level.
#pragma once

#include "common/pimage/gpu/d2d_local_tone_map.h"

#include <array>

namespace pgpu {

// out[k] = base + height x exp(-(k - centre)^2 / (2 width^2)), k = 0 .. 255.
void FillGaussianBumpCurve(double centre, double base, double height, double width, double* out);

struct AdvancedColorProperties {
    float vibrance;  // the whole constant block
    float hue[8], saturation[8], lightness[8];
};

class CD2DEffectAdvancedColor final : public CD2DEffectBase<CD2DEffectAdvancedColor, AdvancedColorProperties> {
public:
    static constexpr GUID kClsid = GUID{0x394dbca0, 0xf732, 0x466c, {0x94, 0x51, 0xa7, 0xd4, 0x34, 0x49, 0x32, 0xf7}};
    static constexpr GUID kShaderId = GUID{0x220211c1, 0xfa75, 0x4bd1, {0x9b, 0x13, 0xf3, 0x02, 0x4b, 0x48, 0xa0, 0x3e}};
    static constexpr const char* kShaderFile = "D2DEffectAdvancedColor.cso";
    static constexpr const char* kDisplayName = "AdvancedColor";
    static constexpr const char* kAuthor = "Microsoft Corporation";
    static constexpr const char* kCategory = "Stylize";
    static constexpr const char* kDescription = "Adds a ripple effect that can be animated";
    static constexpr const char* kInputs[] = {"Source", "SaturationStrengthLUT"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
#define TOLVEX_BAND(name, member, i)                                                                          \
    D2DPropertySpec {                                                                                         \
        name #i, "float", name #i, "", uint32_t(offsetof(AdvancedColorProperties, member) + (i)*4), 4,        \
            D2DSetter::Plain, 0, 0, 0                                                                         \
    }
#define TOLVEX_BANDS(name, member)                                                                            \
    TOLVEX_BAND(name, member, 0), TOLVEX_BAND(name, member, 1), TOLVEX_BAND(name, member, 2),                 \
        TOLVEX_BAND(name, member, 3), TOLVEX_BAND(name, member, 4), TOLVEX_BAND(name, member, 5),             \
        TOLVEX_BAND(name, member, 6), TOLVEX_BAND(name, member, 7)
    static constexpr D2DPropertySpec kProps[] = {
        {"Vibrance", "float", "Vibrance", "", offsetof(AdvancedColorProperties, vibrance), 4, D2DSetter::Clamped,
         -1.0f, 1.0f, 0},
        TOLVEX_BANDS("Hue_", hue),
        TOLVEX_BANDS("Saturation_", saturation),
        TOLVEX_BANDS("Lightness_", lightness),
    };
#undef TOLVEX_BANDS
#undef TOLVEX_BAND
    // The hue bands (centre, width) on a 0 .. 1 hue scale.
    static constexpr float kBands[8][2] = {{0.0f, 0.103f},    {0.0977f, 0.062f}, {0.1608f, 0.082f}, {0.3098f, 0.193f},
                                           {0.494f, 0.1f},    {0.6594f, 0.177f}, {0.8272f, 0.141f}, {0.9099f, 0.082f}};

    CD2DEffectAdvancedColor() = default;
    static HRESULT Register(ID2D1Factory1* factory) { return CD2DEffectBase::Register(factory); }
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    UINT32 GetInputCount() const override { return UINT32(m_inputCount); }
    void ReleaseHeld();

    // The curve of eight band values: nine Gaussian bumps (the ninth closes
    // the hue circle at 255) averaged; 128 where all values are 0.
    static void BandCurve(const float values[8], float curve[256]);
    const float* HueCurve() const { return m_hueCurve; }
    const float* SaturationCurve() const { return m_saturationCurve; }
    const float* LightnessCurve() const { return m_lightnessCurve; }
    gfx::ResourceTexture* CurveTexture() const { return m_lutTexture; }

private:
    int16_t m_inputCount = 1;
    gfx::ResourceTexture* m_lutTexture = nullptr;
    float m_saturationCurve[256]{}, m_lightnessCurve[256]{}, m_hueCurve[256]{};
};

struct LCEProperties {
    float brightening, darkening;
    float equalizer[5];
    float imageWidth, imageHeight;
};

class CD2DEffectLCE final : public CD2DEffectBase<CD2DEffectLCE, LCEProperties> {
public:
    static constexpr GUID kClsid = GUID{0xd94e824e, 0x3608, 0x4b21, {0xaa, 0x22, 0xb6, 0x40, 0xa3, 0x11, 0x9d, 0xa5}};
    static constexpr GUID kShaderId = GUID{0x1b30e2e3, 0xfeb2, 0x483a, {0x8d, 0xc0, 0x09, 0xc7, 0x63, 0xb0, 0x0c, 0x9b}};
    static constexpr const char* kShaderFile = "D2DEffectLCE.cso";
    static constexpr const char* kDisplayName = "LCE";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Photo";
    static constexpr const char* kDescription = "Adds a lighting correction";
    static constexpr const char* kInputs[] = {"Source"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
#define TOLVEX_LCE_RANGE(lo, hi)                                                              \
    "<Property name = 'Min' type = 'float' value = '" lo "'/> <Property name = 'Max' type = " \
    "'float' value = '" hi "'/>"
#define TOLVEX_EQ(i, shown)                                                                                 \
    D2DPropertySpec {                                                                                       \
        "EqualizerValue" #i, "float", "EQ " #shown, TOLVEX_LCE_RANGE("-1.0", "1.0"),                        \
            uint32_t(offsetof(LCEProperties, equalizer) + (i)*4), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0     \
    }
    static constexpr D2DPropertySpec kProps[] = {
        {"Brightening", "float", "Brightening", TOLVEX_LCE_RANGE("0.0", "1.0"), offsetof(LCEProperties, brightening),
         4, D2DSetter::Clamped, 0.0f, 1.0f, 0},
        {"Darkening", "float", "Darkening", TOLVEX_LCE_RANGE("0.0", "1.0"), offsetof(LCEProperties, darkening), 4,
         D2DSetter::Clamped, 0.0f, 1.0f, 0},
        TOLVEX_EQ(0, 1),
        TOLVEX_EQ(1, 2),
        TOLVEX_EQ(2, 3),
        TOLVEX_EQ(3, 4),
        TOLVEX_EQ(4, 5),
        {"ImageSize", "vector2", "Image Size",
         "<Property name = 'Min' type = 'vector2' value = '(1.0, 1.0)'/> "
         "<Property name = 'Default' type = 'vector2' value = '(1000.0, 1000.0)'/>",
         offsetof(LCEProperties, imageWidth), 8, D2DSetter::Plain, 0, 0, 0},
    };
#undef TOLVEX_EQ
#undef TOLVEX_LCE_RANGE
    enum Property : uint32_t { kBrightening = 0, kDarkening = 1, kEqualizer0 = 2, kImageSize = 7 };

    CD2DEffectLCE() { m_constants = {0, 0, {0, 0, 0, 0, 0}, 1000.0f, 1000.0f}; }
    static HRESULT Register(ID2D1Factory1* factory);
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetGraph(ID2D1TransformGraph* graph) override;
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    UINT32 GetInputCount() const override { return 2; }
    HRESULT MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const override;
    HRESULT MapInputRectsToOutputRect(const RectL* inputs, const RectL* opaqueIn, UINT32 count, RectL* output,
                                      RectL* opaque) override;
    void ReleaseHeld();

    // The lighting texture's value at (u, v) for brightening b, darkening k.
    static float Lighting(float u, float v, float b, float k);
    const gfx::EffectPtr& ToneMapEffect() const { return m_toneMapEffect; }
    gfx::ResourceTexture* LightingTexture() const { return m_lutTexture; }

private:
    ID2D1TransformGraph* m_transformGraph = nullptr;
    gfx::EffectPtr m_toneMapEffect;
    gfx::ResourceTexture* m_lutTexture = nullptr;
};

// The advanced colour rule on one straight colour, given the hue (0..1, red
// at 0) and the three curve values (in band units: 0 for no change, about
// the band value at a band's centre) at that hue: the table-mode rule of the
// advanced colour processor with hue shift 0.3 x hue / 256 turn, saturation
// percent, lightness 0.5 x lightness levels, and vibrance.
void AdvancedColorHsl(float* c, float hueUnits, float saturationUnits, float lightnessUnits, float vibrance);

// Registers the advanced colour (a per-pixel kernel) and local contrast kernels.
void RegisterAdvancedColorKernels();

}  // namespace pgpu
