#include "common/pimage/layers/em_multi_layer_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>
// The document's layer properties by index.

using Guard = std::lock_guard<std::recursive_mutex>;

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
        DropRegionPrefixFrom(static_cast<int>(i));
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
void CEMMultiLayerManager::FitLayersToDocument() {
    Guard g(m_lock);
    const sys::SIZE size = GetDocumentSize();
    for (auto& l : m_layers) l->FitToDocument(size.cx, size.cy);
    ClearCaches();
}
bool CEMMultiLayerManager::IsLayerOversize(int index) const {
    Guard g(m_lock);
    return Valid(index) && m_layers[static_cast<std::size_t>(index)]->IsOversize();
}

CEMLayerPtr CEMMultiLayerManager::GetReferenceLayer() const {
    std::lock_guard guard(m_lock);
    for (const auto& l : m_layers)
        if (l && !l->IsOversize()) return l;
    return nullptr;
}

CDIBPtr CEMMultiLayerManager::GetReferenceImage() const {
    const CEMLayerPtr reference = GetReferenceLayer();
    return reference ? reference->GetImage(0) : CDIBPtr();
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

void CEMMultiLayerManager::SetAllLayersVisible(bool visible) {
    Guard g(m_lock);
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        m_layers[i]->SetVisible(visible);
        m_layerCache->InvalidateFrom(1, static_cast<int>(i));
        DropRegionPrefixFrom(static_cast<int>(i));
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
