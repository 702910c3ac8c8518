// Effects that move pixels by a geometric rule: radial waves around a centre,
// shear about a pivot, a water reflection, waves along parallel lines, and a
// blur along those lines. Rows are memory rows throughout.
#pragma once

#include <cstdint>

#include "common/pimage/filters/framework/image_filter.h"

class CRadialWavesParams : public CFilterParamsT<CRadialWavesParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int HorizontalPos = 500, VerticalPos = 500;  // thousandths of the width / height
    int Amplitude = 200;     // ten-thousandths of the diagonal
    int Wavelength = 400;    // waves around the circle: 500 - Wavelength
    int LightStrength = 30;
    int WaveHorizontally = 1, WaveVertically = 1;
    int UseOriginalColor = 1;
    std::uint32_t Color = 0;  // 0x00BBGGRR
};

class CShearParams : public CFilterParamsT<CShearParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Amount = 200;   // slope in units of 0.003
    int Fulcrum = 0;    // pivot at Fulcrum x 0.001 + 0.5 of the side
    int Horizontal = 0; // 0: rows slide sideways; else columns slide
    int Quality = 1;    // 0 nearest, 1 bilinear, else bicubic
    std::uint32_t Color = 0;
};

class CWaterParams : public CFilterParamsT<CWaterParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int MirrorPos = 20;  // percent of the height; held within 0 .. 100
    int HAmplitude = 5, HWavelength = 7, HPerspective = 5;
    int VAmplitude = 7, VWavelength = 5, VPerspective = 7;
    int Lighting = 7;
};

class CWavesParams : public CFilterParamsT<CWavesParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Angle = 0;
    int WaveLength = 10;
    int Amplitude = 20;  // shift along the line, in points
    int UseOriginalColor = 0;
    std::uint32_t Color = 0;
};

class CLinearBlurParams : public CFilterParamsT<CLinearBlurParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Angle = 0;
    int Strength = 50;  // window length in points
};

class CRadialWaves : public CImageFilter {
public:
    static constexpr int kFilterId = 23;
    CRadialWaves();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return 8161; }
};

class CShear : public CImageFilter {
public:
    static constexpr int kFilterId = 24;
    CShear() { m_alphaPolicy = 2; }
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    bool BandsShareOutput() const override { return true; }
    int GetNameStringId() const override { return 8166; }
};

class CWater : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8191; }
};

class CWaves : public CImageFilter {
public:
    CWaves() { m_alphaPolicy = 2; }
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8195; }
};

class CLinearBlur : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
};
