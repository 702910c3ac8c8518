// Effect actions over the tile, wave, tone, blur and photo-look filters:
// outline, pencil, Orton, lomo, pixelate, posterize, ripple, scattered
// tiles, colorize, shift, Sobel, stained glass, swirl, threshold, weave,
// Gaussian blur, spread, smart blur, lens blur.
#pragma once

#include "common/pimage/effects/lens_blur.h"
#include "common/pimage/effects/photo_looks.h"
#include "common/pimage/filters/artistic/blinds_shift.h"
#include "common/pimage/filters/artistic/ripple.h"
#include "common/pimage/filters/artistic/spread.h"
#include "common/pimage/filters/artistic/tiles.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/blur/smart_blur.h"
#include "common/pimage/filters/color/colorize.h"
#include "common/pimage/filters/edges/edge_effects.h"
#include "common/pimage/filters/edges/sobel.h"
#include "common/pimage/filters/edges/threshold.h"
#include "common/pimage/filters/tone/posterize.h"
#include "common/vezidur/actions/effect_action_template.h"

TOLVEX_EFFECT_ACTION(COutlineAction, COutlineParams, COutline, "Outline", 40);
TOLVEX_EFFECT_ACTION(CPencilAction, CPencilParams, CPencil, "Pencil", 42);
TOLVEX_EFFECT_ACTION(COrtonAction, COrtonParams, COrton, "Orton", 39);
TOLVEX_EFFECT_ACTION(CLomoAction, CLomoParams, CLomo, "Lomo", 34);
TOLVEX_EFFECT_ACTION(CPixelateAction, CPixelateParams, CPixelate, "Pixelate", 43);
TOLVEX_EFFECT_ACTION(CPosterizeAction, CPosterizeParams, CPosterize, "Posterize", 45);
TOLVEX_EFFECT_ACTION(CRippleAction, CRippleParams, CRipple, "Ripple", 48);
TOLVEX_EFFECT_ACTION(CScatteredTilesAction, CScatteredTilesParams, CScatteredTiles, "ScatteredTiles", 49);
TOLVEX_EFFECT_ACTION(CColorizeAction, CColorizeParams, CColorize, "Colorize", 19);
TOLVEX_EFFECT_ACTION(CShiftAction, CShiftParams, CShift, "Shift", 52);
TOLVEX_EFFECT_ACTION(CSobelAction, CSobelParams, CSobel, "Sobel", 53);
TOLVEX_EFFECT_ACTION(CStainedGlassAction, CStainedGlassParams, CStainedGlass, "StainedGlass", 55);
TOLVEX_EFFECT_ACTION(CThresholdAction, CThresholdParams, CThreshold, "Threshold", 58);
TOLVEX_EFFECT_ACTION(CWeaveAction, CWeaveParams, CWeave, "Weave", 63);
TOLVEX_EFFECT_ACTION(CSpreadAction, CSpreadParams, CSpread, "Spread", 69);
TOLVEX_EFFECT_ACTION(CSmartBlurAction, CSmartBlurParams, CSmartBlur, "SmartBlur", 71);
TOLVEX_EFFECT_ACTION(CLensBlurAction, CLensBlurParams, CLensBlur, "LensBlur", 72);

// Swirl runs the source's alpha channel through the filter as well.
class CSwirlAction : public actions::CParamEffectAction<CSwirlAction, CSwirlParams, CSwirl> {
public:
    static constexpr std::string_view kScriptName = "Swirl";
    static constexpr int kActionId = 57;
    static constexpr int kAlphaPolicy = 2;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CSwirlParams>> Fields();
};

// The Gaussian blur runs on a private copy whose radius follows the step's
// image scaling; the action's own radius never changes.
class CGaussianBlurAction
    : public actions::CParamEffectAction<CGaussianBlurAction, CGaussianBlurParams, CGaussianBlur> {
public:
    static constexpr std::string_view kScriptName = "GaussianBlur";
    static constexpr int kActionId = 66;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CGaussianBlurParams>> Fields();
    CDIBPtr Run(CGaussianBlur& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
};
