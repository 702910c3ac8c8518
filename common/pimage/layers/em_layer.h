// CEMLayer: one layer of the layered document: its pixels and optional mask,
// its drawing properties, and the settings that make it a text or an
// adjustment layer. Pixel accessors and setters are safe across threads.
// The document that holds the layers is CEMMultiLayerManager
// (em_multi_layer_manager.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/layers/adjustment_settings.h"
#include "common/pimage/layers/dib_and_cached_versions.h"
#include "common/pimage/layers/layer_archive.h"
#include "common/pimage/layers/layer_effects.h"
#include "common/pimage/text/text_layer_settings.h"

// Layer-type ids: 0 pixel layer, 31 text layer, else the adjustment type id.
inline constexpr std::int32_t kLayerTypePixel = 0;
inline constexpr std::int32_t kLayerTypeTextId = 31;

struct LayerCameraSettings {
    double FocalLength = 0, FocalDistance = 0, Aperture = 0, FNumber = 0;
    float ShutterSpeed = 0;
    std::int32_t ISO = 0;
    std::string LensModel, CameraMake, CameraModel;
    bool operator==(const LayerCameraSettings&) const = default;
};

// A layer matrix works top-down in continuous coordinates (pixel edges at
// whole numbers). This gives the same placement for pictures whose rows are
// counted from the bottom: a source of sourceHeight rows placed on a target
// of targetHeight rows.
LayerMatrix ToBottomUpMatrix(const LayerMatrix& m, float sourceHeight, float targetHeight);

class CEMLayer {
public:
    CEMLayer() : CEMLayer(std::filesystem::path(), nullptr) {}
    CEMLayer(std::filesystem::path archiveFolder, std::shared_ptr<LayerCameraSettings> camera);
    virtual ~CEMLayer();
    CEMLayer(const CEMLayer&) = delete;
    CEMLayer& operator=(const CEMLayer&) = delete;

    std::shared_ptr<CEMLayer> Duplicate() const;
    // A copy for a document of the given size: image and mask resampled.
    std::shared_ptr<CEMLayer> CloneResized(int width, int height) const;
    void CopyPropertiesTo(CEMLayer& target) const;

    // Pixels. Reads return the archive's copies while the archive is loaded.
    CDIBPtr GetImage(int level = 0) const;
    CDIBPtr GetScaledImage(int width, int height, int level = 0) const;
    CDIBPtr GetScaledImageRegion(int width, int height, const RECT& rect, int level = 0) const;
    CDIBPtr GetResidentImage(int level = 0) const;
    CDIBPtr GetImageThumbnail(int bound) const;
    CDIBPtr GetProcessedImage() const;
    void SetProcessedImage(const CDIBPtr& dib);
    void SetImage(const CDIBPtr& dib, bool dropCache = false);

    CDIBPtr GetMask() const;
    CDIBPtr GetScaledMask(int width, int height) const;
    // Empty while the mask is switched off.
    CDIBPtr GetScaledMaskRegion(int width, int height, const RECT& rect) const;
    CDIBPtr GetResidentMask() const;
    CDIBPtr GetMaskThumbnail(int bound) const;
    CDIBPtr GetProcessedMask() const;
    void SetProcessedMask(const CDIBPtr& dib);
    // A first mask switches the mask on; an empty one clears the mask's
    // feathering, second value, switch and the edit target.
    void SetMask(const CDIBPtr& dib, bool dropCache = false);
    void InvertMask();

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    std::int32_t GetBlendMode() const { return m_blendMode; }
    void SetBlendMode(std::int32_t mode) { m_blendMode = mode; ++m_revision; }
    std::int32_t GetOpacity() const { return m_opacity; }
    void SetOpacity(std::int32_t opacity) { m_opacity = opacity; ++m_revision; }
    std::int32_t GetMaskFeathering() const { return m_maskFeathering; }
    void SetMaskFeathering(std::int32_t v) { m_maskFeathering = v; ++m_revision; }
    std::int32_t GetMaskValueB() const { return m_maskValueB; }
    void SetMaskValueB(std::int32_t v) { m_maskValueB = v; ++m_revision; }
    std::int32_t GetMaskSwitch() const { return m_maskSwitch; }
    void SetMaskSwitch(std::int32_t v) { m_maskSwitch = v; ++m_revision; }
    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool v) { m_visible = v ? 1 : 0; ++m_revision; }
    bool IsClipped() const { return m_clipped != 0; }
    void SetClipped(bool v) { m_clipped = v ? 1 : 0; ++m_revision; }
    bool IsSelected() const { return m_selected != 0; }
    void SetSelected(bool v) { m_selected = v ? 1 : 0; }
    bool IsOversize() const;
    void SetOversize(bool v) { m_oversize = v ? 1 : 0; ++m_revision; }
    // Adjustment layers are always edited through their mask (1).
    std::int32_t GetEditTarget() const;
    void SetEditTarget(std::int32_t target) { m_editTarget = target; }
    std::int32_t GetHighBitDepthDisplay() const;
    void SetHighBitDepthDisplay(std::int32_t flag);

    LayerMatrix GetTransform() const;
    void SetTransform(const LayerMatrix& m);
    // Bakes a pending transform (or cuts an oversize image) into pixels of
    // the document's size, keeping the previous state in the archive file.
    void FitToDocument(int width, int height);

    bool IsTextLayer() const { return m_text != nullptr; }
    bool IsAdjustmentLayer() const { return m_adjustment != nullptr; }
    std::int32_t GetLayerTypeId() const;
    // Non-empty settings replace the pixels by a 1-bit placeholder of the
    // same size.
    void SetTextSettings(std::shared_ptr<CTextLayerSettings> s);
    void SetAdjustmentSettings(std::shared_ptr<CAdjustmentLayerSettings> s);
    const std::shared_ptr<CTextLayerSettings>& GetTextSettings() const { return m_text; }
    const std::shared_ptr<CAdjustmentLayerSettings>& GetAdjustmentSettings() const { return m_adjustment; }
    // What the layer shows, for a document of the given size: a text layer's
    // text rendered over the whole document (32-bit, straight alpha), else
    // the image at the level. Empty for a layer with no picture (adjustment
    // layers, 1-bit placeholders).
    CDIBPtr GetDisplayImage(int documentWidth, int documentHeight, int level = 0) const;

    // The six layer effects' switches and parameters in stored order.
    // Handing out the values for writing counts as a change.
    std::vector<double>& EffectValues() {
        ++m_revision;
        return m_effects;
    }
    // The effects as a stack (a copy made from the stored values), one effect
    // of it by kind (empty beyond the stack), and their replacement.
    CLayerEffectStack GetEffectStack() const;
    void SetEffectStack(const CLayerEffectStack& stack);
    std::shared_ptr<CLayerEffect> GetEffect(int kind) const;
    // False for an empty effect or a kind the stack has no place for.
    bool SetEffect(const std::shared_ptr<CLayerEffect>& effect);
    const std::vector<double>& EffectValues() const { return m_effects; }
    std::shared_ptr<LayerCameraSettings> GetCameraSettings() const { return m_camera; }
    void SetCameraSettings(std::shared_ptr<LayerCameraSettings> c) { m_camera = std::move(c); }
    const std::filesystem::path& GetArchiveFolder() const { return m_archiveFolder; }

    // Raised by every change to what the layer draws (pixels, mask, drawing
    // properties, effects, settings, transform, archive state).
    std::uint64_t GetRevision() const { return m_revision.load(); }

    // Linked layer.
    std::shared_ptr<CEMLayer> GetLinkedLayer() const;
    void SetLinkedLayer(const std::shared_ptr<CEMLayer>& layer);
    void ClearLinkedLayer();
    bool HasLinkedLayer() const;
    LayerMatrix GetLinkedLayerTransform() const;
    void SetLinkedLayerTransform(const LayerMatrix& m);

    // Archive of the untransformed state: 1 done, 0 not.
    bool HasArchive() const;
    int WriteArchive(bool releaseMemory);
    int LoadArchive();
    int ReleaseArchiveMemory();
    void SetArchivedImage(const CDIBPtr& dib, bool loaded);
    void SetArchivedMask(const CDIBPtr& dib);
    void SetArchivedTransform(const LayerMatrix& m);
    void ReplaceArchive(std::unique_ptr<CEMLayerArchive> archive);
    std::unique_ptr<CEMLayerArchive> DetachArchive();
    std::unique_ptr<CEMLayerArchive> CopyArchive() const;
    std::filesystem::path GetArchiveFileName() const;
    LayerMatrix GetArchivedTransform() const;

private:
    // Raises the revision when the changing call ends, after its change.
    struct RevisionBump {
        const CEMLayer& layer;
        ~RevisionBump() { ++layer.m_revision; }
    };
    mutable std::atomic<std::uint64_t> m_revision{0};
    CEMLayerArchive* LoadedArchive() const { return m_archive && m_archive->IsLoaded() ? m_archive.get() : nullptr; }

    mutable std::recursive_mutex m_imageLock;
    mutable std::recursive_mutex m_maskLock;
    mutable std::recursive_mutex m_linkLock;
    mutable CDIBAndCachedVersions m_maskHolder{0};
    mutable CDIBAndCachedVersions m_imageHolder{1};
    std::shared_ptr<CEMLayer> m_linked;
    std::string m_name;
    std::int32_t m_blendMode = 0;
    std::int32_t m_opacity = 100;
    std::int32_t m_maskFeathering = 0;
    std::int32_t m_maskValueB = 0;
    std::int32_t m_maskSwitch = 1;
    std::int32_t m_visible = 1;
    std::int32_t m_clipped = 0;
    std::int32_t m_selected = 0;
    std::int32_t m_oversize = 0;
    std::int32_t m_editTarget = 0;
    LayerMatrix m_transform = kIdentityMatrix;
    std::shared_ptr<CTextLayerSettings> m_text;
    std::shared_ptr<CAdjustmentLayerSettings> m_adjustment;
    std::unique_ptr<CEMLayerArchive> m_archive;
    std::vector<double> m_effects;
    std::shared_ptr<LayerCameraSettings> m_camera;
    std::filesystem::path m_archiveFolder;
    std::int32_t m_highBitDepthDisplay = 1;
};

using CEMLayerPtr = std::shared_ptr<CEMLayer>;
