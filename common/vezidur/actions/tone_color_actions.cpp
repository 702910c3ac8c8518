#include "common/vezidur/actions/tone_color_actions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/pimage/filters/tone/cubic_spline.h"
#include "platform/system/eventlog.h"

using qel::CXMLNode;

namespace {

constexpr std::string_view kNodeNames[4] = {"RGBNodeArray", "RedNodeArray", "GreenNodeArray", "BlueNodeArray"};

bool Finite(float v, float limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

}  // namespace

// ---- curves ----

CCurvesAction::CCurvesAction(int width, int height, int rgbCount, const Nodes& rgb, int redCount, const Nodes& red,
                             int greenCount, const Nodes& green, int blueCount, const Nodes& blue)
    : CEffectAction(1, 0, 1), m_width(width), m_height(height), m_nodes{rgb, red, green, blue} {
    const int counts[4] = {rgbCount, redCount, greenCount, blueCount};
    for (std::size_t i = 0; i < 4; ++i) m_nodes[i].resize(static_cast<std::size_t>(std::max(0, counts[i])));
}

bool CCurvesAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    if (!CXMLNode::AddIntChild(e, "Width", m_width) || !CXMLNode::AddIntChild(e, "Height", m_height)) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (!m_nodes[i].empty() && !CXMLNode::AddPointListChildren(e, kNodeNames[i], m_nodes[i])) return false;
    return CFilterAction::WriteParams(e, stepIndex, store);
}

bool CCurvesAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    // What was read before a failure stays.
    if (!CXMLNode::GetIntChild(element, "Width", m_width) || !CXMLNode::GetIntChild(element, "Height", m_height))
        return false;
    if (m_width < 0 || m_width > kMaxSpace || m_height < 0 || m_height > kMaxSpace) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        Nodes nodes;
        if (!CXMLNode::GetPointListChildren(element, kNodeNames[i], nodes) || nodes.size() > kMaxNodes) return false;
        for (const auto& n : nodes)
            if (n.x < 0 || n.x > m_width || n.y < 0 || n.y > m_height) return false;
        m_nodes[i] = std::move(nodes);
    }
    return CFilterAction::ReadParams(element, stepIndex, reader);
}

bool CCurvesAction::BuildTables(int levels, CCurvesParams& out) const {
    std::vector<int>* tables[4] = {&out.RGBCurve, &out.RedCurve, &out.GreenCurve, &out.BlueCurve};
    for (std::size_t i = 0; i < 4; ++i) {
        tables[i]->assign(static_cast<std::size_t>(levels), 0);
        if (m_nodes[i].empty()) {
            sys::DebugOut("Curves: the %s list has no nodes", std::string(kNodeNames[i]).c_str());
            return false;
        }
        std::vector<int> xy;
        xy.reserve(m_nodes[i].size() * 2);
        for (const auto& n : m_nodes[i]) {
            xy.push_back(n.x);
            xy.push_back(n.y);
        }
        CCubicSpline spline;
        spline.SplineInit();
        spline.SplineSetPoints(xy.data(), static_cast<int>(m_nodes[i].size()));
        if (!spline.ComputeCubicSpline() ||
            !spline.SplineToTable(tables[i]->data(), std::max(0, m_height), 0.0, std::max(0, m_width), 0.0, levels)) {
            sys::DebugOut("Curves: the %s list cannot be sampled", std::string(kNodeNames[i]).c_str());
            return false;
        }
    }
    return true;
}

CDIBPtr CCurvesAction::RunEffectFilter(CDIBPtr source, const std::shared_ptr<CSelectionMaskCache>&,
                                       const std::shared_ptr<StepImageScaling>&) {
    if (source.IsEmpty()) return {};
    CCurvesParams p;
    p.ProgressCallback = &CFilterAction::FilterProgressProc;
    p.ProgressUserData = static_cast<CFilterAction*>(this);
    if (!BuildTables(source->GetBitCount() == 64 ? 65536 : 256, p)) return {};
    return CCurves().Apply(source, p);
}

// ---- colour table runs ----

CDIBPtr RunColorProcessorCube(CColorCube& filter, const CDIBPtr& source, const CAdvancedColorProcessorParams& p,
                              FilterProgressCallback progress, void* progressUser) {
    if (source.IsEmpty()) return {};
    CAdvancedColorProcessor builder;
    try {
        if (!builder.Prepare(p, source->Is16BitPerChannel(), 0, false)) return {};
    } catch (const std::out_of_range& e) {
        sys::DebugOut("Colour table not built: %s", e.what());
        return {};
    }
    CColorCubeParams cube;
    cube.Table = builder.GetColorTable();
    cube.ProgressCallback = progress;
    cube.ProgressUserData = progressUser;
    return filter.Apply(source, cube);
}

// ---- black and white ----

namespace {

struct BandSet {
    const char* prefix;
    std::array<float, 8> CAdvancedBlackAndWhiteParams::*field;
};
constexpr BandSet kBands[] = {{"Brightness", &CAdvancedBlackAndWhiteParams::Brightness},
                              {"Contrast", &CAdvancedBlackAndWhiteParams::Contrast},
                              {"Balance", &CAdvancedBlackAndWhiteParams::Balance}};
struct MixerField {
    std::string_view name;
    int CChannelMixerParams::*field;
    int low, high;
};
constexpr MixerField kMixer[] = {{"Red", &CChannelMixerParams::Red, -200, 200},
                                 {"Green", &CChannelMixerParams::Green, -200, 200},
                                 {"Blue", &CChannelMixerParams::Blue, -200, 200},
                                 {"Brightness", &CChannelMixerParams::Brightness, -255, 255}};
constexpr float kMaxBand = 1000.0f;

}  // namespace

bool CBlackAndWhiteAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const CAdvancedBlackAndWhiteParams& p = GetParams();
    bool ok = true;
    for (const MixerField& f : kMixer) ok = ok && CXMLNode::AddIntChild(e, f.name, p.ChannelMixer.*(f.field));
    ok = ok && CXMLNode::AddIntChild(e, "TintAmount", p.TintAmount) && CXMLNode::AddIntChild(e, "TintHue", p.TintHue);
    for (const BandSet& b : kBands)
        for (int i = 0; i < 8; ++i)
            ok = ok && CXMLNode::AddDoubleChild(e, b.prefix + std::to_string(i), (p.*(b.field))[i]);
    return ok && CFilterAction::WriteParams(e, stepIndex, store);
}

bool CBlackAndWhiteAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    CAdvancedBlackAndWhiteParams read = GetParams();
    auto readInt = [&](std::string_view name, int& out, int lo, int hi) {
        int v = 0;
        if (!CXMLNode::GetIntChild(element, name, v) || v < lo || v > hi) return false;
        out = v;
        return true;
    };
    bool ok = true;
    for (const MixerField& f : kMixer) ok = ok && readInt(f.name, read.ChannelMixer.*(f.field), f.low, f.high);
    ok = ok && readInt("TintAmount", read.TintAmount, 0, 100) && readInt("TintHue", read.TintHue, -360, 360);
    for (const BandSet& b : kBands)
        for (int i = 0; ok && i < 8; ++i) {
            float v = 0;
            ok = CXMLNode::GetFloatChild(element, b.prefix + std::to_string(i), v) && Finite(v, kMaxBand);
            (read.*(b.field))[i] = v;
        }
    if (ok) {
        CAdvancedBlackAndWhiteParams& p = MutableParams();
        p.ChannelMixer = read.ChannelMixer;
        p.Brightness = read.Brightness;
        p.Contrast = read.Contrast;
        p.Balance = read.Balance;
        p.TintAmount = read.TintAmount;
        p.TintHue = read.TintHue;
    }
    if (ok && CFilterAction::ReadParams(element, stepIndex, reader)) return true;
    MutableParams().Init();
    return false;
}

CAdvancedColorProcessorParams CBlackAndWhiteAction::ProcessorParams(const CAdvancedBlackAndWhiteParams& p) {
    CAdvancedColorProcessorParams c;
    c.BandValuesBrightness.assign(p.Brightness.begin(), p.Brightness.end());
    c.BandValuesContrast.assign(p.Contrast.begin(), p.Contrast.end());
    c.BandValuesBalance.assign(p.Balance.begin(), p.Balance.end());
    c.Mode = 2;
    c.TintAmount = static_cast<float>(p.TintAmount) / 100.0f;
    c.TintHue = static_cast<float>(p.TintHue);
    c.Red = p.ChannelMixer.Red;
    c.Blue = p.ChannelMixer.Blue;
    c.Green = p.ChannelMixer.Green;
    c.Brightness = p.ChannelMixer.Brightness;
    return c;
}

CDIBPtr CBlackAndWhiteAction::Run(CColorCube& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>&) {
    // The temporary settings carry no progress call-back.
    return RunColorProcessorCube(filter, source, ProcessorParams(GetParams()), nullptr, nullptr);
}

// ---- colour processor ----

namespace {

using ACP = CAdvancedColorProcessorParams;
constexpr std::pair<std::string_view, std::vector<int> ACP::*> kCurves[] = {
    {"CurveValuesHue", &ACP::CurveValuesHue},
    {"CurveValuesSaturation", &ACP::CurveValuesSaturation},
    {"CurveValuesBrightness", &ACP::CurveValuesBrightness}};
// The first three bands are in every version; contrast and balance came
// with version 2.
constexpr std::pair<std::string_view, std::vector<float> ACP::*> kBandArrays[] = {
    {"BandValuesHue", &ACP::BandValuesHue},
    {"BandValuesSaturation", &ACP::BandValuesSaturation},
    {"BandValuesBrightness", &ACP::BandValuesBrightness},
    {"BandValuesContrast", &ACP::BandValuesContrast},
    {"BandValuesBalance", &ACP::BandValuesBalance}};
constexpr std::size_t kBandsInVersion1 = 3;
constexpr int kCurveEntries = 256;
constexpr int kBandEntries = 8;

}  // namespace

bool CAdvancedColorProcessorAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, kMajorVersion, 0);
    if (!e) return false;
    const ACP& p = GetParams();
    bool ok = CXMLNode::AddIntChild(e, "Mode", p.Mode) && CXMLNode::AddDoubleChild(e, "Saturation", p.Saturation) &&
              CXMLNode::AddDoubleChild(e, "Vibrance", p.Vibrance);
    for (const auto& [name, field] : kCurves) ok = ok && CXMLNode::AddIntArrayChild(e, name, p.*field);
    for (const auto& [name, field] : kBandArrays) ok = ok && CXMLNode::AddFloatArrayChild(e, name, p.*field);
    ok = ok && CXMLNode::AddDoubleChild(e, "TintAmount", p.TintAmount) &&
         CXMLNode::AddDoubleChild(e, "TintHue", p.TintHue);
    return ok && CFilterAction::WriteParams(e, stepIndex, store);
}

bool CAdvancedColorProcessorAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, kMajorVersion, stepIndex)) return false;
    ACP read = GetParams();
    auto readFloat = [&](std::string_view name, float& out) {
        float v = 0;
        if (!CXMLNode::GetFloatChild(element, name, v) || !Finite(v, kMaxMagnitude)) return false;
        out = v;
        return true;
    };
    bool ok = CXMLNode::GetIntChild(element, "Mode", read.Mode) && read.Mode >= 0 && read.Mode <= 2 &&
              readFloat("Saturation", read.Saturation) && readFloat("Vibrance", read.Vibrance);
    for (const auto& [name, field] : kCurves) {
        std::vector<int> v;
        ok = ok && CXMLNode::GetIntArrayChild(element, name, v, kCurveEntries) && v.size() == kCurveEntries &&
             std::all_of(v.begin(), v.end(), [](int x) { return x >= -1000 && x <= 1000; });
        if (ok) read.*field = std::move(v);
    }
    const std::size_t bands = GetMajorVersion() >= 2 ? std::size(kBandArrays) : kBandsInVersion1;
    for (std::size_t i = 0; i < bands; ++i) {
        std::vector<float> v;
        ok = ok && CXMLNode::GetFloatArrayChild(element, kBandArrays[i].first, v, kBandEntries) &&
             v.size() == kBandEntries &&
             std::all_of(v.begin(), v.end(), [](float x) { return Finite(x, kMaxMagnitude); });
        if (ok) read.*(kBandArrays[i].second) = std::move(v);
    }
    ok = ok && readFloat("TintAmount", read.TintAmount) && readFloat("TintHue", read.TintHue);
    // `read` began as a copy: the progress hook stays the action's.
    if (ok) MutableParams() = read;
    if (ok && CFilterAction::ReadParams(element, stepIndex, reader)) return true;
    MutableParams().Init();
    return false;
}

CDIBPtr CAdvancedColorProcessorAction::Run(CColorCube& filter, const CDIBPtr& source,
                                           const std::shared_ptr<StepImageScaling>&) {
    const ACP& p = GetParams();
    return RunColorProcessorCube(filter, source, p, p.ProgressCallback, p.ProgressUserData);
}
