#include "common/vezidur/actions/layer_list_actions.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/pimage/layers/layer_renderer.h"

using qel::CXMLNode;

namespace {

// The document's renderer, or one of our own for the length of a call.
class RendererFor {
public:
    RendererFor(const std::shared_ptr<CEMMultiLayerManager>& document, CEMLayerRenderer* given) : m_use(given) {
        if (!m_use) {
            m_own = std::make_unique<CEMLayerRenderer>();
            m_own->SetDocument(document);
            m_use = m_own.get();
        }
    }
    ~RendererFor() {
        if (m_own) m_own->SetDocument(nullptr);
    }
    CEMLayerRenderer* operator->() const { return m_use; }

private:
    std::unique_ptr<CEMLayerRenderer> m_own;
    CEMLayerRenderer* m_use;
};

bool HasLayer(const CEMMultiLayerManager& d, int index) { return index >= 0 && index < d.GetLayerCount(); }

void SelectWithEditTarget(CEMMultiLayerManager& d, int index) {
    if (CEMLayerPtr layer = d.GetLayer(index)) d.SelectLayer(layer, layer->GetEditTarget());
}

}  // namespace

// ---- blend mode ----

bool CSetLayerBlendModeAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, m_mode < 16 ? 1 : 2, 0);
    if (!e) return false;
    CXMLNode::AddIntChild(e, "BlendMode", m_mode);
    return WriteTargetLayerIndex(e);
}

bool CSetLayerBlendModeAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 2, stepIndex)) return false;
    int mode = 0;
    if (!CXMLNode::GetIntChild(element, "BlendMode", mode) || !IsValidBlendMode(mode, m_mode) ||
        !ReadTargetLayerIndex(element)) {
        m_mode = 0;
        return false;
    }
    return true;
}

bool CSetLayerBlendModeAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                               CEMLayerRenderer*) {
    if (!document) return false;
    document->SetLayerBlendMode(document->GetActiveLayerIndex(), m_mode);
    return true;
}

int CSetLayerBlendModeAction::GetActiveBlendMode(const CEMMultiLayerManager& document) {
    return document.GetLayerBlendMode(document.GetActiveLayerIndex());
}

// ---- name ----

bool CSetLayerNameAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    CXMLNode::AddStringChild(e, "Name", m_name);
    return WriteTargetLayerIndex(e);
}

bool CSetLayerNameAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    std::string name;
    if (!CXMLNode::GetStringChild(element, "Name", name) || name.size() > kMaxNameBytes ||
        !ReadTargetLayerIndex(element)) {
        m_name.clear();
        return false;
    }
    m_name = std::move(name);
    return true;
}

bool CSetLayerNameAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                          CEMLayerRenderer*) {
    if (!document) return false;
    const int active = document->GetActiveLayerIndex();
    document->SetLayerName(m_name, active);
    if (document->IsTextLayerAt(active)) document->SetTextLayerRenamed(m_customName != 0, active);
    return true;
}

std::string CSetLayerNameAction::GetActiveName(const CEMMultiLayerManager& document) {
    return document.GetActiveLayerName();
}

int CSetLayerNameAction::GetActiveNameFlag(const CEMMultiLayerManager& document) {
    const int active = document.GetActiveLayerIndex();
    return document.IsTextLayerAt(active) && document.IsTextLayerRenamed(active) ? 1 : 0;
}

// ---- duplicate ----

bool CDuplicateLayerAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                            CEMLayerRenderer*) {
    if (!document) return false;
    const int copy = document->DuplicateLayer(document->GetActiveLayerIndex());
    if (!HasLayer(*document, copy)) return false;
    document->DeselectAllLayers();
    SelectWithEditTarget(*document, copy);
    return true;
}

// ---- delete ----

namespace {
constexpr std::string_view kDeleteModes[] = {"UseTarget", "AllButTop", "AllButBottom"};
}

std::vector<int> CDeleteLayerAction::LayersToDelete(int count) const {
    std::vector<int> list;
    if (m_mode == kAllButTop) {
        for (int i = 0; i + 1 < count; ++i) list.push_back(i);
    } else if (m_mode == kAllButBottom) {
        for (int i = 1; i < count; ++i) list.push_back(i);
    } else {
        for (int i : m_targets)
            if (i >= 0 && i < count) list.push_back(i);
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return list;
}

bool CDeleteLayerAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    const bool simple = m_mode == kUseTarget && m_targets.size() == 1;
    CXMLNode* e = WriteFrame(parent, stepIndex, simple ? 1 : 2, 0);
    if (!e) return false;
    if (simple) return WriteTargetLayerIndex(e);
    CXMLNode::AddStringChild(e, "TargetLayers", m_mode >= 0 && m_mode <= 2 ? kDeleteModes[m_mode] : "");
    return WriteTargetLayerIndices(e);
}

bool CDeleteLayerAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 2, stepIndex)) return false;
    if (GetMajorVersion() <= 1) {
        m_mode = kUseTarget;
        return ReadTargetLayerIndex(element);
    }
    std::string mode;
    if (!CXMLNode::GetStringChild(element, "TargetLayers", mode)) return false;
    auto it = std::find(std::begin(kDeleteModes), std::end(kDeleteModes), mode);
    if (it == std::end(kDeleteModes)) return false;
    m_mode = static_cast<int>(it - std::begin(kDeleteModes));
    if (!ReadTargetLayerIndices(element, true)) return false;
    // Layer positions are never negative.
    return std::all_of(m_targets.begin(), m_targets.end(), [](int i) { return i >= 0; });
}

bool CDeleteLayerAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                         CEMLayerRenderer*) {
    if (!document) return false;
    const int active = document->GetActiveLayerIndex();
    if (document->IsAdjustmentLayerAt(active)) {
        document->InvalidateBlendingCacheFrom(active, 1);
    } else {
        document->InvalidateBlendingCacheFrom(0, 0);
    }
    const int next = document->DeleteLayer(active);
    return !(next == -1 && document->GetLayerCount() > 0);
}

// ---- move ----

bool CMoveLayerAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    CXMLNode::AddIntChild(e, "Destination", m_destination);
    return WriteTargetLayerIndex(e);
}

bool CMoveLayerAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    int destination = 0;
    if (!CXMLNode::GetIntChild(element, "Destination", destination) || destination < 0) return false;
    m_destination = destination;
    return ReadTargetLayerIndex(element);
}

bool CMoveLayerAction::MoveTo(CEMMultiLayerManager& document, int destination) const {
    const int active = document.GetActiveLayerIndex();
    if (!HasLayer(document, active) || !HasLayer(document, destination)) return false;
    document.MoveLayer(active, destination);
    return true;
}

bool CMoveLayerAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document, CEMLayerRenderer*) {
    return document && MoveTo(*document, m_destination);
}

// ---- flatten ----

bool CFlattenImageAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    return WriteFrame(parent, stepIndex, 1, 0) != nullptr;
}

bool CFlattenImageAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    return ReadFrame(element, 1, stepIndex);
}

bool CFlattenImageAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                          CEMLayerRenderer* renderer) {
    if (!document || document->GetLayerCount() == 0) return false;
    CDIBPtr image = RendererFor(document, renderer)->RenderToDIB();
    if (image.IsEmpty()) return false;
    const std::string name = document->GetLayerName(0);
    document->RemoveAllLayers();
    const int index = document->InsertLayer(image, -1);
    if (!HasLayer(*document, index)) return false;
    document->SetLayerName(name, index);
    SelectWithEditTarget(*document, index);
    return true;
}

// ---- merge down ----

bool CMergeLayerDownAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                            CEMLayerRenderer* renderer) {
    if (!document || document->GetLayerCount() < 2) return false;
    const int active = document->GetActiveLayerIndex();
    if (active < 1 || !HasLayer(*document, active)) return false;
    CDIBPtr merged = RendererFor(document, renderer)->MergeLayers(active, active - 1);
    if (merged.IsEmpty()) return false;
    document->MergeDown(active, merged, CDIBPtr());
    return true;
}

// ---- frequency split ----

bool CFrequencySplitLayerAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    CXMLNode::AddDoubleChild(e, "BlurStrength", m_strength);
    return WriteTargetLayerIndex(e);
}

bool CFrequencySplitLayerAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    float strength = 0;
    if (!CXMLNode::GetFloatChild(element, "BlurStrength", strength) || !(strength >= 0.0f && strength <= kMaxStrength))
        return false;
    m_strength = strength;
    return ReadTargetLayerIndex(element);
}

bool CFrequencySplitLayerAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                                 CEMLayerRenderer*) {
    return document && document->SplitFrequencies(document->GetActiveLayerIndex(), m_strength);
}

// ---- rasterize ----

bool CRasterizeLayerAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    CXMLNode::AddIntChild(e, "RasterizeLayerEffects", m_withEffects);
    return WriteTargetLayerIndex(e);
}

bool CRasterizeLayerAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    int flag = 0;
    if (!CXMLNode::GetIntChild(element, "RasterizeLayerEffects", flag) || (flag != 0 && flag != 1)) return false;
    m_withEffects = flag;
    return ReadTargetLayerIndex(element);
}

bool CRasterizeLayerAction::Apply(CEMMultiLayerManager& document, const CDIBPtr& image) const {
    if (image.IsEmpty()) return false;
    document.RasterizeTextLayer(GetTargetLayerIndex(), image, m_withEffects != 0);
    return true;
}

bool CRasterizeLayerAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                            CEMLayerRenderer* renderer) {
    if (!document) return false;
    const int index = GetTargetLayerIndex() >= 0 ? GetTargetLayerIndex() : document->GetActiveLayerIndex();
    if (!document->IsTextLayerAt(index)) return false;
    CDIBPtr image = RendererFor(document, renderer)->RasterizeTextLayer(index, m_withEffects != 0);
    if (image.IsEmpty()) return false;
    document->RasterizeTextLayer(index, image, m_withEffects != 0);
    return true;
}
