// CTiltShift: the look of a tilt-shift lens. A horizontal band stays sharp
// and the blur grows toward both ends, optionally after a saturation boost;
// the blur is the variable blur or the lens blur, driven by a map made of
// two gradient masks.
#pragma once

#include "common/pimage/effects/lens_blur.h"
#include "common/pimage/filters/framework/image_filter.h"

struct TiltShiftPoint {
    double x = 0.0, y = 0.0;  // fractions of the width and height
};

class CTiltShiftParams : public CFilterParamsT<CTiltShiftParams> {
public:
    // The three ints exactly, the eight coordinates within 0.001 and the
    // lens settings by their own Equals.
    bool Equals(const CFilterParams& other) const override;

    int blurType = 0;     // 0 variable blur, 1 lens blur
    int Blur = 50;        // variable blur radius (times FilterFloat)
    int Saturation = 20;  // saturation boost before the blur when above 0
    TiltShiftPoint StartGradient{0.5, 0.1};    // the first blur is full here
    TiltShiftPoint StopGradient{0.5, 0.4};     // ... and has faded to nothing here
    TiltShiftPoint RestartGradient{0.5, 0.6};  // the second blur starts here
    TiltShiftPoint RestartBlur{0.5, 0.9};      // ... and is full here
    CLensBlurParams LensBlur;                  // the lens settings of blur type 1
};

class CTiltShift : public CImageFilter {
public:
    static constexpr int kFilterId = 53;
    static constexpr int kNameStringId = 8205;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }

    // The blur map: the larger of the two gradient masks (columns and memory
    // rows of the points as given); empty on failure or cancel.
    static CDIBPtr MakeBlurMap(sys::SIZE size, const CTiltShiftParams& params);
};
