// Lens actions on the distortion filter's settings: manual distortion
// correction, colour fringes, and lens correction from the profile the lens database holds
// for the recorded camera and lens (manual when none is found).
#pragma once

#include <string>

#include "common/pimage/filters/lens/distortion_correction.h"
#include "common/vezidur/actions/effect_action_template.h"
#include "platform/lens/lens_models.h"

// Model names as the lens-correction element records them ("" for a number
// without a name).
const std::string& GetDistortionModelName(int model);
const std::string& GetTCAModelName(int model);

namespace actions {

// The children every distortion-family element carries, in order.
bool WriteDistortionFields(qel::CXMLNode* e, const CDistortionCorrectionParams& p);
// Reads them into `p`; each value stays as read even when a later one fails.
// `tcaRead` (when given) is set as soon as the automatic lateral colour flag
// is read.
bool ReadDistortionFields(const qel::CXMLNode* e, CDistortionCorrectionParams& p, bool* tcaRead);

// A distortion-family action (a dialog's settings come without their lens
// object: copies never carry it).
template <class Derived>
class CDistortionFamilyAction
    : public CParamEffectAction<Derived, CDistortionCorrectionParams, CDistortionCorrection> {
    using Base = CParamEffectAction<Derived, CDistortionCorrectionParams, CDistortionCorrection>;

public:
    CDistortionFamilyAction() = default;
    explicit CDistortionFamilyAction(const CFilterParams* params) : Base(params) {}
    static std::span<const EffectField<CDistortionCorrectionParams>> Fields() { return {}; }
    bool UsesTransparentBackground() const { return this->GetParams().UseTransparentBg != 0; }

    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override {
        qel::CXMLNode* e = this->WriteFrame(parent, stepIndex, 1, 0);
        return e && WriteDistortionFields(e, this->GetParams()) && CFilterAction::WriteParams(e, stepIndex, store);
    }
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override {
        if (!this->ReadFrame(element, 1, stepIndex)) return false;
        if (ReadDistortionFields(element, this->MutableParams(), nullptr) &&
            CFilterAction::ReadParams(element, stepIndex, reader))
            return true;
        this->MutableParams().Init();
        return false;
    }
};

}  // namespace actions

class CDistortionCorrectionAction : public actions::CDistortionFamilyAction<CDistortionCorrectionAction> {
public:
    static constexpr std::string_view kScriptName = "DistortionCorrection";
    static constexpr int kActionId = 96;
    static constexpr int kUsesSelection = 0;
    using CDistortionFamilyAction::CDistortionFamilyAction;
};

// Colour fringes: the same run as the distortion correction, through the
// selection, with the lateral colour and defringing fields in use.
class CChromaticAberrationAction : public actions::CDistortionFamilyAction<CChromaticAberrationAction> {
public:
    static constexpr std::string_view kScriptName = "ChromaticAberration";
    static constexpr int kActionId = 97;
    using CDistortionFamilyAction::CDistortionFamilyAction;
};

class CLensCorrectionAction : public actions::CDistortionFamilyAction<CLensCorrectionAction> {
public:
    static constexpr std::string_view kScriptName = "LensCorrection";
    static constexpr int kActionId = 117;
    static constexpr int kUsesSelection = 0;
    using CDistortionFamilyAction::CDistortionFamilyAction;
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    CDIBPtr Run(CDistortionCorrection& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>& context);
    // Whether the automatic lateral colour correction was asked when read.
    bool TcaEnabled() const { return m_tcaEnabled; }
    // The lens the database is asked about for `source` (focal length and
    // distance from the image's lens record when it has them).
    lens::LensDescription LookupDescription(const std::shared_ptr<StepImageScaling>& context) const;

private:
    bool m_tcaEnabled = false;
};
