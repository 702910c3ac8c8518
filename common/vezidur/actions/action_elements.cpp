#include "common/vezidur/actions/action_elements.h"

#include <array>

namespace actions {
namespace {

using qel::CXMLNode;

constexpr std::array<std::string_view, 14> kRangeNames{"Black", "Shadow", "Midtone", "Highlight", "White",
                                                       "Red",   "Orange", "Yellow",  "Green",     "Aqua",
                                                       "Blue",  "Purple", "Magenta", "Skin"};

}  // namespace

std::array<int*, 14> PixelTargetingFields(PixelTargetingMaskParams& p) {
    return {&p.BlackPoint,     &p.ShadowPoint,    &p.MidtonePoint,   &p.HighlightPoint, &p.WhitePoint,
            &p.ColorWeights[0], &p.ColorWeights[1], &p.ColorWeights[2], &p.ColorWeights[3], &p.ColorWeights[4],
            &p.ColorWeights[5], &p.ColorWeights[6], &p.ColorWeights[7], &p.SkinAmount};
}

CXMLNode* AddConvolutionMatrixChild(CXMLNode* parent, std::string_view name, const ConvolutionKernel& k) {
    if (k.Size < 1 || k.Size > kMaxKernelSize) return nullptr;
    CXMLNode* e = CXMLNode::AddChild(parent, name);
    if (!e) return nullptr;
    if (!CXMLNode::AddIntChild(e, "Size", k.Size) || !CXMLNode::AddIntChild(e, "Filter", k.PresetId) ||
        !CXMLNode::AddIntChild(e, "Factor", k.DivisionFactor) || !CXMLNode::AddIntChild(e, "Bias", k.Bias)) {
        parent->RemoveChild(e);
        return nullptr;
    }
    CXMLNode* matrix = CXMLNode::AddChild(e, "Matrix");
    if (!matrix) return nullptr;
    for (int i = 0; i < k.Size * k.Size; ++i) {
        CXMLNode* cell = CXMLNode::AddIntChild(matrix, "Cell", k.Matrix[i]);
        if (!cell || !CXMLNode::AddIntAttribute(cell, "Index", i)) return nullptr;
    }
    return e;
}

bool GetConvolutionMatrixChild(const CXMLNode* element, std::string_view name, ConvolutionKernel& kernel) {
    const CXMLNode* e = element ? element->FindChild(name) : nullptr;
    if (!e) return false;
    ConvolutionKernel k = kernel;
    if (!CXMLNode::GetIntChild(e, "Size", k.Size) || !CXMLNode::GetIntChild(e, "Filter", k.PresetId) ||
        !CXMLNode::GetIntChild(e, "Factor", k.DivisionFactor) || !CXMLNode::GetIntChild(e, "Bias", k.Bias))
        return false;
    if (k.Size < 1 || k.Size > kMaxKernelSize) return false;
    const CXMLNode* matrix = e->FindChild("Matrix");
    if (!matrix) return false;
    for (std::size_t i = 0; i < matrix->ChildCount(); ++i) {
        const CXMLNode* cell = matrix->ChildAt(i);
        if (cell->GetName() != "Cell") continue;
        std::int32_t index = 0;
        if (!CXMLNode::GetIntAttribute(cell, "Index", index)) return false;
        if (index < 0 || index >= k.Size * k.Size) continue;
        k.Matrix[index] = cell->HasText() ? CXMLNode::TextToInt(cell->GetText()) : 0;
    }
    kernel = k;
    return true;
}

CDIBPtr BuildPixelTargetingMask(const PixelTargetingMaskParams& p, const CDIBPtr& source) {
    const int tonal[5] = {p.BlackPoint, p.ShadowPoint, p.MidtonePoint, p.HighlightPoint, p.WhitePoint};
    CPixelTargetingMask targeting;
    targeting.SetParameters(tonal, p.ColorWeights.data(), p.SkinAmount, 0);
    return targeting.BuildMask(source);
}

bool AddPixelTargetingRanges(CXMLNode* element, const PixelTargetingMaskParams& params) {
    if (!element) return false;
    PixelTargetingMaskParams copy = params;
    auto fields = PixelTargetingFields(copy);
    for (std::size_t i = 0; i < kRangeNames.size(); ++i)
        if (!CXMLNode::AddIntChild(element, kRangeNames[i], *fields[i])) return false;
    return true;
}

bool GetPixelTargetingRanges(const CXMLNode* element, PixelTargetingMaskParams& params) {
    auto fields = PixelTargetingFields(params);
    for (std::size_t i = 0; i < kRangeNames.size(); ++i) {
        std::int32_t v = 0;
        if (!CXMLNode::GetIntChild(element, kRangeNames[i], v)) return false;
        const int low = i == 13 ? -255 : 0;
        if (v < low || v > 255) return false;
        *fields[i] = v;
    }
    return true;
}

}  // namespace actions
