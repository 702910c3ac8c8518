#include "common/vezidur/actions/adjustment_actions.h"

#include "common/pimage/imaging/levels_dib.h"

using qel::CXMLNode;

namespace {

// The levels routine reports through the action's progress function.
int LevelsProgress(void* action, unsigned done, unsigned total) {
    return CFilterAction::FilterProgressProc(action, static_cast<int>(done), static_cast<int>(total));
}

}  // namespace

bool CExposureBrightnessAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore* store) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    const LevelsSettings& l = m_levels;
    if (!CXMLNode::AddIntChild(e, "Auto", m_auto) || !CXMLNode::AddIntChild(e, "BlackPoint", l.BlackPoint) ||
        !CXMLNode::AddIntChild(e, "WhitePoint", l.WhitePoint) || !CXMLNode::AddIntChild(e, "Brightness", l.Brightness))
        return false;
    if (m_auto == 0 &&
        (!CXMLNode::AddIntChild(e, "Contrast", l.Contrast) || !CXMLNode::AddDoubleChild(e, "Exposure", l.Exposure)))
        return false;
    if (!CXMLNode::AddDoubleChild(e, "Gamma", l.Gamma) || !CXMLNode::AddDoubleChild(e, "FillLight", l.FillLight))
        return false;
    return CFilterAction::WriteParams(e, stepIndex, store);
}

bool CExposureBrightnessAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader* reader) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    LevelsSettings l;
    int autoFlag = 0;
    auto inRange = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
    bool ok = CXMLNode::GetIntChild(element, "Auto", autoFlag) && (autoFlag == 0 || autoFlag == 1) &&
              CXMLNode::GetIntChild(element, "BlackPoint", l.BlackPoint) && inRange(l.BlackPoint, 0, 65535) &&
              CXMLNode::GetIntChild(element, "WhitePoint", l.WhitePoint) && inRange(l.WhitePoint, 0, 65535) &&
              CXMLNode::GetIntChild(element, "Brightness", l.Brightness) && inRange(l.Brightness, -100, 100);
    if (ok && autoFlag == 0)
        ok = CXMLNode::GetDoubleChild(element, "Exposure", l.Exposure) && inRange(l.Exposure, -20, 20) &&
             CXMLNode::GetIntChild(element, "Contrast", l.Contrast) && inRange(l.Contrast, -100, 100);
    ok = ok && CXMLNode::GetDoubleChild(element, "Gamma", l.Gamma) && inRange(l.Gamma, 0.01, 100) &&
         CXMLNode::GetDoubleChild(element, "FillLight", l.FillLight) && inRange(l.FillLight, -100, 100) &&
         CFilterAction::ReadParams(element, stepIndex, reader);
    if (!ok) {
        m_levels = LevelsSettings{};  // the automatic flag stays as it was
        return false;
    }
    m_auto = autoFlag;
    m_levels = l;
    return true;
}

CDIBPtr CExposureBrightnessAction::RunFilter(const CDIBPtr& source) {
    LevelsSettings l = m_levels;
    if (m_auto != 0) {
        double exposure = l.Exposure;
        int contrast = l.Contrast;
        if (ComputeAutoExposure(source, &exposure, &contrast, 0.1, nullptr, nullptr)) {
            l.Exposure = exposure;
            l.Contrast = 0;
        }
    }
    if (source->GetBitCount() == 16 || source->GetBitCount() == 64) l.WhitePoint = 65535;
    return ApplyLevelsToDIB(source, l, &LevelsProgress, this, 0);
}

CDIBPtr CExposureBrightnessAction::ApplyToImage(const CDIBPtr& source,
                                                const std::shared_ptr<CSelectionMaskCache>& selection,
                                                IFilterActionProgressCallback* progress, void* progressUser,
                                                const std::shared_ptr<StepImageScaling>&) {
    return RunAndCombine(source, selection, progress, progressUser, [&] { return RunFilter(source); });
}

std::span<const actions::EffectField<CChannelMixerParams>> CChannelMixerAction::Fields() {
    using F = actions::EffectField<CChannelMixerParams>;
    using P = CChannelMixerParams;
    static constexpr F f[] = {F::Int("Red", &P::Red, -200, 200), F::Int("Green", &P::Green, -200, 200),
                              F::Int("Blue", &P::Blue, -200, 200), F::Int("Brightness", &P::Brightness, -255, 255)};
    return f;
}
