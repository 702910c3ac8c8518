#include "common/vezidur/actions/image_selection_actions.h"

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/color/channel_mixer.h"
#include "common/vezidur/actions/action_elements.h"

using qel::CXMLNode;

bool CLuminositySelectionAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    CXMLNode* inner = CXMLNode::AddChild(e, kScriptName);
    if (!inner) return false;
    CXMLNode::SetVersionAttribute(inner, 1, 0);
    return true;
}

bool CLuminositySelectionAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    const CXMLNode* inner = element->FindChild(kScriptName);
    std::uint32_t major = 0, minor = 0;
    return !inner || qel::CheckXMLVersion(inner, 1, major, minor);
}

CDIBPtr CLuminositySelectionAction::CreateMask(const CDIBPtr& source) {
    if (source.IsEmpty()) return CDIBPtr();
    CChannelMixerParams params;
    CDIBPtr mixed = CChannelMixer().Apply(source, params);
    if (mixed.IsEmpty()) return mixed;
    return ConvertDIBToFormat(mixed, kDIB_Gray8);
}

bool CSelectionFromPixelTargetingAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    if (!m_strengths) return true;
    CXMLNode* p = CXMLNode::AddChild(e, "PixelTargeting");
    if (!p) return false;
    CXMLNode::SetVersionAttribute(p, 1, 0);
    return actions::AddPixelTargetingRanges(p, *m_strengths);
}

bool CSelectionFromPixelTargetingAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    const CXMLNode* p = element->FindChild("PixelTargeting");
    if (!p) {
        m_strengths.reset();
        return true;
    }
    std::uint32_t major = 0, minor = 0;
    if (!qel::CheckXMLVersion(p, 1, major, minor)) return false;
    m_strengths = std::make_shared<PixelTargetingMaskParams>();
    return actions::GetPixelTargetingRanges(p, *m_strengths);
}

CDIBPtr CSelectionFromPixelTargetingAction::CreateMask(const CDIBPtr& source) const {
    if (!m_strengths || source.IsEmpty()) return CDIBPtr();
    return actions::BuildPixelTargetingMask(*m_strengths, source);
}
