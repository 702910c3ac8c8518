// Colour contexts (an ICC profile, or sRGB) and the colour-management effect
// that converts between two of them over Little CMS.
#pragma once

#include "platform/gfx/fx/effect.h"

namespace gfx {

class ColorContext {
public:
    // sRGB when the profile is empty. Null for bytes that are not a profile.
    static std::shared_ptr<ColorContext> FromProfile(std::vector<uint8_t> icc);
    static std::shared_ptr<ColorContext> SRGB() { return FromProfile({}); }
    const std::vector<uint8_t>& Profile() const { return icc_; }
    bool IsSRGB() const { return icc_.empty(); }

private:
    std::vector<uint8_t> icc_;
};
using ColorContextPtr = std::shared_ptr<ColorContext>;

enum ColorManagementProp : uint32_t {
    COLORMANAGEMENT_PROP_SOURCE_COLOR_CONTEXT = 0,
    COLORMANAGEMENT_PROP_SOURCE_RENDERING_INTENT = 1,
    COLORMANAGEMENT_PROP_DESTINATION_COLOR_CONTEXT = 2,
    COLORMANAGEMENT_PROP_DESTINATION_RENDERING_INTENT = 3,
    COLORMANAGEMENT_PROP_ALPHA_MODE = 4,
    COLORMANAGEMENT_PROP_QUALITY = 5,
};

// The colour contexts are set through these (the other properties by index).
HRESULT SetColorManagementContexts(Effect& effect, ColorContextPtr source, ColorContextPtr destination);

}  // namespace gfx
