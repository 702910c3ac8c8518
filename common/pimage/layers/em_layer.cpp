#include "common/pimage/layers/em_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/transform/transform.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/adjustment_strings.h"
#include "common/pimage/layers/blend_image.h"
#include "common/pimage/layers/layer_effects.h"
#include "platform/gfx/fx/device_context.h"
#include "platform/par/par.h"

LayerMatrix ToBottomUpMatrix(const LayerMatrix& m, float h, float H) {
    return LayerMatrix{m[0], -m[1], -m[2], m[3], m[4] + h * m[2], H - h * m[3] - m[5]};
}

// ---- CDIBAndCachedVersions ----

CDIBPtr CDIBAndCachedVersions::GetVersion(int level) {
    if (!m_main || level == 0) return m_main;
    const DIBPixelFormat f = m_main->GetPixelFormat();
    if (f != kDIB_RGBA64 && f != kDIB_Gray16) return m_main;
    if (!m_display) m_display = ConvertDIBToFormat(m_main, f == kDIB_RGBA64 ? kDIB_BGRA32 : kDIB_BGR24);
    return m_display;
}

CDIBPtr CDIBAndCachedVersions::GetScaled(int width, int height, int level) {
    if (width <= 0 || height <= 0) return {};
    CDIBPtr version = GetVersion(level);
    if (!version) return {};
    if (version->GetWidth() == width && version->GetHeight() == height) return version;
    for (std::size_t i = 0; i < m_scaled.size(); ++i) {
        if (m_scaled[i].width == width && m_scaled[i].height == height && m_scaled[i].level == level) {
            if (i != 0) std::swap(m_scaled[0], m_scaled[i]);
            return m_scaled[0].dib;
        }
    }
    CDIBPtr scaled = ResampleImage(version, width, height);
    if (!scaled) return {};
    m_scaled.insert(m_scaled.begin(), Scaled{width, height, level, scaled});
    if (m_scaled.size() > 2) m_scaled.resize(2);
    return scaled;
}

CDIBPtr CDIBAndCachedVersions::GetScaledRegion(int width, int height, const RECT& rect, int level) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return {};
    CDIBPtr scaled = GetScaled(width, height, level);
    if (!scaled) return {};
    if (rect.left == 0 && rect.top == 0 && rect.right == scaled->GetWidth() && rect.bottom == scaled->GetHeight())
        return scaled;
    return CropDIB(scaled, rect);
}

CDIBPtr CDIBAndCachedVersions::GetThumbnail(int bound) {
    if (m_main && !m_thumbnail && bound > 0) {
        const int w = m_main->GetWidth(), h = m_main->GetHeight();
        int tw = bound, th = bound;
        if (w >= h) th = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * bound / w)));
        else tw = std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * bound / h)));
        m_thumbnail = ResampleImage(m_main, tw, th);
    }
    return m_thumbnail;
}

void CDIBAndCachedVersions::SetDIB(const CDIBPtr& dib, bool dropCache) {
    if (!dib || dib != m_main || dropCache) m_scaled.clear();
    m_main = dib;
    m_display = CDIBPtr();
    m_processed = CDIBPtr();
    m_thumbnail = CDIBPtr();
}

// ---- CEMLayer ----

CEMLayer::CEMLayer(std::filesystem::path archiveFolder, std::shared_ptr<LayerCameraSettings> camera)
    : m_camera(std::move(camera)), m_archiveFolder(std::move(archiveFolder)) {}

CEMLayer::~CEMLayer() = default;

CDIBPtr CEMLayer::GetImage(int level) const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    if (auto* a = LoadedArchive()) return a->GetImage(level);
    return m_imageHolder.GetVersion(level);
}
CDIBPtr CEMLayer::GetScaledImage(int width, int height, int level) const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    if (auto* a = LoadedArchive()) return a->GetScaledImage(width, height, level);
    return m_imageHolder.GetScaled(width, height, level);
}
CDIBPtr CEMLayer::GetScaledImageRegion(int width, int height, const RECT& rect, int level) const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    if (auto* a = LoadedArchive()) return a->GetScaledImageRegion(width, height, rect, level);
    return m_imageHolder.GetScaledRegion(width, height, rect, level);
}
CDIBPtr CEMLayer::GetResidentImage(int level) const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    return m_imageHolder.GetVersion(level);
}
CDIBPtr CEMLayer::GetImageThumbnail(int bound) const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    return m_imageHolder.GetThumbnail(bound);
}
CDIBPtr CEMLayer::GetProcessedImage() const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    return m_imageHolder.GetProcessed();
}
void CEMLayer::SetProcessedImage(const CDIBPtr& dib) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    m_imageHolder.SetProcessed(dib);
}
void CEMLayer::SetImage(const CDIBPtr& dib, bool dropCache) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    m_imageHolder.SetDIB(dib, dropCache);
}

CDIBPtr CEMLayer::GetMask() const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    if (auto* a = LoadedArchive()) return a->GetMask();
    return m_maskHolder.GetMain();
}
CDIBPtr CEMLayer::GetScaledMask(int width, int height) const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    if (auto* a = LoadedArchive()) return a->GetScaledMask(width, height);
    return m_maskHolder.GetScaled(width, height, 0);
}
CDIBPtr CEMLayer::GetScaledMaskRegion(int width, int height, const RECT& rect) const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    if (!m_maskSwitch) return {};
    if (auto* a = LoadedArchive()) return a->GetScaledMaskRegion(width, height, rect);
    return m_maskHolder.GetScaledRegion(width, height, rect, 0);
}
CDIBPtr CEMLayer::GetResidentMask() const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    return m_maskHolder.GetMain();
}
CDIBPtr CEMLayer::GetMaskThumbnail(int bound) const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    return m_maskHolder.GetThumbnail(bound);
}
CDIBPtr CEMLayer::GetProcessedMask() const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    return m_maskHolder.GetProcessed();
}
void CEMLayer::SetProcessedMask(const CDIBPtr& dib) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    m_maskHolder.SetProcessed(dib);
}
void CEMLayer::SetMask(const CDIBPtr& dib, bool dropCache) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    if (!m_maskHolder.GetMain()) m_maskSwitch = 1;
    m_maskHolder.SetDIB(dib, dropCache);
    if (!dib) {
        m_maskFeathering = 0;
        m_maskValueB = 0;
        m_maskSwitch = 0;
        m_editTarget = 0;
    }
}

namespace {

// A negative of a grey mask (8 or 16 bits per sample); empty for other formats.
CDIBPtr NegativeOfMask(const CDIBPtr& mask) {
    if (!mask) return {};
    const DIBPixelFormat f = mask->GetPixelFormat();
    if (f != kDIB_Gray8 && f != kDIB_Gray16) return {};
    CDIBPtr out = GetDIBFactory()->CloneDIB(mask);
    if (!out) return {};
    const int w = out->GetWidth(), h = out->GetHeight();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = out->GetScanLine(y);
        if (f == kDIB_Gray8) {
            for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(255 - row[x]);
        } else {
            auto* r16 = reinterpret_cast<std::uint16_t*>(row);
            for (int x = 0; x < w; ++x) r16[x] = static_cast<std::uint16_t>(65535 - r16[x]);
        }
    }
    return out;
}

bool IsIdentity(const LayerMatrix& m) { return m == kIdentityMatrix; }

}  // namespace

void CEMLayer::InvertMask() {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    if (CDIBPtr inverted = NegativeOfMask(GetMask())) SetMask(inverted, false);
}

bool CEMLayer::IsOversize() const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    if (auto* a = LoadedArchive()) return a->GetOversize() != 0;
    return m_oversize != 0;
}

std::int32_t CEMLayer::GetEditTarget() const {
    std::lock_guard<std::recursive_mutex> g(m_linkLock);
    return m_adjustment ? 1 : m_editTarget;
}

std::int32_t CEMLayer::GetHighBitDepthDisplay() const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    CDIBPtr image = m_imageHolder.GetMain();
    return image && image->GetBitCount() == 64 ? m_highBitDepthDisplay : 1;
}
void CEMLayer::SetHighBitDepthDisplay(std::int32_t flag) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    m_highBitDepthDisplay = flag;
    m_imageHolder.SetHighBitDepthDisplay(flag);
}

LayerMatrix CEMLayer::GetTransform() const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    if (auto* a = LoadedArchive()) return a->GetTransform();
    return m_transform;
}
void CEMLayer::SetTransform(const LayerMatrix& m) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    if (auto* a = LoadedArchive()) a->SetTransform(m);
    else m_transform = m;
}

std::int32_t CEMLayer::GetLayerTypeId() const {
    std::lock_guard<std::recursive_mutex> g(m_linkLock);
    if (m_text) return kLayerTypeTextId;
    if (m_adjustment) return m_adjustment->GetTypeId();
    return kLayerTypePixel;
}

namespace {
// A 1-bit bitmap of the image's size, or empty when none is needed.
CDIBPtr Placeholder(const CDIBPtr& image) {
    if (!image || image->GetBitCount() == 1) return {};
    return GetDIBFactory()->GetDIB(image->GetWidth(), image->GetHeight(), 1);
}
}  // namespace

void CEMLayer::SetTextSettings(std::shared_ptr<CTextLayerSettings> s) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    std::lock_guard<std::recursive_mutex> l(m_linkLock);
    m_text = std::move(s);
    if (m_text)
        if (CDIBPtr p = Placeholder(m_imageHolder.GetMain())) m_imageHolder.SetDIB(p, false);
}
CDIBPtr CEMLayer::GetDisplayImage(int documentWidth, int documentHeight, int level) const {
    std::shared_ptr<CTextLayerSettings> text;
    {
        std::lock_guard<std::recursive_mutex> g(m_imageLock);
        if (m_adjustment) return {};
        text = m_text;
    }
    if (text) {
        if (documentWidth <= 0 || documentHeight <= 0) return {};
        return text->RenderLayerText(1.0f, RECT{0, 0, documentWidth, documentHeight});
    }
    CDIBPtr raw = GetImage(level);
    if (!raw || raw->GetBitCount() == 1) return {};
    return raw;
}

void CEMLayer::SetAdjustmentSettings(std::shared_ptr<CAdjustmentLayerSettings> s) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    std::lock_guard<std::recursive_mutex> l(m_linkLock);
    m_adjustment = std::move(s);
    if (m_adjustment)
        if (CDIBPtr p = Placeholder(m_imageHolder.GetMain())) m_imageHolder.SetDIB(p, false);
}

CLayerEffectStack CEMLayer::GetEffectStack() const { return LayerEffectsFromStyleValues(m_effects); }
void CEMLayer::SetEffectStack(const CLayerEffectStack& stack) {
    RevisionBump bump{*this};
    m_effects = LayerEffectsToStyleValues(stack);
}
std::shared_ptr<CLayerEffect> CEMLayer::GetEffect(int kind) const {
    if (kind < 0) return nullptr;
    return GetEffectStack().GetEffect(static_cast<std::size_t>(kind));
}
bool CEMLayer::SetEffect(const std::shared_ptr<CLayerEffect>& effect) {
    RevisionBump bump{*this};
    CLayerEffectStack stack = GetEffectStack();
    if (!stack.SetEffect(effect)) return false;
    SetEffectStack(stack);
    return true;
}

void CEMLayer::CopyPropertiesTo(CEMLayer& t) const {
    RevisionBump bump{t};
    t.m_opacity = m_opacity;
    t.m_blendMode = m_blendMode;
    t.m_visible = m_visible;
    t.SetTransform(GetTransform());
    t.m_adjustment = m_adjustment;
    t.m_effects = m_effects;
    t.m_text = m_text ? m_text->Clone() : nullptr;
    t.m_clipped = m_clipped;
    t.m_maskFeathering = m_maskFeathering;
    t.m_maskValueB = m_maskValueB;
    t.m_maskSwitch = m_maskSwitch;
    t.m_name = m_name;
}

std::shared_ptr<CEMLayer> CEMLayer::Duplicate() const {
    auto copy = std::make_shared<CEMLayer>(m_archiveFolder, m_camera);
    CopyPropertiesTo(*copy);
    copy->m_oversize = IsOversize() ? 1 : 0;
    copy->m_archive = CopyArchive();
    auto factory = GetDIBFactory();
    if (CDIBPtr image = GetResidentImage(); image && factory) copy->SetImage(factory->CloneDIB(image));
    if (CDIBPtr mask = GetResidentMask(); mask && factory) copy->SetMask(factory->CloneDIB(mask));
    // Giving the copy its first mask switches the mask on: keep the state the
    // original shows.
    copy->m_maskSwitch = m_maskSwitch;
    return copy;
}

std::shared_ptr<CEMLayer> CEMLayer::CloneResized(int width, int height) const {
    auto copy = std::make_shared<CEMLayer>(m_archiveFolder, m_camera);
    CopyPropertiesTo(*copy);
    copy->m_oversize = IsOversize() ? 1 : 0;
    copy->m_selected = m_selected;
    copy->m_linked = GetLinkedLayer();
    const bool resize = width > 0 && height > 0;
    // Without a size to resize to, the copy keeps the pixels as they are
    // rather than losing them.
    auto resized = [&](const CDIBPtr& dib) -> CDIBPtr {
        if (!dib) return {};
        if (!resize || (dib->GetWidth() == width && dib->GetHeight() == height)) return GetDIBFactory()->CloneDIB(dib);
        if (dib->GetBitCount() == 1) return GetDIBFactory()->GetDIB(width, height, 1);  // a size-only placeholder
        return ResampleImage(dib, width, height);
    };
    CDIBPtr image = GetResidentImage();
    if (image) copy->SetImage(resized(image));
    if (CDIBPtr mask = GetResidentMask()) copy->SetMask(resized(mask));
    copy->m_maskSwitch = m_maskSwitch;
    if (copy->m_text && resize) {
        const TextSize from = image ? TextSize{static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight())}
                                    : TextSize{static_cast<float>(width), static_cast<float>(height)};
        copy->m_text->ScaleToImageSize(from, TextSize{static_cast<float>(width), static_cast<float>(height)}, 5);
    }
    return copy;
}

std::shared_ptr<CEMLayer> CEMLayer::GetLinkedLayer() const {
    std::lock_guard<std::recursive_mutex> g(m_linkLock);
    return m_linked;
}
void CEMLayer::SetLinkedLayer(const std::shared_ptr<CEMLayer>& layer) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_linkLock);
    if (m_linked != layer) m_linked = layer;
}
void CEMLayer::ClearLinkedLayer() {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_linkLock);
    m_linked.reset();
}
bool CEMLayer::HasLinkedLayer() const {
    std::lock_guard<std::recursive_mutex> g(m_linkLock);
    return m_linked != nullptr;
}
LayerMatrix CEMLayer::GetLinkedLayerTransform() const {
    auto linked = GetLinkedLayer();
    return linked ? linked->GetTransform() : kIdentityMatrix;
}
void CEMLayer::SetLinkedLayerTransform(const LayerMatrix& m) {
    RevisionBump bump{*this};
    if (auto linked = GetLinkedLayer()) linked->SetTransform(m);
}

// The archive pointer is read by the pixel accessors under the image or the
// mask lock, so every change of it holds both (image lock first).
int CEMLayer::WriteArchive(bool releaseMemory) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    std::lock_guard<std::recursive_mutex> l(m_maskLock);
    if (!m_archive) {
        m_archive = std::make_unique<CEMLayerArchive>(m_archiveFolder, IsAdjustmentLayer() ? CDIBPtr() : GetImage(0),
                                                      GetMask(), GetTransform(), IsOversize() ? 1 : 0, 0);
    }
    return m_archive->Write(releaseMemory);
}
bool CEMLayer::HasArchive() const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    return m_archive != nullptr;
}
int CEMLayer::LoadArchive() {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    std::lock_guard<std::recursive_mutex> l(m_maskLock);
    if (m_archive && !m_archive->IsLoaded()) return m_archive->Read();
    return 0;
}
int CEMLayer::ReleaseArchiveMemory() {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    std::lock_guard<std::recursive_mutex> l(m_maskLock);
    if (m_archive && m_archive->IsLoaded()) {
        m_archive->ReleaseMemory();
        return 1;
    }
    return 0;
}
void CEMLayer::SetArchivedImage(const CDIBPtr& dib, bool loaded) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    std::lock_guard<std::recursive_mutex> l(m_maskLock);
    if (m_archive) m_archive->SetImage(dib);
    else
        m_archive = std::make_unique<CEMLayerArchive>(m_archiveFolder, dib, CDIBPtr(), kIdentityMatrix, m_oversize,
                                                      loaded ? 1 : 0);
}
void CEMLayer::SetArchivedMask(const CDIBPtr& dib) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    std::lock_guard<std::recursive_mutex> l(m_maskLock);
    if (m_archive) m_archive->SetMask(dib);
    else m_archive = std::make_unique<CEMLayerArchive>(m_archiveFolder, CDIBPtr(), dib, kIdentityMatrix, m_oversize, 0);
}
void CEMLayer::SetArchivedTransform(const LayerMatrix& m) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    std::lock_guard<std::recursive_mutex> l(m_maskLock);
    if (!m_archive)
        m_archive = std::make_unique<CEMLayerArchive>(m_archiveFolder, CDIBPtr(), CDIBPtr(), m, m_oversize, 0);
    m_archive->SetTransform(m);
}
void CEMLayer::ReplaceArchive(std::unique_ptr<CEMLayerArchive> archive) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    std::lock_guard<std::recursive_mutex> l(m_maskLock);
    if (archive) archive->ReleaseMemory();
    m_archive = std::move(archive);
}
std::unique_ptr<CEMLayerArchive> CEMLayer::DetachArchive() {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    std::lock_guard<std::recursive_mutex> l(m_maskLock);
    return std::move(m_archive);
}
std::unique_ptr<CEMLayerArchive> CEMLayer::CopyArchive() const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    if (!m_archive) return nullptr;
    return std::make_unique<CEMLayerArchive>(m_archive->GetFolder(), m_archive->GetFileName());
}
std::filesystem::path CEMLayer::GetArchiveFileName() const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    return m_archive ? m_archive->GetFileName() : std::filesystem::path();
}
LayerMatrix CEMLayer::GetArchivedTransform() const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    return m_archive ? m_archive->GetReadTransform() : kIdentityMatrix;
}

void CEMLayer::FitToDocument(int width, int height) {
    RevisionBump bump{*this};
    const LayerMatrix m = GetTransform();
    const bool identity = IsIdentity(m);
    if (identity && !IsOversize()) return;
    if (width <= 0 || height <= 0) return;
    if (!GetImage(0) && !GetMask()) {
        // Nothing to move or cut: the pending change is simply done.
        SetTransform(kIdentityMatrix);
        m_oversize = 0;
        return;
    }
    WriteArchive(false);
    CDIBPtr image = GetImage(0);
    CDIBPtr mask = GetMask();
    CDIBPtr newImage, newMask;
    if (!identity) {
        CTransformParams params;
        // The filter maps pixel indices of bottom-up rows: the matrix is
        // mirrored vertically and moved from pixel edges to pixel centres.
        const float h = image ? static_cast<float>(image->GetHeight()) : static_cast<float>(mask->GetHeight());
        const LayerMatrix b = ToBottomUpMatrix(m, h, static_cast<float>(height));
        params.Matrix = TransformMatrix{b[0], b[1], b[2], b[3], b[4] + 0.5f * (b[0] + b[2] - 1),
                                        b[5] + 0.5f * (b[1] + b[3] - 1)};
        params.OutputSize = sys::SIZE{width, height};
        params.quality = 2;
        params.UseTransparentBg = 1;
        if (image) {
            CTransform filter;
            newImage = filter.Apply(image, params);
        }
        if (mask) {
            CTransform filter;
            newMask = filter.Apply(mask, params);
        }
    } else if (image) {
        // The document-sized block at the image's bottom-left corner.
        const int w = image->GetWidth(), h = image->GetHeight();
        const RECT r{0, std::max(0, h - height), std::min(width, w), h};
        newImage = GetScaledImageRegion(w, h, r, 0);
        // The mask keeps its own bottom-left block of the document's size,
        // also when its size differs from the image's.
        if (mask) {
            const int mh = mask->GetHeight();
            newMask = CropDIB(mask, RECT{0, std::max(0, mh - height), std::min(width, mask->GetWidth()), mh});
        }
    }
    // A failed transform or cut keeps the layer as it was (its state also
    // stays in the archive file).
    if ((image && !newImage) || (mask && !newMask)) {
        if (m_archive) m_archive->ReleaseMemory();
        return;
    }
    if (m_archive) m_archive->ReleaseMemory();
    SetImage(newImage, false);
    SetMask(newMask, false);
    m_transform = kIdentityMatrix;
    m_oversize = 0;
}

// ---- CEMMultiLayerManager ----

using Guard = std::lock_guard<std::recursive_mutex>;

CEMMultiLayerManager::CEMMultiLayerManager(std::filesystem::path baseFolder) : m_baseFolder(std::move(baseFolder)) {}

CEMMultiLayerManager::~CEMMultiLayerManager() { RemoveAllLayers(); }

std::filesystem::path CEMMultiLayerManager::GetArchiveFolder() {
    Guard g(m_lock);
    if (m_archiveFolder.empty() && !m_baseFolder.empty()) {
        std::error_code ec;
        const std::filesystem::path root = m_baseFolder / "LayerArchive";
        std::filesystem::create_directories(root, ec);
        std::random_device rd;
        for (int attempt = 0; attempt < 64 && m_archiveFolder.empty(); ++attempt) {
            char name[16];
            std::snprintf(name, sizeof name, "QEL%04X", static_cast<unsigned>(rd() & 0xFFFF));
            const std::filesystem::path candidate = root / name;
            if (std::filesystem::create_directory(candidate, ec) && !ec) m_archiveFolder = candidate;
        }
    }
    return m_archiveFolder;
}

void CEMMultiLayerManager::DeleteArchiveFiles() {
    Guard g(m_lock);
    std::error_code ec;
    for (const auto& l : m_layers)
        if (l && l->HasArchive()) std::filesystem::remove(l->GetArchiveFileName(), ec);
    if (!m_archiveFolder.empty()) std::filesystem::remove(m_archiveFolder, ec);
}

void CEMMultiLayerManager::RemoveAllLayers() {
    Guard g(m_lock);
    DeleteArchiveFiles();
    m_layers.clear();
    // The temporary layer went with the others: a later removal must not
    // delete whatever layer comes to stand at its old index.
    m_temporaryIndex = -1;
    m_savedVisibility.clear();
    m_solo = 0;
    ClearCaches();
}

void CEMMultiLayerManager::Reset() {
    Guard g(m_lock);
    m_sourcePixelFormat = 0;
    m_sourceImage = CDIBPtr();
    m_storedWidth = 0;
    m_storedHeight = 0;
    RemoveAllLayers();
}

void CEMMultiLayerManager::SetSourceImage(const CDIBPtr& image) {
    Guard g(m_lock);
    m_sourceImage = image;
}

CDIBPtr CEMMultiLayerManager::GetSourceImage() const {
    Guard g(m_lock);
    return m_sourceImage;
}

void CEMMultiLayerManager::SetDocumentSize(int width, int height) {
    Guard g(m_lock);
    m_storedWidth = width;
    m_storedHeight = height;
}

sys::SIZE CEMMultiLayerManager::GetDocumentSize() const {
    Guard g(m_lock);
    if (m_storedWidth != 0 && m_storedHeight != 0) return sys::SIZE{m_storedWidth, m_storedHeight};
    return ComputeDocumentSize();
}

sys::SIZE CEMMultiLayerManager::ComputeDocumentSize() const {
    Guard g(m_lock);
    bool found = false;
    sys::SIZE size{0, 0};
    for (const auto& layer : m_layers) {
        CDIBPtr image = layer ? layer->GetImage(0) : CDIBPtr();
        if (!image) continue;
        if (m_sizeMode == 1) return sys::SIZE{image->GetWidth(), image->GetHeight()};
        if (!found) size = sys::SIZE{image->GetWidth(), image->GetHeight()};
        size.cx = std::min<sys::LONG>(size.cx, image->GetWidth());
        size.cy = std::min<sys::LONG>(size.cy, image->GetHeight());
        found = true;
    }
    return size;
}

int CEMMultiLayerManager::GetLayerCount() const {
    Guard g(m_lock);
    return static_cast<int>(m_layers.size());
}

CEMLayerPtr CEMMultiLayerManager::GetLayer(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)] : nullptr;
}

int CEMMultiLayerManager::IndexOfLayer(const CEMLayerPtr& layer) const {
    Guard g(m_lock);
    if (!layer) return -1;
    for (std::size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i] == layer) return static_cast<int>(i);
    return -1;
}

std::vector<std::int32_t> CEMMultiLayerManager::GetLayerTypes() const {
    Guard g(m_lock);
    std::vector<std::int32_t> types;
    for (const auto& l : m_layers) types.push_back(l ? l->GetLayerTypeId() : 0);
    return types;
}

int CEMMultiLayerManager::InsertLayer(const CEMLayerPtr& layer, int index) {
    Guard g(m_lock);
    if (!layer) return -1;  // the list holds layers only
    index = std::clamp(index, 0, static_cast<int>(m_layers.size()));
    m_layers.insert(m_layers.begin() + index, layer);
    Changed(index, 0);
    return index;
}

// ---- selection ----

int CEMMultiLayerManager::GetActiveLayerIndex() const {
    Guard g(m_lock);
    for (int i = static_cast<int>(m_layers.size()) - 1; i >= 0; --i)
        if (m_layers[static_cast<std::size_t>(i)] && m_layers[static_cast<std::size_t>(i)]->IsSelected()) return i;
    return -1;
}

CEMLayerPtr CEMMultiLayerManager::GetActiveLayer() const {
    Guard g(m_lock);
    return GetLayer(GetActiveLayerIndex());
}

void CEMMultiLayerManager::DeselectAllLayers() {
    Guard g(m_lock);
    for (auto& l : m_layers)
        if (l) l->SetSelected(false);
}

void CEMMultiLayerManager::SelectLayer(const CEMLayerPtr& layer, std::int32_t target) {
    Guard g(m_lock);
    if (!layer) return;
    DeselectAllLayers();
    layer->SetSelected(true);
    layer->SetEditTarget(target);
    m_editTarget = target;
}

bool CEMMultiLayerManager::SelectLayerAt(int index, std::int32_t target) {
    Guard g(m_lock);
    if (!Valid(index)) return false;
    SelectLayer(m_layers[static_cast<std::size_t>(index)], target);
    return true;
}

void CEMMultiLayerManager::SelectTopLayer() {
    Guard g(m_lock);
    if (!m_layers.empty()) SelectLayer(m_layers.back(), 0);
}

void CEMMultiLayerManager::SelectAllLayers(std::int32_t target) {
    SelectLayersByIndex({}, target);
    Guard g(m_lock);
    for (auto& l : m_layers) {
        if (!l) continue;
        l->SetSelected(true);
        l->SetEditTarget(target);
    }
}

void CEMMultiLayerManager::SelectLayersByIndex(const std::vector<int>& indices, std::int32_t target) {
    Guard g(m_lock);
    DeselectAllLayers();
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        if (!m_layers[i] || std::find(indices.begin(), indices.end(), static_cast<int>(i)) == indices.end()) continue;
        m_layers[i]->SetSelected(true);
        m_layers[i]->SetEditTarget(target);
    }
    m_editTarget = target;
}

void CEMMultiLayerManager::SelectLayersByHandle(const std::vector<CEMLayerPtr>& layers,
                                                const std::vector<std::int32_t>& targets) {
    Guard g(m_lock);
    DeselectAllLayers();
    for (std::size_t k = 0; k < layers.size(); ++k) {
        if (IndexOfLayer(layers[k]) < 0) continue;
        layers[k]->SetSelected(true);
        layers[k]->SetEditTarget(k < targets.size() ? targets[k] : 0);
    }
    if (!targets.empty()) m_editTarget = targets.back();
}

bool CEMMultiLayerManager::AreAllPixelLayersSelected() const {
    Guard g(m_lock);
    for (const auto& l : m_layers)
        if (l && !l->IsTextLayer() && !l->IsAdjustmentLayer() && !l->IsSelected()) return false;
    return true;
}

std::vector<int> CEMMultiLayerManager::GetSelectedLayerIndices() const {
    Guard g(m_lock);
    std::vector<int> out;
    for (std::size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i] && m_layers[i]->IsSelected()) out.push_back(static_cast<int>(i));
    return out;
}

int CEMMultiLayerManager::CountSelectedLayers() const { return static_cast<int>(GetSelectedLayerIndices().size()); }

// ---- list editing ----

namespace {

CDIBPtr ClearedDIB(int width, int height, int bpp, bool grey = false) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(width, height, bpp, 0, nullptr, nullptr, grey);
    if (!dib) return {};
    for (int r = 0; r < height; ++r) std::memset(dib->GetScanLine(r), 0, static_cast<std::size_t>(dib->GetStride()));
    return dib;
}

bool HasAlpha(const CDIBPtr& dib) { return dib && (dib->GetBitCount() == 32 || dib->GetBitCount() == 64); }

// Desaturates a 32- or 64-bit image in place (luminance weights).
void Desaturate(const CDIBPtr& dib) {
    const int w = dib->GetWidth(), h = dib->GetHeight();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dib->GetScanLine(y);
        if (dib->GetBitCount() == 32) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = row + x * 4;
                const auto v = static_cast<std::uint8_t>((p[0] * 114 + p[1] * 587 + p[2] * 299 + 500) / 1000);
                p[0] = p[1] = p[2] = v;
            }
        } else {
            auto* p16 = reinterpret_cast<std::uint16_t*>(row);
            for (int x = 0; x < w; ++x) {
                std::uint16_t* p = p16 + x * 4;
                const auto v = static_cast<std::uint16_t>((p[0] * 114u + p[1] * 587u + p[2] * 299u + 500u) / 1000u);
                p[0] = p[1] = p[2] = v;
            }
        }
    }
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

}  // namespace

int CEMMultiLayerManager::InsertLayer(const CDIBPtr& imageIn, int position, bool keepSize, float sx, float sy,
                                      std::shared_ptr<LayerCameraSettings> camera) {
    if (!imageIn) return -1;
    Guard g(m_lock);
    const int count = static_cast<int>(m_layers.size());
    if (position == -1) position = GetActiveLayerIndex() + 1;
    if (position < 0 || position > count) return -1;
    auto layer = std::make_shared<CEMLayer>(GetArchiveFolder(), std::move(camera));
    CDIBPtr image = imageIn;
    // The reference: the lowest layer of the document's size.
    CEMLayerPtr reference;
    for (const auto& l : m_layers)
        if (l && !l->IsOversize()) {
            reference = l;
            break;
        }
    CDIBPtr refImage = reference ? reference->GetImage(0) : CDIBPtr();
    if (refImage && !keepSize) {
        const int W = std::max(image->GetWidth(), refImage->GetWidth());
        const int H = std::max(image->GetHeight(), refImage->GetHeight());
        const bool sameSize = image->GetWidth() == W && image->GetHeight() == H;
        const bool sameFormat = image->GetPixelFormat() == refImage->GetPixelFormat() || image->GetBitCount() == 1;
        if (!sameSize || !sameFormat) {
            const bool nonPixel = reference->IsAdjustmentLayer() || reference->IsTextLayer();
            const int bpp = nonPixel ? 32 : refImage->GetBitCount();
            if (CDIBPtr canvas = ClearedDIB(W, H, bpp, refImage->GetPixelFormat() == kDIB_Gray16)) {
                BlendParams p;
                p.mode = 0;
                p.opacity = 100;
                p.alphaMode = 1;
                p.x = 0;
                p.y = H - image->GetHeight();
                CDIBPtr src = image;
                if (src->GetBitCount() != 32 && src->GetBitCount() != 24) src = ConvertDIBToFormat(src, kDIB_BGRA32);
                if (src && BlendImage(canvas, {}, src, {}, p)) image = canvas;
            }
        }
    }
    if (IsGreyscaleDocument() && HasAlpha(image)) Desaturate(image);
    layer->SetImage(image);
    layer->SetName(MakeUniqueLayerName({}, true));
    m_layers.insert(m_layers.begin() + position, layer);
    Changed(position, 0);
    if ((m_storedWidth == 0 || m_storedHeight == 0) && !m_layers.empty()) {
        const sys::SIZE s = ComputeDocumentSize();
        m_storedWidth = s.cx;
        m_storedHeight = s.cy;
    }
    if (sx != 1 || sy != 1) layer->SetTransform(LayerMatrix{sx, 0, 0, sy, 0, 0});
    if (m_storedWidth < image->GetWidth() || m_storedHeight < image->GetHeight()) layer->SetOversize(true);
    return position;
}

int CEMMultiLayerManager::InsertBlankLayer(int index) {
    Guard g(m_lock);
    if (index == -1) index = GetActiveLayerIndex();
    int width = 100, height = 100, bpp = 24;
    bool grey = false;
    if (Valid(index)) {
        const auto& l = m_layers[static_cast<std::size_t>(index)];
        if (CDIBPtr image = l->GetImage(0)) {
            const sys::SIZE s = ComputeDocumentSize();
            width = s.cx;
            height = s.cy;
            bpp = (l->IsAdjustmentLayer() || l->IsTextLayer()) ? 32 : image->GetBitCount();
            // A blank layer over a grey picture is grey too, not a 16-bit
            // colour or a palette bitmap.
            grey = bpp != 32 && (image->GetPixelFormat() == kDIB_Gray16 || image->GetPixelFormat() == kDIB_Gray8);
        }
    }
    CDIBPtr blank = ClearedDIB(width, height, bpp, grey);
    if (!blank) return -1;
    return InsertLayer(blank, std::max(0, index + 1), false, 1, 1, nullptr);
}

int CEMMultiLayerManager::DuplicateLayer(int index) {
    Guard g(m_lock);
    if (!Valid(index)) return -1;
    const auto& source = m_layers[static_cast<std::size_t>(index)];
    CEMLayerPtr copy = source->Duplicate();
    copy->SetName(MakeUniqueLayerName(source->GetName(), true));
    Changed(index + 1, 0);
    m_layers.insert(m_layers.begin() + index + 1, copy);
    return index + 1;
}

int CEMMultiLayerManager::DeleteLayer(int index) {
    Guard g(m_lock);
    if (!Valid(index)) return -1;
    const int a = GetActiveLayerIndex();
    int n = a;
    if (index == a) n = a - 1 <= 0 ? 0 : a - 1;
    else if (index < a) n = a - 1;
    m_layers.erase(m_layers.begin() + index);
    Changed(index, 0);
    if (Valid(n)) SelectLayer(m_layers[static_cast<std::size_t>(n)], 0);
    return n;
}

void CEMMultiLayerManager::MoveLayer(int from, int to) {
    Guard g(m_lock);
    if (!Valid(from)) return;
    CEMLayerPtr layer = m_layers[static_cast<std::size_t>(from)];
    m_layers.erase(m_layers.begin() + from);
    to = std::clamp(to, 0, static_cast<int>(m_layers.size()));
    m_layers.insert(m_layers.begin() + to, layer);
    Changed(std::min(from, to), 0);
}

int CEMMultiLayerManager::MergeDown(int index, const CDIBPtr& mergedImage, const CDIBPtr& mergedMask) {
    Guard g(m_lock);
    if (index < 1 || !Valid(index) || !mergedImage) return index;
    const int a = GetActiveLayerIndex();
    CEMLayerPtr upper = m_layers[static_cast<std::size_t>(index)];
    CEMLayerPtr lower = m_layers[static_cast<std::size_t>(index - 1)];
    lower->SetImage(mergedImage, true);
    lower->SetMask(mergedMask);
    if (index == 1) {
        lower->SetCameraSettings(m_camera);
    } else if (!upper->IsAdjustmentLayer()) {
        auto lc = lower->GetCameraSettings(), uc = upper->GetCameraSettings();
        if (!(lc && uc && *lc == *uc)) lower->SetCameraSettings(nullptr);
    }
    ClearCaches();
    m_layers.erase(m_layers.begin() + index);
    if (a == index) SelectLayer(lower, 0);
    return index - 1;
}

namespace {
// A word of default layer names in the user's language (through the installed
// string lookup), else the English word.
std::string LayerNameWord(unsigned int id, const char* english) {
    std::string word = LoadAdjustmentString(id);
    return word.empty() ? std::string(english) : word;
}
constexpr unsigned int kDefaultLayerWordId = 8833;
constexpr unsigned int kCopyWordId = 8838;
}  // namespace

std::string CEMMultiLayerManager::MakeUniqueLayerName(const std::string& base, bool copy) const {
    Guard g(m_lock);
    std::string pattern;
    if (base.empty()) {
        pattern = LayerNameWord(kDefaultLayerWordId, kDefaultLayerWord);
    } else if (copy) {
        const std::string t = Trim(base);
        const std::string s = " " + LayerNameWord(kCopyWordId, kCopyWord);
        const auto pos = t.rfind(s);
        pattern = (pos != std::string::npos && pos > 0) ? t.substr(0, pos + s.size()) : t + s;
    } else {
        pattern = base;
    }
    long best = 0;
    for (const auto& l : m_layers) {
        if (!l) continue;
        const std::string& name = l->GetName();
        if (name.compare(0, pattern.size(), pattern) != 0) continue;
        const std::string rest = name.substr(pattern.size());
        long v = std::strtol(rest.c_str(), nullptr, 10);
        std::string expected;
        if (v < 1) v = 1;
        else expected = std::to_string(v);
        if (Trim(rest) == expected && v > best) best = v;
    }
    return pattern + " " + std::to_string(best + 1);
}

void CEMMultiLayerManager::RenameAdjustmentLayerToDefault(int index) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    if (!l->IsAdjustmentLayer()) return;
    l->SetName({});
    // The type's display name; a type without one keeps its element name.
    const auto& settings = l->GetAdjustmentSettings();
    std::string name = settings->GetDisplayName();
    if (name.empty()) name = settings->GetTypeName();
    l->SetName(MakeUniqueLayerName(name, false));
}

// ---- properties by index ----

std::string CEMMultiLayerManager::GetLayerName(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->GetName() : std::string();
}
void CEMMultiLayerManager::SetTemporaryLayer(int index, const CEMLayerPtr& returnLayer, std::int32_t returnTarget) {
    Guard g(m_lock);
    m_temporaryIndex = index;
    m_returnLayer = returnLayer;
    m_returnTarget = returnTarget;
}
int CEMMultiLayerManager::GetTemporaryLayerIndex() const {
    Guard g(m_lock);
    return m_temporaryIndex;
}
int CEMMultiLayerManager::RemoveTemporaryLayer() {
    Guard g(m_lock);
    if (Valid(m_temporaryIndex)) {
        DeleteLayer(m_temporaryIndex);
        SelectLayer(m_returnLayer, m_returnTarget);
    }
    m_temporaryIndex = -1;
    if (!m_returnLayer) return -1;
    const long left = m_returnLayer.use_count() - 1;
    m_returnLayer.reset();
    return static_cast<int>(left);
}
void CEMMultiLayerManager::SetActiveLayerTarget(const CDIBPtr& bitmap, bool dropCache) {
    Guard g(m_lock);
    if (!m_layers.empty()) {
        SetLayerTarget(bitmap, GetActiveLayerIndex(), m_editTarget, true, dropCache);
        return;
    }
    InsertLayer(bitmap, -1, false, 1.0f, 1.0f, nullptr);
    if (!m_layers.empty()) SelectLayer(m_layers.front(), 0);
}
std::string CEMMultiLayerManager::GetLayerDisplayName(int index) const {
    Guard g(m_lock);
    if (!Valid(index)) return {};
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    const auto& text = l->GetTextSettings();
    if (l->IsTextLayer() && text && !text->GetRenamed()) return text->GetSingleLineText();
    return l->GetName();
}
bool CEMMultiLayerManager::IsTextLayerRenamed(int index) const {
    Guard g(m_lock);
    if (!Valid(index)) return false;
    const auto& text = m_layers[static_cast<std::size_t>(index)]->GetTextSettings();
    return text && text->GetRenamed();
}
void CEMMultiLayerManager::SetTextLayerRenamed(bool value, int index) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    if (const auto& text = m_layers[static_cast<std::size_t>(index)]->GetTextSettings()) text->SetRenamed(value);
}
std::shared_ptr<CTextLayerSettings> CEMMultiLayerManager::GetTextLayerSettingsAt(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->GetTextSettings() : nullptr;
}
std::shared_ptr<CAdjustmentLayerSettings> CEMMultiLayerManager::GetAdjustmentSettingsAt(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->GetAdjustmentSettings() : nullptr;
}
void CEMMultiLayerManager::SetAdjustmentSettingsAt(int index, std::shared_ptr<CAdjustmentLayerSettings> settings) {
    Guard g(m_lock);
    if (Valid(index)) m_layers[static_cast<std::size_t>(index)]->SetAdjustmentSettings(std::move(settings));
}
std::shared_ptr<LayerCameraSettings> CEMMultiLayerManager::GetLayerCameraSettings(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->GetCameraSettings() : nullptr;
}
void CEMMultiLayerManager::SetLayerCameraSettings(int index, std::shared_ptr<LayerCameraSettings> settings) {
    Guard g(m_lock);
    if (Valid(index)) m_layers[static_cast<std::size_t>(index)]->SetCameraSettings(std::move(settings));
}
CLayerEffectStack CEMMultiLayerManager::GetLayerEffects(int index) const {
    Guard g(m_lock);
    if (!Valid(index)) return CLayerEffectStack();
    return LayerEffectsFromStyleValues(m_layers[static_cast<std::size_t>(index)]->EffectValues());
}
void CEMMultiLayerManager::SetLayerEffects(int index, const CLayerEffectStack& stack) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    m_layers[static_cast<std::size_t>(index)]->EffectValues() = LayerEffectsToStyleValues(stack);
    Changed(index, 0);
}
std::shared_ptr<CLayerEffect> CEMMultiLayerManager::GetLayerEffectAt(int index, int kind) const {
    Guard g(m_lock);
    if (!Valid(index) || kind < 0 || kind > 5) return nullptr;
    return GetLayerEffects(index).GetEffect(static_cast<std::size_t>(kind));
}
bool CEMMultiLayerManager::SetLayerEffectAt(int index, const std::shared_ptr<CLayerEffect>& effect) {
    Guard g(m_lock);
    if (!Valid(index) || !effect || effect->GetKind() < 0 || effect->GetKind() > 5) return false;
    CLayerEffectStack stack = GetLayerEffects(index);
    if (!stack.SetEffect(effect)) return false;
    SetLayerEffects(index, stack);
    return true;
}

void CEMMultiLayerManager::SetLayerName(const std::string& name, int index) {
    Guard g(m_lock);
    if (Valid(index) && !name.empty()) m_layers[static_cast<std::size_t>(index)]->SetName(name);
}
std::int32_t CEMMultiLayerManager::GetLayerOpacity(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->GetOpacity() : 100;
}
void CEMMultiLayerManager::SetLayerOpacity(int index, std::int32_t opacity) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    l->SetOpacity(opacity);
    if (auto linked = l->GetLinkedLayer()) linked->SetOpacity(opacity);
    Changed(index, 1);
}
std::int32_t CEMMultiLayerManager::GetLayerBlendMode(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->GetBlendMode() : 0;
}
void CEMMultiLayerManager::SetLayerBlendMode(int index, std::int32_t mode) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    m_layers[static_cast<std::size_t>(index)]->SetBlendMode(mode);
    Changed(index, 1);
}
bool CEMMultiLayerManager::IsLayerVisible(int index) const {
    Guard g(m_lock);
    return Valid(index) && m_layers[static_cast<std::size_t>(index)]->IsVisible();
}
void CEMMultiLayerManager::SetLayerVisible(int index, bool visible) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    m_layers[static_cast<std::size_t>(index)]->SetVisible(visible);
    Changed(index, 1);
}
int CEMMultiLayerManager::CountVisibleLayers() const {
    Guard g(m_lock);
    return static_cast<int>(std::count_if(m_layers.begin(), m_layers.end(), [](const CEMLayerPtr& l) { return l && l->IsVisible(); }));
}
std::vector<std::int32_t> CEMMultiLayerManager::GetVisibilityList() const {
    Guard g(m_lock);
    std::vector<std::int32_t> out;
    for (const auto& l : m_layers) out.push_back(l && l->IsVisible() ? 1 : 0);
    return out;
}
void CEMMultiLayerManager::SetVisibilityList(const std::vector<std::int32_t>& list) {
    Guard g(m_lock);
    for (std::size_t i = 0; i < m_layers.size() && i < list.size(); ++i) {
        m_layers[i]->SetVisible(list[i] != 0);
        m_layerCache->InvalidateFrom(1, static_cast<int>(i));
    }
    m_compositeCache->Clear();
}
void CEMMultiLayerManager::SoloActiveLayer() {
    Guard g(m_lock);
    m_savedVisibility.clear();
    m_solo = 0;
    const int a = GetActiveLayerIndex();
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i) {
        m_savedVisibility.push_back(m_layers[static_cast<std::size_t>(i)]->IsVisible() ? 1 : 0);
        if (i != a) SetLayerVisible(i, false);
    }
    m_solo = 1;
}
void CEMMultiLayerManager::EndSoloView() {
    Guard g(m_lock);
    for (std::size_t i = 0; i < m_layers.size() && i < m_savedVisibility.size(); ++i)
        SetLayerVisible(static_cast<int>(i), m_savedVisibility[i] != 0);
    m_savedVisibility.clear();
    m_solo = 0;
}
bool CEMMultiLayerManager::IsLayerClipped(int index) const {
    Guard g(m_lock);
    return Valid(index) && m_layers[static_cast<std::size_t>(index)]->IsClipped();
}
void CEMMultiLayerManager::SetLayerClipped(int index, bool clipped) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    m_layers[static_cast<std::size_t>(index)]->SetClipped(clipped);
    Changed(index, 1);
}
bool CEMMultiLayerManager::IsClippingBase(int index) const {
    Guard g(m_lock);
    if (!Valid(index) || !Valid(index + 1)) return false;
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    return !l->IsAdjustmentLayer() && !l->IsClipped() && m_layers[static_cast<std::size_t>(index + 1)]->IsClipped();
}
int CEMMultiLayerManager::CountClippedLayersAbove(int index) const {
    Guard g(m_lock);
    if (!IsClippingBase(index)) return 0;
    int n = 0;
    for (int i = index + 1; Valid(i) && m_layers[static_cast<std::size_t>(i)]->IsClipped(); ++i) ++n;
    return n;
}
bool CEMMultiLayerManager::ClipGroupReachesTop(int index) const {
    Guard g(m_lock);
    return IsClippingBase(index) && index + CountClippedLayersAbove(index) == static_cast<int>(m_layers.size()) - 1;
}
LayerMatrix CEMMultiLayerManager::GetLayerTransform(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->GetTransform() : kIdentityMatrix;
}
void CEMMultiLayerManager::SetLayerTransform(int index, const LayerMatrix& m) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    m_layers[static_cast<std::size_t>(index)]->SetTransform(m);
    Changed(index, 1);
}
void CEMMultiLayerManager::ResetAllTransforms() {
    Guard g(m_lock);
    for (auto& l : m_layers) {
        l->SetTransform(kIdentityMatrix);
        if (auto linked = l->GetLinkedLayer()) linked->SetTransform(kIdentityMatrix);
    }
    ClearCaches();
}
bool CEMMultiLayerManager::IsLayerOversize(int index) const {
    Guard g(m_lock);
    return Valid(index) && m_layers[static_cast<std::size_t>(index)]->IsOversize();
}

void CEMMultiLayerManager::ClearActiveLayerOversizeFlag() {
    Guard g(m_lock);
    if (CEMLayerPtr active = GetActiveLayer()) active->SetOversize(false);
}

namespace {
bool Invertible(const LayerMatrix& m) { return std::fabs(static_cast<double>(m[0]) * m[3] - static_cast<double>(m[1]) * m[2]) > 1e-12; }
bool Pending(const LayerMatrix& m) { return m != kIdentityMatrix && Invertible(m); }
}  // namespace

bool CEMMultiLayerManager::HasPendingTransform(int index, bool ignoreOversize) const {
    Guard g(m_lock);
    if (!Valid(index) || !m_layers[static_cast<std::size_t>(index)]) return false;
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    // A text layer's pending change is its open editing session.
    if (l->IsTextLayer()) {
        const auto& text = l->GetTextSettings();
        return text && text->IsEditing();
    }
    if (Pending(l->GetTransform())) return true;
    if (!l->IsOversize() || ignoreOversize) return Pending(l->GetLinkedLayerTransform());
    return true;
}
bool CEMMultiLayerManager::HasPendingTransforms(bool ignoreOversize) const {
    Guard g(m_lock);
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i)
        if (HasPendingTransform(i, ignoreOversize)) return true;
    return false;
}
bool CEMMultiLayerManager::IsAdjustmentLayerAt(int index) const {
    Guard g(m_lock);
    return Valid(index) && m_layers[static_cast<std::size_t>(index)]->IsAdjustmentLayer();
}
bool CEMMultiLayerManager::IsTextLayerAt(int index) const {
    Guard g(m_lock);
    return Valid(index) && m_layers[static_cast<std::size_t>(index)]->IsTextLayer();
}

// ---- pixels and masks by index ----

namespace {
bool HighBitDepth(const CDIBPtr& d) { return d && (d->GetBitCount() == 64 || d->GetPixelFormat() == kDIB_Gray16); }

// A grey mask in the wanted format; formats without a direct conversion go
// through a 32-bit or 16-bit grey step.
CDIBPtr ToMaskFormat(const CDIBPtr& d, DIBPixelFormat want) {
    if (!d || d->GetPixelFormat() == want) return d;
    if (CDIBPtr direct = ConvertDIBToFormat(d, want)) return direct;
    for (DIBPixelFormat step : {kDIB_BGRA32, kDIB_Gray16})
        if (CDIBPtr mid = ConvertDIBToFormat(d, step))
            if (CDIBPtr out = ConvertDIBToFormat(mid, want)) return out;
    return {};
}
}  // namespace

CDIBPtr CEMMultiLayerManager::GetLayerTarget(int index, int target, int level) const {
    Guard g(m_lock);
    if (!Valid(index)) return {};
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    if (target == 0) return l->GetImage(level);
    if (target == 1) return l->GetMask();
    return {};
}

CDIBPtr CEMMultiLayerManager::GetLayerTargetResident(int index, int target, int level) const {
    Guard g(m_lock);
    if (!Valid(index)) return {};
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    if (target == 0) return l->GetResidentImage(level);
    if (target == 1) return l->GetResidentMask();
    return {};
}

CDIBPtr CEMMultiLayerManager::GetLayerTargetScaled(int index, int target, int width, int height, int level) const {
    Guard g(m_lock);
    if (!Valid(index)) return {};
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    if (target == 0) return l->GetScaledImage(width, height, level);
    if (target == 1) return l->GetScaledMask(width, height);
    return {};
}

CDIBPtr CEMMultiLayerManager::GetLayerTargetRect(int index, int target, int width, int height, const RECT& rect,
                                                 int level) const {
    Guard g(m_lock);
    if (!Valid(index) || rect.right <= rect.left || rect.bottom <= rect.top) return {};
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    if (target == 0) return l->GetScaledImageRegion(width, height, rect, level);
    if (target == 1) return l->GetScaledMaskRegion(width, height, rect);
    return {};
}

CDIBPtr CEMMultiLayerManager::GetLayerTargetThumbnail(int index, int target, int bound) const {
    Guard g(m_lock);
    if (!Valid(index)) return {};
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    if (target == 0) return l->GetImageThumbnail(bound);
    if (target == 1) return l->GetMaskThumbnail(bound);
    return {};
}

CDIBPtr CEMMultiLayerManager::GetActiveLayerTargetScaled(int width, int height, int level) const {
    Guard g(m_lock);
    return GetLayerTargetScaled(GetActiveLayerIndex(), m_editTarget, width, height, level);
}

CDIBPtr CEMMultiLayerManager::GetActiveLayerTargetRect(int width, int height, const RECT& rect, int level) const {
    Guard g(m_lock);
    return GetLayerTargetRect(GetActiveLayerIndex(), m_editTarget, width, height, rect, level);
}

CDIBPtr CEMMultiLayerManager::GetActiveLayerTargetThumbnail(int bound) const {
    Guard g(m_lock);
    return GetLayerTargetThumbnail(GetActiveLayerIndex(), m_editTarget, bound);
}

sys::SIZE CEMMultiLayerManager::GetActiveLayerSize() const {
    Guard g(m_lock);
    return GetLayerSize(GetActiveLayerIndex());
}

sys::SIZE CEMMultiLayerManager::GetLayerSize(int index) const {
    CDIBPtr image = GetLayerTarget(index, 0, 0);
    return image ? sys::SIZE{image->GetWidth(), image->GetHeight()} : sys::SIZE{0, 0};
}

bool CEMMultiLayerManager::HasHighBitDepthLayer() const {
    Guard g(m_lock);
    for (const auto& l : m_layers)
        if (l && HighBitDepth(l->GetImage(0))) return true;
    return false;
}

void CEMMultiLayerManager::SetLayerTarget(const CDIBPtr& bitmap, int index, int target, bool updateSize,
                                          bool dropCache) {
    Guard g(m_lock);
    if (!Valid(index) || (target != 0 && target != 1)) return;
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    if (target == 0) {
        if (bitmap && IsGreyscaleDocument() && HasAlpha(bitmap)) Desaturate(bitmap);
        l->SetImage(bitmap, dropCache);
    } else {
        l->SetMask(bitmap, dropCache);
    }
    if (updateSize && !m_layers.empty()) {
        const sys::SIZE s = ComputeDocumentSize();
        m_storedWidth = s.cx;
        m_storedHeight = s.cy;
    }
    Changed(index, 0);
    l->SetOversize(bitmap && (bitmap->GetWidth() != m_storedWidth || bitmap->GetHeight() != m_storedHeight));
}

void CEMMultiLayerManager::SetLayerProcessedTarget(const CDIBPtr& bitmap, int index, int target) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    if (target == 0) l->SetProcessedImage(bitmap);
    else if (target == 1) l->SetProcessedMask(bitmap);
    else return;
    m_layerCache->InvalidateFrom(0, index);
    InvalidateBlendingCacheFrom(index, 0);
}

CDIBPtr CEMMultiLayerManager::GetLayerTargetRegion(int index, int target, const RECT* rect) const {
    Guard g(m_lock);
    if (!Valid(index)) return {};
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    CDIBPtr processed = target == 0 ? l->GetProcessedImage() : target == 1 ? l->GetProcessedMask() : CDIBPtr();
    if (!processed || !rect) return processed;
    if (rect->left == 0 && rect->top == 0 && rect->right == processed->GetWidth() &&
        rect->bottom == processed->GetHeight())
        return processed;
    return CropDIB(processed, *rect);
}

void CEMMultiLayerManager::ApplyProcessedVersions() {
    Guard g(m_lock);
    for (const auto& l : m_layers) {
        if (!l) continue;
        if (CDIBPtr image = l->GetProcessedImage()) {
            if (IsGreyscaleDocument() && HasAlpha(image)) Desaturate(image);
            l->SetImage(image);
        }
        if (CDIBPtr mask = l->GetProcessedMask()) l->SetMask(mask);
    }
    ClearCaches();
}

void CEMMultiLayerManager::ClearProcessedVersions() {
    Guard g(m_lock);
    for (const auto& l : m_layers) {
        if (!l) continue;
        l->SetProcessedImage(CDIBPtr());
        l->SetProcessedMask(CDIBPtr());
    }
    ClearCaches();
}

bool CEMMultiLayerManager::HasLayerMask(int index) const {
    Guard g(m_lock);
    return Valid(index) && m_layers[static_cast<std::size_t>(index)]->GetMask();
}

void CEMMultiLayerManager::AddLayerMask(int index, bool white, bool select) {
    Guard g(m_lock);
    if (!Valid(index) || HasLayerMask(index)) return;
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    CDIBPtr image = l->GetImage(0);
    const int w = image ? image->GetWidth() : 100, h = image ? image->GetHeight() : 100;
    const bool deep = image && (image->GetBitCount() == 64 || image->GetBitCount() == 16);
    CDIBPtr mask = deep ? GetDIBFactory()->GetDIB(w, h, 16, 0, nullptr, nullptr, true) : GetDIBFactory()->GetGrayDIB(w, h);
    if (!mask) return;
    for (int r = 0; r < h; ++r)
        std::memset(mask->GetScanLine(r), white ? 0xFF : 0, static_cast<std::size_t>(mask->GetStride()));
    Changed(index, 0);
    l->SetMask(mask);
    if (select) SelectLayer(l, 1);
}

void CEMMultiLayerManager::AddLayerMaskFromDIB(int index, const CDIBPtr& bitmap, bool select) {
    Guard g(m_lock);
    if (!Valid(index) || HasLayerMask(index) || !bitmap) return;
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    CDIBPtr mask = bitmap;
    if (CDIBPtr image = l->GetImage(0)) {
        const DIBPixelFormat want = HighBitDepth(image) ? kDIB_Gray16 : kDIB_Gray8;
        mask = ToMaskFormat(mask, want);
        if (!mask) return;
    }
    Changed(index, 0);
    l->SetMask(mask);
    if (select) SelectLayer(l, 1);
}

void CEMMultiLayerManager::DeleteLayerMask(int index) {
    Guard g(m_lock);
    if (!Valid(index) || !HasLayerMask(index)) return;
    const int a = GetActiveLayerIndex();
    const std::int32_t target = m_editTarget;
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    l->SetMask(CDIBPtr());
    Changed(index, 0);
    if (index == a && target == 1) SelectLayer(l, 0);
}

bool CEMMultiLayerManager::ActiveLayerHasMask() const {
    Guard g(m_lock);
    return HasLayerMask(GetActiveLayerIndex());
}
void CEMMultiLayerManager::AddActiveLayerMask(bool white, bool select) {
    Guard g(m_lock);
    AddLayerMask(GetActiveLayerIndex(), white, select);
}
void CEMMultiLayerManager::AddActiveLayerMaskFromDIB(const CDIBPtr& bitmap, bool select) {
    Guard g(m_lock);
    AddLayerMaskFromDIB(GetActiveLayerIndex(), bitmap, select);
}
void CEMMultiLayerManager::DeleteActiveLayerMask() {
    Guard g(m_lock);
    DeleteLayerMask(GetActiveLayerIndex());
}
bool CEMMultiLayerManager::IsActiveLayerMaskEnabled() const {
    Guard g(m_lock);
    return IsLayerMaskEnabled(GetActiveLayerIndex());
}

std::int32_t CEMMultiLayerManager::GetLayerMaskFeathering(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->GetMaskFeathering() : 0;
}

void CEMMultiLayerManager::SetLayerMaskFeathering(int index, std::int32_t value) {
    Guard g(m_lock);
    if (!Valid(index)) return;
    m_layers[static_cast<std::size_t>(index)]->SetMaskFeathering(value);
    Changed(index, 1);
}

bool CEMMultiLayerManager::IsLayerMaskEnabled(int index) const {
    Guard g(m_lock);
    return HasLayerMask(index) && m_layers[static_cast<std::size_t>(index)]->GetMaskSwitch() != 0;
}

void CEMMultiLayerManager::SetLayerMaskEnabled(int index, bool enabled) {
    Guard g(m_lock);
    if (HasLayerMask(index)) m_layers[static_cast<std::size_t>(index)]->SetMaskSwitch(enabled ? 1 : 0);
}

void CEMMultiLayerManager::CropOversizeLayers() {
    Guard g(m_lock);
    const sys::SIZE ds = GetDocumentSize();
    if (ds.cx <= 0 || ds.cy <= 0) return;
    for (const auto& l : m_layers) {
        if (!l || !l->IsOversize()) continue;
        auto cut = [&](const CDIBPtr& d) -> CDIBPtr {
            if (!d) return {};
            const int h = d->GetHeight();
            const RECT r{0, std::max(0, h - static_cast<int>(ds.cy)), std::min<int>(ds.cx, d->GetWidth()), h};
            return CropDIB(d, r);
        };
        if (CDIBPtr image = l->GetImage(0))
            if (CDIBPtr c = cut(image)) l->SetImage(c);
        if (CDIBPtr mask = l->GetMask())
            if (CDIBPtr c = cut(mask)) l->SetMask(c);
    }
}

// ---- linked layers ----

void CEMMultiLayerManager::AttachLinkedLayer(const CDIBPtr& image, const CDIBPtr& mask, std::int32_t opacity,
                                             std::int32_t blendMode) {
    Guard g(m_lock);
    CEMLayerPtr active = GetActiveLayer();
    if (!active) return;
    auto linked = std::make_shared<CEMLayer>(GetArchiveFolder(), nullptr);
    linked->SetImage(image);
    linked->SetOpacity(opacity);
    linked->SetBlendMode(blendMode);
    if (mask) linked->SetMask(mask);
    active->SetLinkedLayer(linked);
}

bool CEMMultiLayerManager::HasLinkedLayer(int index) const {
    Guard g(m_lock);
    return Valid(index) && m_layers[static_cast<std::size_t>(index)]->HasLinkedLayer();
}

int CEMMultiLayerManager::FindFirstLayerWithLinkedLayer() const {
    Guard g(m_lock);
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i)
        if (HasLinkedLayer(i)) return i;
    return -1;
}

CDIBPtr CEMMultiLayerManager::GetLinkedLayerTarget(int index, int target, int level) const {
    Guard g(m_lock);
    if (!Valid(index)) return {};
    auto linked = m_layers[static_cast<std::size_t>(index)]->GetLinkedLayer();
    if (!linked) return {};
    return target == 0 ? linked->GetImage(level) : target == 1 ? linked->GetMask() : CDIBPtr();
}

CDIBPtr CEMMultiLayerManager::GetLinkedLayerTargetRegion(int index, int target, int width, int height,
                                                         const RECT& rect, int level) const {
    Guard g(m_lock);
    if (!Valid(index)) return {};
    auto linked = m_layers[static_cast<std::size_t>(index)]->GetLinkedLayer();
    if (!linked) return {};
    if (target == 0) return linked->GetScaledImageRegion(width, height, rect, level);
    if (target == 1) return linked->GetScaledMaskRegion(width, height, rect);
    return {};
}

LayerMatrix CEMMultiLayerManager::GetLinkedLayerTransform(int index) const {
    Guard g(m_lock);
    return Valid(index) ? m_layers[static_cast<std::size_t>(index)]->GetLinkedLayerTransform() : kIdentityMatrix;
}

void CEMMultiLayerManager::SetLinkedLayerTransform(int index, const LayerMatrix& m) {
    Guard g(m_lock);
    if (!HasLinkedLayer(index)) return;
    Changed(index, 1);
    m_layers[static_cast<std::size_t>(index)]->SetLinkedLayerTransform(m);
}

bool CEMMultiLayerManager::RemoveLinkedLayer(int index) {
    Guard g(m_lock);
    if (!Valid(index)) return false;
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    const bool had = l->HasLinkedLayer();
    l->ClearLinkedLayer();
    Changed(index, 0);
    return had;
}

bool CEMMultiLayerManager::RemoveFirstLinkedLayer() {
    const int i = FindFirstLayerWithLinkedLayer();
    return i >= 0 && RemoveLinkedLayer(i);
}

// ---- liquify state ----

void CEMMultiLayerManager::BeginLiquify(const std::shared_ptr<ILiquifyPreview>& renderer, int index) {
    std::lock_guard<std::mutex> g(m_liquifyLock);
    m_liquify = renderer;
    m_liquifyIndex = index;
}

void CEMMultiLayerManager::EndLiquify() {
    std::lock_guard<std::mutex> g(m_liquifyLock);
    m_liquify.reset();
    m_liquifyIndex = -1;
}

std::shared_ptr<ILiquifyPreview> CEMMultiLayerManager::LiquifyOn(int index) const {
    std::shared_ptr<ILiquifyPreview> renderer;
    int stored = -1;
    {
        std::lock_guard<std::mutex> g(m_liquifyLock);
        renderer = m_liquify.lock();
        stored = m_liquifyIndex;
    }
    if (!renderer || stored < 0 || stored != index || stored >= GetLayerCount()) return {};
    return renderer;
}

bool CEMMultiLayerManager::IsLiquifyingLayer(int index, bool exclude) const {
    return !exclude && LiquifyOn(index) != nullptr;
}

gfx::BitmapPtr CEMMultiLayerManager::GetLiquifyDisplacement(const gfx::Direct2DContextPtr& context, int index,
                                                            const RECT& rect) const {
    auto renderer = LiquifyOn(index);
    if (!renderer || !context) return nullptr;
    return renderer->CopyDisplacementImageToBitmap(context, rect);
}

sys::SIZE CEMMultiLayerManager::GetLiquifySize(int index) const {
    auto renderer = LiquifyOn(index);
    return renderer ? renderer->GetImageSize() : sys::SIZE{0, 0};
}

std::shared_ptr<CEMMultiLayerManager> CEMMultiLayerManager::Clone(int maxWidth, int maxHeight) {
    Guard g(m_lock);
    auto clone = std::make_shared<CEMMultiLayerManager>(m_baseFolder);
    const int w = m_storedWidth, h = m_storedHeight;
    if (w != 0 && h != 0 && !m_layers.empty()) {
        const sys::SIZE s = ComputeDocumentSize();
        m_storedWidth = s.cx;
        m_storedHeight = s.cy;
    }
    int tw = w, th = h;
    if (w != 0 && h != 0) {
        const double scale = std::min(static_cast<double>(maxWidth) / w, static_cast<double>(maxHeight) / h);
        // A bound that is not positive gives no scale: the copy keeps the
        // size. A very small bound still leaves one pixel.
        if (scale > 0) {
            tw = std::max(1, static_cast<int>(w * scale));
            th = std::max(1, static_cast<int>(h * scale));
        }
    }
    for (const auto& l : m_layers) clone->m_layers.push_back(l->CloneResized(tw, th));
    if (m_returnLayer) clone->m_returnLayer = m_returnLayer->CloneResized(tw, th);
    if (m_sourceImage) {
        clone->m_sourceImage = tw > 0 && th > 0 ? ResampleImage(m_sourceImage, tw, th)
                                                : GetDIBFactory()->CloneDIB(m_sourceImage);
    }
    clone->m_sourcePixelFormat = m_sourcePixelFormat;
    clone->m_temporaryIndex = m_temporaryIndex;
    clone->m_editTarget = m_editTarget;
    clone->m_returnTarget = m_returnTarget;
    clone->m_storedWidth = tw;
    clone->m_storedHeight = th;
    return clone;
}

void CEMMultiLayerManager::RasterizeTextLayer(int index, const CDIBPtr& rendered, bool dropEffects) {
    Guard g(m_lock);
    if (!Valid(index) || !rendered || !m_layers[static_cast<std::size_t>(index)]->IsTextLayer()) return;
    const int a = GetActiveLayerIndex();
    CEMLayerPtr text = m_layers[static_cast<std::size_t>(index)];
    // The name the layer shows: its text unless the user renamed it (an
    // empty text keeps the stored name).
    std::string name = text->GetName();
    if (const auto& settings = text->GetTextSettings(); settings && !settings->GetRenamed()) {
        std::string line = settings->GetSingleLineText();
        if (!line.empty()) name = std::move(line);
    }
    CDIBPtr mask = text->GetMask();
    m_layers.erase(m_layers.begin() + index);
    if (InsertLayer(rendered, index, false, 1, 1, nullptr) < 0) {
        m_layers.insert(m_layers.begin() + index, text);  // nothing lost
        return;
    }
    if (mask) SetLayerTarget(mask, index, 1, true);
    const auto& l = m_layers[static_cast<std::size_t>(index)];
    if (!dropEffects) l->EffectValues() = text->EffectValues();
    l->SetName(name);
    l->SetOpacity(text->GetOpacity());
    l->SetBlendMode(text->GetBlendMode());
    l->SetVisible(text->IsVisible());
    l->SetClipped(text->IsClipped());
    l->SetMaskSwitch(text->GetMaskSwitch());
    l->SetMaskFeathering(text->GetMaskFeathering());
    l->SetMaskValueB(text->GetMaskValueB());
    ClearCaches();
    if (a == index) SelectLayer(l, 0);
}

void CEMMultiLayerManager::SetAllLayersVisible(bool visible) {
    Guard g(m_lock);
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        m_layers[i]->SetVisible(visible);
        m_layerCache->InvalidateFrom(1, static_cast<int>(i));
    }
    m_compositeCache->Clear();
}

bool CEMMultiLayerManager::IsAnyOtherLayerVisible(int index) const {
    Guard g(m_lock);
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i)
        if (i != index && m_layers[static_cast<std::size_t>(i)]->IsVisible()) return true;
    return false;
}

bool CEMMultiLayerManager::AreUnlistedLayersNonPixel(const std::vector<int>& indices) const {
    Guard g(m_lock);
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i) {
        const auto& l = m_layers[static_cast<std::size_t>(i)];
        if (std::find(indices.begin(), indices.end(), i) != indices.end()) continue;
        if (!l->IsAdjustmentLayer() && !l->IsTextLayer()) return false;
    }
    return true;
}

bool CEMMultiLayerManager::AreOtherLayersNonPixel(int index) const {
    Guard g(m_lock);
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i) {
        const auto& l = m_layers[static_cast<std::size_t>(i)];
        if (i != index && !l->IsAdjustmentLayer() && !l->IsTextLayer()) return false;
    }
    return true;
}

void CEMMultiLayerManager::InvalidateBlendingCacheFrom(int index, int kind) {
    Guard g(m_lock);
    if (!Valid(index) || !m_layers[static_cast<std::size_t>(index)]->IsClipped()) return;
    for (int j = index - 1; j >= 0; --j)
        if (IsClippingBase(j)) {
            m_layerCache->InvalidateFrom(kind, j);
            return;
        }
}

int CEMMultiLayerManager::FindLowestVisibleLayer(bool bottomTest) const {
    Guard g(m_lock);
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i) {
        const auto& l = m_layers[static_cast<std::size_t>(i)];
        if (!l || !l->IsVisible() || l->IsAdjustmentLayer()) continue;
        if (bottomTest && i == 0) {
            CDIBPtr image = l->GetImage(0);
            if (image && image->GetBitCount() == 64 && !l->GetHighBitDepthDisplay()) continue;
        }
        return i;
    }
    return -1;
}

bool CEMMultiLayerManager::HasAdjustmentAboveNeedingBase(int index) const {
    Guard g(m_lock);
    for (int i = index + 1; Valid(i); ++i) {
        const auto& l = m_layers[static_cast<std::size_t>(i)];
        const std::shared_ptr<CAdjustmentLayerSettings> settings = l->GetAdjustmentSettings();
        if (!settings) return false;
        // An adjustment served by the display conversion decides first.
        if (settings->AcceptsDisplaySource()) return false;
        if (settings->NeedsFullDepthSource()) return true;
    }
    return false;
}

int CEMMultiLayerManager::HitTestLayers(int x, int y) const {
    Guard g(m_lock);
    for (int i = static_cast<int>(m_layers.size()) - 1; i >= 0; --i) {
        const auto& l = m_layers[static_cast<std::size_t>(i)];
        if (!l || !l->IsVisible() || l->IsAdjustmentLayer()) continue;
        if (l->IsTextLayer()) {
            std::uint32_t position = 0;
            const auto& text = l->GetTextSettings();
            if (text && text->HitTestPoint(static_cast<float>(x), static_cast<float>(y), position)) return i;
            continue;
        }
        CDIBPtr image = l->GetImage(0);
        if (!image || x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight()) continue;
        const std::uint8_t* row = image->GetScanLine(image->GetHeight() - 1 - y);
        int alpha = 255;
        if (image->GetBitCount() == 32) alpha = row[x * 4 + 3];
        else if (image->GetBitCount() == 64) alpha = reinterpret_cast<const std::uint16_t*>(row)[x * 4 + 3];
        if (alpha != 0) return i;
    }
    return -1;
}

bool CEMMultiLayerManager::IsSimpleDocument() const {
    Guard g(m_lock);
    if (m_layers.empty()) return true;
    if (CountVisibleLayers() > 1) return false;
    int lowest = -1;
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i)
        if (m_layers[static_cast<std::size_t>(i)]->IsVisible() && !m_layers[static_cast<std::size_t>(i)]->IsAdjustmentLayer()) {
            lowest = i;
            break;
        }
    const int a = GetActiveLayerIndex();
    if (m_layers.size() != 1 && lowest != a) return false;
    CEMLayerPtr active = GetLayer(a);
    if (active && active->GetOpacity() != 100) return false;
    if (active && active->GetMask()) return false;
    return !HasPendingTransforms(false);
}

namespace {

CDIBPtr To32(const CDIBPtr& dib) {
    if (!dib || dib->GetPixelFormat() == kDIB_BGRA32) return dib;
    return ConvertDIBToFormat(dib, kDIB_BGRA32);
}

CDIBPtr To8BitMask(const CDIBPtr& mask) {
    if (!mask || mask->GetPixelFormat() == kDIB_Gray8) return mask;
    return ConvertDIBToFormat(mask, kDIB_Gray8);
}

// Coverage of a layer over the document (8-bit grey, document size): its
// alpha (opaque for 24-bit pixels) through its mask, at its offset.
CDIBPtr LayerCoverage(const CDIBPtr& image, const CDIBPtr& mask, int x, int y, int width, int height) {
    CDIBPtr cover = GetDIBFactory()->GetGrayDIB(width, height);
    if (!cover) return {};
    for (int r = 0; r < height; ++r) std::memset(cover->GetScanLine(r), 0, static_cast<std::size_t>(cover->GetStride()));
    if (!image) return cover;
    const int w = image->GetWidth(), h = image->GetHeight(), bpp = image->GetBitCount();
    for (int sy = 0; sy < h; ++sy) {
        const int ty = y + sy;  // top-down
        if (ty < 0 || ty >= height) continue;
        const std::uint8_t* in = image->GetScanLine(h - 1 - sy);
        const std::uint8_t* m = mask ? mask->GetScanLine(h - 1 - sy) : nullptr;
        std::uint8_t* out = cover->GetScanLine(height - 1 - ty);
        for (int sx = 0; sx < w; ++sx) {
            const int tx = x + sx;
            if (tx < 0 || tx >= width) continue;
            int a = bpp == 32 ? in[sx * 4 + 3] : 255;
            if (m) a = a * m[sx] / 255;
            out[tx] = static_cast<std::uint8_t>(a);
        }
    }
    return cover;
}

// The layer's pixels with its effects drawn in (straight 32-bit, the size
// of `image`), made the way the document renderer makes them: premultiplied,
// turned upright for the effects (they measure angles with y pointing down
// while the bitmaps keep their bottom row first) and turned back. `image`
// itself when the layer has no active effect or the effects cannot run.
CDIBPtr WithLayerEffects(const CEMLayer& layer, const CDIBPtr& image, gfx::Direct2DContextPtr& context) {
    if (!image || layer.EffectValues().empty()) return image;
    const CLayerEffectStack stack = LayerEffectsFromStyleValues(layer.EffectValues());
    if (!stack.AnyActive()) return image;
    if (!context) {
        // The processor composite also runs where the application's graphics
        // manager was never started (saving, command-line work): then a
        // context of its own, so the effects are never silently left out.
        gfx::DeviceContextPtr dc;
        if (!gfx::GetOffscreenD2DContext(context, dc, false))
            context = gfx::CDirect2DManager().CreateDirect2DDeviceContext(false);
        if (!context) return image;
    }
    auto dc = context->GetDeviceContext();
    if (!dc) return image;
    context->BeginDraw();
    CDIBPtr result;
    if (gfx::BitmapPtr source = context->GetD2DBitmapFromDIB(image, false, false, true)) {
        const gfx::SizeU size = source->GetPixelSize();
        const gfx::Matrix3x2F flip{1, 0, 0, -1, 0, static_cast<float>(size.height)};
        gfx::ImagePtr upright = gfx::MakeTransformedImage(source, flip, gfx::InterpolationMode::NearestNeighbor);
        const float opacity = static_cast<float>(layer.GetOpacity()) * 0.01f;
        gfx::EffectPtr effect = stack.Apply(context, upright, 1.0f, size, opacity);
        gfx::BitmapPtr out = effect ? context->GetBlankD2DBitmap(size, gfx::DxgiFormat::B8G8R8A8_UNorm,
                                                                 gfx::BITMAP_OPTIONS_TARGET, false)
                                    : nullptr;
        if (out) {
            gfx::BitmapPtr savedTarget = dc->GetTarget();
            const gfx::Matrix3x2F savedTransform = dc->GetTransform();
            dc->SetTarget(out);
            dc->Clear();
            dc->SetTransform(flip);
            dc->DrawImage(effect, nullptr, nullptr, gfx::InterpolationMode::NearestNeighbor);
            dc->SetTransform(savedTransform);
            dc->SetTarget(savedTarget);
            if (context->EndDraw() >= 0) result = context->GetDIBFromD2DBitmap(out, true);
            return result && result->GetWidth() == image->GetWidth() && result->GetHeight() == image->GetHeight()
                       ? To32(result)
                       : image;
        }
    }
    context->EndDraw();
    return image;
}

}  // namespace

void CEMMultiLayerManager::DropKeptComposite() const {
    Guard g(m_lock);
    ++m_changeCount;
    m_keptComposite = CDIBPtr();
    m_keptKey = CompositeKey{};
}

bool CEMMultiLayerManager::CompositeKey::Matches(const CompositeKey& o) const {
    if (width != o.width || height != o.height || changeCount != o.changeCount ||
        layerCacheGeneration != o.layerCacheGeneration || compositeCacheGeneration != o.compositeCacheGeneration ||
        layers.size() != o.layers.size())
        return false;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Entry& a = layers[i];
        const Entry& b = o.layers[i];
        // The weak handle tells a live layer from a new one at a freed address.
        if (a.raw != b.raw || a.layer.lock().get() != a.raw || b.layer.lock().get() != b.raw ||
            a.revision != b.revision || a.effects != b.effects || a.settings != b.settings)
            return false;
    }
    return true;
}

CEMMultiLayerManager::CompositeKey CEMMultiLayerManager::MakeCompositeKey() const {
    Guard g(m_lock);
    CompositeKey key;
    const sys::SIZE size = GetDocumentSize();
    key.width = size.cx;
    key.height = size.cy;
    key.changeCount = m_changeCount.load();
    key.layerCacheGeneration = m_layerCache->GetGeneration();
    key.compositeCacheGeneration = m_compositeCache->GetGeneration();
    key.layers.reserve(m_layers.size());
    for (const auto& layer : m_layers) {
        CompositeKey::Entry e;
        e.layer = layer;
        e.raw = layer.get();
        if (layer) {
            e.revision = layer->GetRevision();
            e.effects = std::as_const(*layer).EffectValues();
            // Settings objects are shared and can be changed in place: their
            // written form is compared rather than trusted to a revision.
            qel::CXMLNode holder("key");
            if (const auto& a = layer->GetAdjustmentSettings()) a->WriteXml(&holder);
            if (const auto& t = layer->GetTextSettings()) t->WriteXml(&holder);
            if (holder.ChildCount() > 0) qel::CXMLParser::WriteNode(e.settings, &holder);
        }
        key.layers.push_back(std::move(e));
    }
    return key;
}

bool CEMMultiLayerManager::IsCompositeCurrent() const {
    Guard g(m_lock);
    return m_keptComposite && MakeCompositeKey().Matches(m_keptKey);
}

CDIBPtr CEMMultiLayerManager::GetCurrentComposite() const {
    Guard g(m_lock);
    CompositeKey key = MakeCompositeKey();
    if (m_keptComposite && key.Matches(m_keptKey)) return m_keptComposite;
    CDIBPtr drawn = DrawComposite();
    m_keptComposite = drawn;
    m_keptKey = drawn ? std::move(key) : CompositeKey{};
    return drawn;
}

CDIBPtr CEMMultiLayerManager::RenderComposite() const {
    Guard g(m_lock);
    // The key is taken before drawing: a change made meanwhile leaves the
    // kept composite stale rather than wrongly current.
    CompositeKey key = MakeCompositeKey();
    CDIBPtr drawn = DrawComposite();
    m_keptComposite = drawn;
    m_keptKey = drawn ? std::move(key) : CompositeKey{};
    if (!drawn) return drawn;
    CDIBPtr own = GetDIBFactory()->CloneDIB(drawn);
    if (!own) {
        // No room for a second copy: hand over the drawn one and keep nothing.
        m_keptComposite = CDIBPtr();
        m_keptKey = CompositeKey{};
        return drawn;
    }
    return own;
}

CDIBPtr CEMMultiLayerManager::DrawComposite() const {
    Guard g(m_lock);
    ++m_compositeDraws;
    auto factory = GetDIBFactory();
    const sys::SIZE size = GetDocumentSize();
    const int m_width = size.cx, m_height = size.cy;
    if (!factory || m_width <= 0 || m_height <= 0) return {};
    CDIBPtr canvas = factory->GetDIB(m_width, m_height, 32);
    if (!canvas) return {};
    // Cleared on every thread: the first touch of its pages is spread too.
    par::ForRows(m_height, [&](long long r, par::BlockContext&) {
        std::memset(canvas->GetScanLine(static_cast<int>(r)), 0, static_cast<std::size_t>(canvas->GetStride()));
    });
    // The nearest unclipped pixel layer below; its coverage is made when a
    // clipped layer first needs it.
    struct Base {
        CDIBPtr image, mask, coverage;
        int x = 0, y = 0;
    } base;
    // Made when the first layer with effects needs it.
    gfx::Direct2DContextPtr effectContext;
    // Layers are blended a band of rows at a time through as many layers as
    // can go together: until an adjustment needs the canvas as it stands.
    BlendQueue blends(canvas);
    for (const auto& layer : m_layers) {
        if (!layer) continue;
        CDIBPtr mask = layer->GetMaskSwitch() ? To8BitMask(layer->GetMask()) : CDIBPtr();
        const bool clipped = layer->IsClipped() && !layer->IsAdjustmentLayer();
        if (!clipped && !layer->IsAdjustmentLayer()) base = Base{};
        if (!layer->IsVisible()) continue;
        if (layer->IsAdjustmentLayer()) {
            blends.Flush();
            CDIBPtr adjusted = factory->CloneDIB(canvas);
            if (!adjusted || !layer->GetAdjustmentSettings()->Apply(adjusted)) continue;
            BlendParams p;
            p.mode = layer->GetBlendMode();
            p.opacity = layer->GetOpacity();
            p.alphaMode = 0;  // colours only: an adjustment never changes coverage
            // The mask lies over the document; a mask of another size is ignored.
            if (mask && (mask->GetWidth() != m_width || mask->GetHeight() != m_height)) mask = CDIBPtr();
            blends.Add({}, adjusted, mask, p, true);
            continue;
        }
        CDIBPtr raw = layer->GetDisplayImage(m_width, m_height);
        if (!raw) continue;
        // 24-bit pixels are blended as they are (opaque); effects need 32 bits.
        const bool asIs = raw->GetPixelFormat() == kDIB_BGR24 && std::as_const(*layer).EffectValues().empty();
        CDIBPtr image = asIs ? raw : To32(raw);
        if (!image) continue;
        image = WithLayerEffects(*layer, image, effectContext);
        if (mask && (mask->GetWidth() != image->GetWidth() || mask->GetHeight() != image->GetHeight())) mask = CDIBPtr();
        BlendParams p;
        p.mode = layer->GetBlendMode();
        p.opacity = layer->GetOpacity();
        p.alphaMode = 1;
        p.x = static_cast<std::int32_t>(std::lround(layer->GetTransform()[4]));
        p.y = static_cast<std::int32_t>(std::lround(layer->GetTransform()[5]));
        const bool own = image.Get() != raw.Get();
        if (!clipped) {
            // Kept for the layers clipped to this one.
            base = Base{image, mask, CDIBPtr(), p.x, p.y};
            blends.Add({}, image, mask, p, own);
        } else if (base.image) {
            // Only where the base layer covers the document.
            const bool made = !base.coverage;
            if (made) base.coverage = LayerCoverage(base.image, base.mask, base.x, base.y, m_width, m_height);
            if (base.coverage) blends.Add(base.coverage, image, mask, p, own || made);
        }
    }
    blends.Flush();
    return canvas;
}
