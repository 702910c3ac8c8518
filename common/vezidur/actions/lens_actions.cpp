#include "common/vezidur/actions/lens_actions.h"

#include <cmath>
#include <unordered_map>

#include "common/pimage/filters/lens/lens_model_wrapper.h"
#include "platform/lens/lens_database.h"
#include "platform/system/eventlog.h"

using qel::CXMLNode;

namespace {

const std::string& ModelName(const std::unordered_map<int, std::string>& names, int model) {
    static const std::string none;
    const auto it = names.find(model);
    return it == names.end() ? none : it->second;
}

using P = CDistortionCorrectionParams;

struct IntField {
    std::string_view name;
    int P::*field;
    int low, high;
};
// The children before and after "Color", with the values a script may hold.
constexpr IntField kHead[] = {{"HorizontalDistortionCenter", &P::HorizontalDistortionCenter, 0, 1000},
                              {"VerticalDistortionCenter", &P::VerticalDistortionCenter, 0, 1000},
                              {"Strength", &P::Strength, 0, 100},
                              {"DistortionType", &P::DistortionType, 0, 2},
                              {"UseOriginalColor", &P::UseOriginalColor, 0, 1},
                              {"UseTransparentBg", &P::UseTransparentBg, 0, 1},
                              {"AntialiasBorder", &P::AntialiasBorder, 0, 1}};
constexpr IntField kTail[] = {{"Quality", &P::Quality, 0, 2},
                              {"Scale", &P::Scale, 10, 1000},
                              {"IsAutoLensCorrectionEnabled", &P::IsAutoLensCorrectionEnabled, 0, 1},
                              {"IsAutoTCACorrectionEnabled", &P::IsAutoTCACorrectionEnabled, 0, 1},
                              {"RedCyan", &P::RedCyan, -100, 100},
                              {"BlueYellow", &P::BlueYellow, -100, 100},
                              {"DefringeStrength", &P::DefringeStrength, 0, 100},
                              {"DefringeRadius", &P::DefringeRadius, 1, 100},
                              {"DefringeColor", &P::DefringeColor, 0, 100},
                              {"ApplyWBForDefringing", &P::ApplyWBForDefringing, 0, 1}};
constexpr int kWBMultipliers = 4;

}  // namespace

const std::string& GetDistortionModelName(int model) {
    static const std::unordered_map<int, std::string> names = {
        {0, "DIST_MODEL_NONE"}, {1, "DIST_MODEL_POLY3"}, {2, "DIST_MODEL_POLY5"}, {3, "DIST_MODEL_PTLENS"}};
    return ModelName(names, model);
}

const std::string& GetTCAModelName(int model) {
    static const std::unordered_map<int, std::string> names = {
        {0, "DIST_TCA_MODEL_NONE"}, {1, "DIST_TCA_MODEL_LINEAR"}, {2, "DIST_TCA_MODEL_POLY3"}};
    return ModelName(names, model);
}

bool actions::WriteDistortionFields(CXMLNode* e, const P& p) {
    bool ok = true;
    for (const IntField& f : kHead) ok = ok && CXMLNode::AddIntChild(e, f.name, p.*(f.field));
    ok = ok && CXMLNode::AddUIntChild(e, "Color", p.Color);
    for (const IntField& f : kTail) ok = ok && CXMLNode::AddIntChild(e, f.name, p.*(f.field));
    return ok && CXMLNode::AddDoubleArrayChild(e, "WBMultipliers", p.WBMultipliers);
}

bool actions::ReadDistortionFields(const CXMLNode* e, P& p, bool* tcaRead) {
    auto readInt = [&](const IntField& f) {
        int v = 0;
        if (!CXMLNode::GetIntChild(e, f.name, v) || v < f.low || v > f.high) return false;
        p.*(f.field) = v;
        if (tcaRead && f.field == &P::IsAutoTCACorrectionEnabled) *tcaRead = v != 0;
        return true;
    };
    for (const IntField& f : kHead)
        if (!readInt(f)) return false;
    std::uint32_t color = 0;
    if (!CXMLNode::GetUIntChild(e, "Color", color) || color > 0xFFFFFF) return false;
    p.Color = color;
    for (const IntField& f : kTail)
        if (!readInt(f)) return false;
    std::vector<double> wb;
    if (!CXMLNode::GetDoubleArrayChild(e, "WBMultipliers", wb, kWBMultipliers) || wb.size() != kWBMultipliers)
        return false;
    for (double m : wb)
        if (!(m >= 0 && m <= 100)) return false;
    p.WBMultipliers = std::move(wb);
    return true;
}

// ---- lens correction ----

bool CLensCorrectionAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const P& p = GetParams();
    // The profile values are for information: a replay looks the profile up.
    bool ok = actions::WriteDistortionFields(e, p) && CXMLNode::AddStringChild(e, "CameraModel", p.CameraModel) &&
              CXMLNode::AddStringChild(e, "CameraMaker", p.CameraMaker) &&
              CXMLNode::AddStringChild(e, "LensMaker", p.LensMaker) &&
              CXMLNode::AddStringChild(e, "LensModel", p.LensModel) &&
              CXMLNode::AddDoubleChild(e, "FocalLength", p.FocalLength) &&
              CXMLNode::AddDoubleChild(e, "FocalDistance", p.FocalDistance) &&
              CXMLNode::AddDoubleChild(e, "Aperature", p.Aperature) &&
              CXMLNode::AddDoubleChild(e, "AutoScale", p.AutoScale) &&
              CXMLNode::AddByteChild(e, "Reverse", static_cast<std::uint8_t>(p.Reverse)) &&
              CXMLNode::AddStringChild(e, "DistortionModel", GetDistortionModelName(p.DistortionModel));
    const double distortion[] = {p.DistortionTerm1, p.DistortionTerm2, p.DistortionTerm3};
    for (int i = 0; i < 3; ++i)
        ok = ok && CXMLNode::AddDoubleChild(e, "DistortionTerm" + std::to_string(i + 1), distortion[i]);
    ok = ok && CXMLNode::AddStringChild(e, "TCAModel", GetTCAModelName(p.TCAModel));
    const double tca[] = {p.TCATerm1, p.TCATerm2, p.TCATerm3, p.TCATerm4, p.TCATerm5, p.TCATerm6};
    for (int i = 0; i < 6; ++i) ok = ok && CXMLNode::AddDoubleChild(e, "TCATerm" + std::to_string(i + 1), tca[i]);
    return ok && CFilterAction::WriteParams(e, stepIndex, store);
}

bool CLensCorrectionAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    P& p = MutableParams();
    // Names the database could know; longer texts are refused.
    constexpr std::size_t kMaxName = 256;
    auto readName = [&](std::string_view name, std::string& out) {
        std::string v;
        if (!CXMLNode::GetStringChild(element, name, v) || v.size() > kMaxName) return false;
        out = std::move(v);
        return true;
    };
    auto readDouble = [&](std::string_view name, double& out, double hi) {
        double v = 0;
        if (!CXMLNode::GetDoubleChild(element, name, v) || !(v >= 0 && v <= hi)) return false;
        out = v;
        return true;
    };
    const bool ok = actions::ReadDistortionFields(element, p, &m_tcaEnabled) &&
                    readName("CameraModel", p.CameraModel) && readName("CameraMaker", p.CameraMaker) &&
                    readName("LensMaker", p.LensMaker) && readName("LensModel", p.LensModel) &&
                    readDouble("FocalLength", p.FocalLength, 10000) &&
                    readDouble("FocalDistance", p.FocalDistance, 1e9) &&
                    CFilterAction::ReadParams(element, stepIndex, reader);
    if (ok) return true;
    p.Init();
    return false;
}

lens::LensDescription CLensCorrectionAction::LookupDescription(const std::shared_ptr<StepImageScaling>& context) const {
    const P& p = GetParams();
    lens::LensDescription d;
    d.cameraMaker = p.CameraMaker;
    d.cameraModel = p.CameraModel;
    d.lensModel = LensDatabaseName(p.LensModel);
    d.focalLength = context && context->LensFocalLength > 0 ? context->LensFocalLength : p.FocalLength;
    d.focalDistance = context && context->LensFocusDistance > 0 ? context->LensFocusDistance : p.FocalDistance;
    d.aperture = 0;
    d.scale = 0;
    d.distortionModel = p.DistortionModel;
    d.correctColour = p.IsAutoTCACorrectionEnabled != 0 ? 1 : 0;
    return d;
}

CDIBPtr CLensCorrectionAction::Run(CDistortionCorrection& filter, const CDIBPtr& source,
                                   const std::shared_ptr<StepImageScaling>& context) {
    if (source.IsEmpty()) return {};
    P& p = MutableParams();
    lens::LensDescription d = LookupDescription(context);
    const lens::LensDatabase* database = lens::RetrieveLensDatabase();
    if (!database) {
        sys::DebugOut("Lens correction skipped: the lens database is not available");
        return {};
    }
    lens::LensCalibration profile;
    if (!database->FindCalibration(profile, d.cameraMaker, d.cameraModel, d.lensModel,
                                   static_cast<float>(d.focalLength), source->GetHeight(), source->GetWidth()))
        profile.distortionModel = 0;
    if (profile.distortionModel != 0) {
        // Without the automatic lens correction the object corrects only
        // the lateral colour (when asked).
        d.distortionModel = p.IsAutoLensCorrectionEnabled != 0 ? profile.distortionModel : 0;
        d.distortionTerms = profile.distortionTerms;
        d.scale = profile.scale;
        d.colourModel = profile.colourModel;
        d.colourTerms = profile.colourTerms;
        std::shared_ptr<lens::LensModel> model = lens::GetLensFunWrapper().MakeLensModel(d);
        p.LensModWrapper.Reset(model ? std::make_unique<CLensModelWrapper>(model) : nullptr);
        CDIBPtr result = filter.Apply(source, p);
        p.LensModWrapper.Reset();
        return result;
    }
    if (p.Strength != 0) {
        p.LensModWrapper.Reset();
        return filter.Apply(source, p);
    }
    return {};
}
