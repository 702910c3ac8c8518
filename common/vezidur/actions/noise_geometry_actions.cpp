#include "common/vezidur/actions/noise_geometry_actions.h"

#include <algorithm>
#include <cmath>

using actions::EffectField;
using qel::CXMLNode;

std::span<const EffectField<CVignetteParams>> CVignetteAction::Fields() {
    using F = EffectField<CVignetteParams>;
    using P = CVignetteParams;
    static constexpr F f[] = {F::Int("HorizontalPos", &P::HorizontalPos, 0, 1000),
                              F::Int("VerticalPos", &P::VerticalPos, 0, 1000),
                              F::Int("ClearRadius", &P::ClearRadius, 0, 1000),
                              F::Int("TransitionRadius", &P::TransitionRadius, 0, 2000),
                              F::Int("Round", &P::Round, 0, 1),
                              F::Int("Outline", &P::Outline, 0, 1),
                              F::Color("Color", &P::Color),
                              F::UInt("dwOperation", &P::dwOperation, 0, CVignette::kFillRipple),
                              F::Int("Stretch", &P::Stretch, -1000, 1000),
                              F::Int("Setting1", &P::Setting1, 0, 1000)};
    return f;
}

int CVignetteAction::RunSetting(const CVignetteParams& p, const CDIBPtr& source) {
    if (p.dwOperation != CVignette::kFillSobel || source.IsEmpty()) return p.Setting1;
    const double pixels = p.Setting1 / 100.0 * (source->GetDiagonal() * 0.04);
    return std::max(1, static_cast<int>(pixels + 0.5));
}

CDIBPtr CVignetteAction::Run(CVignette& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>&) {
    CVignetteParams& p = MutableParams();
    const int stored = p.Setting1;
    p.Setting1 = RunSetting(p, source);
    CDIBPtr result = filter.Apply(source, p);
    p.Setting1 = stored;
    return result;
}

std::span<const EffectField<CMedianParams>> CMedianAction::Fields() {
    using F = EffectField<CMedianParams>;
    static constexpr F f[] = {F::Int("FilterShape", &CMedianParams::MedianType, 0, 2)};
    return f;
}

std::span<const EffectField<CAddNoiseParams>> CAddNoiseAction::Fields() {
    using F = EffectField<CAddNoiseParams>;
    using P = CAddNoiseParams;
    static constexpr F f[] = {F::Int("Intensity", &P::Intensity, 1, 1000),
                              F::Int("ColorProximity", &P::ColorProximity, 1, 255),
                              F::Int("AdjustColor", &P::AdjustColor, 0, 1),
                              F::Int("AdjustArea", &P::AdjustArea, 0, 1),
                              F::Int("MonochromeNoise", &P::MonochromeNoise, 0, 1),
                              F::Color("noiseColorAdjust", &P::noiseColorAdjust),
                              F::Color("noiseSource", &P::noiseSource),
                              F::Int("RandomSeed", &P::RandomSeed, 0, 999)};
    return f;
}

std::span<const EffectField<CFlipParams>> CFlipAction::Fields() {
    using F = EffectField<CFlipParams>;
    static constexpr F f[] = {F::Int("Horizontal", &CFlipParams::Horizontal, 0, 1),
                              F::Int("Vertical", &CFlipParams::Vertical, 0, 1)};
    return f;
}

// ---- red eye ----

namespace {

std::vector<CXMLNode::DoublePoint> ToXml(const std::vector<RedEyePoint>& points) {
    std::vector<CXMLNode::DoublePoint> out;
    out.reserve(points.size());
    for (const RedEyePoint& p : points) out.push_back({p.x, p.y});
    return out;
}

bool AllWithin(const std::vector<double>& v, double lo, double hi) {
    return std::all_of(v.begin(), v.end(), [&](double x) { return x >= lo && x <= hi; });
}

}  // namespace

bool CRedEyeAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const CRedEyeParams& p = GetParams();
    const bool ok = CXMLNode::AddFloatPointListChildren(e, "RedEyeCenterPoints", ToXml(p.RedEyeCenterPoints)) &&
                    CXMLNode::AddDoubleArrayChild(e, "RedEyeSizes", p.RedEyeSizes) &&
                    CXMLNode::AddDoubleArrayChild(e, "RedEyeDarkeningAmounts", p.RedEyeDarkeningAmounts);
    return ok && CFilterAction::WriteParams(e, stepIndex, store);
}

bool CRedEyeAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    std::vector<CXMLNode::DoublePoint> centres;
    std::vector<double> sizes, amounts;
    // Centres are fractions of the picture (an eye may sit at its edge);
    // sizes and amounts are fractions too.
    bool ok = CXMLNode::GetFloatPointListChildren(element, "RedEyeCenterPoints", centres) &&
              centres.size() <= static_cast<std::size_t>(kMaxEyes) &&
              std::all_of(centres.begin(), centres.end(),
                          [](const auto& c) { return c.x >= 0.0 && c.x <= 1.0 && c.y >= 0.0 && c.y <= 1.0; }) &&
              CXMLNode::GetDoubleArrayChild(element, "RedEyeSizes", sizes, kMaxEyes) && AllWithin(sizes, 0.0, 1.0) &&
              CXMLNode::GetDoubleArrayChild(element, "RedEyeDarkeningAmounts", amounts, kMaxEyes) &&
              AllWithin(amounts, 0.0, 1.0);
    if (ok) {
        CRedEyeParams& p = MutableParams();
        p.RedEyeCenterPoints.clear();
        for (const auto& c : centres) p.RedEyeCenterPoints.push_back({c.x, c.y});
        p.RedEyeSizes = std::move(sizes);
        p.RedEyeDarkeningAmounts = std::move(amounts);
    }
    if (ok && CFilterAction::ReadParams(element, stepIndex, reader)) return true;
    MutableParams().Init();
    return false;
}

void CRedEyeAction::SetWholeImage(CDevelopRedEye& filter, const CDIBPtr& source) {
    const int w = source.IsEmpty() ? 0 : source->GetWidth();
    const int h = source.IsEmpty() ? 0 : source->GetHeight();
    filter.SetGeometry(sys::RECT{0, 0, w, h}, sys::SIZE{w, h}, sys::SIZE{w, h}, nullptr, nullptr);
}

CDIBPtr CRedEyeAction::Run(CDevelopRedEye& filter, const CDIBPtr& source, const std::shared_ptr<StepImageScaling>&) {
    SetWholeImage(filter, source);
    return filter.Apply(source, MutableParams());
}
