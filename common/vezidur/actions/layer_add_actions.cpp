#include "common/vezidur/actions/layer_add_actions.h"

#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/vezidur/actions/selection_mask_support.h"

using qel::CXMLNode;

namespace {

bool SelectInserted(CEMMultiLayerManager& d, int index) {
    CEMLayerPtr layer = d.GetLayer(index);
    if (!layer) return false;
    d.DeselectAllLayers();
    d.SelectLayer(layer, layer->GetEditTarget());
    return true;
}

}  // namespace

bool CAddEmptyLayerAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                           CEMLayerRenderer*) {
    if (!document) return false;
    return SelectInserted(*document, document->InsertBlankLayer(document->GetActiveLayerIndex()));
}

bool actions::CAdjustmentSettingsHolder::ReadSettings(const CXMLNode* element) {
    const CXMLNode* first = element->ChildAt(0);
    if (!first || !first->HasName()) return false;
    auto settings = CAdjustmentLayerFactory().Create(first->GetName());
    if (!settings || !settings->ReadXml(first)) return false;
    m_settings = std::move(settings);
    return true;
}

CAddAdjustmentLayerAction::CAddAdjustmentLayerAction() : CLayerAction(2, 0) {}

CAddAdjustmentLayerAction::CAddAdjustmentLayerAction(int target,
                                                     const std::shared_ptr<CAdjustmentLayerSettings>& settings,
                                                     const CDIBPtr& mask)
    : CLayerAction(2, 0, target) {
    SetSettings(settings);
    if (!mask.IsEmpty()) m_mask = std::make_unique<CSelectionMaskActionSupport>(mask);
}

CAddAdjustmentLayerAction::~CAddAdjustmentLayerAction() = default;

CDIBPtr CAddAdjustmentLayerAction::GetMask() { return m_mask ? m_mask->GetImage() : CDIBPtr(); }

void CAddAdjustmentLayerAction::ReleaseMaskImage() {
    if (m_mask) m_mask->ReleaseImage();
}

bool CAddAdjustmentLayerAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    if (!m_settings) return false;
    const bool base87 = m_mask && !m_mask->GetText().empty() && !m_mask->IsBinaryForm();
    CXMLNode* e = WriteFrame(parent, stepIndex, base87 ? 2 : 1, 0);
    if (!e || !WriteSettings(e)) return false;
    if (m_mask) CXMLNode::AddStringChild(e, "Mask", m_mask->GetText());
    return WriteTargetLayerIndex(e);
}

bool CAddAdjustmentLayerAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 2, stepIndex) || !ReadSettings(element) || !ReadTargetLayerIndex(element)) return false;
    std::string text;
    if (CXMLNode::GetStringChild(element, "Mask", text)) {
        m_mask = std::make_unique<CSelectionMaskActionSupport>();
        m_mask->SetText(std::move(text));
    }
    return true;
}

bool CAddAdjustmentLayerAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                                CEMLayerRenderer*) {
    if (!document) return false;
    const int index = document->InsertBlankLayer(document->GetActiveLayerIndex());
    CEMLayerPtr layer = document->GetLayer(index);
    if (!layer) return false;
    if (!m_settings) return false;  // the blank layer stays, as a pixel layer
    document->SetAdjustmentSettingsAt(index, m_settings);
    document->RenameAdjustmentLayerToDefault(index);
    SelectInserted(*document, index);
    CDIBPtr mask = GetMask();
    if (mask.IsEmpty()) {
        document->AddActiveLayerMask(true, true);
        return true;
    }
    // The bottom layer's size is the document's.
    CDIBPtr bottom = document->GetLayerTarget(0, 0);
    if (bottom.IsEmpty()) return true;
    if (mask->GetWidth() != bottom->GetWidth() || mask->GetHeight() != bottom->GetHeight()) {
        CResampleParams params;
        params.Width = bottom->GetWidth();
        params.Height = bottom->GetHeight();
        mask = CResample().Apply(mask, params);
    }
    if (!mask.IsEmpty()) document->AddActiveLayerMaskFromDIB(mask, true);
    return true;
}

bool CEditAdjustmentLayerAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    if (!m_settings) return false;
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    return e && WriteSettings(e) && WriteTargetLayerIndex(e);
}

bool CEditAdjustmentLayerAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    return ReadFrame(element, 1, stepIndex) && ReadSettings(element) && ReadTargetLayerIndex(element);
}

bool CEditAdjustmentLayerAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                                 CEMLayerRenderer*) {
    if (!document || !m_settings) return false;
    const int active = document->GetActiveLayerIndex();
    if (!document->IsAdjustmentLayerAt(active)) return false;
    document->SetAdjustmentSettingsAt(active, m_settings);
    return true;
}

std::shared_ptr<CAdjustmentLayerSettings> CEditAdjustmentLayerAction::GetActiveSettings(
    const std::shared_ptr<CEMMultiLayerManager>& document) {
    if (!document) return nullptr;
    const int active = document->GetActiveLayerIndex();
    return document->IsAdjustmentLayerAt(active) ? document->GetAdjustmentSettingsAt(active) : nullptr;
}
