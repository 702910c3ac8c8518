// Effect actions over the artistic, edge and tone filters: blinds, clarity,
// coloured edges, contours, crayon drawing, crosshatch, dauber, edge
// detection, emboss, furry edges, gradient map, glowing edges, negative.
#pragma once

#include <limits>

#include "common/pimage/filters/artistic/blinds_shift.h"
#include "common/pimage/filters/artistic/dauber.h"
#include "common/pimage/filters/artistic/emboss.h"
#include "common/pimage/filters/color/colorize.h"
#include "common/pimage/filters/edges/edge_effects.h"
#include "common/pimage/filters/tone/clarity.h"
#include "common/pimage/filters/tone/gradient_map.h"
#include "common/vezidur/actions/effect_action_template.h"

namespace actions {
inline constexpr int kAnySeed = std::numeric_limits<int>::max();
}

TOLVEX_EFFECT_ACTION(CBlindsAction, CBlindsParams, CBlinds, "Blinds", 12);
TOLVEX_EFFECT_ACTION(CColoredEdgesAction, CColoredEdgesParams, CColoredEdges, "ColoredEdges", 18);
TOLVEX_EFFECT_ACTION(CContoursAction, CContoursParams, CContours, "Contours", 20);
TOLVEX_EFFECT_ACTION(CCrayonDrawingAction, CCrayonDrawingParams, CCrayonDrawing, "CrayonDrawing", 22);
TOLVEX_EFFECT_ACTION(CCrosshatchAction, CCrosshatchParams, CCrosshatch, "Crosshatch", 23);
TOLVEX_EFFECT_ACTION(CDauberAction, CDauberParams, CDauber, "Dauber", 24);
TOLVEX_EFFECT_ACTION(CEdgeDetectAction, CEdgeDetectParams, CEdgeDetect, "EdgeDetect", 28);
TOLVEX_EFFECT_ACTION(CEmbossAction, CEmbossParams, CEmboss, "Emboss", 29);
TOLVEX_EFFECT_ACTION(CFurryEdgesAction, CFurryEdgesParams, CFurryEdges, "FurryEdges", 30);
TOLVEX_EFFECT_ACTION(CGlowingEdgesAction, CGlowingEdgesParams, CGlowingEdges, "GlowingEdges", 31);
TOLVEX_EFFECT_ACTION(CGradientMapAction, CGradientMapParams, CGradientMap, "GradientMap", 32);
TOLVEX_EFFECT_ACTION(CNegativeAction, CNegativeParams, CNegative, "Negative", 36);

// Clarity computes its blur radius from the image it runs on: 2 % of the
// diagonal, at least 1.
class CClarityAction : public actions::CParamEffectAction<CClarityAction, CClarityFilterParams, CClarity> {
public:
    static constexpr std::string_view kScriptName = "Clarity";
    static constexpr int kActionId = 16;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CClarityFilterParams>> Fields();
    static int BlurRadiusFor(int width, int height);

    CDIBPtr Run(CClarity& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
};
