// Tone and colour actions: tone curves given as spline nodes, the black and
// white conversion and the colour processor (both through a colour table
// built from their settings).
#pragma once

#include <array>
#include <vector>

#include "common/pimage/filters/color/advanced_black_and_white_params.h"
#include "common/pimage/filters/color/advanced_color_processor.h"
#include "common/pimage/filters/color/color_cube.h"
#include "common/pimage/filters/tone/curves.h"
#include "common/vezidur/actions/effect_action_template.h"

// Curves as node lists in an editor space of Width x Height: x is the input
// level (0 .. Width), y the output level from the top (Height is 0).
class CCurvesAction : public CEffectAction {
public:
    using Nodes = std::vector<qel::CXMLNode::IntPoint>;
    static constexpr std::string_view kScriptName = "Curves";
    static constexpr int kActionId = 74;
    // Sizes of the editor space and node counts a script may hold.
    static constexpr int kMaxSpace = 65535;
    static constexpr std::size_t kMaxNodes = 1024;

    CCurvesAction() : CEffectAction(1, 0, 1) {}
    // Each node list is taken and then sized to its count (added nodes 0, 0).
    CCurvesAction(int width, int height, int rgbCount, const Nodes& rgb, int redCount, const Nodes& red, int greenCount,
                  const Nodes& green, int blueCount, const Nodes& blue);

    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // 0 RGB, 1 red, 2 green, 3 blue.
    const Nodes& GetNodes(int list) const { return m_nodes[static_cast<std::size_t>(list)]; }

    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr RunEffectFilter(CDIBPtr source, const std::shared_ptr<CSelectionMaskCache>& selection,
                            const std::shared_ptr<StepImageScaling>& context) override;

    // The four lookup tables of `levels` entries sampled from the node
    // lists; false (with the reason logged) for a list without nodes or a
    // curve that cannot be sampled.
    bool BuildTables(int levels, CCurvesParams& out) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::array<Nodes, 4> m_nodes;
};

// Builds the colour table of `p` for the source's depth and runs the colour
// table filter with it; empty when the table cannot be built.
CDIBPtr RunColorProcessorCube(CColorCube& filter, const CDIBPtr& source, const CAdvancedColorProcessorParams& p,
                              FilterProgressCallback progress, void* progressUser);

class CBlackAndWhiteAction
    : public actions::CParamEffectAction<CBlackAndWhiteAction, CAdvancedBlackAndWhiteParams, CColorCube> {
public:
    static constexpr std::string_view kScriptName = "BlackAndWhite";
    static constexpr int kActionId = 3;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CAdvancedBlackAndWhiteParams>> Fields() { return {}; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr Run(CColorCube& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
    // The colour processor's settings the conversion runs with (always the
    // black-and-white mode, the tint as a fraction).
    static CAdvancedColorProcessorParams ProcessorParams(const CAdvancedBlackAndWhiteParams& p);
};

class CAdvancedColorProcessorAction
    : public actions::CParamEffectAction<CAdvancedColorProcessorAction, CAdvancedColorProcessorParams, CColorCube> {
public:
    static constexpr std::string_view kScriptName = "AdvancedColorProcessor";
    static constexpr int kActionId = 76;
    static constexpr int kMajorVersion = 2;
    // Values a script may give to the real-valued settings (either sign).
    static constexpr float kMaxMagnitude = 1000.0f;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CAdvancedColorProcessorParams>> Fields() { return {}; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr Run(CColorCube& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
};
