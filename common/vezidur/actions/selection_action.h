// CSelectionAction: a change of the image's selection, held as the mask's
// run-length text (made on a task when the action is made from a mask).
#pragma once

#include <memory>
#include <string_view>

#include "common/vezidur/actions/edit_action.h"

class CSelectionMaskActionSupport;

class CSelectionAction : public CEditAction {
public:
    static constexpr std::string_view kScriptName = "Selection";
    CSelectionAction();
    // The mask's pixels are copied; the caller may change its mask at once.
    explicit CSelectionAction(const CDIBPtr& mask);
    ~CSelectionAction() override;

    std::string_view GetScriptName() const override { return kScriptName; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;

    const std::string& GetMaskText();
    // The mask decoded from the text (a new bitmap), or empty.
    CDIBPtr GetMask();
    bool IsEmpty() { return GetMaskText().empty(); }

private:
    std::unique_ptr<CSelectionMaskActionSupport> m_mask;
};
