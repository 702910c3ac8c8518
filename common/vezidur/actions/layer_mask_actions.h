// Layer actions that change a layer's mask: remove it, make it plain white
// or black, invert it, build it by pixel targeting, switch it on and off.
#pragma once

#include <string_view>

#include "common/pimage/filters/color/pixel_targeting_mask.h"
#include "common/vezidur/actions/layer_action.h"

class CDeleteLayerMaskAction : public actions::CTargetOnlyLayerAction<CDeleteLayerMaskAction> {
public:
    static constexpr std::string_view kScriptName = "DeleteLayerMask";
    static constexpr int kActionId = 16;
    using CTargetOnlyLayerAction::CTargetOnlyLayerAction;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
};

// A plain mask: white (the layer shows) when hide-all is 0, black when 1.
class CSetLayerMaskTransparentAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "SetLayerMaskTransparent";
    static constexpr int kActionId = 18;
    CSetLayerMaskTransparentAction() : CLayerAction(1, 0) {}
    CSetLayerMaskTransparentAction(int target, int hideAll) : CLayerAction(1, 0, target), m_hideAll(hideAll) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    int GetHideAll() const { return m_hideAll; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;

private:
    int m_hideAll = 1;
};

class CInvertLayerMaskAction : public actions::CTargetOnlyLayerAction<CInvertLayerMaskAction> {
public:
    static constexpr std::string_view kScriptName = "InvertLayerMask";
    static constexpr int kActionId = 21;
    using CTargetOnlyLayerAction::CTargetOnlyLayerAction;
    // The negative of the active layer's edit target becomes its mask.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
};

class CPixelTargetLayerMaskAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "PixelTargetLayerMask";
    static constexpr int kActionId = 23;
    CPixelTargetLayerMaskAction() : CLayerAction(1, 0) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    const PixelTargetingMaskParams& GetStrengths() const { return m_strengths; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // The pixel-targeting mask of the active layer's pixels (of the document
    // rendered through it, for an adjustment layer) becomes its mask.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;

private:
    PixelTargetingMaskParams m_strengths;
};

class CToggleLayerMaskAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "ToggleLayerMask";
    static constexpr int kActionId = 22;
    CToggleLayerMaskAction() : CLayerAction(1, 0) {}
    CToggleLayerMaskAction(int target, int toggle) : CLayerAction(1, 0, target), m_toggle(toggle) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;

private:
    int m_toggle = 1;
};

class CSelectionMaskActionSupport;

// A plain new mask: white when hide-all is 0, black otherwise; a mask the
// layer has already is replaced.
class CAddLayerMaskAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "AddLayerMask";
    static constexpr int kActionId = 4;
    CAddLayerMaskAction() : CLayerAction(1, 0) {}
    CAddLayerMaskAction(int target, int hideAll) : CLayerAction(1, 0, target), m_hideAll(hideAll) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    int GetHideAll() const { return m_hideAll; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;

private:
    int m_hideAll = 0;
};

// A selection mask, carried as its run-length text, becomes the layer's mask
// (resampled to the layer's size).
class CAddLayerMaskFromSelectionAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "AddLayerMaskFromSelection";
    static constexpr int kActionId = 5;
    CAddLayerMaskFromSelectionAction();
    CAddLayerMaskFromSelectionAction(int target, const CDIBPtr& mask);
    ~CAddLayerMaskFromSelectionAction() override;
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
    void ReleaseMaskImage();
    CSelectionMaskActionSupport& GetMaskSupport() { return *m_mask; }

private:
    std::unique_ptr<CSelectionMaskActionSupport> m_mask;
};
