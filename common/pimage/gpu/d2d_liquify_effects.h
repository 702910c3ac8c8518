// The liquify tool's three effects: forward warp, pinch-bulge and restore.
// The liquify renderer runs them on its displacement map (liquify_kernels.h
// says what the map holds and what each brush does to it), never on the
// image. Every property is a plain value: no limits are applied.
#pragma once

#include "common/pimage/gpu/d2d_effect_base.h"
#include "common/pimage/gpu/liquify_kernels.h"

namespace pgpu {

// The registration texts the three share (the pressure range aside).
template <class Derived, class Constants>
class CD2DLiquifyEffect : public CD2DEffectBase<Derived, Constants> {
public:
    static constexpr const char* kDisplayName = "Warp";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Stylize";
    static constexpr const char* kDescription = "Moves pixels from the source to the destination";
    static constexpr const char* kInputs[] = {"Source"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
};

// Plain-value property entries of the three effects and their registered
// limits.
constexpr D2DPropertySpec LiquifyVector2(const char* name, const char* display, uint32_t offset) {
    return {name, "vector2", display,
            "<Property name = 'Min' type = 'vector2' value = '(0.0, 0.0)'/> "
            "<Property name = 'Default' type = 'vector2' value = '(0.0, 0.0)'/>",
            offset, 8, D2DSetter::Plain, 0, 0, 0};
}
constexpr D2DPropertySpec LiquifyFloat(const char* name, const char* display, const char* limits, uint32_t offset) {
    return {name, "float", display, limits, offset, 4, D2DSetter::Plain, 0, 0, 0};
}
inline constexpr const char* kLiquifyAspectLimits =
    "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Default' type = 'float' value = '1.0'/>";
inline constexpr const char* kLiquifyRadiusLimits =
    "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Default' type = 'float' value = '0.4'/>";
inline constexpr const char* kLiquifyUnitLimits =
    "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> "
    "<Property name = 'Default' type = 'float' value = '1.0'/>";
inline constexpr const char* kLiquifySignedLimits =
    "<Property name = 'Min' type = 'float' value = '-1.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> "
    "<Property name = 'Default' type = 'float' value = '1.0'/>";

class CD2DEffectForwardWarp final : public CD2DLiquifyEffect<CD2DEffectForwardWarp, ForwardWarpConstants> {
public:
    static constexpr GUID kClsid = GUID{0xcee47197, 0xa760, 0x4ea8, {0xb2, 0x9e, 0xe1, 0x11, 0xae, 0x35, 0x37, 0xb7}};
    static constexpr GUID kShaderId = GUID{0xdd311ee9, 0x3c23, 0x465a, {0xb8, 0xe2, 0xa9, 0x98, 0xd4, 0x4c, 0xa7, 0xae}};
    static constexpr const char* kShaderFile = "D2DEffectForwardWarp.cso";
    static constexpr D2DPropertySpec kProps[] = {
        LiquifyVector2("SourcePoint", "Source Point", offsetof(ForwardWarpConstants, sourceX)),
        LiquifyVector2("DestPoint", "Dest Point", offsetof(ForwardWarpConstants, destX)),
        LiquifyFloat("AspectRatio", "Aspect Ratio", kLiquifyAspectLimits, offsetof(ForwardWarpConstants, aspectRatio)),
        LiquifyFloat("Radius", "Radius", kLiquifyRadiusLimits, offsetof(ForwardWarpConstants, radius)),
        LiquifyFloat("Feathering", "Feathering", kLiquifyUnitLimits, offsetof(ForwardWarpConstants, feathering)),
        LiquifyFloat("Pressure", "Pressure", kLiquifyUnitLimits, offsetof(ForwardWarpConstants, pressure)),
    };
    CD2DEffectForwardWarp() { m_constants = {0, 0, 0, 0, 1.0f, 0.4f, 1.0f, 1.0f}; }
};

class CD2DEffectLiquifyPinchBulge final
    : public CD2DLiquifyEffect<CD2DEffectLiquifyPinchBulge, LiquifyPointConstants> {
public:
    static constexpr GUID kClsid = GUID{0xda381ea8, 0x2fcb, 0x468d, {0x85, 0x88, 0x05, 0x71, 0xbd, 0xb9, 0x81, 0x2d}};
    static constexpr GUID kShaderId = GUID{0x7ac3135e, 0xbd72, 0x4664, {0x93, 0x56, 0x9e, 0xe6, 0x08, 0x9b, 0x30, 0xd7}};
    static constexpr const char* kShaderFile = "D2DEffectLiquifyPinchBulge.cso";
    static constexpr D2DPropertySpec kProps[] = {
        LiquifyVector2("SourcePoint", "Source Point", offsetof(LiquifyPointConstants, sourceX)),
        LiquifyFloat("AspectRatio", "Aspect Ratio", kLiquifyAspectLimits, offsetof(LiquifyPointConstants, aspectRatio)),
        LiquifyFloat("Radius", "Radius", kLiquifyRadiusLimits, offsetof(LiquifyPointConstants, radius)),
        LiquifyFloat("Feathering", "Feathering", kLiquifyUnitLimits, offsetof(LiquifyPointConstants, feathering)),
        LiquifyFloat("Pressure", "Pressure", kLiquifySignedLimits, offsetof(LiquifyPointConstants, pressure)),
    };
    CD2DEffectLiquifyPinchBulge() { m_constants = {0, 0, 1.0f, 0.4f, 1.0f, 1.0f}; }
};

class CD2DEffectLiquifyRestore final : public CD2DLiquifyEffect<CD2DEffectLiquifyRestore, LiquifyPointConstants> {
public:
    static constexpr GUID kClsid = GUID{0x5c6487b0, 0x1d8f, 0x4d1c, {0xab, 0x15, 0x19, 0x3d, 0x49, 0xb0, 0x40, 0xb3}};
    static constexpr GUID kShaderId = GUID{0x75e4a2b6, 0x1108, 0x4d01, {0xa9, 0xaa, 0x4c, 0x56, 0xcd, 0x9c, 0xc5, 0x2c}};
    static constexpr const char* kShaderFile = "D2DEffectLiquifyRestore.cso";
    static constexpr D2DPropertySpec kProps[] = {
        LiquifyVector2("SourcePoint", "Source Point", offsetof(LiquifyPointConstants, sourceX)),
        LiquifyFloat("AspectRatio", "Aspect Ratio", kLiquifyAspectLimits, offsetof(LiquifyPointConstants, aspectRatio)),
        LiquifyFloat("Radius", "Radius", kLiquifyRadiusLimits, offsetof(LiquifyPointConstants, radius)),
        LiquifyFloat("Feathering", "Feathering", kLiquifyUnitLimits, offsetof(LiquifyPointConstants, feathering)),
        LiquifyFloat("Pressure", "Pressure", kLiquifyUnitLimits, offsetof(LiquifyPointConstants, pressure)),
    };
    CD2DEffectLiquifyRestore() { m_constants = {0, 0, 1.0f, 0.4f, 1.0f, 1.0f}; }
};

}  // namespace pgpu
