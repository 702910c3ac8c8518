// Geometry actions: perspective correction of a drawn quadrilateral and
// rotation by any angle (with an optional crop to the largest rectangle
// without background), and the rotation geometry the rotate dialog shares.
#pragma once

#include "common/pimage/filters/geometry/projective.h"
#include "common/vezidur/actions/effect_action_template.h"

// ---- rotation geometry (angles in degrees) ----

// 360 - x brought into [0, 360).
double NormalizeRotationAngle(double x);
// n quarter turns plus x, plus 360 when the sum is negative.
float AddQuarterTurns(int n, double x);
// The nearest number of quarter turns (0 .. 3) of x.
int GetQuarterTurns(double x);
// What is left of x after its quarter turns, in (-360, 180].
float GetResidualAngle(double x);
// fmod(x, 90) within 0.01 of 0.
bool IsRightAngle(double x);
double RoundToDecimals(double x, int n);
// The canvas of a W x H picture turned by 360 - theta; with autoCrop, the
// largest rectangle of it without background (left in `crop` only when one
// more than 2 pixels each way is found, with `size` then its size).
void ComputeRotatedSizeAndCrop(bool autoCrop, sys::SIZE source, sys::SIZE& size, RECT& crop, double theta);

// The quadrilateral's corners are given in the frame of Rect.
class CPerspectiveCorrectionAction
    : public actions::CParamEffectAction<CPerspectiveCorrectionAction, CPerspectiveCorrectionParams,
                                         CPerspectiveCorrection> {
public:
    static constexpr std::string_view kScriptName = "PerspectiveCorrection";
    static constexpr int kActionId = 91;
    static constexpr int kUsesSelection = 0;
    static constexpr std::size_t kMaxCorners = 64;
    CPerspectiveCorrectionAction() = default;
    // The output rectangle of a dialog's settings is never used.
    explicit CPerspectiveCorrectionAction(const CFilterParams* params) : CParamEffectAction(params) {
        MutableParams().UseRegions = 0;
    }
    static std::span<const actions::EffectField<CPerspectiveCorrectionParams>> Fields() { return {}; }
    bool UsesTransparentBackground() const { return GetParams().UseTransparentBg != 0; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
};

struct RotateAngleSettings {
    int Color = 0;  // 0x00BBGGRR
    double Angle = 0;
    int AutoCrop = 0;
    int Transparent = 1;
    bool operator==(const RotateAngleSettings&) const = default;
};

// Applies to every layer and mask and to the selection, never through the
// selection.
class CRotateAngleAction : public CRunFilterAction {
public:
    static constexpr std::string_view kScriptName = "RotateAngle";
    static constexpr int kActionId = 92;

    CRotateAngleAction() : CRunFilterAction(1, 0, 0) {}
    explicit CRotateAngleAction(const RotateAngleSettings& s) : CRunFilterAction(1, 0, 0), m_settings(s) {}

    std::string_view GetScriptName() const override { return kScriptName; }
    int GetActionId() const override { return kActionId; }
    bool AppliesToAllLayers() const override { return true; }
    bool AppliesToSelection() const override { return true; }
    bool UsesTransparentBackground() const { return m_settings.Transparent != 0; }
    const RotateAngleSettings& GetSettings() const { return m_settings; }

    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr RunFilter(const CDIBPtr& source) override;

private:
    RotateAngleSettings m_settings;
};
