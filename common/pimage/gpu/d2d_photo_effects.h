// Skin tune and the photo effect ("Color Filter"): two effects that colour
// an image through a lookup texture made before each draw. Skin tune reads
// the source, a hybrid-smoothed copy of it and a colour cube that says how
// close each colour is to a skin tone; the photo effect maps each pixel
// through one of 21 colour looks, each a PNG of the resource library holding
// a 16 x 16 x 16 colour table laid out as tiles (lut_bitmaps.h).
#pragma once

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/gpu/d2d_local_tone_map.h"

#include <memory>
#include <vector>

namespace pgpu {

// One look: its persistent key (stored as "PhotoEffectName"), the string id
// of its display name and the id of its PNG resource.
struct PhotoEffectEntry {
    const char* key;
    int32_t nameStringId;
    int32_t lutResourceId;
};

// The 21 looks in the order the dialogs list them, then an entry with a null
// key and zero ids.
inline constexpr PhotoEffectEntry kPhotoEffectLooks[22] = {
    {"110", 8873, 8852}, {"121", 8884, 8863}, {"103", 8868, 8847}, {"106", 8871, 8850}, {"104", 8869, 8848},
    {"111", 8874, 8853}, {"113", 8876, 8855}, {"114", 8877, 8856}, {"115", 8878, 8857}, {"116", 8879, 8858},
    {"107", 8872, 8851}, {"118", 8881, 8860}, {"119", 8882, 8861}, {"120", 8883, 8862}, {"105", 8870, 8849},
    {"112", 8875, 8854}, {"117", 8880, 8859}, {"100", 8865, 8844}, {"122", 8885, 8864}, {"101", 8866, 8845},
    {"102", 8867, 8846}, {nullptr, 0, 0},
};

class CD2DEffectPhotoEffect;

// Where the look bitmaps come from.
class CPhotoEffectResourceSource {
public:
    CPhotoEffectResourceSource() : m_effects(std::begin(kPhotoEffectLooks), std::end(kPhotoEffectLooks)) {}
    CPhotoEffectResourceSource(const CPhotoEffectResourceSource&) = default;
    virtual ~CPhotoEffectResourceSource() = default;

    // A copy of the entry at the index (the closing entry past the end).
    PhotoEffectEntry GetEffect(size_t index) const {
        return index < m_effects.size() ? m_effects[index] : m_effects.back();
    }
    // The index of a look by key, 0 when no look has it.
    size_t FindEffect(std::string_view key) const;
    // The look's PNG ("custom/PNG/<id>.png" of the resource library, by the
    // low 16 bits of the id) as a 24-bit or 32-bit bitmap, bottom-up rows;
    // empty when there is none or it does not decode.
    virtual CDIBPtr LoadLUTBitmap(uint32_t resourceId) const;

private:
    std::vector<PhotoEffectEntry> m_effects;
};

class CD2DEffectPhotoEffect final : public CD2DEffectBase<CD2DEffectPhotoEffect, uint32_t> {
public:
    using IResourceSource = CPhotoEffectResourceSource;
    static constexpr GUID kClsid = GUID{0x5dabba1e, 0x2702, 0x4b76, {0x94, 0x04, 0x1d, 0xe8, 0x48, 0x37, 0xf2, 0xb1}};
    static constexpr GUID kShaderId = GUID{0x1bcd84d9, 0x7698, 0x42dc, {0xa1, 0xbf, 0xca, 0x45, 0xa7, 0x13, 0x5b, 0xa2}};
    static constexpr const char* kShaderFile = "D2DEffectPhotoEffect.cso";
    static constexpr const char* kDisplayName = "Color Filter";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Photo";
    static constexpr const char* kDescription = "Changes the look and feel of a photograph by applying a color filter";
    static constexpr const char* kInputs[] = {"Source"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
    static constexpr D2DPropertySpec kProps[] = {
        {"ColorLUTID", "uint32", "Color LUT ID", "", 0, 4, D2DSetter::Plain, 0, 0, 0},
    };

    CD2DEffectPhotoEffect() : m_resourceSource(std::make_shared<CPhotoEffectResourceSource>()) {}
    static HRESULT Register(ID2D1Factory1* factory) { return CD2DEffectBase::Register(factory); }
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetGraph(ID2D1TransformGraph* graph) override;
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    void ReleaseHeld();
    // E_FAIL without a usable bitmap for the look.
    HRESULT UpdateLUTResourceTexture();
    gfx::ResourceTexture* LookTexture() const { return m_lutTexture; }
    void SetResourceSource(std::shared_ptr<IResourceSource> source) { m_resourceSource = std::move(source); }

private:
    std::shared_ptr<IResourceSource> m_resourceSource;
    gfx::ResourceTexture* m_lutTexture = nullptr;
    ID2D1TransformGraph* m_transformGraph = nullptr;
};

struct SkinTuneProperties {
    float smoothing, glow, radius;
    float imageWidth, imageHeight;
};

class CD2DEffectSkinTune final : public CD2DEffectBase<CD2DEffectSkinTune, SkinTuneProperties> {
public:
    static constexpr GUID kClsid = GUID{0x7a6b1899, 0xad1c, 0x46ac, {0x8b, 0x01, 0xc2, 0xdb, 0x29, 0xff, 0x02, 0xc6}};
    static constexpr GUID kShaderId = GUID{0x45d0075b, 0x5671, 0x414f, {0x93, 0xba, 0xcc, 0xee, 0xe9, 0x1a, 0x91, 0x81}};
    static constexpr const char* kShaderFile = "D2DEffectSkinTune.cso";
    static constexpr const char* kDisplayName = "Skin Tune";
    static constexpr const char* kAuthor = "QEL Systems";
    static constexpr const char* kCategory = "Photo";
    static constexpr const char* kDescription = "Makes skintones smoother and brighter";
    static constexpr const char* kInputs[] = {"Source"};
    static constexpr bool kInputsComment = false;
    static constexpr D2DMapping kMapping = D2DMapping::PassThrough;
#define TOLVEX_SKIN_RANGE(def)                                                                                    \
    "<Property name = 'Min' type = 'float' value = '0.0'/> <Property name = 'Max' type = 'float' value = '1.0'/> " \
    "<Property name = 'Default' type = 'float' value = '" def "'/>"
    static constexpr D2DPropertySpec kProps[] = {
        {"Smoothing", "float", "Smoothing", TOLVEX_SKIN_RANGE("0.0"), offsetof(SkinTuneProperties, smoothing), 4,
         D2DSetter::Clamped, 0.0f, 1.0f, 0},
        {"Glow", "float", "Glow", TOLVEX_SKIN_RANGE("0.0"), offsetof(SkinTuneProperties, glow), 4, D2DSetter::Clamped,
         0.0f, 1.0f, 0},
        {"Radius", "float", "Radius", TOLVEX_SKIN_RANGE("0.01"), offsetof(SkinTuneProperties, radius), 4,
         D2DSetter::Clamped, 0.0f, 1.0f, 0},
        {"ImageSize", "vector2", "Image Size",
         "<Property name = 'Min' type = 'vector2' value = '(1.0, 1.0)'/> "
         "<Property name = 'Default' type = 'vector2' value = '(1000.0, 1000.0)'/>",
         offsetof(SkinTuneProperties, imageWidth), 8, D2DSetter::Plain, 0, 0, 0},
    };
#undef TOLVEX_SKIN_RANGE
    enum Property : uint32_t { kSmoothing = 0, kGlow = 1, kRadius = 2, kImageSize = 3 };

    // The description's defaults are in force before any caller sets a
    // property: Radius 0.01.
    CD2DEffectSkinTune() { m_constants = {0, 0, 0.01f, 1000.0f, 1000.0f}; }
    static HRESULT Register(ID2D1Factory1* factory) { return CD2DEffectBase::Register(factory); }
    HRESULT Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
    HRESULT PrepareForRender(gfx::ChangeType changeType) override;
    HRESULT SetGraph(ID2D1TransformGraph* graph) override;
    HRESULT SetDrawInfo(ID2D1DrawInfo* info) override;
    UINT32 GetInputCount() const override { return 2; }
    HRESULT MapOutputRectToInputRects(const RectL* output, RectL* inputs, UINT32 count) const override;
    HRESULT MapInputRectsToOutputRect(const RectL* inputs, const RectL* opaqueIn, UINT32 count, RectL* output,
                                      RectL* opaque) override;
    void ReleaseHeld();

    // The skin colour cube: 256 x 16 texels of four floats (65,536 bytes).
    HRESULT UpdateLUTResourceTexture();
    static void SkinTexel(int x, int y, float smoothing, float glow, float* out);
    gfx::ResourceTexture* SkinTexture() const { return m_lutTexture; }
    const gfx::EffectPtr& BlurEffect() const { return m_blurEffect; }
    float BlurDeviation() const;

private:
    gfx::ResourceTexture* m_lutTexture = nullptr;
    ID2D1TransformGraph* m_transformGraph = nullptr;
    gfx::EffectPtr m_blurEffect;
};

// Registers the photo-effect (per pixel) and skin-tune kernels.
void RegisterPhotoEffectKernels();

}  // namespace pgpu
