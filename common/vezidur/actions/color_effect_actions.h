// Colour effect actions whose replay is one filter run: vibrance, dehaze and
// a three-dimensional colour lookup table.
#pragma once

#include "common/pimage/filters/color/color_lut.h"
#include "common/pimage/filters/color/vibrance.h"
#include "common/pimage/filters/photo/dehaze.h"
#include "common/vezidur/actions/effect_action_template.h"

class CVibranceAction : public actions::CParamEffectAction<CVibranceAction, CVibranceParams, CVibrance> {
public:
    static constexpr std::string_view kScriptName = "Vibrance";
    static constexpr int kActionId = 99;
    CVibranceAction() = default;
    // The filter's table cache is never asked for by a replay.
    explicit CVibranceAction(const CFilterParams* params) : CParamEffectAction(params) {
        MutableParams().UseHSLCache = 0;
    }
    static std::span<const actions::EffectField<CVibranceParams>> Fields();
};

TOLVEX_EFFECT_ACTION(CDehazeAction, CDehazeParams, CDehaze, "Dehaze", 114);

// The table: Extent0 x Extent1 x Extent2 grid points of three floats, red
// varying fastest.
class CColorLUTEffectAction : public actions::CParamEffectAction<CColorLUTEffectAction, CColorLUTParams, CColorLUT> {
public:
    static constexpr std::string_view kScriptName = "ColorLUTEffect";
    static constexpr int kActionId = 118;
    // The largest grid a script may hold along an axis.
    static constexpr int kMaxExtent = 129;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CColorLUTParams>> Fields() { return {}; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
};
