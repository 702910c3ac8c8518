// The action base's element frame, the blend-mode check and the table of
// every action the scripts know.
#include "common/vezidur/actions/edit_action.h"

#include <algorithm>
#include <array>

std::string ActionImageFileName(int index, std::string_view name) {
    return std::to_string(index) + "_" + std::string(name) + ".tif";
}

bool CEditAction::ReadFrame(const qel::CXMLNode* element, std::uint32_t maxMajor, int& stepIndex) {
    std::uint32_t major = 0, minor = 0;
    const bool ok = qel::CheckXMLElementVersion(element, GetScriptName(), maxMajor, major, minor);
    SetVersion(static_cast<int>(major), static_cast<int>(minor));
    if (!ok) return false;
    return qel::CXMLNode::GetIndexAttribute(element, stepIndex);
}

qel::CXMLNode* CEditAction::WriteFrame(qel::CXMLNode* parent, int stepIndex, int major, int minor) const {
    qel::CXMLNode* e = qel::CXMLNode::AddChild(parent, GetScriptName());
    if (!e) return nullptr;
    qel::CXMLNode::SetVersionAttribute(e, static_cast<std::uint32_t>(major), static_cast<std::uint32_t>(minor));
    qel::CXMLNode::AddIndexAttribute(e, stepIndex);
    return e;
}

bool IsValidBlendMode(int value, int& out) {
    if (value < 0 || value > 24) return false;
    out = value;
    return true;
}

namespace {

// script name, class, kind, action id, version, uses selection (-1: not a
// filter-family action).
constexpr std::array<ActionRegistryEntry, 164> kRegistry{{
    {"ExposureBrightness", "CExposureBrightnessAction", 1, 1, 1, 0, 1},
    {"ChannelMixer", "CChannelMixerAction", 1, 2, 1, 0, 1},
    {"BlackAndWhite", "CBlackAndWhiteAction", 1, 3, 1, 0, 1},
    {"ColorHSL", "CColorHSLAction", 1, 4, 1, 0, 1},
    {"Selection", "CSelectionAction", 2, 0, 2, 0, -1},
    {"SelectionFromPixelTargeting", "CSelectionFromPixelTargetingAction", 4, 0, 1, 0, -1},
    {"LuminositySelection", "CLuminositySelectionAction", 5, 0, 1, 0, -1},
    {"MaskFromPixelTargeting", "CMaskFromPixelTargetingAction", 3, 25, 1, 0, -1},
    {"DodgeAndBurn", "CDodgeAndBurnAction", 1, 5, 1, 0, 1},
    {"Saturation", "CSaturationAction", 1, 6, 1, 0, 1},
    {"Blur", "CBlurAction", 1, 7, 1, 0, 1},
    {"Sharpen", "CSharpenAction", 1, 8, 1, 0, 1},
    {"Clone", "CCloneAction", 1, 9, 1, 0, 0},
    {"Repair", "CRepairAction", 1, 10, 1, 1, 0},
    {"BathroomWindow", "CBathroomWindowAction", 1, 11, 1, 0, 1},
    {"Blinds", "CBlindsAction", 1, 12, 1, 0, 1},
    {"Bulge", "CBulgeAction", 1, 13, 1, 0, 1},
    {"Cartoon", "CCartoonAction", 1, 14, 1, 0, 1},
    {"Childhood", "CChildhoodAction", 1, 15, 1, 0, 1},
    {"Clarity", "CClarityAction", 1, 16, 1, 0, 1},
    {"Collage", "CCollageAction", 1, 17, 1, 0, 1},
    {"ColoredEdges", "CColoredEdgesAction", 1, 18, 1, 0, 1},
    {"Colorize", "CColorizeAction", 1, 19, 1, 0, 1},
    {"Contours", "CContoursAction", 1, 20, 1, 0, 1},
    {"Convolve", "CConvolveAction", 1, 21, 1, 0, 1},
    {"CrayonDrawing", "CCrayonDrawingAction", 1, 22, 1, 0, 1},
    {"Crosshatch", "CCrosshatchAction", 1, 23, 1, 0, 1},
    {"Dauber", "CDauberAction", 1, 24, 1, 0, 1},
    {"Dramatic", "CDramaticAction", 1, 25, 1, 0, 1},
    {"Grunge", "CGrungeAction", 1, 26, 1, 0, 1},
    {"Gloom", "CGloomAction", 1, 113, 1, 0, 1},
    {"EdgeDetect", "CEdgeDetectAction", 1, 28, 1, 0, 1},
    {"Emboss", "CEmbossAction", 1, 29, 1, 0, 1},
    {"FurryEdges", "CFurryEdgesAction", 1, 30, 1, 0, 1},
    {"GlowingEdges", "CGlowingEdgesAction", 1, 31, 1, 0, 1},
    {"GradientMap", "CGradientMapAction", 1, 32, 1, 0, 1},
    {"Granite", "CGraniteAction", 1, 33, 1, 0, 1},
    {"Lomo", "CLomoAction", 1, 34, 1, 0, 1},
    {"Mirror", "CMirrorAction", 1, 35, 1, 0, 1},
    {"Negative", "CNegativeAction", 1, 36, 1, 0, 1},
    {"OilPaint", "COilPaintAction", 1, 37, 1, 0, 1},
    {"Old", "COldAction", 1, 38, 1, 0, 1},
    {"Orton", "COrtonAction", 1, 39, 1, 0, 1},
    {"Outline", "COutlineAction", 1, 40, 1, 0, 1},
    {"Painting", "CPaintingAction", 1, 41, 1, 0, 1},
    {"Pencil", "CPencilAction", 1, 42, 1, 0, 1},
    {"PhotoEffect", "CPhotoEffectAction", 1, 27, 1, 0, 1},
    {"Pixelate", "CPixelateAction", 1, 43, 1, 0, 1},
    {"PixelExplosion", "CPixelExplosionAction", 1, 44, 1, 0, 1},
    {"Posterize", "CPosterizeAction", 1, 45, 1, 0, 1},
    {"RadialWaves", "CRadialWavesAction", 1, 46, 1, 0, 1},
    {"Rain", "CRainAction", 1, 47, 1, 0, 1},
    {"Ripple", "CRippleAction", 1, 48, 1, 0, 1},
    {"ScatteredTiles", "CScatteredTilesAction", 1, 49, 1, 0, 1},
    {"Shear", "CShearAction", 1, 50, 1, 0, 1},
    {"SheetMetal", "CSheetMetalAction", 1, 51, 1, 0, 1},
    {"Shift", "CShiftAction", 1, 52, 1, 0, 1},
    {"Sobel", "CSobelAction", 1, 53, 1, 0, 1},
    {"Solarize", "CSolarizeAction", 1, 54, 1, 0, 1},
    {"StainedGlass", "CStainedGlassAction", 1, 55, 1, 0, 1},
    {"Sunspot", "CSunspotAction", 1, 56, 1, 0, 1},
    {"Swirl", "CSwirlAction", 1, 57, 1, 0, 1},
    {"Threshold", "CThresholdAction", 1, 58, 1, 0, 1},
    {"Topography", "CTopographyAction", 1, 59, 1, 0, 1},
    {"Water", "CWaterAction", 1, 60, 1, 0, 1},
    {"WaterDrops", "CWaterDropsAction", 1, 61, 1, 0, 1},
    {"Waves", "CWavesAction", 1, 62, 1, 0, 1},
    {"Weave", "CWeaveAction", 1, 63, 1, 0, 1},
    {"Wind", "CWindAction", 1, 64, 1, 0, 1},
    {"UnsharpMask", "CUnsharpMaskAction", 1, 65, 1, 0, 1},
    {"GaussianBlur", "CGaussianBlurAction", 1, 66, 1, 0, 1},
    {"LinearBlur", "CLinearBlurAction", 1, 67, 1, 0, 1},
    {"RadialBlur", "CRadialBlurAction", 1, 68, 1, 0, 1},
    {"Spread", "CSpreadAction", 1, 69, 1, 0, 1},
    {"ZoomBlur", "CZoomBlurAction", 1, 70, 1, 0, 1},
    {"SmartBlur", "CSmartBlurAction", 1, 71, 1, 0, 1},
    {"LensBlur", "CLensBlurAction", 1, 72, 1, 0, 1},
    {"TiltShift", "CTiltShiftAction", 1, 73, 1, 0, 1},
    {"Curves", "CCurvesAction", 1, 74, 1, 0, 1},
    {"SplitTone", "CSplitToneAction", 1, 75, 1, 0, 1},
    {"AdvancedColorProcessor", "CAdvancedColorProcessorAction", 1, 76, 2, 0, 1},
    {"Vignette", "CVignetteAction", 1, 77, 1, 0, 1},
    {"Despeckle", "CDespeckleAction", 1, 78, 1, 0, 1},
    {"Median", "CMedianAction", 1, 79, 1, 0, 1},
    {"PyramidNLMDenoise", "CPyramidNLMDenoiseAction", 1, 80, 2, 0, 1},
    {"AddNoise", "CAddNoiseAction", 1, 81, 1, 0, 1},
    {"RedEye", "CRedEyeAction", 1, 82, 1, 0, 0},
    {"Flip", "CFlipAction", 1, 83, 1, 0, 0},
    {"ColorCast", "CColorCastAction", 1, 84, 1, 0, 1},
    {"ExposureAuto", "CExposureAutoAction", 1, 85, 1, 0, 1},
    {"LCEOneStep", "CLCEOneStepAction", 1, 86, 1, 0, 1},
    {"LCESimple", "CLCESimpleAction", 1, 87, 1, 0, 1},
    {"LCEZevodOD", "CLCEZevodODAction", 1, 88, 1, 0, 1},
    {"LCELightCurve", "CLCELightCurveAction", 1, 89, 1, 0, 1},
    {"ExposureLevels", "CExposureLevelsAction", 1, 90, 1, 0, 1},
    {"PerspectiveCorrection", "CPerspectiveCorrectionAction", 1, 91, 1, 0, 0},
    {"RotateAngle", "CRotateAngleAction", 1, 92, 1, 0, 0},
    {"AddLayerMaskFromSelection", "CAddLayerMaskFromSelectionAction", 3, 5, 2, 0, -1},
    {"SmartFill", "CSmartFillAction", 1, 116, 1, 0, 1},
    {"SkinTune", "CSkinTuneAction", 1, 93, 1, 0, 1},
    {"Turbulence", "CTurbulenceAction", 1, 94, 1, 0, 1},
    {"Jiggle", "CJiggleAction", 1, 95, 1, 0, 1},
    {"DistortionCorrection", "CDistortionCorrectionAction", 1, 96, 1, 0, 0},
    {"LensCorrection", "CLensCorrectionAction", 1, 117, 1, 0, 0},
    {"ChromaticAberration", "CChromaticAberrationAction", 1, 97, 1, 0, 1},
    {"Crop", "CCropAction", 1, 98, 1, 0, 0},
    {"Vibrance", "CVibranceAction", 1, 99, 1, 0, 1},
    {"Resize", "CResizeAction", 1, 100, 1, 0, 0},
    {"Watermark", "CWatermarkAction", 1, 101, 2, 0, 0},
    {"Text", "CTextAction", 1, 102, 2, 0, 0},
    {"Border", "CBorderAction", 1, 103, 1, 0, 0},
    {"Dehaze", "CDehazeAction", 1, 114, 1, 0, 1},
    {"MoveFunction", "CMoveFunctionAction", 3, 17, 2, 0, -1},
    {"AirBrush", "CAirBrushAction", 1, 105, 1, 0, 1},
    {"EraserBrush", "CEraserBrushAction", 1, 106, 1, 0, 1},
    {"RectangleFunction", "CRectangleFunctionAction", 1, 107, 1, 0, 1},
    {"GradientFunction", "CGradientFunctionAction", 1, 108, 1, 0, 1},
    {"EllipseFunction", "CEllipseFunctionAction", 1, 109, 1, 0, 1},
    {"LineFunction", "CLineFunctionAction", 1, 110, 1, 0, 1},
    {"PolygonFunction", "CPolygonFunctionAction", 1, 111, 1, 0, 1},
    {"BezierFunction", "CBezierFunctionAction", 1, 112, 1, 0, 1},
    {"AddLayer", "CAddLayerAction", 3, 2, 1, 0, -1},
    {"AddEmptyLayer", "CAddEmptyLayerAction", 3, 1, 1, 0, -1},
    {"AddLayerMask", "CAddLayerMaskAction", 3, 4, 1, 0, -1},
    {"SetLayerVisibility", "CSetLayerVisibilityAction", 3, 8, 1, 0, -1},
    {"SetAllLayerVisibility", "CSetAllLayerVisibilityAction", 3, 36, 1, 0, -1},
    {"DuplicateLayer", "CDuplicateLayerAction", 3, 14, 1, 0, -1},
    {"DeleteLayer", "CDeleteLayerAction", 3, 15, 2, 0, -1},
    {"DeleteLayerMask", "CDeleteLayerMaskAction", 3, 16, 1, 0, -1},
    {"AddAdjustmentLayer", "CAddAdjustmentLayerAction", 3, 6, 2, 0, -1},
    {"EditAdjustmentLayer", "CEditAdjustmentLayerAction", 3, 7, 1, 0, -1},
    {"FillFunction", "CFillFunctionAction", 1, 104, 2, 0, 1},
    {"SetLayerClipping", "CSetLayerClippingAction", 3, 9, 1, 0, -1},
    {"SetLayerOpacity", "CSetLayerOpacityAction", 3, 10, 1, 0, -1},
    {"SetLayerMaskFeathering", "CSetLayerMaskFeatheringAction", 3, 11, 1, 0, -1},
    {"SetLayerEffectBevel", "CSetLayerEffectBevelAction", 3, 26, 1, 0, -1},
    {"SetLayerEffectBlur", "CSetLayerEffectBlurAction", 3, 27, 1, 0, -1},
    {"SetLayerEffectDropShadow", "CSetLayerEffectDropShadowAction", 3, 28, 1, 0, -1},
    {"SetLayerEffectInnerGlow", "CSetLayerEffectInnerGlowAction", 3, 29, 1, 0, -1},
    {"SetLayerEffectInnerShadow", "CSetLayerEffectInnerShadowAction", 3, 30, 1, 0, -1},
    {"SetLayerEffectOutline", "CSetLayerEffectOutlineAction", 3, 31, 1, 0, -1},
    {"ResetLayerEffects", "CResetLayerEffectsAction", 3, 37, 1, 0, -1},
    {"SetLayerEffects", "CSetLayerEffectsAction", 3, 32, 1, 0, -1},
    {"SetLayerEffectActive", "CSetLayerEffectActiveAction", 3, 38, 1, 0, -1},
    {"SetLayerBlendMode", "CSetLayerBlendModeAction", 3, 12, 2, 0, -1},
    {"SetLayerName", "CSetLayerNameAction", 3, 13, 1, 0, -1},
    {"SetLayerMaskTransparent", "CSetLayerMaskTransparentAction", 3, 18, 1, 0, -1},
    {"FlattenImage", "CFlattenImageAction", 3, 3, 1, 0, -1},
    {"MergeLayerDown", "CMergeLayerDownAction", 3, 19, 1, 0, -1},
    {"MoveLayer", "CMoveLayerAction", 3, 20, 1, 0, -1},
    {"InvertLayerMask", "CInvertLayerMaskAction", 3, 21, 1, 0, -1},
    {"PixelTargetLayerMask", "CPixelTargetLayerMaskAction", 3, 23, 1, 0, -1},
    {"FrequencySplitLayer", "CFrequencySplitLayerAction", 3, 24, 1, 0, -1},
    {"Grain", "CGrainAction", 1, 115, 1, 0, 1},
    {"ColorLUTEffect", "CColorLUTEffectAction", 1, 118, 1, 0, 1},
    {"Filter_Plug-In", "CFilterPlugInAction", 1, 119, 1, 0, 1},
    {"ToggleLayerMask", "CToggleLayerMaskAction", 3, 22, 1, 0, -1},
    {"ExpandCanvas", "CResizeCanvasAction", 1, 120, 1, 0, 0},
    {"AddTextLayer", "CAddTextLayerAction", 3, 33, 1, 0, -1},
    {"EditTextLayer", "CEditTextLayerAction", 3, 34, 1, 0, -1},
    {"RasterizeLayer", "CRasterizeLayerAction", 3, 35, 1, 0, -1},
    {"AutoAlignLayers", "CAutoAlignLayersAction", 1, 121, 1, 0, 0},
    {"FocusBlendLayers", "CFocusBlendLayersAction", 1, 122, 1, 0, 0},
    {"HDRBlendLayers", "CHDRBlendLayersAction", 1, 123, 1, 0, 0},
}};

}  // namespace

std::span<const ActionRegistryEntry> ActionRegistryTable() { return kRegistry; }

const ActionRegistryEntry* FindActionRegistryEntry(std::string_view scriptName) {
    auto it = std::find_if(kRegistry.begin(), kRegistry.end(),
                           [&](const ActionRegistryEntry& e) { return e.scriptName == scriptName; });
    return it == kRegistry.end() ? nullptr : &*it;
}

CEditActionFactory::~CEditActionFactory() = default;

CEditActionPtr CEditActionFactory::FindClassFactory(std::string_view scriptName) const {
    auto it = m_classes.find(std::string(scriptName));
    return it == m_classes.end() ? CEditActionPtr() : it->second->Create();
}

int CEditActionFactory::CreateAction(const qel::CXMLNode* element, CEditActionPtr& action, int& stepIndex,
                                     IActionImageReader* reader) const {
    action.reset();
    if (!element || !element->HasName() || element->GetName().empty()) return 1;
    CEditActionPtr made = FindClassFactory(element->GetName());
    if (!made) return 1;
    if (!made->ReadParams(element, stepIndex, reader)) return 2;
    action = std::move(made);
    return 0;
}
