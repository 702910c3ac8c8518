// CEMLayer: one layer of the layered document: its pixels and optional mask,
// its drawing properties, and the settings that make it a text or an
// adjustment layer. Pixel accessors and setters are safe across threads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/layers/adjustment_settings.h"
#include "common/pimage/layers/layer_archive.h"
#include "core/xml/xml_parser.h"

// Layer-type ids: 0 pixel layer, 31 text layer, else the adjustment type id.
inline constexpr std::int32_t kLayerTypePixel = 0;
inline constexpr std::int32_t kLayerTypeTextId = 31;

// The text layer's settings, kept as their stored XML element.
class CTextLayerSettings {
public:
    CTextLayerSettings() = default;
    explicit CTextLayerSettings(const qel::CXMLNode* element) { SetElement(element); }
    void SetElement(const qel::CXMLNode* element) { m_element.reset(element ? element->Clone() : nullptr); }
    const qel::CXMLNode* GetElement() const { return m_element.get(); }
    std::shared_ptr<CTextLayerSettings> Clone() const { return std::make_shared<CTextLayerSettings>(m_element.get()); }

private:
    std::unique_ptr<qel::CXMLNode> m_element;
};

struct LayerCameraSettings {
    double FocalLength = 0, FocalDistance = 0, Aperture = 0, FNumber = 0;
    float ShutterSpeed = 0;
    std::int32_t ISO = 0;
    std::string LensModel, CameraMake, CameraModel;
    bool operator==(const LayerCameraSettings&) const = default;
};

class CEMLayer {
public:
    CEMLayer() = default;
    virtual ~CEMLayer() = default;
    CEMLayer(const CEMLayer&) = delete;
    CEMLayer& operator=(const CEMLayer&) = delete;

    std::shared_ptr<CEMLayer> Duplicate() const;
    void CopyPropertiesTo(CEMLayer& target) const;

    CDIBPtr GetImage() const;
    void SetImage(const CDIBPtr& dib);
    CDIBPtr GetMask() const;
    void SetMask(const CDIBPtr& dib);

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    std::int32_t GetBlendMode() const { return m_blendMode; }
    void SetBlendMode(std::int32_t mode) { m_blendMode = mode; }
    std::int32_t GetOpacity() const { return m_opacity; }
    void SetOpacity(std::int32_t opacity) { m_opacity = opacity; }
    std::int32_t GetMaskFeathering() const { return m_maskFeathering; }
    void SetMaskFeathering(std::int32_t v) { m_maskFeathering = v; }
    std::int32_t GetMaskSwitch() const { return m_maskSwitch; }
    void SetMaskSwitch(std::int32_t v) { m_maskSwitch = v; }
    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool v) { m_visible = v ? 1 : 0; }
    bool IsClipped() const { return m_clipped != 0; }
    void SetClipped(bool v) { m_clipped = v ? 1 : 0; }
    const LayerMatrix& GetTransform() const { return m_transform; }
    void SetTransform(const LayerMatrix& m) { m_transform = m; }

    bool IsTextLayer() const { return m_text != nullptr; }
    bool IsAdjustmentLayer() const { return m_adjustment != nullptr; }
    std::int32_t GetLayerTypeId() const;
    void SetTextSettings(std::shared_ptr<CTextLayerSettings> s) { m_text = std::move(s); }
    void SetAdjustmentSettings(std::shared_ptr<CAdjustmentLayerSettings> s) { m_adjustment = std::move(s); }
    const std::shared_ptr<CTextLayerSettings>& GetTextSettings() const { return m_text; }
    const std::shared_ptr<CAdjustmentLayerSettings>& GetAdjustmentSettings() const { return m_adjustment; }

    // The six layer effects' switches and parameters in stored order.
    std::vector<double>& EffectValues() { return m_effects; }
    const std::vector<double>& EffectValues() const { return m_effects; }
    std::shared_ptr<LayerCameraSettings> GetCameraSettings() const { return m_camera; }
    void SetCameraSettings(std::shared_ptr<LayerCameraSettings> c) { m_camera = std::move(c); }

private:
    mutable std::mutex m_imageLock;
    mutable std::mutex m_maskLock;
    CDIBPtr m_image;
    CDIBPtr m_mask;
    std::string m_name;
    std::int32_t m_blendMode = 0;
    std::int32_t m_opacity = 100;
    std::int32_t m_maskFeathering = 0;
    std::int32_t m_maskSwitch = 1;
    std::int32_t m_visible = 1;
    std::int32_t m_clipped = 0;
    LayerMatrix m_transform = kIdentityMatrix;
    std::shared_ptr<CTextLayerSettings> m_text;
    std::shared_ptr<CAdjustmentLayerSettings> m_adjustment;
    std::vector<double> m_effects;
    std::shared_ptr<LayerCameraSettings> m_camera;
};

using CEMLayerPtr = std::shared_ptr<CEMLayer>;

// The layered document: layers from index 0 (bottom) upward, its size and
// its guideline list, and the CPU composite of its visible layers.
class CEMMultiLayerManager {
public:
    struct GuidelineRecord {
        std::int32_t Unused = 0, H = 0, P = 0;
        bool operator==(const GuidelineRecord&) const = default;
    };

    CEMMultiLayerManager() = default;
    void SetSize(int width, int height) {
        m_width = width;
        m_height = height;
    }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
    CEMLayerPtr GetLayer(int index) const;
    // Inserts at index (clamped to the list); returns the index used.
    int InsertLayer(const CEMLayerPtr& layer, int index);
    bool DeleteLayer(int index);
    void Clear() { m_layers.clear(); }

    std::vector<GuidelineRecord>& Guidelines() { return m_guidelines; }
    const std::vector<GuidelineRecord>& Guidelines() const { return m_guidelines; }

    // A 32-bit composite of the visible layers over a transparent canvas:
    // pixel and text layers through their masks, blend mode and opacity at
    // their transform's offset; adjustment layers adjust what lies below,
    // through their mask. Empty when the document has no size.
    CDIBPtr RenderComposite() const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<CEMLayerPtr> m_layers;
    std::vector<GuidelineRecord> m_guidelines;
};
