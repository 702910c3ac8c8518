// Effect actions over the distortion, texture, painting, collage, weather,
// look and blur filters: bathroom window, bulge, grain, painting, granite,
// mirror, oil paint, old, collage, pixel explosion, radial waves, rain,
// dramatic, grunge, gloom, photo effect, childhood, shear, solarize,
// sunspot, topography, water, water drops, waves, wind, cartoon, linear,
// radial and zoom blur, sheet metal.
#pragma once

#include "common/pimage/effects/collage.h"
#include "common/pimage/effects/gpu_looks.h"
#include "common/pimage/effects/material_effects.h"
#include "common/pimage/effects/painting.h"
#include "common/pimage/effects/tone_recipes.h"
#include "common/pimage/filters/blur/radial_zoom_blur.h"
#include "common/pimage/filters/distort/displacement_effects.h"
#include "common/pimage/filters/distort/distortion_effects.h"
#include "common/pimage/filters/edges/cartoon_topography.h"
#include "common/pimage/filters/photo/weather_effects.h"
#include "common/pimage/filters/texture/sheet_metal.h"
#include "common/pimage/filters/tone/solarize.h"
#include "common/vezidur/actions/effect_action_template.h"

class CBathroomWindowAction : public actions::CParamEffectAction<CBathroomWindowAction, CBathroomWindowParams, CBathroomWindow> {
public:
    static constexpr std::string_view kScriptName = "BathroomWindow";
    static constexpr int kActionId = 11;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CBathroomWindowParams>> Fields();
    static constexpr int kAlphaPolicy = 2;
};

class CBulgeAction : public actions::CParamEffectAction<CBulgeAction, CBulgeParams, CBulge> {
public:
    static constexpr std::string_view kScriptName = "Bulge";
    static constexpr int kActionId = 13;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CBulgeParams>> Fields();
    static constexpr int kAlphaPolicy = 2;
};

class CGrainAction : public actions::CParamEffectAction<CGrainAction, CGrainParams, CGrain> {
public:
    static constexpr std::string_view kScriptName = "Grain";
    static constexpr int kActionId = 115;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CGrainParams>> Fields();
    CDIBPtr Run(CGrain& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
};

class CPaintingAction : public actions::CParamEffectAction<CPaintingAction, CPaintingParams, CPainting> {
public:
    static constexpr std::string_view kScriptName = "Painting";
    static constexpr int kActionId = 41;
    static std::span<const actions::EffectField<CPaintingParams>> Fields();
    CPaintingAction() = default;
    explicit CPaintingAction(const CFilterParams* params);
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
};

class CGraniteAction : public actions::CParamEffectAction<CGraniteAction, CGraniteParams, CGranite> {
public:
    static constexpr std::string_view kScriptName = "Granite";
    static constexpr int kActionId = 33;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CGraniteParams>> Fields();
};

class CMirrorAction : public actions::CParamEffectAction<CMirrorAction, CMirrorParams, CMirror> {
public:
    static constexpr std::string_view kScriptName = "Mirror";
    static constexpr int kActionId = 35;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CMirrorParams>> Fields();
    static constexpr int kAlphaPolicy = 2;
};

class COilPaintAction : public actions::CParamEffectAction<COilPaintAction, COilPaintParams, COilPaint> {
public:
    static constexpr std::string_view kScriptName = "OilPaint";
    static constexpr int kActionId = 37;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<COilPaintParams>> Fields();
    CDIBPtr Run(COilPaint& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
};

class COldAction : public actions::CParamEffectAction<COldAction, COldParams, COld> {
public:
    static constexpr std::string_view kScriptName = "Old";
    static constexpr int kActionId = 38;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<COldParams>> Fields();
};

class CCollageAction : public actions::CParamEffectAction<CCollageAction, CCollageParams, CCollage> {
public:
    static constexpr std::string_view kScriptName = "Collage";
    static constexpr int kActionId = 17;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CCollageParams>> Fields();
};

class CPixelExplosionAction : public actions::CParamEffectAction<CPixelExplosionAction, CPixelExplosionParams, CPixelExplosion> {
public:
    static constexpr std::string_view kScriptName = "PixelExplosion";
    static constexpr int kActionId = 44;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CPixelExplosionParams>> Fields();
};

class CRadialWavesAction : public actions::CParamEffectAction<CRadialWavesAction, CRadialWavesParams, CRadialWaves> {
public:
    static constexpr std::string_view kScriptName = "RadialWaves";
    static constexpr int kActionId = 46;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CRadialWavesParams>> Fields();
};

class CRainAction : public actions::CParamEffectAction<CRainAction, CRainParams, CRain> {
public:
    static constexpr std::string_view kScriptName = "Rain";
    static constexpr int kActionId = 47;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CRainParams>> Fields();
};

class CDramaticAction : public actions::CParamEffectAction<CDramaticAction, CDramaticParams, CDramatic> {
public:
    static constexpr std::string_view kScriptName = "Dramatic";
    static constexpr int kActionId = 25;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CDramaticParams>> Fields();
};

class CGrungeAction : public actions::CParamEffectAction<CGrungeAction, CGrungeParams, CGrunge> {
public:
    static constexpr std::string_view kScriptName = "Grunge";
    static constexpr int kActionId = 26;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CGrungeParams>> Fields();
};

class CGloomAction : public actions::CParamEffectAction<CGloomAction, CGloomParams, CGloom> {
public:
    static constexpr std::string_view kScriptName = "Gloom";
    static constexpr int kActionId = 113;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CGloomParams>> Fields();
};

class CPhotoEffectAction : public actions::CParamEffectAction<CPhotoEffectAction, CPhotoEffectParams, CPhotoEffect> {
public:
    static constexpr std::string_view kScriptName = "PhotoEffect";
    static constexpr int kActionId = 27;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CPhotoEffectParams>> Fields();
};

class CChildhoodAction : public actions::CParamEffectAction<CChildhoodAction, CChildhoodParams, CChildhood> {
public:
    static constexpr std::string_view kScriptName = "Childhood";
    static constexpr int kActionId = 15;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CChildhoodParams>> Fields();
};

class CShearAction : public actions::CParamEffectAction<CShearAction, CShearParams, CShear> {
public:
    static constexpr std::string_view kScriptName = "Shear";
    static constexpr int kActionId = 50;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CShearParams>> Fields();
};

class CSolarizeAction : public actions::CParamEffectAction<CSolarizeAction, CSolarizeParams, CSolarize> {
public:
    static constexpr std::string_view kScriptName = "Solarize";
    static constexpr int kActionId = 54;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CSolarizeParams>> Fields();
};

class CSunspotAction : public actions::CParamEffectAction<CSunspotAction, CSunspotParams, CSunspot> {
public:
    static constexpr std::string_view kScriptName = "Sunspot";
    static constexpr int kActionId = 56;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CSunspotParams>> Fields();
};

class CTopographyAction : public actions::CParamEffectAction<CTopographyAction, CTopographyParams, CTopography> {
public:
    static constexpr std::string_view kScriptName = "Topography";
    static constexpr int kActionId = 59;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CTopographyParams>> Fields();
};

class CWaterAction : public actions::CParamEffectAction<CWaterAction, CWaterParams, CWater> {
public:
    static constexpr std::string_view kScriptName = "Water";
    static constexpr int kActionId = 60;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CWaterParams>> Fields();
};

class CWaterDropsAction : public actions::CParamEffectAction<CWaterDropsAction, CWaterDropsParams, CWaterDrops> {
public:
    static constexpr std::string_view kScriptName = "WaterDrops";
    static constexpr int kActionId = 61;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CWaterDropsParams>> Fields();
};

class CWavesAction : public actions::CParamEffectAction<CWavesAction, CWavesParams, CWaves> {
public:
    static constexpr std::string_view kScriptName = "Waves";
    static constexpr int kActionId = 62;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CWavesParams>> Fields();
    static constexpr int kAlphaPolicy = 2;
};

class CWindAction : public actions::CParamEffectAction<CWindAction, CWindParams, CWind> {
public:
    static constexpr std::string_view kScriptName = "Wind";
    static constexpr int kActionId = 64;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CWindParams>> Fields();
};

class CCartoonAction : public actions::CParamEffectAction<CCartoonAction, CCartoonParams, CCartoon> {
public:
    static constexpr std::string_view kScriptName = "Cartoon";
    static constexpr int kActionId = 14;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CCartoonParams>> Fields();
};

class CLinearBlurAction : public actions::CParamEffectAction<CLinearBlurAction, CLinearBlurParams, CLinearBlur> {
public:
    static constexpr std::string_view kScriptName = "LinearBlur";
    static constexpr int kActionId = 67;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CLinearBlurParams>> Fields();
    CDIBPtr Run(CLinearBlur& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
};

class CRadialBlurAction : public actions::CParamEffectAction<CRadialBlurAction, CRadialBlurParams, CRadialBlur> {
public:
    static constexpr std::string_view kScriptName = "RadialBlur";
    static constexpr int kActionId = 68;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CRadialBlurParams>> Fields();
};

class CZoomBlurAction : public actions::CParamEffectAction<CZoomBlurAction, CZoomBlurParams, CZoomBlur> {
public:
    static constexpr std::string_view kScriptName = "ZoomBlur";
    static constexpr int kActionId = 70;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CZoomBlurParams>> Fields();
};

class CSheetMetalAction : public actions::CParamEffectAction<CSheetMetalAction, CSheetMetalParams, CSheetMetal> {
public:
    static constexpr std::string_view kScriptName = "SheetMetal";
    static constexpr int kActionId = 51;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CSheetMetalParams>> Fields();
};
