// The local tone map: an edge-preserving, multi-scale smoothing built as a
// graph (a working-scale shrink for radii above 100, then levels of Gaussian
// blur, clamped border and hybrid-smooth transform whose radius grows 2.5
// times a level, then the enlargement back). The dehaze, local-contrast,
// clarity and skin-tune effects make it inside their graphs.
#pragma once

#include "common/pimage/gpu/d2d_transform_base.h"

namespace pgpu {

struct HybridSmoothConstants {
    float radius;
};
static_assert(kFloatBlock<HybridSmoothConstants, 1>);

// Combines an image (input 0) with its blurred copy (input 1, read up to the
// radius around each pixel): a weighted mean of the blurred copy at the
// pixel and at eight points half the radius away, each weighted by how
// close its luminance is to the pixel's, so that a pixel takes its smoothing
// from its own side of an edge. The luminance shader moves only the
// luminance (the colour's differences stay), the RGB shader gives the mean
// itself.
class CD2DTransformHybridSmooth final : public CD2DTransformBase<CD2DTransformHybridSmooth, HybridSmoothConstants, 2> {
public:
    static constexpr GUID kLuminanceShaderId =
        GUID{0x12729a9f, 0x9ab3, 0x4c61, {0xbb, 0x48, 0x36, 0xb3, 0x6e, 0x7c, 0x6d, 0x8d}};
    static constexpr GUID kRgbShaderId = GUID{0xa0c580a8, 0x7e1a, 0x433a, {0x88, 0xdd, 0x8d, 0xb4, 0x02, 0x4a, 0xb2, 0x0e}};
    static constexpr const char* kLuminanceShaderFile = "D2DTransformHybridSmooth.cso";
    static constexpr const char* kRgbShaderFile = "D2DTransformHybridSmoothRGB.cso";

    explicit CD2DTransformHybridSmooth(ID2D1EffectContext* context);
    // The larger of 1 and the value; handed to the shader at once when the
    // draw information is already there.
    HRESULT SetRadius(float radius);
    HRESULT SetLuminanceMode(int32_t on) {
        m_luminanceMode = on;
        return gfx::S_OK;
    }
    float GetRadius() const { return m_constants.radius; }
    int32_t GetLuminanceMode() const { return m_luminanceMode; }
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    // Input 0 the output rectangle, input 1 that grown by the radius rounded up.
    HRESULT MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const override;

private:
    int32_t m_luminanceMode = 1;
};

struct LocalToneMapProperties {
    float radius;
    int32_t luminanceMode;
    uint32_t multiscaleLevels;
};

class CD2DEffectLocalToneMap final : public CD2DEffectBase<CD2DEffectLocalToneMap, LocalToneMapProperties> {
public:
    static constexpr GUID kClsid = GUID{0xda149f50, 0x71c1, 0x4dca, {0x9e, 0x14, 0x6d, 0x82, 0x1a, 0x59, 0x24, 0xe4}};
    static constexpr const char* kDisplayName = "Local Tone Map";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Filter";
    static constexpr const char* kDescription = "Applies an edge-preserving smooth";
    static constexpr const char* kInputs[] = {"Source"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
    static constexpr D2DPropertySpec kProps[] = {
        {"Radius", "float", "Radius", "<Property name = 'Min' type = 'float' value = '1.0'/>",
         offsetof(LocalToneMapProperties, radius), 4, D2DSetter::Clamped, 1.0f, 3.4e38f, 0},
        {"LuminanceMode", "bool", "Luminance Mode", "<Property name = 'Default' type = 'bool' value = 'true'/>",
         offsetof(LocalToneMapProperties, luminanceMode), 4, D2DSetter::Plain, 0, 0, 0},
        {"MultiscaleLevels", "uint32", "Multiscale Levels",
         "<Property name = 'Min' type = 'uint32' value = '1'/> <Property name = 'Default' type = 'uint32' value = '4'/>",
         offsetof(LocalToneMapProperties, multiscaleLevels), 4, D2DSetter::NonZero, 0, 0, 0},
    };
    enum Property : uint32_t { kRadius = 0, kLuminanceMode = 1, kMultiscaleLevels = 2 };

    CD2DEffectLocalToneMap() { m_constants = {64.0f, 1, 4}; }
    static HRESULT Register(ID2D1Factory1* factory);
    HRESULT QueryInterface(const GUID& iid, void** out) override { return QueryEffectOnly(this, iid, out); }
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetGraph(ID2D1TransformGraph* graph) override;
    void ReleaseHeld();

    // The smoothing transforms of the current graph, in creation order.
    const std::vector<CD2DTransformHybridSmooth*>& SmoothTransforms() const { return m_smoothTransforms; }
    // The working scale: 100 / radius above 100, else 1.
    static float WorkingScale(float radius) { return radius > 100.0f ? 100.0f / radius : 1.0f; }

private:
    void DropTransforms();
    std::vector<CD2DTransformHybridSmooth*> m_smoothTransforms;
    ID2D1TransformGraph* m_transformGraph = nullptr;
};

// Registers the hybrid-smooth kernels.
void RegisterLocalToneMapKernels();

}  // namespace pgpu
