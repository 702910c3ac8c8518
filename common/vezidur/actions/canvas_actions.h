// Crop, resize and canvas-size actions. A script recorded on one image is
// replayed on others, so each maps its recorded pixel values onto the image
// in hand (and onto the scaling the replaying step applied).
#pragma once

#include "common/pimage/effects/expand_image.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/vezidur/actions/effect_action_template.h"

// A crop as recorded: the rectangle and the whole image it was cut from.
class CCropActionParams : public CFilterParamsT<CCropActionParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    RECT Crop{0, 0, 0, 0};
    RECT Full{0, 0, 0, 0};
};

// The crop rectangle for an image of `size`: its centre moved in proportion,
// its size kept (or scaled as the step scaled the image), then shifted into
// the image and clipped. False when a side of `size` is not positive.
bool MapCropRect(const CCropActionParams& params, sys::SIZE size, const StepImageScaling* scaling,
                 CCropActionParams& out);

class CCropAction : public actions::CParamEffectAction<CCropAction, CCropActionParams, CCrop> {
public:
    static constexpr std::string_view kScriptName = "Crop";
    static constexpr int kActionId = 98;
    static constexpr int kUsesSelection = 0;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CCropActionParams>> Fields() { return {}; }
    bool AppliesToAllLayers() const override { return true; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr Run(CCrop& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
};

// The resize dialog's settings.
class CResizeParams : public CFilterParamsT<CResizeParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Mode = 0;  // 0 pixels, 1 percent, 2 print size
    float PixelWidth = 0, PixelHeight = 0;
    float PercentWidth = 100, PercentHeight = 100;
    float ActualWidth = 0, ActualHeight = 0;  // in units
    float UnitRatio = 1;                      // units to the resolution's unit
    int Resolution = 72;                      // pixels per unit
    int Filter = 5;                           // the resampling method
    int Sharpen = 0;
};

// The largest size a resize of a bpp x width x height image may make.
sys::SIZE GetMaxResizeSize(int bpp, int width, int height);
// The size the settings give for `image`, within `maximum` and at least 3 x 3;
// false (size untouched) for an unknown mode.
bool ComputeResizedSize(sys::SIZE image, sys::SIZE maximum, const CResizeParams& p, sys::SIZE& size);

class CResizeAction : public actions::CParamEffectAction<CResizeAction, CResizeParams, CResample> {
public:
    static constexpr std::string_view kScriptName = "Resize";
    static constexpr int kActionId = 100;
    static constexpr int kUsesSelection = 0;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CResizeParams>> Fields();
    bool AppliesToAllLayers() const override { return true; }
    bool AppliesToSelection() const override { return true; }
    CDIBPtr Run(CResample& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
    // The resample settings of a run on `source`.
    CResampleParams ResampleParams(const CDIBPtr& source) const;
};

class CResizeCanvasAction : public actions::CParamEffectAction<CResizeCanvasAction, CResizeCanvasParams, CExpandImage> {
public:
    static constexpr std::string_view kScriptName = "ExpandCanvas";
    static constexpr int kActionId = 120;
    static constexpr int kUsesSelection = 0;
    using CParamEffectAction::CParamEffectAction;
    static std::span<const actions::EffectField<CResizeCanvasParams>> Fields() { return {}; }
    bool AppliesToAllLayers() const override { return true; }
    bool AppliesToSelection() const override { return true; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr Run(CExpandImage& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
    // The canvas of a run on `source`; false when the step's scaling cannot
    // be followed (an unscaled size with a zero side).
    bool RunParams(const CDIBPtr& source, const StepImageScaling* scaling, CResizeCanvasParams& out) const;
    // The fill of the new canvas: the active layer's background, other
    // layers transparent, a mask its own grey.
    static int FillMode(const StepImageScaling* scaling);
};
