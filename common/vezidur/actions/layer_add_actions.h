// Layer actions that add an empty or an adjustment layer above the active
// layer, or change the settings of an adjustment layer.
#pragma once

#include <memory>
#include <string_view>

#include "common/pimage/layers/adjustment_settings.h"
#include "common/vezidur/actions/layer_action.h"

class CSelectionMaskActionSupport;

class CAddEmptyLayerAction : public actions::CTargetOnlyLayerAction<CAddEmptyLayerAction> {
public:
    static constexpr std::string_view kScriptName = "AddEmptyLayer";
    static constexpr int kActionId = 1;
    using CTargetOnlyLayerAction::CTargetOnlyLayerAction;
    // A cleared layer directly above the active one, made active.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
};

namespace actions {

// The settings element of an adjustment layer inside an action element: the
// first child, named after its adjustment type.
class CAdjustmentSettingsHolder {
public:
    std::shared_ptr<CAdjustmentLayerSettings> GetSettings() const { return m_settings; }
    void SetSettings(const std::shared_ptr<CAdjustmentLayerSettings>& s) { m_settings = s ? s->Clone() : nullptr; }
    int TypeId() const { return m_settings ? m_settings->GetTypeId() : 0; }

protected:
    bool WriteSettings(qel::CXMLNode* element) const { return m_settings && m_settings->WriteXml(element); }
    bool ReadSettings(const qel::CXMLNode* element);

    std::shared_ptr<CAdjustmentLayerSettings> m_settings;
};

}  // namespace actions

class CAddAdjustmentLayerAction : public CLayerAction, public actions::CAdjustmentSettingsHolder {
public:
    static constexpr std::string_view kScriptName = "AddAdjustmentLayer";
    static constexpr int kActionId = 6;
    CAddAdjustmentLayerAction();
    CAddAdjustmentLayerAction(int target, const std::shared_ptr<CAdjustmentLayerSettings>& settings,
                              const CDIBPtr& mask = CDIBPtr());
    ~CAddAdjustmentLayerAction() override;
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    int GetLayerType() const override { return TypeId(); }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // An adjustment layer above the active one, sharing the action's
    // settings, with the action's mask (resampled to the document) or a
    // white one.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
    CDIBPtr GetMask();
    void ReleaseMaskImage();

private:
    std::unique_ptr<CSelectionMaskActionSupport> m_mask;
};

class CEditAdjustmentLayerAction : public CLayerAction, public actions::CAdjustmentSettingsHolder {
public:
    static constexpr std::string_view kScriptName = "EditAdjustmentLayer";
    static constexpr int kActionId = 7;
    CEditAdjustmentLayerAction() : CLayerAction(1, 0) {}
    CEditAdjustmentLayerAction(int target, const std::shared_ptr<CAdjustmentLayerSettings>& settings)
        : CLayerAction(1, 0, target) {
        SetSettings(settings);
    }
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    int GetLayerType() const override { return TypeId(); }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // The active adjustment layer takes the action's settings; false for a
    // layer that is no adjustment layer.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
    static std::shared_ptr<CAdjustmentLayerSettings> GetActiveSettings(
        const std::shared_ptr<CEMMultiLayerManager>& document);
};
