#include "common/vezidur/actions/selection_action.h"

#include "common/vezidur/actions/mask_run_length.h"
#include "common/vezidur/actions/selection_mask_support.h"

using qel::CXMLNode;

CSelectionAction::CSelectionAction()
    : CEditAction(kSelectionAction, 2, 0), m_mask(std::make_unique<CSelectionMaskActionSupport>()) {}

CSelectionAction::CSelectionAction(const CDIBPtr& mask)
    : CEditAction(kSelectionAction, 2, 0), m_mask(std::make_unique<CSelectionMaskActionSupport>(mask, true)) {}

CSelectionAction::~CSelectionAction() = default;

const std::string& CSelectionAction::GetMaskText() { return m_mask->GetText(); }

CDIBPtr CSelectionAction::GetMask() {
    const std::string& text = GetMaskText();
    return text.empty() ? CDIBPtr() : CRunLengthEncoding::Decode(text);
}

bool CSelectionAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    const std::string& text = GetMaskText();
    CXMLNode* e = WriteFrame(parent, stepIndex, m_mask->IsBinaryForm() ? 1 : 2, 0);
    if (!e) return false;
    CXMLNode::AddStringChild(e, "Mask", text);
    return true;
}

bool CSelectionAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    const int oldMajor = GetMajorVersion(), oldMinor = GetMinorVersion();
    int step = 0;
    std::string text;
    if (!ReadFrame(element, 2, step) || !CXMLNode::GetStringChild(element, "Mask", text)) {
        // The action stays as it was.
        if (GetMajorVersion() == 0 && GetMinorVersion() == 0) SetVersion(oldMajor, oldMinor);
        return false;
    }
    stepIndex = step;
    m_mask->SetTextAndForm(std::move(text), GetMajorVersion() <= 1);
    return true;
}
