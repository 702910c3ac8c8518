// Selections made from the image: by luminosity, and by the tonal and colour
// ranges of pixel targeting.
#pragma once

#include <memory>
#include <string_view>

#include "common/pimage/filters/color/pixel_targeting_mask.h"
#include "common/vezidur/actions/edit_action.h"

class CLuminositySelectionAction : public CEditAction {
public:
    static constexpr std::string_view kScriptName = "LuminositySelection";
    CLuminositySelectionAction() : CEditAction(kLuminositySelection, 1, 0) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    // An 8-bit mask: the brighter the pixel, the more it is selected.
    static CDIBPtr CreateMask(const CDIBPtr& source);
};

class CSelectionFromPixelTargetingAction : public CEditAction {
public:
    static constexpr std::string_view kScriptName = "SelectionFromPixelTargeting";
    CSelectionFromPixelTargetingAction() : CEditAction(kSelectionFromPixelTargeting, 1, 0) {}
    std::string_view GetScriptName() const override { return kScriptName; }
    bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) override;
    bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) override;
    void SetStrengths(const PixelTargetingMaskParams& strengths) {
        m_strengths = std::make_shared<PixelTargetingMaskParams>(strengths);
    }
    std::shared_ptr<const PixelTargetingMaskParams> GetStrengths() const { return m_strengths; }
    // The pixel-targeting mask of the source; empty without strengths.
    CDIBPtr CreateMask(const CDIBPtr& source) const;

private:
    std::shared_ptr<PixelTargetingMaskParams> m_strengths;
};
