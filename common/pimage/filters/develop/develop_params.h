// CDevelopParams: all develop settings of one image, a filter parameter
// record made of settings groups (each with an active flag and a version):
// one object per adjustment panel and six selective-adjustment groups. The
// develop pipeline fills it from the develop settings text, the panels and
// the brush tools; the filters read it (the sharpening and the variable blur
// the detail groups and the sharpening amount, the colour processor the
// tuning groups).
//
// Also here: the helpers the filters share to turn those settings into
// per-pixel work: the mask lists, the mask size, the overlay of the
// highlighted adjustment and the region arithmetic of a partial render.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/filters/develop/develop_clone_heal_params.h"
#include "common/pimage/filters/develop/develop_geometry_params.h"
#include "common/pimage/filters/develop/develop_group_flags.h"
#include "common/pimage/filters/develop/develop_settings_groups.h"
#include "common/pimage/filters/develop/develop_tone_curve_params.h"
#include "common/pimage/filters/develop/selective_adjustments.h"
#include "common/pimage/filters/framework/filter_params.h"
#include "platform/system/wintypes.h"

class CDevelopParams : public CFilterParamsT<CDevelopParams> {
public:
    // The six selective adjustment groups, in their stored order. The first
    // three (category 2) hold tone and colour adjustments, the last three
    // (category 3, the detail groups) sharpness only.
    enum Group {
        TuningBrushes = 0,
        TuningGradients,
        TuningRadialGradients,
        DetailBrushes,
        DetailGradients,
        DetailRadialGradients,
        kGroupCount
    };
    static constexpr int kFirstDetailGroup = DetailBrushes;
    // The keys of the groups in the develop settings text.
    static const char* GroupKey(int group);

    static constexpr std::int32_t kPlatformMac = 0;
    static constexpr std::int32_t kPlatformWindows = 1;
    // The camera whose default raw settings apply to every raw image.
    static constexpr std::string_view kGenericCamera = "Generic";

    // Every group at its defaults. With `defaultSharpening` (settings of a raw
    // image) sharpening is on at amount 75 and the user's default raw
    // settings are applied, as Reset(1) does.
    explicit CDevelopParams(std::int32_t defaultSharpening = 0);
    CDevelopParams(const CDevelopParams&) = default;
    CDevelopParams& operator=(const CDevelopParams&) = default;

    // Every group back to its defaults (Init; the advanced HSL and black and
    // white groups keep their active flags), the platform to Windows and the
    // selective groups to inactive groups of default entries without masks
    // or strokes. With `defaultSharpening` as the constructor says.
    void Reset(std::int32_t defaultSharpening);
    // Every field and group of `other`.
    void Assign(const CDevelopParams& other) { *this = other; }
    // Copies into `target` the groups `flags` selects (develop_group_flags.cpp
    // gives the rules); nothing else of the target changes.
    void CopyGroups(CDevelopParams& target, const DevelopGroupFlags& flags) const;

    // The platform, the effect-stage switch, the overlay colour and every
    // group with its own comparison; EqualsExceptSelective leaves the six
    // selective groups out.
    bool Equals(const CFilterParams& other) const override;
    bool Equals(const CDevelopParams& other) const;
    bool EqualsExceptSelective(const CDevelopParams& other) const;

    CSelectiveAdjustmentGroup& GetGroup(int group) { return Groups[static_cast<std::size_t>(group)]; }
    const CSelectiveAdjustmentGroup& GetGroup(int group) const { return Groups[static_cast<std::size_t>(group)]; }
    CSelectiveAdjustmentGroup& GetDetailGroup(int i) { return GetGroup(kFirstDetailGroup + i); }
    const CSelectiveAdjustmentGroup& GetDetailGroup(int i) const { return GetGroup(kFirstDetailGroup + i); }
    // The six selective groups in their stored order.
    std::array<CSelectiveAdjustmentGroup*, kGroupCount> GetSelectiveGroups();

    // A detail group is active and holds an active, enabled adjustment.
    bool HasActiveDetailAdjustments() const;
    // Drops the mask image of every adjustment of every selective group.
    void ReleaseSelectiveMasks();
    // Skin tune, dehaze, a photo effect, a colour LUT with data, an added
    // colour, a gradient map or grain is switched on: the effect stage has
    // work.
    bool HasEffectStage() const;

    // ---- what the develop stages have to do (the group's active flag
    // first in every test) ----
    // Lateral colour shifts or defringing, or the lens model's lateral colour.
    bool HasChromaticCorrection() const;
    bool HasCloneHealStrokes() const;
    // An active crop other than exactly 0, 0, 1, 1.
    bool HasCrop() const;
    // A tone curve other than the identity (gamma, node count, end nodes).
    bool HasToneCurves() const;
    // Black and white, vibrance or saturation, or an advanced HSL value.
    bool NeedsColorProcessing() const;
    bool HasLensDistortion() const;
    // Simple lighting with a value, light-EQ with a point, or advanced mode.
    bool NeedsLightCurve() const;
    bool HasPerspective() const;
    bool HasQuarterTurn() const;
    bool HasStraighten() const;
    bool HasLensVignette() const;

    // The overlay of the highlighted selective adjustment (the first record
    // of a flagged detail group that CSelectiveAdjustmentGroup::FindFirstActive
    // names): its 8-bit mask and the overlay colour as bytes (blue, green,
    // red) and as 16-bit values (each byte times 256). The mask is empty
    // when no flagged group has a highlighted record with an 8-bit mask.
    // The flags name the three groups from `firstGroup` (the detail groups
    // unless told).
    struct SelectiveOverlay {
        CDIBPtr Mask;
        std::uint8_t Color[3] = {0, 0, 0};
        std::uint16_t Color16[3] = {0, 0, 0};
    };
    SelectiveOverlay GetSelectiveOverlay(const std::array<bool, 3>& groupFlags,
                                         int firstGroup = kFirstDetailGroup) const;

    std::int32_t Platform = kPlatformWindows;  // 0 Mac, 1 Windows
    CDevelopExposureParams Exposure;
    CDevelopWhiteBalanceParams WhiteBalance;
    CDevelopAdvancedHSLParams AdvancedHSL;
    CDevelopAdvancedBlackAndWhiteParams AdvancedBlackAndWhite;
    CDevelopColorProfileParams ColorProfile;
    CDevelopToneCurveParams ToneCurves{CDevelopToneCurveParams::kToneCurve};
    CDevelopToneCurveParams BrightnessContrastCurves{CDevelopToneCurveParams::kCameraCurve};
    CDevelopLightingParams Lighting;
    CDevelopSharpeningParams Sharpening;
    CDevelopNoiseReductionParams NoiseReduction;
    CDevelopSkinTuneParams SkinTune;
    CDevelopLUTParams LUT;
    CDevelopChromaticAberrationParams ChromaticAberration;
    CDevelopLensDistortionParams LensDistortion;
    CDevelopRotationParams Rotation;
    CDevelopPerspectiveParams Perspective;
    CDevelopVignetteParams Vignette;
    CDevelopPostCropVignetteParams PostCropVignette;
    CDevelopSoftFocusParams SoftFocus;
    CDevelopCrossProcessParams CrossProcess;  // the style group
    CDevelopCropParams Crop;
    CDevelopRedEyeParams RedEye;
    CDevelopCloneHealParams CloneHeal;
    CDevelopSplitToneParams SplitTone;
    std::array<CSelectiveAdjustmentGroup, kGroupCount> Groups;
    // Set: the render skips the effect stage.
    std::int32_t NoEffectStage = 0;
    // Colour of the selective-mask overlay (COLORREF: red in the low byte).
    std::uint32_t OverlayColor = 0x000000FF;

private:
    void ResetSelectiveGroups();
};

// Where the user's default raw settings come from: fills `defaults` (a
// settings object made without default sharpening) with the stored defaults
// of `camera` and `groups` with the groups they hold; false when there are
// none. The develop settings library installs it (it reads the settings
// text); without one, default raw settings are the built-in defaults.
using DevelopRawDefaultsSource = bool (*)(std::string_view camera, CDevelopParams& defaults,
                                          DevelopGroupFlags& groups);
void SetDevelopRawDefaultsSource(DevelopRawDefaultsSource source);

// Width and height of the mask of the first enabled adjustment with a mask in
// the first group of `category` (2: tuning groups, 3: detail groups) that has
// active adjustments; false when there is none.
bool GetSelectiveMaskSize(int category, const CDevelopParams* settings, sys::SIZE* size);

// `b` translated by (-a.left, -a.top).
sys::RECT RelativeRect(const sys::RECT& b, const sys::RECT& a);

inline bool IsRectEmptyOrInverted(const sys::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The part of an image a develop render processes and where its masks are
// read. Rows count in memory order (bottom row first), like the bitmaps.
struct DevelopRegion {
    int FirstRow = 0, LastRow = 0;  // output rows, last exclusive
    int FirstCol = 0, LastCol = 0;  // output columns, last exclusive
    int RowOffset = 0, ColOffset = 0;          // into the source planes
    int MaskRowOffset = 0, MaskColOffset = 0;  // into the masks
    double MaskScale = 1.0;                    // mask pixels per target pixel
};

struct DevelopRegionInput {
    sys::RECT MaskAreaRect{0, 0, 0, 0};  // of the first detail group
    sys::RECT RenderRect{0, 0, 0, 0};    // of the first detail group
    sys::RECT SourceRect{0, 0, 0, 0};    // the source's place in the full image
    sys::SIZE OutputSize{0, 0};
    sys::SIZE SourceSize{0, 0};
    int TargetWidth = 0;
    sys::SIZE MaskSize{0, 0};
    bool HasSettings = false;
};

DevelopRegion ComputeDevelopRegion(const DevelopRegionInput& in);

// The mask row (memory order) of output row k of a region, and the mask
// column of region column x, both held inside a mask of the given size.
int DevelopMaskRow(const DevelopRegion& region, int k, int maskHeight);
int DevelopMaskCol(const DevelopRegion& region, int x, int maskWidth);

// pixel += floor(opacity x (colour - pixel) / 256) per byte (blue, green,
// red); an opacity above 254 copies the colour.
void MixColorIntoPixel(std::uint8_t* pixel, const std::uint8_t* color, int opacity);
