#include "common/pimage/layers/em_layer.h"

#include <algorithm>
#include <utility>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/filters/transform/transform.h"
#include "common/pimage/layers/layer_effects.h"

LayerMatrix ToBottomUpMatrix(const LayerMatrix& m, float h, float H) {
    return LayerMatrix{m[0], -m[1], -m[2], m[3], m[4] + h * m[2], H - h * m[3] - m[5]};
}

CEMLayer::CEMLayer(std::filesystem::path archiveFolder, std::shared_ptr<LayerCameraSettings> camera)
    : m_camera(std::move(camera)), m_archiveFolder(std::move(archiveFolder)) {}

CEMLayer::~CEMLayer() = default;

CDIBPtr CEMLayer::GetImage(int level) const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    if (auto* a = LoadedArchive()) return a->GetImage(level);
    return m_imageHolder.GetDisplayImage(level);
}
CDIBPtr CEMLayer::GetScaledImage(int width, int height, int level) const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    if (auto* a = LoadedArchive()) return a->GetScaledImage(width, height, level);
    return m_imageHolder.GetScaledImage(sys::SIZE{width, height}, level);
}
CDIBPtr CEMLayer::GetScaledImageRegion(int width, int height, const RECT& rect, int level) const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    if (auto* a = LoadedArchive()) return a->GetScaledImageRegion(width, height, rect, level);
    return m_imageHolder.GetScaledRegion(sys::SIZE{width, height}, rect, level);
}
CDIBPtr CEMLayer::GetResidentImage(int level) const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    return m_imageHolder.GetDisplayImage(level);
}
CDIBPtr CEMLayer::GetImageThumbnail(int bound) const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    return m_imageHolder.GetPreview(bound);
}
CDIBPtr CEMLayer::GetProcessedImage() const {
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    return m_imageHolder.GetSpareVersion();
}
void CEMLayer::SetProcessedImage(const CDIBPtr& dib) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    m_imageHolder.SetSpareVersion(dib);
}
void CEMLayer::SetImage(const CDIBPtr& dib, bool dropCache) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    m_imageHolder.SetImage(dib, dropCache ? 1 : 0);
}

CDIBPtr CEMLayer::GetMask() const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    if (auto* a = LoadedArchive()) return a->GetMask();
    return m_maskHolder.GetImage();
}
CDIBPtr CEMLayer::GetScaledMask(int width, int height) const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    if (auto* a = LoadedArchive()) return a->GetScaledMask(width, height);
    return m_maskHolder.GetScaledImage(sys::SIZE{width, height}, 0);
}
CDIBPtr CEMLayer::GetScaledMaskRegion(int width, int height, const RECT& rect) const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    if (!m_maskSwitch) return {};
    if (auto* a = LoadedArchive()) return a->GetScaledMaskRegion(width, height, rect);
    return m_maskHolder.GetScaledRegion(sys::SIZE{width, height}, rect, 0);
}
CDIBPtr CEMLayer::GetResidentMask() const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    return m_maskHolder.GetImage();
}
CDIBPtr CEMLayer::GetMaskThumbnail(int bound) const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    return m_maskHolder.GetPreview(bound);
}
CDIBPtr CEMLayer::GetProcessedMask() const {
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    return m_maskHolder.GetSpareVersion();
}
void CEMLayer::SetProcessedMask(const CDIBPtr& dib) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    m_maskHolder.SetSpareVersion(dib);
}
void CEMLayer::SetMask(const CDIBPtr& dib, bool dropCache) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_maskLock);
    if (!m_maskHolder.GetImage()) m_maskSwitch = 1;
    m_maskHolder.SetImage(dib, dropCache ? 1 : 0);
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
    CDIBPtr image = m_imageHolder.GetImage();
    return image && image->GetBitCount() == 64 ? m_highBitDepthDisplay : 1;
}
void CEMLayer::SetHighBitDepthDisplay(std::int32_t flag) {
    RevisionBump bump{*this};
    std::lock_guard<std::recursive_mutex> g(m_imageLock);
    m_highBitDepthDisplay = flag;
    m_imageHolder.SetScalingFilterOption(flag);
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
        if (CDIBPtr p = Placeholder(m_imageHolder.GetImage())) m_imageHolder.SetImage(p, 0);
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
        if (CDIBPtr p = Placeholder(m_imageHolder.GetImage())) m_imageHolder.SetImage(p, 0);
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
