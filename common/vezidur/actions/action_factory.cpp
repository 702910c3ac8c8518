// The registry's constructor: every action class of this build under its
// script name, in the order of the registry table.
#include "common/vezidur/actions/adjustment_actions.h"
#include "common/vezidur/actions/canvas_actions.h"
#include "common/vezidur/actions/color_effect_actions.h"
#include "common/vezidur/actions/edit_action.h"
#include "common/vezidur/actions/effect_actions_a.h"
#include "common/vezidur/actions/effect_actions_b.h"
#include "common/vezidur/actions/effect_actions_c.h"
#include "common/vezidur/actions/effect_actions_d.h"
#include "common/vezidur/actions/exposure_actions.h"
#include "common/vezidur/actions/geometry_actions.h"
#include "common/vezidur/actions/image_selection_actions.h"
#include "common/vezidur/actions/layer_add_actions.h"
#include "common/vezidur/actions/lens_actions.h"
#include "common/vezidur/actions/layer_effect_actions.h"
#include "common/vezidur/actions/layer_list_actions.h"
#include "common/vezidur/actions/layer_mask_actions.h"
#include "common/vezidur/actions/layer_property_actions.h"
#include "common/vezidur/actions/noise_geometry_actions.h"
#include "common/vezidur/actions/photo_actions.h"
#include "common/vezidur/actions/selection_action.h"
#include "common/vezidur/actions/tone_color_actions.h"

CEditActionFactory::CEditActionFactory() {
    Register<CExposureBrightnessAction>();
    Register<CChannelMixerAction>();
    Register<CExposureAutoAction>();
    Register<CExposureLevelsAction>();
    Register<CPerspectiveCorrectionAction>();
    Register<CRotateAngleAction>();
    Register<CDistortionCorrectionAction>();
    Register<CChromaticAberrationAction>();
    Register<CLensCorrectionAction>();
    Register<CCropAction>();
    Register<CResizeAction>();
    Register<CResizeCanvasAction>();
    Register<CVibranceAction>();
    Register<CDehazeAction>();
    Register<CColorLUTEffectAction>();
    Register<CTiltShiftAction>();
    Register<CColorCastAction>();
    Register<CColorHSLAction>();
    Register<CSplitToneAction>();
    Register<CCurvesAction>();
    Register<CBlackAndWhiteAction>();
    Register<CAdvancedColorProcessorAction>();
    Register<CVignetteAction>();
    Register<CRedEyeAction>();
    Register<CDespeckleAction>();
    Register<CMedianAction>();
    Register<CAddNoiseAction>();
    Register<CFlipAction>();
    Register<CSkinTuneAction>();
    Register<CTurbulenceAction>();
    Register<CJiggleAction>();
    Register<CSelectionAction>();
    Register<CSelectionFromPixelTargetingAction>();
    Register<CLuminositySelectionAction>();
    Register<CBlindsAction>();
    Register<CClarityAction>();
    Register<CColoredEdgesAction>();
    Register<CContoursAction>();
    Register<CCrayonDrawingAction>();
    Register<CCrosshatchAction>();
    Register<CDauberAction>();
    Register<CEdgeDetectAction>();
    Register<CEmbossAction>();
    Register<CFurryEdgesAction>();
    Register<CGlowingEdgesAction>();
    Register<CGradientMapAction>();
    Register<CNegativeAction>();
    Register<COutlineAction>();
    Register<CPencilAction>();
    Register<COrtonAction>();
    Register<CLomoAction>();
    Register<CPixelateAction>();
    Register<CPosterizeAction>();
    Register<CRippleAction>();
    Register<CScatteredTilesAction>();
    Register<CColorizeAction>();
    Register<CShiftAction>();
    Register<CSobelAction>();
    Register<CStainedGlassAction>();
    Register<CSwirlAction>();
    Register<CThresholdAction>();
    Register<CWeaveAction>();
    Register<CGaussianBlurAction>();
    Register<CSpreadAction>();
    Register<CSmartBlurAction>();
    Register<CLensBlurAction>();
    Register<CUnsharpMaskAction>();
    Register<CConvolveAction>();
    Register<CBathroomWindowAction>();
    Register<CBulgeAction>();
    Register<CGrainAction>();
    Register<CPaintingAction>();
    Register<CGraniteAction>();
    Register<CMirrorAction>();
    Register<COilPaintAction>();
    Register<COldAction>();
    Register<CCollageAction>();
    Register<CPixelExplosionAction>();
    Register<CRadialWavesAction>();
    Register<CRainAction>();
    Register<CDramaticAction>();
    Register<CGrungeAction>();
    Register<CGloomAction>();
    Register<CPhotoEffectAction>();
    Register<CChildhoodAction>();
    Register<CShearAction>();
    Register<CSolarizeAction>();
    Register<CSunspotAction>();
    Register<CTopographyAction>();
    Register<CWaterAction>();
    Register<CWaterDropsAction>();
    Register<CWavesAction>();
    Register<CWindAction>();
    Register<CCartoonAction>();
    Register<CLinearBlurAction>();
    Register<CRadialBlurAction>();
    Register<CZoomBlurAction>();
    Register<CSheetMetalAction>();
    Register<CAddEmptyLayerAction>();
    Register<CAddAdjustmentLayerAction>();
    Register<CEditAdjustmentLayerAction>();
    Register<CDuplicateLayerAction>();
    Register<CDeleteLayerAction>();
    Register<CSetLayerVisibilityAction>();
    Register<CSetAllLayerVisibilityAction>();
    Register<CSetLayerClippingAction>();
    Register<CSetLayerOpacityAction>();
    Register<CSetLayerMaskFeatheringAction>();
    Register<CSetLayerBlendModeAction>();
    Register<CSetLayerNameAction>();
    Register<CFlattenImageAction>();
    Register<CMergeLayerDownAction>();
    Register<CMoveLayerAction>();
    Register<CFrequencySplitLayerAction>();
    Register<CRasterizeLayerAction>();
    Register<CDeleteLayerMaskAction>();
    Register<CSetLayerMaskTransparentAction>();
    Register<CInvertLayerMaskAction>();
    Register<CPixelTargetLayerMaskAction>();
    Register<CToggleLayerMaskAction>();
    Register<CAddLayerMaskAction>();
    Register<CAddLayerMaskFromSelectionAction>();
    Register<CSetLayerEffectBevelAction>();
    Register<CSetLayerEffectBlurAction>();
    Register<CSetLayerEffectDropShadowAction>();
    Register<CSetLayerEffectInnerGlowAction>();
    Register<CSetLayerEffectInnerShadowAction>();
    Register<CSetLayerEffectOutlineAction>();
    Register<CSetLayerEffectActiveAction>();
    Register<CResetLayerEffectsAction>();
    Register<CSetLayerEffectsAction>();
}
