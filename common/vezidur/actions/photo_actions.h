// Effect actions of skin tuning and noise textures: skin tune, turbulence,
// jiggle.
#pragma once

#include "common/pimage/filters/photo/skin_tune.h"
#include "common/pimage/filters/photo/turbulence.h"
#include "common/vezidur/actions/effect_action_template.h"

TOLVEX_EFFECT_ACTION(CSkinTuneAction, CSkinTuneParams, CSkinTune, "SkinTune", 93);
TOLVEX_EFFECT_ACTION(CTurbulenceAction, CTurbulenceParams, CTurbulence, "Turbulence", 94);
TOLVEX_EFFECT_ACTION(CJiggleAction, CJiggleParams, CJiggle, "Jiggle", 95);
