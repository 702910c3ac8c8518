// CVignetteCorrection: the lens-vignette stage of the develop pipeline. It
// brightens (positive strength) or darkens (negative strength) an image
// towards its corners through a radial map, a Gaussian of the distance
// inwards from the circle through the corners, that picks one of 256 tone
// curves of growing strength per pixel (24-bit and 64-bit images), or for
// linear 64-bit data a plain gain. The map is cached and rebuilt only when
// its inputs change. A cut-out of a larger image (region mode) reads the
// full image's map at its offset, so it matches the same pixels of a
// full-size run.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pimage/filters/framework/filter_params.h"
#include "common/pimage/filters/framework/image_filter.h"
#include "platform/system/wintypes.h"

// (ln(1 + g^3 (500^(x^3) - 1)) / ln 500)^(1/3): g = 1 is the identity, g > 1
// brightens, g < 1 darkens.
double BrightnessCurve(double x, double g);

class CVignetteCorrectionParams : public CFilterParamsT<CVignetteCorrectionParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Radius = 50;
    int Strength = 0;  // signed percentage
    int MaximumValue = 65535;
    int Linear = 0;
    sys::RECT Region{0, 0, 0, 0};
    int FullWidth = 0;
    int FullHeight = 0;
};

// 256 tables of 257 entries, one per map value; entry 256 repeats 255.
using VignetteTables8 = std::vector<std::uint8_t>;
using VignetteTables16 = std::vector<std::uint16_t>;
// Strength > 0 fills `brighten`, < 0 `darken`; 0 fills neither. False when
// the tables cannot be allocated.
bool BuildVignetteTables8(VignetteTables8& brighten, VignetteTables8& darken, bool deep, int maximum, int strength);
bool BuildVignetteTables16(VignetteTables16& brighten, VignetteTables16& darken, bool deep, int maximum,
                           int strength);

class CVignetteCorrection : public CImageFilter {
public:
    CVignetteCorrection();
    ~CVignetteCorrection() override;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    bool ApplyToRGB24(const CDIBPtr& output, const CDIBPtr& source, const CVignetteCorrectionParams& p);
    bool ApplyToRGB64(const CDIBPtr& output, const CDIBPtr& source, const CVignetteCorrectionParams& p);
    // The map for radius key k over a w x h image with amplitude a (16-bit
    // values for the linear gain); true when a map is present afterwards.
    bool BuildMap(int k, int w, int h, int a, bool sixteenBit);
    const CDIBPtr& GetMap() const { return m_map; }

private:
    bool Correct(const CDIBPtr& output, const CDIBPtr& source, const CVignetteCorrectionParams& p, bool deep);

    CDIBPtr m_map;
    int m_keyRadius = 0, m_keyAmplitude = 0, m_keyWidth = 0, m_keyHeight = 0;
};
