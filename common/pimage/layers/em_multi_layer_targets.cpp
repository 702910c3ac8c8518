#include "common/pimage/layers/em_multi_layer_manager.h"

#include <algorithm>
#include <cstring>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
// The document's pixels and masks by index, its linked layers and the
// liquify state.

using Guard = std::lock_guard<std::recursive_mutex>;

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
        if (bitmap) DesaturateForGreyDocument(bitmap);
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
    DropRegionPrefixFrom(index);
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
            DesaturateForGreyDocument(image);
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

gfx::BitmapPtr CEMMultiLayerManager::GetLiquifyDisplacement(const pgpu::Direct2DContextPtr& context, int index,
                                                            const RECT& rect) const {
    auto renderer = LiquifyOn(index);
    if (!renderer || !context) return nullptr;
    return renderer->CopyDisplacementImageToBitmap(context, rect);
}

sys::SIZE CEMMultiLayerManager::GetLiquifySize(int index) const {
    auto renderer = LiquifyOn(index);
    return renderer ? renderer->GetImageSize() : sys::SIZE{0, 0};
}
