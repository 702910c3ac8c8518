// The program's single-shader effects: one class per effect, each running
// one kernel (named by its shader file) over one or two inputs with a small
// constant block. Class ids, shader ids, files, descriptions and property
// limits are fixed; the blocks and the kernels' arithmetic are in
// effect_kernels.h / .cpp.
#pragma once

#include "common/pimage/gpu/d2d_effect_base.h"

#include <array>

namespace pgpu {

// What most single-shader effects share; an effect declares again only what
// differs. The constant block the kernel reads is the whole block.
template <class Derived, class Constants>
class CD2DSingleShaderEffect : public CD2DEffectBase<Derived, Constants> {
public:
    static constexpr const char* kAuthor = "Microsoft Corporation";
    static constexpr const char* kCategory = "Stylize";
    static constexpr const char* kDescription = "Adds a ripple effect that can be animated";
    static constexpr const char* kInputs[] = {"Source"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
};

class CD2DEffectExposure final : public CD2DSingleShaderEffect<CD2DEffectExposure, ExposureConstants> {
public:
    static constexpr GUID kClsid = GUID{0xa32255e0, 0x3e16, 0x4e7a, {0x9f, 0xf4, 0x4c, 0xc4, 0x30, 0x2e, 0x3f, 0xc6}};
    static constexpr GUID kShaderId = GUID{0xfa375f36, 0xe814, 0x4ced, {0x91, 0x08, 0x55, 0xc3, 0xb2, 0xc3, 0x43, 0x89}};
    static constexpr const char* kShaderFile = "D2DEffectExposure.cso";
    static constexpr const char* kDisplayName = "Exposure";
    static constexpr D2DPropertySpec kProps[] = {
        {"Exposure", "float", "Exposure", "", offsetof(ExposureConstants, exposure), 4, D2DSetter::Clamped, -2.0f, 2.0f, 0.0f},
        {"Contrast", "float", "Contrast", "", offsetof(ExposureConstants, contrast), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
    };
    CD2DEffectExposure() = default;
};

class CD2DEffectAddSolidColor final : public CD2DSingleShaderEffect<CD2DEffectAddSolidColor, AddSolidColorConstants> {
public:
    static constexpr GUID kClsid = GUID{0xdec21293, 0x69f0, 0x4b90, {0x90, 0x25, 0x1b, 0xac, 0x7b, 0xa5, 0xf8, 0x32}};
    static constexpr GUID kShaderId = GUID{0x31936bc8, 0xfcdb, 0x4159, {0x92, 0xad, 0x35, 0xa2, 0x1f, 0x7d, 0xc7, 0x9c}};
    static constexpr const char* kShaderFile = "D2DEffectAddSolidColor.cso";
    static constexpr const char* kDisplayName = "Ripple";
    static constexpr D2DPropertySpec kProps[] = {
        {"Red", "float", "Frequency", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(AddSolidColorConstants, red), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"Green", "float", "Phase", "<Property name = 'Min' type = 'float' value = '-100.0'/> <Property name = 'Max' type = 'float' value = '100.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(AddSolidColorConstants, green), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"Blue", "float", "Amplitude", "<Property name = 'Min' type = 'float' value = '0.0001'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(AddSolidColorConstants, blue), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"Alpha", "float", "Spread", "<Property name = 'Min' type = 'float' value = '0.0001'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(AddSolidColorConstants, alpha), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
    };
    CD2DEffectAddSolidColor() = default;
};

class CD2DEffectBlackAndWhite final : public CD2DSingleShaderEffect<CD2DEffectBlackAndWhite, BlackAndWhiteConstants> {
public:
    static constexpr GUID kClsid = GUID{0x8b7d2140, 0x9e03, 0x4af1, {0xb6, 0x44, 0x72, 0x4b, 0xaf, 0xf8, 0x10, 0xb8}};
    static constexpr GUID kShaderId = GUID{0xa3b064f6, 0xe4ff, 0x4d47, {0x8c, 0x44, 0xb9, 0x4a, 0xc1, 0xfd, 0x7e, 0x0b}};
    static constexpr const char* kShaderFile = "D2DEffectBlackAndWhite.cso";
    static constexpr const char* kDisplayName = "Ripple";
    static constexpr D2DPropertySpec kProps[] = {
        {"Red", "float", "Frequency", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(BlackAndWhiteConstants, red), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"Green", "float", "Phase", "<Property name = 'Min' type = 'float' value = '-100.0'/> <Property name = 'Max' type = 'float' value = '100.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(BlackAndWhiteConstants, green), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"Blue", "float", "Amplitude", "<Property name = 'Min' type = 'float' value = '0.0001'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(BlackAndWhiteConstants, blue), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"Brightness", "float", "Spread", "<Property name = 'Min' type = 'float' value = '0.0001'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(BlackAndWhiteConstants, brightness), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Opacity", "float", "Opacity", "", offsetof(BlackAndWhiteConstants, opacity), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
    };
    CD2DEffectBlackAndWhite() {
        m_constants.red = 0.3f;
        m_constants.green = 0.59f;
        m_constants.blue = 0.11f;
        m_constants.opacity = -1.0f;
    }
};

class CD2DEffectThreshold final : public CD2DSingleShaderEffect<CD2DEffectThreshold, ThresholdConstants> {
public:
    static constexpr GUID kClsid = GUID{0x4b27f3e3, 0xb469, 0x4a61, {0x8a, 0xb5, 0x9a, 0x12, 0xd7, 0x6a, 0x45, 0xb7}};
    static constexpr GUID kShaderId = GUID{0xf0b4fc77, 0xa45e, 0x4569, {0x92, 0x5f, 0xb6, 0x74, 0x42, 0x95, 0xdd, 0x80}};
    static constexpr const char* kShaderFile = "D2DEffectThreshold.cso";
    static constexpr const char* kDisplayName = "Ripple";
    static constexpr D2DPropertySpec kProps[] = {
        {"Threshold", "float", "Threshold", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(ThresholdConstants, threshold), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
    };
    CD2DEffectThreshold() = default;
};

class CD2DEffectRGB final : public CD2DSingleShaderEffect<CD2DEffectRGB, RgbConstants> {
public:
    static constexpr GUID kClsid = GUID{0x69bfeb9a, 0x05ce, 0x4f5c, {0x84, 0x5f, 0x25, 0xd8, 0x3a, 0x84, 0xa4, 0x57}};
    static constexpr GUID kShaderId = GUID{0xbe5b93d4, 0x6b16, 0x4b24, {0xa7, 0x45, 0xe4, 0x8c, 0x9d, 0xc1, 0x0c, 0x43}};
    static constexpr const char* kShaderFile = "D2DEffectRGB.cso";
    static constexpr const char* kDisplayName = "RGB";
    static constexpr D2DPropertySpec kProps[] = {
        {"Red", "float", "Red", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(RgbConstants, red), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Green", "float", "Green", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(RgbConstants, green), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Blue", "float", "Blue", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(RgbConstants, blue), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
    };
    CD2DEffectRGB() = default;
};

class CD2DEffectLevels final : public CD2DSingleShaderEffect<CD2DEffectLevels, LevelsConstants> {
public:
    static constexpr GUID kClsid = GUID{0x73b13dcd, 0xd440, 0x4e9c, {0x97, 0xd8, 0x25, 0xcb, 0xbd, 0x4c, 0x1b, 0x3f}};
    static constexpr GUID kShaderId = GUID{0x47aa1973, 0x2ac8, 0x4553, {0xbe, 0xc2, 0xca, 0xe6, 0x7b, 0x6b, 0x7b, 0x63}};
    static constexpr const char* kShaderFile = "D2DEffectLevels.cso";
    static constexpr const char* kDisplayName = "Levels";
    static constexpr D2DPropertySpec kProps[] = {
        {"BlackPointRGB", "float", "BlackPointRGB", "", offsetof(LevelsConstants, rgb.black), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"WhitePointRGB", "float", "WhitePointRGB", "", offsetof(LevelsConstants, rgb.white), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"GammaRGB", "float", "GammaRGB", "", offsetof(LevelsConstants, rgb.gamma), 4, D2DSetter::Clamped, 0.0f, 10.0f, 0.0f},
        {"BlackPointRed", "float", "BlackPointRed", "", offsetof(LevelsConstants, red.black), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"WhitePointRed", "float", "WhitePointRed", "", offsetof(LevelsConstants, red.white), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"GammaRed", "float", "GammaRed", "", offsetof(LevelsConstants, red.gamma), 4, D2DSetter::Clamped, 0.0f, 10.0f, 0.0f},
        {"BlackPointGreen", "float", "BlackPointGreen", "", offsetof(LevelsConstants, green.black), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"WhitePointGreen", "float", "WhitePointGreen", "", offsetof(LevelsConstants, green.white), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"GammaGreen", "float", "GammaGreen", "", offsetof(LevelsConstants, green.gamma), 4, D2DSetter::Clamped, 0.0f, 10.0f, 0.0f},
        {"BlackPointBlue", "float", "BlackPointBlue", "", offsetof(LevelsConstants, blue.black), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"WhitePointBlue", "float", "WhitePointBlue", "", offsetof(LevelsConstants, blue.white), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"GammaBlue", "float", "GammaBlue", "", offsetof(LevelsConstants, blue.gamma), 4, D2DSetter::Clamped, 0.0f, 10.0f, 0.0f},
    };
    CD2DEffectLevels() = default;
};

class CD2DEffectVignette final : public CD2DSingleShaderEffect<CD2DEffectVignette, VignetteConstants> {
public:
    static constexpr GUID kClsid = GUID{0x472d12f6, 0xbbe2, 0x41dd, {0x97, 0xfe, 0xe7, 0xa3, 0xaa, 0xc5, 0x98, 0x28}};
    static constexpr GUID kShaderId = GUID{0x2884ab21, 0xb605, 0x4a85, {0xb9, 0x26, 0x82, 0x5e, 0x2e, 0xf8, 0x2e, 0x41}};
    static constexpr const char* kShaderFile = "D2DEffectVignette.cso";
    static constexpr const char* kDisplayName = "Vignette";
    static constexpr D2DPropertySpec kProps[] = {
        {"Strength", "float", "Strength", "", offsetof(VignetteConstants, strength), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Distance", "float", "Distance", "", offsetof(VignetteConstants, distance), 4, D2DSetter::Scaled, -1.0f, 1.0f, 0.7f},
        {"Shape", "float", "Shape", "", offsetof(VignetteConstants, shape), 4, D2DSetter::Shifted, 0.0f, 2.0f, 0.5f},
    };
    CD2DEffectVignette() = default;
};

class CD2DEffectUnsharpMask final : public CD2DSingleShaderEffect<CD2DEffectUnsharpMask, UnsharpMaskConstants> {
public:
    static constexpr GUID kClsid = GUID{0x23d79e58, 0x83ab, 0x427a, {0x42, 0x7a, 0x80, 0x31, 0x65, 0x18, 0x74, 0xe2}};
    static constexpr GUID kShaderId = GUID{0x1acec710, 0x6b51, 0x492f, {0x9f, 0x31, 0x57, 0x59, 0x0f, 0x9a, 0xc5, 0x4a}};
    static constexpr const char* kShaderFile = "D2DEffectUnsharpMask.cso";
    static constexpr const char* kDisplayName = "UnsharpMask";
    static constexpr const char* kInputs[] = {"Source", "Blurred"};
    static constexpr D2DMapping kMapping = D2DMapping::EqualPair;
    static constexpr D2DPropertySpec kProps[] = {
        {"Strength", "float", "Strength", "", offsetof(UnsharpMaskConstants, strength), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Radius", "float", "Radius", "", offsetof(UnsharpMaskConstants, radius), 4, D2DSetter::SideEffect, 0.0f, 1000.0f, 0.0f},
        {"Threshold", "float", "Threshold", "", offsetof(UnsharpMaskConstants, threshold), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"Detail", "float", "Detail", "", offsetof(UnsharpMaskConstants, detail), 4, D2DSetter::Clamped, 0.0f, 100.0f, 0.0f},
    };
    CD2DEffectUnsharpMask() = default;
    ~CD2DEffectUnsharpMask() override = default;
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    void OnPropertySet(uint32_t index, float raw);
    void ReleaseHeld();
    gfx::EffectPtr BlurEffect() const { return m_blurEffect; }

private:
    gfx::EffectPtr m_blurEffect;
    ID2D1TransformNode* m_blurNode = nullptr;
};

class CD2DEffectVibrance final : public CD2DSingleShaderEffect<CD2DEffectVibrance, VibranceConstants> {
public:
    static constexpr GUID kClsid = GUID{0x8784e65b, 0xd656, 0x4be9, {0x8f, 0x4b, 0x4c, 0x61, 0x13, 0xb1, 0xeb, 0x05}};
    static constexpr GUID kShaderId = GUID{0xc1922a71, 0x62a1, 0x46d2, {0xa7, 0xb8, 0x92, 0xf0, 0x83, 0x03, 0x1f, 0x85}};
    static constexpr const char* kShaderFile = "D2DEffectVibrance.cso";
    static constexpr const char* kDisplayName = "Vibrance";
    static constexpr D2DPropertySpec kProps[] = {
        {"Hue", "float", "Hue", "<Property name = 'Min' type = 'float' value = '0.0'/>", offsetof(VibranceConstants, hue), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Saturation", "float", "Saturation", "<Property name = 'Min' type = 'float' value = '0.0'/>", offsetof(VibranceConstants, saturation), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Lightness", "float", "Lightness", "<Property name = 'Min' type = 'float' value = '0.0'/>", offsetof(VibranceConstants, lightness), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Vibrance", "float", "Vibrance", "<Property name = 'Min' type = 'float' value = '0.0'/>", offsetof(VibranceConstants, vibrance), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
    };
    CD2DEffectVibrance() = default;
};

class CD2DEffectGradientMap final : public CD2DSingleShaderEffect<CD2DEffectGradientMap, GradientMapConstants> {
public:
    static constexpr GUID kClsid = GUID{0x4e98fde9, 0x49a9, 0x41e3, {0x96, 0x32, 0xb7, 0x41, 0xff, 0xb9, 0xb9, 0x6f}};
    static constexpr GUID kShaderId = GUID{0x84b2b278, 0xd158, 0x4214, {0x95, 0x42, 0xb0, 0xe0, 0xdc, 0x7c, 0xf1, 0x87}};
    static constexpr const char* kShaderFile = "D2DEffectGradientMap.cso";
    static constexpr const char* kDisplayName = "Ripple";
    static constexpr D2DPropertySpec kProps[] = {
        {"Red", "float", "Frequency", "", offsetof(GradientMapConstants, red), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"Green", "float", "Phase", "", offsetof(GradientMapConstants, green), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"Blue", "float", "Amplitude", "", offsetof(GradientMapConstants, blue), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"Alpha", "float", "Spread", "", offsetof(GradientMapConstants, alpha), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"RedEnd", "float", "Frequency", "", offsetof(GradientMapConstants, redEnd), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"GreenEnd", "float", "Phase", "", offsetof(GradientMapConstants, greenEnd), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"BlueEnd", "float", "Amplitude", "", offsetof(GradientMapConstants, blueEnd), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"AlphaEnd", "float", "Spread", "", offsetof(GradientMapConstants, alphaEnd), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
    };
    CD2DEffectGradientMap() = default;
};

class CD2DEffect3DLUT final : public CD2DSingleShaderEffect<CD2DEffect3DLUT, Lut3DConstants> {
public:
    static constexpr GUID kClsid = GUID{0x9c708038, 0xe137, 0x4a9e, {0xb3, 0x4f, 0xe4, 0x55, 0xa5, 0x5e, 0xde, 0x08}};
    static constexpr GUID kShaderId = GUID{0xaff12f61, 0x5a90, 0x42fd, {0x86, 0xf4, 0x4b, 0xd3, 0xfb, 0x1d, 0x57, 0x5f}};
    static constexpr const char* kShaderFile = "D2DEffect3DLUT.cso";
    static constexpr const char* kDisplayName = "Color Filter";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Photo";
    static constexpr const char* kDescription = "Changes the look and feel of a photograph by applying a color filter";
    static constexpr const char* kInputs[] = {"Source", "LUTTexture"};
    static constexpr D2DMapping kMapping = D2DMapping::Pair;
    static constexpr D2DPropertySpec kProps[] = {
        {"Dims", "vector2", "LUT Texture Dimensions", "<Property name = 'Min' type = 'vector2' value = '(0.0, 0.0)'/> <Property name = 'Default' type = 'vector2' value = '(8.0, 8.0)'/>", offsetof(Lut3DConstants, dimsX), 8, D2DSetter::Plain, 0.0f, 0.0f, 0.0f},
        {"TileSize", "float", "LUT Tile Size", "", offsetof(Lut3DConstants, tileSize), 4, D2DSetter::Plain, 0.0f, 0.0f, 0.0f},
    };
    CD2DEffect3DLUT() = default;
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetGraph(ID2D1TransformGraph* graph) override;
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    HRESULT MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const override;
    HRESULT MapInputRectsToOutputRect(const RectL* inputs, const RectL* opaqueIn, UINT32 count, RectL* output,
                                      RectL* opaque) override;
    static HRESULT Register(ID2D1Factory1* factory);

private:
    RectL m_lutRect{};
    ID2D1TransformGraph* m_transformGraph = nullptr;
};

class CD2DEffectEmboss final : public CD2DSingleShaderEffect<CD2DEffectEmboss, EmbossConstants> {
public:
    static constexpr GUID kClsid = GUID{0x8797e3d7, 0x6fe2, 0x4d19, {0x84, 0xef, 0x25, 0xd8, 0x3a, 0xd0, 0xa8, 0xf5}};
    static constexpr GUID kShaderId = GUID{0x1d3ef03f, 0x1991, 0x4066, {0xb4, 0x2e, 0x5e, 0x1a, 0x2b, 0x3c, 0x0c, 0x7d}};
    static constexpr const char* kShaderFile = "D2DEffectEmboss.cso";
    static constexpr const char* kDisplayName = "Emboss";
    static constexpr D2DPropertySpec kProps[] = {
        {"Azimuth", "float", "Azimuth", "", offsetof(EmbossConstants, azimuth), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Elevation", "float", "Elevation", "", offsetof(EmbossConstants, elevation), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Weight", "float", "Weight", "", offsetof(EmbossConstants, weight), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
    };
    CD2DEffectEmboss() = default;
};

class CD2DEffectAlphaThreshold final
    : public CD2DSingleShaderEffect<CD2DEffectAlphaThreshold, AlphaThresholdConstants> {
public:
    static constexpr GUID kClsid = GUID{0x6b37fde3, 0xb4a9, 0x4ac1, {0x1a, 0x95, 0x94, 0x62, 0xb7, 0x6e, 0x41, 0xb7}};
    static constexpr GUID kShaderId = GUID{0xf2b43c77, 0xa55e, 0x4519, {0x93, 0x7f, 0xb2, 0x7e, 0xa2, 0xb5, 0x2d, 0x80}};
    static constexpr const char* kShaderFile = "D2DEffectAlphaThreshold.cso";
    static constexpr const char* kDisplayName = "Ripple";
    static constexpr D2DPropertySpec kProps[] = {
        {"AlphaThreshold", "float", "AlphaThreshold", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(AlphaThresholdConstants, threshold), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"MaxOpacity", "float", "MaxOpacity", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '1.0'/>", offsetof(AlphaThresholdConstants, maxOpacity), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
    };
    CD2DEffectAlphaThreshold() { m_constants.maxOpacity = 1.0f; }
};

class CD2DEffectAdjustAlpha final : public CD2DSingleShaderEffect<CD2DEffectAdjustAlpha, AdjustAlphaConstants> {
public:
    static constexpr GUID kClsid = GUID{0xa46b213b, 0x5c36, 0x6892, {0x8a, 0x41, 0x45, 0xae, 0x95, 0x4a, 0x34, 0x8e}};
    static constexpr GUID kShaderId = GUID{0xc35713e5, 0xe499, 0x5821, {0x52, 0xa8, 0x28, 0xf2, 0xd6, 0xa7, 0xc4, 0xdd}};
    static constexpr const char* kShaderFile = "D2DEffectAdjustAlpha.cso";
    static constexpr const char* kDisplayName = "AdjustAlpha";
    static constexpr D2DPropertySpec kProps[] = {
        {"Adjust", "float", "Adjust", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '1.0'/>", offsetof(AdjustAlphaConstants, adjust), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
    };
    CD2DEffectAdjustAlpha() = default;
};

class CD2DEffectHSL final : public CD2DSingleShaderEffect<CD2DEffectHSL, HslConstants> {
public:
    static constexpr GUID kClsid = GUID{0xce8fc1c1, 0x84a2, 0x47bb, {0xaf, 0x77, 0x92, 0xfe, 0x57, 0x5f, 0x03, 0x08}};
    static constexpr GUID kShaderId = GUID{0x26559c39, 0x555d, 0x4dfe, {0xb6, 0x25, 0x3d, 0x45, 0x4d, 0x61, 0xa6, 0xe6}};
    static constexpr const char* kShaderFile = "D2DEffectHSL.cso";
    static constexpr const char* kDisplayName = "HSL";
    static constexpr D2DPropertySpec kProps[] = {
        {"Hue", "float", "Hue", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(HslConstants, hue), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Saturation", "float", "Saturation", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(HslConstants, saturation), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Lightness", "float", "Lightness", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(HslConstants, lightness), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
    };
    CD2DEffectHSL() = default;
};

class CD2DEffectBumpMapBlend final : public CD2DSingleShaderEffect<CD2DEffectBumpMapBlend, BumpMapBlendConstants> {
public:
    static constexpr GUID kClsid = GUID{0x09bd0e9f, 0x68bd, 0x4b90, {0x91, 0x7e, 0x37, 0x1c, 0xe6, 0x7a, 0x92, 0x03}};
    static constexpr GUID kShaderId = GUID{0x38b42458, 0xc345, 0x4df0, {0x84, 0x02, 0x14, 0xec, 0x1a, 0xfb, 0x6b, 0xca}};
    static constexpr const char* kShaderFile = "D2DEffectBumpMapBlend.cso";
    static constexpr const char* kDisplayName = "BumpMapBlend";
    static constexpr const char* kDescription = "Blends a lighting image with a base image to producve a bump map effect";
    static constexpr const char* kInputs[] = {"Source", "SecondaryTex"};
    static constexpr D2DMapping kMapping = D2DMapping::EqualPair;
    static constexpr D2DPropertySpec kProps[] = {
        {"Exaggerate", "float", "Exaggerate", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(BumpMapBlendConstants, exaggerate), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
    };
    CD2DEffectBumpMapBlend() { m_constants.exaggerate = 0.5f; }
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
};

class CD2DEffectSubtract final : public CD2DSingleShaderEffect<CD2DEffectSubtract, SubtractConstants> {
public:
    static constexpr GUID kClsid = GUID{0x625313e7, 0x433d, 0x4bf4, {0x8b, 0xd0, 0xeb, 0xe1, 0xdd, 0x6b, 0xb3, 0x0e}};
    static constexpr GUID kShaderId = GUID{0x6773edba, 0x4913, 0x4a6a, {0xa1, 0xd0, 0x5d, 0xe7, 0x70, 0xb6, 0x33, 0x76}};
    static constexpr const char* kShaderFile = "D2DEffectSubtract.cso";
    static constexpr const char* kDisplayName = "Subtract";
    static constexpr const char* kDescription = "Subtracts two images with a scale and offset";
    static constexpr const char* kInputs[] = {"Source", "SecondaryTex"};
    static constexpr D2DMapping kMapping = D2DMapping::EqualPair;
    static constexpr D2DPropertySpec kProps[] = {
        {"Scale", "float", "Scale", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.5'/>", offsetof(SubtractConstants, scale), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
        {"Offset", "float", "Offset", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> <Property name = 'Default' type = 'float' value = '0.5'/>", offsetof(SubtractConstants, offset), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0.0f},
    };
    CD2DEffectSubtract() {
        m_constants.scale = 0.5f;
        m_constants.offset = 0.5f;
    }
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
};

class CD2DEffectColorBalance final : public CD2DSingleShaderEffect<CD2DEffectColorBalance, HslConstants> {
public:
    static constexpr GUID kClsid = GUID{0x53734151, 0xe68e, 0x4350, {0xa4, 0x42, 0x36, 0xde, 0xdc, 0x50, 0x7d, 0x04}};
    static constexpr GUID kShaderId = GUID{0xa349fa26, 0xb020, 0x4dbe, {0x92, 0xfd, 0x94, 0xd5, 0x39, 0xff, 0x36, 0xfd}};
    static constexpr const char* kShaderFile = "D2DEffectColorBalance.cso";
    static constexpr const char* kDisplayName = "Color Balance";
    static constexpr const char* kDescription = "adjust color balance";
    static constexpr const char* kInputs[] = {"Source", "SoruceTwo"};
    static constexpr bool kInputsComment = true;
    static constexpr D2DMapping kMapping = D2DMapping::Pair;
    static constexpr D2DPropertySpec kProps[] = {
        {"Hue", "float", "Hue", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(HslConstants, hue), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Saturation", "float", "Saturation", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(HslConstants, saturation), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
        {"Lightness", "float", "Lightness", "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1000.0'/> <Property name = 'Default' type = 'float' value = '0.0'/>", offsetof(HslConstants, lightness), 4, D2DSetter::Clamped, -1.0f, 1.0f, 0.0f},
    };
    CD2DEffectColorBalance() = default;
    UINT32 GetInputCount() const override { return UINT32(m_inputCount); }
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;

private:
    int16_t m_inputCount = 2;
};

// The second input of the colour-balance effect: a 256-wide bitmap of
// four-float texels, count / 1024 rows, from the array. Null on failure.
gfx::BitmapPtr CreateColorBalanceLookupBitmap(gfx::DeviceContext* context, const float* values, size_t count);

}  // namespace pgpu
