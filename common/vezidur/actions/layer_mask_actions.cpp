#include "common/vezidur/actions/layer_mask_actions.h"

#include <array>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/color/colorize.h"
#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "common/pimage/layers/layer_renderer.h"
#include "common/vezidur/actions/action_elements.h"
#include "common/vezidur/actions/selection_mask_support.h"

using qel::CXMLNode;

namespace {

constexpr std::array<std::string_view, 14> kStrengthNames{
    "BlackStrength", "ShadowStrength", "MidtoneStrength", "HighlightStrength", "WhiteStrength",
    "RedStrength",   "OrangeStrength", "YellowStrength",  "GreenStrength",     "AquaStrength",
    "BlueStrength",  "PurpleStrength", "MagentaStrength", "SkinStrength"};

// A grey mask of the image's size (16-bit for 16 bits per channel), every
// sample 0 or full.
CDIBPtr PlainMask(const CDIBPtr& image, bool white) {
    auto factory = GetDIBFactory();
    if (!factory || image.IsEmpty()) return CDIBPtr();
    const bool deep = image->Is16BitPerChannel();
    CDIBPtr m = deep ? factory->GetDIB(image->GetWidth(), image->GetHeight(), 16, 0, nullptr, nullptr, true)
                     : factory->GetGrayDIB(image->GetWidth(), image->GetHeight());
    if (m.IsEmpty()) return m;
    for (int y = 0; y < m->GetHeight(); ++y)
        std::memset(m->GetScanLine(y), white ? 0xFF : 0, static_cast<std::size_t>(m->GetStride()));
    return m;
}

}  // namespace

bool CDeleteLayerMaskAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                             CEMLayerRenderer*) {
    if (!document) return false;
    document->DeleteLayerMask(document->GetActiveLayerIndex());
    return true;
}

bool CSetLayerMaskTransparentAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    CXMLNode::AddIntChild(e, "Transparent", m_hideAll == 0 ? 1 : 0);
    return WriteTargetLayerIndex(e);
}

bool CSetLayerMaskTransparentAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    int transparent = 0;
    if (!CXMLNode::GetIntChild(element, "Transparent", transparent) || (transparent != 0 && transparent != 1) ||
        !ReadTargetLayerIndex(element)) {
        m_hideAll = 0;
        return false;
    }
    m_hideAll = transparent == 0 ? 1 : 0;
    return true;
}

bool CSetLayerMaskTransparentAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                                     CEMLayerRenderer*) {
    if (!document) return false;
    CDIBPtr mask = PlainMask(document->GetActiveLayerTarget(0), m_hideAll == 0);
    if (mask.IsEmpty()) return false;
    document->SetLayerTarget(mask, document->GetActiveLayerIndex(), 1, false);
    return true;
}

bool CInvertLayerMaskAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                             CEMLayerRenderer*) {
    if (!document) return false;
    CDIBPtr target = document->GetActiveLayerTarget(0);
    if (target.IsEmpty()) return false;
    CNegativeParams params;
    CDIBPtr inverted = CNegative().Apply(target, params);
    if (inverted.IsEmpty()) return false;
    document->SetLayerTarget(inverted, document->GetActiveLayerIndex(), 1, false);
    return true;
}

bool CPixelTargetLayerMaskAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    PixelTargetingMaskParams copy = m_strengths;
    const auto fields = actions::PixelTargetingFields(copy);
    for (std::size_t i = 0; i < kStrengthNames.size(); ++i) CXMLNode::AddIntChild(e, kStrengthNames[i], *fields[i]);
    return WriteTargetLayerIndex(e);
}

bool CPixelTargetLayerMaskAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex) || !ReadTargetLayerIndex(element)) return false;
    const auto fields = actions::PixelTargetingFields(m_strengths);
    for (std::size_t i = 0; i < kStrengthNames.size(); ++i) {
        int v = 0;
        if (!CXMLNode::GetIntChild(element, kStrengthNames[i], v) || v < 0 || v > 255) return false;
        *fields[i] = v;
    }
    return true;
}

bool CPixelTargetLayerMaskAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                                  CEMLayerRenderer* renderer) {
    if (!document) return false;
    const int active = document->GetActiveLayerIndex();
    CEMLayerPtr layer = document->GetActiveLayer();
    if (!layer) return false;
    CDIBPtr source;
    if (document->IsAdjustmentLayerAt(active)) {
        std::unique_ptr<CEMLayerRenderer> own;
        if (!renderer) {
            own = std::make_unique<CEMLayerRenderer>();
            own->SetDocument(document);
            renderer = own.get();
        }
        source = renderer->RenderToDIB(active);
        if (own) own->SetDocument(nullptr);
    } else {
        source = layer->GetImage(0);
    }
    if (source.IsEmpty()) return false;
    CDIBPtr mask = actions::BuildPixelTargetingMask(m_strengths, source);
    if (mask.IsEmpty()) return false;
    document->SetLayerTarget(mask, active, 1, false);
    return true;
}

bool CToggleLayerMaskAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    CXMLNode::AddIntChild(e, "Toggle", m_toggle);
    return WriteTargetLayerIndex(e);
}

bool CToggleLayerMaskAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    int toggle = 0;
    if (!CXMLNode::GetIntChild(element, "Toggle", toggle) || (toggle != 0 && toggle != 1) ||
        !ReadTargetLayerIndex(element)) {
        m_toggle = 1;
        return false;
    }
    m_toggle = toggle;
    return true;
}

bool CToggleLayerMaskAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                             CEMLayerRenderer*) {
    if (!document) return false;
    document->SetLayerMaskEnabled(document->GetActiveLayerIndex(), m_toggle != 0);
    return true;
}

// ---- add a mask ----

bool CAddLayerMaskAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    CXMLNode* e = WriteFrame(parent, stepIndex, 1, 0);
    if (!e) return false;
    CXMLNode::AddIntChild(e, "Transparent", m_hideAll == 0 ? 1 : 0);
    return WriteTargetLayerIndex(e);
}

bool CAddLayerMaskAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 1, stepIndex)) return false;
    int transparent = 0;
    if (!CXMLNode::GetIntChild(element, "Transparent", transparent) || (transparent != 0 && transparent != 1))
        return false;
    m_hideAll = transparent == 0 ? 1 : 0;
    return ReadTargetLayerIndex(element);
}

bool CAddLayerMaskAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document, CEMLayerRenderer*) {
    if (!document) return false;
    const int active = document->GetActiveLayerIndex();
    CEMLayerPtr layer = document->GetLayer(active);
    if (!layer) return false;
    document->SelectLayer(layer, layer->GetEditTarget());
    if (!layer->GetMask().IsEmpty()) {
        CDIBPtr mask = PlainMask(document->GetActiveLayerTarget(0), m_hideAll == 0);
        if (mask.IsEmpty()) return false;
        document->SetLayerTarget(mask, active, 1, true);
    } else {
        document->AddActiveLayerMask(m_hideAll == 0, true);
    }
    return true;
}

CAddLayerMaskFromSelectionAction::CAddLayerMaskFromSelectionAction()
    : CLayerAction(2, 0), m_mask(std::make_unique<CSelectionMaskActionSupport>()) {}

CAddLayerMaskFromSelectionAction::CAddLayerMaskFromSelectionAction(int target, const CDIBPtr& mask)
    : CLayerAction(2, 0, target), m_mask(std::make_unique<CSelectionMaskActionSupport>(mask)) {}

CAddLayerMaskFromSelectionAction::~CAddLayerMaskFromSelectionAction() = default;

void CAddLayerMaskFromSelectionAction::ReleaseMaskImage() { m_mask->ReleaseImage(); }

bool CAddLayerMaskFromSelectionAction::WriteParams(CXMLNode* parent, int stepIndex, IActionImageStore*) {
    const std::string& text = m_mask->GetText();
    CXMLNode* e = WriteFrame(parent, stepIndex, m_mask->IsBinaryForm() ? 1 : 2, 0);
    if (!e) return false;
    CXMLNode::AddStringChild(e, "Mask", text);
    return WriteTargetLayerIndex(e);
}

bool CAddLayerMaskFromSelectionAction::ReadParams(const CXMLNode* element, int& stepIndex, IActionImageReader*) {
    if (!ReadFrame(element, 2, stepIndex)) return false;
    std::string text;
    if (!CXMLNode::GetStringChild(element, "Mask", text)) {
        m_mask->SetText(std::nullopt);
        return false;
    }
    m_mask->SetText(std::move(text));
    return ReadTargetLayerIndex(element);
}

bool CAddLayerMaskFromSelectionAction::ApplyToDocument(const std::shared_ptr<CEMMultiLayerManager>& document,
                                                       CEMLayerRenderer*) {
    if (!document) return false;
    CDIBPtr mask = m_mask->GetImage();
    if (mask.IsEmpty()) return false;
    const int active = document->GetActiveLayerIndex();
    CEMLayerPtr layer = document->GetLayer(active);
    if (!layer) return false;
    CDIBPtr pixels = layer->GetImage(0);
    if (pixels.IsEmpty()) return false;
    if (mask->GetWidth() != pixels->GetWidth() || mask->GetHeight() != pixels->GetHeight()) {
        CResampleParams params;
        params.Width = pixels->GetWidth();
        params.Height = pixels->GetHeight();
        mask = CResample().Apply(mask, params);
        if (mask.IsEmpty()) return false;
    }
    document->SelectLayer(layer, layer->GetEditTarget());
    if (!layer->GetMask().IsEmpty()) {
        document->SetLayerTarget(mask, active, 1, false);
    } else {
        document->AddActiveLayerMaskFromDIB(mask, true);
    }
    return true;
}
