// Two parts of the develop settings: the selective adjustment groups (eight
// local adjustments, each limited by its own painted or gradient mask) and
// the lens-distortion settings with their automatic-correction profile.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/filters/develop/develop_param_base.h"
#include "platform/system/wintypes.h"

struct CurveNode {
    float x = 0, y = 0;
};
using Curve = std::vector<CurveNode>;

// True for the two nodes (0, 0) and (1, 1), each coordinate within 0.001.
bool IsIdentityCurve(const Curve& curve);

class CSelectiveAdjustment;
// True unless all four curves of the adjustment are the identity.
bool HasNonIdentityCurves(const CSelectiveAdjustment& adjustment);

class CSelectiveAdjustment {
public:
    static constexpr int kCurveTableSize = 256;

    // Every number 0, curves the identity, the curve tables 0, no mask.
    CSelectiveAdjustment();
    // An entry of a settings object: as above, with the settings' own
    // defaults (feathering 30, overlay hue 0.3, curve tables the identity).
    static CSelectiveAdjustment SettingsEntry();

    bool Equals(const CSelectiveAdjustment& other) const;
    void CopySettings(const CSelectiveAdjustment& other);
    bool HasBandAdjustments() const;
    // Feature codes 0..14 (see CSelectiveAdjustmentGroup::IsFeatureUsed).
    bool UsesFeature(int code) const;

    double Exposure = 0, FillLight = 0;
    int Contrast = 0, Saturation = 0, Vibrance = 0;
    std::array<int, 32> Bands{};  // Sat0..7, Hue0..7, Bri0..7, Contrast0..7
    int FirstExtra = 0;
    // The R, G and B tables the curves make (rebuilt when the curves are
    // read from the settings text).
    std::array<std::array<std::int32_t, kCurveTableSize>, 3> CurveTables{};
    Curve CurveRGB, CurveR, CurveG, CurveB;
    int Clarity = 0, Sharpness = 0, Feature9 = 0, Temp = 0, Tint = 0, Feathering = 0;
    float OverlayHue = 0, OverlaySaturation = 0;
    int LastExtra = 0;
    CDIBPtr Mask;
    int Enabled = 0;
    int Active = 0;
    std::vector<std::string> Strokes;
};

class CSelectiveAdjustmentGroup : public CDevelopParamBase {
public:
    static constexpr int kRecords = 8;
    // Places in EditorState.
    static constexpr std::size_t kSoloIndex = 9;  // the solo adjustment, -1 for none
    static constexpr std::size_t kToolKind = 10;  // 2 brushes, 3 gradients, 4 radial gradients
    static constexpr std::size_t kTarget = 11;    // 2 tuning, 3 detail

    CSelectiveAdjustmentGroup();
    // Nothing to restore here: the owner of the group sets it up.
    void Init() override {}

    bool Equals(const CSelectiveAdjustmentGroup& other) const;
    void SetAdjustment(int index, CDIBPtr mask, CSelectiveAdjustment settings, int enabled, int active);
    void AddStroke(int index, const std::string& stroke);
    std::string GetStroke(int record, int stroke) const;
    void CopyAdjustmentsFrom(const CSelectiveAdjustmentGroup& other);
    bool HasActiveAdjustments() const;
    int FindFirstActive() const;
    bool IsFeatureUsed(int code) const;

    std::vector<CSelectiveAdjustment> Adjustments;
    // Compared by Equals and set by the owner: 1 when the cached masks must
    // be turned with the picture (RotateSelectiveMasks, develop_support.h).
    int Compared = 0;
    // State of the editing controls, kept for the brush tools: neither
    // compared nor copied by the operations here.
    std::array<int, 14> EditorState{0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 3, 0};
    // Set by the develop pipeline on the first detail group for a partial
    // render: the part of the masks in view (mask pixels, clamped to the
    // mask) and the rectangle of the full image to render; both empty for a
    // whole-image render. Not compared by Equals nor copied by
    // CopyAdjustmentsFrom.
    sys::RECT MaskAreaRect{0, 0, 0, 0};
    sys::RECT RenderRect{0, 0, 0, 0};
    // 0: the masks are in the picture's orientation, 1: in the raw file's
    // stored orientation.
    int MaskState = 0;
};

struct AutoLensCorrectionParams {
    std::string strCameraMaker, m_strCameraModel, m_strLensMaker, m_strLensModel;
    double m_dFocalLength = 0, m_dAperture = 0, m_dFocalDistance = 1000.0, m_dScale = 0;
    std::uint8_t m_bFlag1 = 0, m_bFlag2 = 1;  // not saved
    int m_eDistModel = 0;
    std::array<double, 3> m_dDistortionTerms{};
    std::uint8_t m_bDoTCA = 0;
    int m_eTCAModel = 0;
    std::array<double, 6> m_dTCATerms{};

    bool operator==(const AutoLensCorrectionParams&) const = default;
};

class CDevelopLensDistortionParams : public CDevelopParamBase {
public:
    CDevelopLensDistortionParams();
    CDevelopLensDistortionParams(const CDevelopLensDistortionParams& other);
    CDevelopLensDistortionParams& operator=(const CDevelopLensDistortionParams& other);

    void CopyFrom(const CDevelopLensDistortionParams& other);
    bool Equals(const CDevelopLensDistortionParams& other) const;
    void Init() override;

    int Correction = 0;
    int LegacyScaleCalculation = 0;
    int AutoCorrectionEnabled = 0;
    std::unique_ptr<AutoLensCorrectionParams> Auto;  // never null
};
