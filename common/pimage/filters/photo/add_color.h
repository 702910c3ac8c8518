// CAddColor: a solid colour laid over a picture (at a fixed density of 0.3)
// by the program's solid-colour effect. 32-bit and 64-bit pictures; no
// processor route: without a drawing context the result is empty.
#pragma once

#include <array>

#include "common/pimage/filters/framework/image_filter.h"
#include "platform/system/wintypes.h"

class CAddSolidColorParams : public CFilterParamsT<CAddSolidColorParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    sys::COLORREF Color = 0;  // red, green and blue bytes are used
};

class CAddColor : public CImageFilter {
public:
    static constexpr int kFilterId = 68;
    static constexpr int kNameStringId = 8226;

    CAddColor();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // The effect's four properties for a colour: red, green and blue bytes
    // over 256, and the density 0.3.
    static std::array<float, 4> EffectValues(sys::COLORREF color);
};
