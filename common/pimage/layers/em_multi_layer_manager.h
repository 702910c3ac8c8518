// CEMMultiLayerManager: the layered document, its layers (em_layer.h) from
// the bottom up.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/layers/em_layer.h"
#include "common/pimage/layers/layer_blending_cache.h"
#include "common/pimage/layers/liquify_preview.h"

// The layered document: layers from index 0 (bottom) upward, its size and
// its guideline list, selection and edit target, and the CPU composite of
// its visible layers. Every operation takes the document's lock; invalid
// indices are ignored and give the operation's empty value.
class CEMMultiLayerManager {
public:
    struct GuidelineRecord {
        std::int32_t Unused = 0, H = 0, P = 0;
        bool operator==(const GuidelineRecord&) const = default;
    };
    // The English words default layer names are made of; the installed
    // adjustment string lookup gives them in the user's language.
    static constexpr const char* kDefaultLayerWord = "Layer";
    static constexpr const char* kCopyWord = "copy";

    explicit CEMMultiLayerManager(std::filesystem::path baseFolder = {});
    virtual ~CEMMultiLayerManager();
    CEMMultiLayerManager(const CEMMultiLayerManager&) = delete;
    CEMMultiLayerManager& operator=(const CEMMultiLayerManager&) = delete;

    // Size: the stored size when both dimensions are set, else computed.
    void SetSize(int width, int height) { SetDocumentSize(width, height); }
    int GetWidth() const { return GetDocumentSize().cx; }
    int GetHeight() const { return GetDocumentSize().cy; }
    void SetDocumentSize(int width, int height);
    sys::SIZE GetDocumentSize() const;
    // The smallest layer extent (size mode 0) or the lowest image's size.
    sys::SIZE ComputeDocumentSize() const;
    void SetSizeMode(int mode) { m_sizeMode = mode; }
    void SetSourcePixelFormat(DIBPixelFormat f) { m_sourcePixelFormat = f; }
    DIBPixelFormat GetSourcePixelFormat() const { return m_sourcePixelFormat; }
    int GetSizeMode() const { return m_sizeMode; }
    // The image the document was opened from (set by the code that opens it).
    void SetSourceImage(const CDIBPtr& image);
    CDIBPtr GetSourceImage() const;
    bool IsGreyscaleDocument() const { return m_sourcePixelFormat == kDIB_Gray8 || m_sourcePixelFormat == kDIB_Gray16; }
    std::shared_ptr<LayerCameraSettings> GetCameraSettings() const { return m_camera; }
    void SetCameraSettings(std::shared_ptr<LayerCameraSettings> c) { m_camera = std::move(c); }

    // The folder this document's layer archives are made in:
    // <base>/LayerArchive/QELxxxx/, chosen and created on first use; empty
    // without a base folder.
    std::filesystem::path GetArchiveFolder();
    // Deletes the layers' archive files and the archive folder (when empty).
    void DeleteArchiveFiles();

    int GetLayerCount() const;
    CEMLayerPtr GetLayer(int index) const;
    int IndexOfLayer(const CEMLayerPtr& layer) const;
    // One layer-type id per layer, bottom up; empty for an empty document.
    virtual std::vector<std::int32_t> GetLayerTypes() const;
    // An independent copy scaled to fit maxWidth x maxHeight (enlarged when
    // smaller); its layers are resized copies.
    virtual std::shared_ptr<CEMMultiLayerManager> Clone(int maxWidth, int maxHeight);
    // Inserts an existing layer at index (clamped to the list); returns the
    // index used, -1 for an empty handle. Names and sizes are left as they
    // are.
    int InsertLayer(const CEMLayerPtr& layer, int index);
    void Clear() { RemoveAllLayers(); }
    void RemoveAllLayers();
    // Forgets the source image, its pixel format and the stored size, then
    // removes every layer.
    void Reset();

    // Selection: the active layer is the topmost selected one.
    int GetActiveLayerIndex() const;
    CEMLayerPtr GetActiveLayer() const;
    void SelectLayer(const CEMLayerPtr& layer, std::int32_t target);
    bool SelectLayerAt(int index, std::int32_t target);
    void SelectTopLayer();
    void SelectAllLayers(std::int32_t target);
    void SelectLayersByIndex(const std::vector<int>& indices, std::int32_t target);
    // Selects each listed layer with the edit target at the same place of
    // targets (a missing target counts as 0); the document's edit target
    // becomes the last one given. Layers not in the document are skipped.
    void SelectLayersByHandle(const std::vector<CEMLayerPtr>& layers, const std::vector<std::int32_t>& targets);
    // True when no pixel layer is left unselected.
    bool AreAllPixelLayersSelected() const;
    void DeselectAllLayers();
    std::vector<int> GetSelectedLayerIndices() const;
    int CountSelectedLayers() const;
    std::int32_t GetEditTarget() const { return m_editTarget; }

    // List editing.
    // Inserts an image as a new layer at position (-1: above the active
    // layer). Unless keepSize, an image that differs from the lowest
    // document-sized layer is put at the bottom-left of a canvas covering
    // both. -1 for an empty image.
    int InsertLayer(const CDIBPtr& image, int position, bool keepSize = false, float sx = 1, float sy = 1,
                    std::shared_ptr<LayerCameraSettings> camera = nullptr);
    int InsertBlankLayer(int index);
    int DuplicateLayer(int index);
    int DuplicateActiveLayer() { return DuplicateLayer(GetActiveLayerIndex()); }
    // The new active index, -1 for an invalid index.
    int DeleteLayer(int index);
    void MoveLayer(int from, int to);
    // The layer at index merged into the one below: index - 1, or index
    // when nothing was done.
    int MergeDown(int index, const CDIBPtr& mergedImage, const CDIBPtr& mergedMask);
    std::string MakeUniqueLayerName(const std::string& base, bool copy) const;
    void RenameAdjustmentLayerToDefault(int index);
    // Replaces the text layer at index by a pixel layer holding its rendered
    // image, keeping its name, drawing properties and mask (and its effects
    // unless dropEffects).
    void RasterizeTextLayer(int index, const CDIBPtr& rendered, bool dropEffects);

    // The temporary layer: a layer put on top for the length of an edit,
    // with the layer (and its edit target) to return to afterwards.
    void SetTemporaryLayer(int index, const CEMLayerPtr& returnLayer, std::int32_t returnTarget);
    int GetTemporaryLayerIndex() const;
    // Deletes the temporary layer (when its index is valid) and selects the
    // return layer again; the return layer is released in every case. The
    // result is how many other owners the return layer still has after the
    // release (0 when it was the last), -1 when there was none.
    int RemoveTemporaryLayer();
    // Replaces the active layer's edit target with bitmap; in an empty
    // document inserts the bitmap as the first layer and selects it.
    void SetActiveLayerTarget(const CDIBPtr& bitmap, bool dropCache);

    // Properties by index.
    std::string GetActiveLayerName() const { return GetLayerName(GetActiveLayerIndex()); }
    // The name shown for a layer: a text layer not renamed by the user shows
    // its single-line text. Empty for an invalid index.
    std::string GetLayerDisplayName(int index) const;
    bool IsTextLayerRenamed(int index) const;
    void SetTextLayerRenamed(bool value, int index);
    bool IsActiveLayerAdjustmentLayer() const { return IsAdjustmentLayerAt(GetActiveLayerIndex()); }
    bool IsActiveLayerTextLayer() const { return IsTextLayerAt(GetActiveLayerIndex()); }
    std::shared_ptr<CTextLayerSettings> GetTextLayerSettingsAt(int index) const;
    std::shared_ptr<CAdjustmentLayerSettings> GetAdjustmentSettingsAt(int index) const;
    std::shared_ptr<CAdjustmentLayerSettings> GetActiveLayerAdjustmentSettings() const {
        return GetAdjustmentSettingsAt(GetActiveLayerIndex());
    }
    // Gives the layer new settings (non-empty settings make it an adjustment
    // layer); the caches are left to the caller.
    void SetAdjustmentSettingsAt(int index, std::shared_ptr<CAdjustmentLayerSettings> settings);
    std::shared_ptr<LayerCameraSettings> GetLayerCameraSettings(int index) const;
    std::shared_ptr<LayerCameraSettings> GetActiveLayerCameraSettings() const {
        return GetLayerCameraSettings(GetActiveLayerIndex());
    }
    void SetLayerCameraSettings(int index, std::shared_ptr<LayerCameraSettings> settings);
    // The layer's effects (a copy of its stack; six inactive effects for an
    // invalid index) and their replacement.
    CLayerEffectStack GetLayerEffects(int index) const;
    void SetLayerEffects(int index, const CLayerEffectStack& stack);
    // The effect of one kind; empty for an invalid index or an unknown kind.
    std::shared_ptr<CLayerEffect> GetLayerEffectAt(int index, int kind) const;
    // Puts an effect in the place of its kind; false for an invalid index,
    // an empty effect or a kind above 5.
    bool SetLayerEffectAt(int index, const std::shared_ptr<CLayerEffect>& effect);

    std::string GetLayerName(int index) const;
    void SetLayerName(const std::string& name, int index);
    std::int32_t GetLayerOpacity(int index) const;
    void SetLayerOpacity(int index, std::int32_t opacity);
    std::int32_t GetLayerBlendMode(int index) const;
    void SetLayerBlendMode(int index, std::int32_t mode);
    bool IsLayerVisible(int index) const;
    void SetLayerVisible(int index, bool visible);
    int CountVisibleLayers() const;
    void SetAllLayersVisible(bool visible);
    bool IsAnyOtherLayerVisible(int index) const;
    bool AreOtherLayersNonPixel(int index) const;
    // True when every layer whose index is not listed is a text or an
    // adjustment layer.
    bool AreUnlistedLayersNonPixel(const std::vector<int>& indices) const;
    std::vector<std::int32_t> GetVisibilityList() const;
    void SetVisibilityList(const std::vector<std::int32_t>& list);
    void SoloActiveLayer();
    void EndSoloView();
    bool IsSoloView() const { return m_solo != 0; }
    bool IsLayerClipped(int index) const;
    void SetLayerClipped(int index, bool clipped);
    bool IsClippingBase(int index) const;
    int CountClippedLayersAbove(int index) const;
    bool ClipGroupReachesTop(int index) const;
    LayerMatrix GetLayerTransform(int index) const;
    void SetLayerTransform(int index, const LayerMatrix& m);
    void ResetAllTransforms();
    // Every layer bakes its pending transform (or cuts its oversize image)
    // into pixels of the document's size.
    void FitLayersToDocument();
    bool IsLayerOversize(int index) const;
    // The reference layer: the lowest layer of the document's size (not
    // oversize); images put into the document are fitted to its image, the
    // reference image. Empty for an empty document.
    CEMLayerPtr GetReferenceLayer() const;
    CDIBPtr GetReferenceImage() const;
    void ClearActiveLayerOversizeFlag();
    bool HasPendingTransform(int index, bool ignoreOversize) const;
    bool HasPendingTransforms(bool ignoreOversize) const;
    bool IsAdjustmentLayerAt(int index) const;
    bool IsTextLayerAt(int index) const;
    // Topmost visible pixel layer with a non-transparent pixel at (x, y)
    // (top-down coordinates); -1 when none.
    int HitTestLayers(int x, int y) const;
    bool IsSimpleDocument() const;

    // Pixels and masks by index; target 0 is the image, 1 the mask.
    CDIBPtr GetLayerTarget(int index, int target, int level = 0) const;
    CDIBPtr GetActiveLayerTarget(int level = 0) const { return GetLayerTarget(GetActiveLayerIndex(), m_editTarget, level); }
    CDIBPtr GetLayerTargetResident(int index, int target, int level = 0) const;
    CDIBPtr GetLayerTargetScaled(int index, int target, int width, int height, int level = 0) const;
    CDIBPtr GetActiveLayerTargetScaled(int width, int height, int level = 0) const;
    // Null for an empty rectangle and for a switched-off mask.
    CDIBPtr GetLayerTargetRect(int index, int target, int width, int height, const RECT& rect, int level = 0) const;
    CDIBPtr GetActiveLayerTargetRect(int width, int height, const RECT& rect, int level = 0) const;
    CDIBPtr GetLayerTargetThumbnail(int index, int target, int bound) const;
    CDIBPtr GetActiveLayerTargetThumbnail(int bound) const;
    sys::SIZE GetLayerSize(int index) const;
    sys::SIZE GetActiveLayerSize() const;
    bool HasHighBitDepthLayer() const;
    // Replaces the image or the mask; the layer is marked oversize when the
    // bitmap's size differs from the stored document size.
    void SetLayerTarget(const CDIBPtr& bitmap, int index, int target, bool updateSize, bool dropCache = false);
    void SetLayerProcessedTarget(const CDIBPtr& bitmap, int index, int target);
    // The processed version, cut to rect when one is given.
    CDIBPtr GetLayerTargetRegion(int index, int target, const RECT* rect = nullptr) const;
    void ApplyProcessedVersions();
    void ClearProcessedVersions();
    bool HasLayerMask(int index) const;
    bool ActiveLayerHasMask() const;
    void AddLayerMask(int index, bool white, bool select);
    void AddActiveLayerMask(bool white, bool select);
    void AddLayerMaskFromDIB(int index, const CDIBPtr& bitmap, bool select);
    void AddActiveLayerMaskFromDIB(const CDIBPtr& bitmap, bool select);
    void DeleteLayerMask(int index);
    void DeleteActiveLayerMask();
    std::int32_t GetLayerMaskFeathering(int index) const;
    void SetLayerMaskFeathering(int index, std::int32_t value);
    bool IsLayerMaskEnabled(int index) const;
    bool IsActiveLayerMaskEnabled() const;
    void SetLayerMaskEnabled(int index, bool enabled);
    // Cuts every oversize layer to its bottom-left document-sized block.
    void CropOversizeLayers();

    // Archived layers: a layer's state kept in a file of the archive folder
    // (layer_archive.h). Invalid indices change nothing and give the empty
    // value; none of these touches the blending caches.
    bool IsLayerArchived(int index) const;
    bool IsActiveLayerArchived() const { return IsLayerArchived(GetActiveLayerIndex()); }
    std::filesystem::path GetLayerArchivePath(int index) const;
    std::filesystem::path GetActiveLayerArchivePath() const { return GetLayerArchivePath(GetActiveLayerIndex()); }
    // Writes the layer's state to its archive (made when it has none) and
    // releases the archive's memory.
    int ArchiveLayer(int index);
    // Reads archived pixels back: 0 when there is nothing to read.
    int UnarchiveLayer(int index);
    int UnarchiveActiveLayer() { return UnarchiveLayer(GetActiveLayerIndex()); }
    // Drops the loaded pixels of every archive; true when any held some.
    bool ReleaseLoadedArchives();
    // The layer's archive, now the caller's; null for an invalid index.
    std::unique_ptr<CEMLayerArchive> DetachLayerArchive(int index);
    std::unique_ptr<CEMLayerArchive> DetachActiveLayerArchive() { return DetachLayerArchive(GetActiveLayerIndex()); }
    // Gives an archive (its loaded pixels released) to the layer, whose old
    // one goes with its file; for an invalid index the archive given is
    // destroyed, file and all.
    void AttachLayerArchive(int index, std::unique_ptr<CEMLayerArchive> archive);
    void AttachActiveLayerArchive(std::unique_ptr<CEMLayerArchive> archive) {
        AttachLayerArchive(GetActiveLayerIndex(), std::move(archive));
    }
    // Target 0: the archived image, 1: the archived mask.
    void SetLayerArchivedTarget(const CDIBPtr& bitmap, int index, int target);
    LayerMatrix GetLayerArchiveTransform(int index) const;
    void SetLayerArchiveTransform(int index, const LayerMatrix& m);

    // Frequency separation: the layer becomes its low frequencies (a Gaussian
    // blur of the radius, named "<name> (LF)") and a copy above it its high
    // frequencies ("<name> (HF)", in linear light), which together show the
    // layer as it was; its archive is split the same way. False for an
    // invalid index or when no copy could be made.
    bool SplitFrequencies(int index, float radius);

    // Linked layers: a floating layer attached to the active layer.
    void AttachLinkedLayer(const CDIBPtr& image, const CDIBPtr& mask, std::int32_t opacity, std::int32_t blendMode);
    bool HasLinkedLayer(int index) const;
    int FindFirstLayerWithLinkedLayer() const;
    CDIBPtr GetLinkedLayerTarget(int index, int target, int level = 0) const;
    CDIBPtr GetLinkedLayerTargetRegion(int index, int target, int width, int height, const RECT& rect,
                                       int level = 0) const;
    LayerMatrix GetLinkedLayerTransform(int index) const;
    void SetLinkedLayerTransform(int index, const LayerMatrix& m);
    bool RemoveLinkedLayer(int index);
    bool RemoveFirstLinkedLayer();

    // The liquify state: a running liquify renderer tied to one layer index,
    // whose displaced pixels the renderer shows in place of the layer's.
    // The renderer is held weakly: once its owner drops it the state reads
    // as not running, even while the index is still set. Deleting or moving
    // layers leaves the index as it is. These take no document lock.
    void BeginLiquify(const std::shared_ptr<ILiquifyPreview>& renderer, int index);
    void EndLiquify();
    bool IsLiquifyingLayer(int index, bool exclude = false) const;
    // The displaced pixels of rect (top-down, in the liquified image's
    // pixels) as a bitmap of context; null unless liquify runs on index.
    gfx::BitmapPtr GetLiquifyDisplacement(const pgpu::Direct2DContextPtr& context, int index, const RECT& rect) const;
    // The liquified image's size; (0, 0) unless liquify runs on index.
    sys::SIZE GetLiquifySize(int index) const;

    std::vector<GuidelineRecord>& Guidelines() { return m_guidelines; }
    const std::vector<GuidelineRecord>& Guidelines() const { return m_guidelines; }

    // The layer cache (composite of the layers below the active one) and the
    // composite cache (the whole document). Changing operations invalidate
    // them; callers that change layers directly clear them themselves.
    std::shared_ptr<CEMLayerBlendingCache> GetLayerBlendingCache() const { return m_layerCache; }
    std::shared_ptr<CEMLayerBlendingCache> GetCompositeBlendingCache() const { return m_compositeCache; }
    // For a clipped layer: invalidates the layer cache from its clipping base.
    void InvalidateBlendingCacheFrom(int index, int kind);
    // The lowest visible layer that is not an adjustment layer; with
    // bottomTest, layer 0 counts only when its image is not 64-bit or its
    // high-bit-depth display flag is set. -1 when none.
    int FindLowestVisibleLayer(bool bottomTest) const;
    // Whether an adjustment layer above index needs the full-depth pixels.
    bool HasAdjustmentAboveNeedingBase(int index) const;

    // A 32-bit composite of the visible layers over a transparent canvas:
    // pixel and text layers through their masks, blend mode and opacity at
    // their transform's offset; adjustment layers adjust what lies below,
    // through their mask. Empty when the document has no size.
    // Draws anew on every call; the bitmap returned is the caller's own. The
    // document keeps the composite it drew, for GetCurrentComposite.
    CDIBPtr RenderComposite() const;
    // The same composite for a view: the document drawn at `drawn` (its own
    // size or smaller), only the pixels of `region` (pixels of the drawn
    // document, from the top), from the layers' cached scaled pixels. Empty
    // when the view's drawing shows something this composite leaves out: a
    // feathered mask, a turned or scaled layer, a linked layer, a clipped
    // layer and, below the document's own size, text layers, layer effects
    // and layers larger than the document; and when an adjustment has no
    // pixel rule here. The canvas blended below the active layer is kept for
    // the next call on the same part.
    CDIBPtr RenderCompositeRegion(sys::SIZE drawn, const RECT& region) const;
    // The kept composite while nothing that it shows has changed since it
    // was drawn (layer list, order, size, pixels, masks, drawing properties,
    // effects, text and adjustment settings, cache invalidations); otherwise
    // a new one, drawn and kept. Shared with the document: read it only.
    CDIBPtr GetCurrentComposite() const;
    bool IsCompositeCurrent() const;
    // How many composites this document has drawn.
    std::uint64_t GetCompositeDrawCount() const { return m_compositeDraws.load(); }
    // Raised by every change the document makes through its own operations.
    std::uint64_t GetChangeCount() const { return m_changeCount.load(); }

private:
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_layers.size()); }
    // The layer cache from index with kind, and the composite cache cleared.
    void Changed(int index, int kind) {
        m_layerCache->InvalidateFrom(kind, index);
        DropRegionPrefixFrom(index);
        m_compositeCache->Clear();
        DropKeptComposite();
    }
    void ClearCaches() {
        m_layerCache->Clear();
        m_regionPrefix = RegionPrefix{};
        m_compositeCache->Clear();
        DropKeptComposite();
    }
    // An image with alpha put into a grey document is desaturated in place.
    void DesaturateForGreyDocument(const CDIBPtr& image) const;

    // What a kept composite was drawn from; a composite is current while the
    // document gives an equal key.
    struct CompositeKey {
        struct Entry {
            std::weak_ptr<CEMLayer> layer;
            const CEMLayer* raw = nullptr;
            std::uint64_t revision = 0;
            std::vector<double> effects;
            std::string settings;  // the text or adjustment settings as XML
        };
        int width = 0, height = 0;
        std::uint64_t changeCount = 0, layerCacheGeneration = 0, compositeCacheGeneration = 0;
        std::vector<Entry> layers;
        bool Matches(const CompositeKey& other) const;
    };
    CompositeKey MakeCompositeKey() const;
    CompositeKey::Entry MakeKeyEntry(const CEMLayerPtr& layer) const;
    // The canvas of a view's composite blended up to (not including) the
    // active layer, and what it was drawn from: a change to the active layer
    // or above it blends only from there.
    struct RegionPrefix {
        sys::SIZE drawn{0, 0}, document{0, 0};
        RECT region{0, 0, 0, 0};
        std::vector<CompositeKey::Entry> layers;
        std::vector<int> levels;
        CDIBPtr canvas;
    };
    // A change at or below `index` (in place, without a new layer revision)
    // makes the kept prefix stale.
    void DropRegionPrefixFrom(int index) const {
        if (index < static_cast<int>(m_regionPrefix.layers.size())) m_regionPrefix = RegionPrefix{};
    }
    bool PrefixMatches(sys::SIZE drawn, const RECT& region, int count, const std::vector<int>& levels) const;
    CDIBPtr DrawComposite() const;
    // The composite of `region` of the document drawn at `drawn`; with
    // `strict`, empty for what it would leave out (see RenderCompositeRegion).
    CDIBPtr DrawCompositeAt(sys::SIZE drawn, const RECT& region, bool strict) const;
    void DropKeptComposite() const;

    mutable std::recursive_mutex m_lock;
    std::vector<CEMLayerPtr> m_layers;
    std::vector<std::int32_t> m_savedVisibility;
    std::int32_t m_solo = 0;
    std::int32_t m_editTarget = 0;
    DIBPixelFormat m_sourcePixelFormat = 0;
    CDIBPtr m_sourceImage;
    int m_storedWidth = 0;
    int m_storedHeight = 0;
    std::filesystem::path m_baseFolder;
    std::filesystem::path m_archiveFolder;
    int m_sizeMode = 0;
    std::vector<GuidelineRecord> m_guidelines;
    std::shared_ptr<LayerCameraSettings> m_camera;
    int m_temporaryIndex = -1;
    CEMLayerPtr m_returnLayer;
    std::int32_t m_returnTarget = 0;
    // The renderer promoted to a strong reference when liquify runs on
    // index; empty otherwise.
    std::shared_ptr<ILiquifyPreview> LiquifyOn(int index) const;

    mutable std::mutex m_liquifyLock;
    std::weak_ptr<ILiquifyPreview> m_liquify;
    int m_liquifyIndex = -1;
    std::shared_ptr<CEMLayerBlendingCache> m_layerCache = std::make_shared<CEMLayerBlendingCache>();
    std::shared_ptr<CEMLayerBlendingCache> m_compositeCache = std::make_shared<CEMLayerBlendingCache>();
    // The last composite drawn and what it was drawn from (under m_lock).
    mutable CDIBPtr m_keptComposite;
    mutable CompositeKey m_keptKey;
    mutable RegionPrefix m_regionPrefix;
    mutable std::atomic<std::uint64_t> m_compositeDraws{0};
    mutable std::atomic<std::uint64_t> m_changeCount{0};
};
