// Denoise: a graph without a shader of its own. The image is split into a
// three-level pyramid (full, half and quarter size) with details stored as
// 0.5 + (level - expanded coarser level) / 2; the quarter level is filtered,
// expanded and its detail added back, then the half level, then the full
// one. The filter is the non-local-means transform at quality level 1 and
// the cheaper fixed-window transform otherwise.
#pragma once

#include "common/pimage/gpu/d2d_transform_base.h"

#include <atomic>

namespace pgpu {

// The quality level new denoise and dehaze effects start with (1; 0 with the
// low-spec switch): the host sets both together.
extern std::atomic<uint32_t> g_denoiseDefaultQualityLevel;
extern std::atomic<uint32_t> g_dehazeDefaultQualityLevel;
// Sets both from the DWORD "UseLowSpecD2DEffects" under the application's
// settings key: 0 when it exists and is not 0, else 1.
void ReadLowSpecD2DEffectsSetting();

struct DenoiseNLMConstants {
    float factorA, factorB, lumaWeight, colorWeight;
};
struct DenoiseSWAConstants {
    float radius, factorA, factorB, lumaSpread, colorSpread, spatial;
};
static_assert(kFloatBlock<DenoiseNLMConstants, 4>);
static_assert(kFloatBlock<DenoiseSWAConstants, 6>);

// Non-local means on luminance and colour difference: each pixel the mean of
// the 5 x 5 pixels around it, each weighted exp(-d k factorB) by the mean
// squared difference d of the 3 x 3 patches around the two (luminance and
// colour each with its own k), moved toward that mean by factorA. Reads 3
// pixels around its output.
class CD2DTransformDenoiseNLM final : public CD2DTransformBase<CD2DTransformDenoiseNLM, DenoiseNLMConstants, 1> {
public:
    static constexpr GUID kShaderId = GUID{0x2eef6c4b, 0x1b60, 0x4117, {0x85, 0x0c, 0x22, 0xbd, 0xdd, 0xe5, 0x47, 0x0e}};
    static constexpr const char* kShaderFile = "D2DTransformDenoiseNLM.cso";
    explicit CD2DTransformDenoiseNLM(ID2D1EffectContext* context);
    HRESULT SetLumaStrength(float v) { return m_lumaStrength = v, gfx::S_OK; }
    HRESULT SetColorStrength(float v) { return m_colorStrength = v, gfx::S_OK; }
    HRESULT SetFactorA(float v) { return m_factorA = v, gfx::S_OK; }
    HRESULT SetFactorB(float v) { return m_factorB = v, gfx::S_OK; }
    float LumaStrength() const { return m_lumaStrength; }
    float ColorStrength() const { return m_colorStrength; }
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    HRESULT MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const override;
    HRESULT MapInputRectsToOutputRect(const RectL* inputs, const RectL* opaqueIn, UINT32 count, RectL* output,
                                      RectL* opaque) override {
        return MapWithin(m_limit, inputs, opaqueIn, count, output, opaque);
    }
    // The extent of the pyramid level the transform filters (none: its
    // input's).
    void SetOutputLimit(const RectL& limit) { m_limit = limit; }

private:
    RectL m_limit = gfx::kInfiniteRect;
    float m_lumaStrength = 0, m_colorStrength = 0, m_factorA = 0.5f, m_factorB = 1.0f;
};

// A fixed window: the pixels on a grid of every other pixel within the
// radius (25 of them), each weighted by its luminance and colour distance
// from the centre (exp(-d^2 factorB / spread)) and its place
// (exp(-spatial (dx^2 + dy^2) / radius^2)), the centre moved toward their
// mean by factorA. Reads the radius, rounded up, around its output.
class CD2DTransformDenoiseSWA final : public CD2DTransformBase<CD2DTransformDenoiseSWA, DenoiseSWAConstants, 1> {
public:
    static constexpr GUID kShaderId = GUID{0xa8dd2dff, 0x09c4, 0x449e, {0x8a, 0x13, 0xc2, 0x1d, 0x7c, 0x17, 0x60, 0x1c}};
    static constexpr const char* kShaderFile = "D2DTransformDenoiseSWA.cso";
    explicit CD2DTransformDenoiseSWA(ID2D1EffectContext* context);
    HRESULT SetLumaStrength(float v) { return m_lumaStrength = v, gfx::S_OK; }
    HRESULT SetColorStrength(float v) { return m_colorStrength = v, gfx::S_OK; }
    HRESULT SetFactorA(float v) { return m_factorA = v, gfx::S_OK; }
    HRESULT SetFactorB(float v) { return m_factorB = v, gfx::S_OK; }
    float LumaStrength() const { return m_lumaStrength; }
    float ColorStrength() const { return m_colorStrength; }
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    HRESULT MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const override;
    HRESULT MapInputRectsToOutputRect(const RectL* inputs, const RectL* opaqueIn, UINT32 count, RectL* output,
                                      RectL* opaque) override {
        return MapWithin(m_limit, inputs, opaqueIn, count, output, opaque);
    }
    // The extent of the pyramid level the transform filters (none: its
    // input's).
    void SetOutputLimit(const RectL& limit) { m_limit = limit; }

private:
    RectL m_limit = gfx::kInfiniteRect;
    float m_radius = 4.0f, m_lumaStrength = 0, m_colorStrength = 0, m_factorA = 1.0f, m_factorB = 1.0f;
};

struct DenoiseProperties {
    float lumaAmount, colorAmount, scale;
    float imageWidth, imageHeight;
    uint32_t qualityLevel;
};

class CD2DEffectDenoise final : public CD2DEffectBase<CD2DEffectDenoise, DenoiseProperties> {
public:
    static constexpr GUID kClsid = GUID{0x086d72f6, 0xc9e7, 0x4527, {0x83, 0x36, 0x01, 0xee, 0x89, 0x1e, 0xa5, 0x30}};
    static constexpr const char* kDisplayName = "Denoise";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Photo";
    static constexpr const char* kDescription = "Removes digital sensor noise from a photo";
    static constexpr const char* kInputs[] = {"Source"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
    static constexpr D2DPropertySpec kProps[] = {
        {"LumaAmount", "float", "Luma Amount",
         "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> "
         "<Property name = 'Default' type = 'float' value = '0.5'/>",
         offsetof(DenoiseProperties, lumaAmount), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0},
        {"ColorAmount", "float", "Color Amount",
         "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> "
         "<Property name = 'Default' type = 'float' value = '0.5'/>",
         offsetof(DenoiseProperties, colorAmount), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0},
        {"ImageSize", "vector2", "Image Size",
         "<Property name = 'Min' type = 'vector2' value = '(1.0, 1.0)'/> "
         "<Property name = 'Default' type = 'vector2' value = '(1000.0, 1000.0)'/>",
         offsetof(DenoiseProperties, imageWidth), 8, D2DSetter::Plain, 0, 0, 0},
        {"Scale", "float", "Scale",
         "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> "
         "<Property name = 'Default' type = 'float' value = '1.0'/>",
         offsetof(DenoiseProperties, scale), 4, D2DSetter::Clamped, 0.0f, 1.0f, 0},
        {"QualityLevel", "uint32", "Quality Level",
         "<Property name = 'Min' type = 'uint32' value = '0'/> <Property name = 'Max' type = 'uint32' value = '1'/> "
         "<Property name = 'Default' type = 'uint32' value = '1'/>",
         offsetof(DenoiseProperties, qualityLevel), 4, D2DSetter::Plain, 0, 0, 0},
    };
    enum Property : uint32_t { kLumaAmount = 0, kColorAmount = 1, kImageSize = 2, kScale = 3, kQualityLevel = 4 };

    CD2DEffectDenoise() { m_constants = {0, 0, 1.0f, 1000.0f, 1000.0f, g_denoiseDefaultQualityLevel.load()}; }
    static HRESULT Register(ID2D1Factory1* factory);
    HRESULT QueryInterface(const GUID& iid, void** out) override { return QueryEffectOnly(this, iid, out); }
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetGraph(ID2D1TransformGraph* graph) override;
    void ReleaseHeld() { m_transformGraph = nullptr; }

    // The pyramid levels' sizes for an image size (single precision).
    static void LevelSizes(float w, float h, float sizes[3][2]);

private:
    template <class T>
    HRESULT BuildGraph(ID2D1TransformGraph* graph, float strength, const char* function);
    ID2D1TransformGraph* m_transformGraph = nullptr;
};

// Registers the two filter kernels.
void RegisterDenoiseKernels();

}  // namespace pgpu
