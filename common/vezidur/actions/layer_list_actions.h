// Layer actions that change a layer's blend mode or name, or the layer list:
// duplicate, delete, move, flatten, merge down, frequency split, rasterize.
#pragma once

#include <string>
#include <string_view>

#include "common/vezidur/actions/layer_action.h"

class CSetLayerBlendModeAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "SetLayerBlendMode";
    static constexpr int kActionId = 12;
    CSetLayerBlendModeAction() : CLayerAction(2, 0) {}
    CSetLayerBlendModeAction(int target, int mode) : CLayerAction(2, 0, target), m_mode(mode) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    int GetBlendMode() const { return m_mode; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
    static int GetActiveBlendMode(const CEMMultiLayerManager& document);

private:
    int m_mode = 0;
};

class CSetLayerNameAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "SetLayerName";
    static constexpr int kActionId = 13;
    // Names longer than this are refused when read.
    static constexpr std::size_t kMaxNameBytes = 1024;
    CSetLayerNameAction() : CLayerAction(1, 0) {}
    CSetLayerNameAction(int target, std::string name, int customName)
        : CLayerAction(1, 0, target), m_name(std::move(name)), m_customName(customName) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // Renames the active layer, then stores the custom-name flag when it is
    // a text layer.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
    static std::string GetActiveName(const CEMMultiLayerManager& document);
    static int GetActiveNameFlag(const CEMMultiLayerManager& document);

private:
    std::string m_name;
    int m_customName = 1;
};

class CDuplicateLayerAction : public actions::CTargetOnlyLayerAction<CDuplicateLayerAction> {
public:
    static constexpr std::string_view kScriptName = "DuplicateLayer";
    static constexpr int kActionId = 14;
    using CTargetOnlyLayerAction::CTargetOnlyLayerAction;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
};

class CDeleteLayerAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "DeleteLayer";
    static constexpr int kActionId = 15;
    enum Mode { kUseTarget = 0, kAllButTop = 1, kAllButBottom = 2 };
    CDeleteLayerAction() : CLayerAction(2, 0) {}
    explicit CDeleteLayerAction(std::vector<int> targets) : CLayerAction(2, 0, std::move(targets)) {}
    explicit CDeleteLayerAction(Mode mode) : CLayerAction(2, 0), m_mode(mode) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    bool GetLayerFlag() const override { return true; }
    int GetMode() const { return m_mode; }
    // The layers a step deletes, in ascending order, for a document of
    // `count` layers.
    std::vector<int> LayersToDelete(int count) const;
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // Deletes the active layer.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;

private:
    int m_mode = kUseTarget;
};

class CMoveLayerAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "MoveLayer";
    static constexpr int kActionId = 20;
    CMoveLayerAction() : CLayerAction(1, 0) {}
    CMoveLayerAction(int target, int destination) : CLayerAction(1, 0, target), m_destination(destination) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    int GetDestinationIndex() const override { return m_destination; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // Moves the active layer to the destination; false for a destination
    // outside the layer list.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
    bool MoveTo(CEMMultiLayerManager& document, int destination) const;

private:
    int m_destination = 0;
};

class CFlattenImageAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "FlattenImage";
    static constexpr int kActionId = 3;
    CFlattenImageAction() : CLayerAction(1, 0) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    int GetTargetLayerIndex() const override { return 0; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // One layer holding the composite, named as the bottom layer was.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
};

class CMergeLayerDownAction : public actions::CTargetOnlyLayerAction<CMergeLayerDownAction> {
public:
    static constexpr std::string_view kScriptName = "MergeLayerDown";
    static constexpr int kActionId = 19;
    using CTargetOnlyLayerAction::CTargetOnlyLayerAction;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
};

class CFrequencySplitLayerAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "FrequencySplitLayer";
    static constexpr int kActionId = 24;
    static constexpr float kMaxStrength = 1000.0f;
    CFrequencySplitLayerAction() : CLayerAction(1, 0) {}
    CFrequencySplitLayerAction(int target, float strength) : CLayerAction(1, 0, target), m_strength(strength) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    float GetBlurStrength() const { return m_strength; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;

private:
    float m_strength = 10.0f;
};

class CRasterizeLayerAction : public CLayerAction {
public:
    static constexpr std::string_view kScriptName = "RasterizeLayer";
    static constexpr int kActionId = 35;
    CRasterizeLayerAction() : CLayerAction(1, 0) {}
    CRasterizeLayerAction(int target, int withEffects) : CLayerAction(1, 0, target), m_withEffects(withEffects) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    int GetLayerType() const override { return 31; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // Renders the target text layer (with its effects when the flag is 1)
    // and puts a pixel layer holding that image in its place.
    bool ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                         CEMLayerRenderer* renderer = nullptr) override;
    bool Apply(CEMMultiLayerManager& document, const CDIBPtr& image) const;

private:
    int m_withEffects = 1;
};
