// Light and weather painted onto a photograph: CSunspot (a bright disc),
// CRain (random slanted streaks over an optionally blurred copy),
// CWaterDrops (round drops that refract and shade) and CWind (bright
// structures smeared along a direction). 24-bit pictures.
#pragma once

#include <cstdint>

#include "common/pimage/filters/convolution/convolution_presets.h"
#include "common/pimage/filters/framework/image_filter.h"

class CSunspotParams : public CFilterParamsT<CSunspotParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int HorizontalPos = 200, VerticalPos = 800;  // thousandths, held within 0 .. 1000
    int Brightness = 45;                         // held within 0 .. 100
};

class CRainParams : public CFilterParamsT<CRainParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Angle = 280;
    int Strength = 500;         // streak length, thousandths of 0.3 x the diagonal
    int Opacity = 50;           // 0 .. 255
    int Amount = 500;           // streaks / 10 (at most 10000 read)
    int AngleVariance = 10;
    int StrengthVariance = 25;  // percent of the length
    int BackgroundBlur = 3;     // 0 none
    std::uint32_t Color = 0xC8C8C8;
};

class CWaterDropsParams : public CFilterParamsT<CWaterDropsParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int DropDensity = 300;  // drops tried (at most 5000 read)
    int Radius = 150;
    int Strength = 25;      // refraction; negative leaves the drops out
    int RandomSeed = 1;
    int Quality = 1;        // 0 shading only, 1 bilinear, else bicubic
};

class CWindParams : public CFilterParamsT<CWindParams> {
public:
    CWindParams();
    bool Equals(const CFilterParams& other) const override;
    int Angle = 160;             // held within 0 .. 359
    int Strength = 20;           // held within 1 .. 100
    int Threshold = 60;          // held within 1 .. 255
    std::uint32_t Color = 0xFFFFFF;
    int ChanceOfWind = 50;       // percent, held within 1 .. 100
    int UseOriginalColor = 0;
    int UseOriginalBGColor = 1;
    std::uint32_t BackgroundColor = 0;
    ConvolutionKernel Filter{};  // structure detector (edge detection by default)
    int RandomSeed = 0;          // held within 1 .. 999
};

class CSunspot : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8190; }
};
class CRain : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8185; }
};
class CWaterDrops : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8192; }
};
class CWind : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8194; }
};

// a when a = b; else a + rand() / (32767 / (b - a)), or a when that divisor is 0.
long long RandomInRange(long long a, long long b);
// A grey line of 255 at its middle falling to 0 at both ends, spread over the
// two pixels nearest the ideal line by coverage; each write replaces the
// value. Into a 24-bit picture (all three bytes), memory rows.
void DrawAntialiasedLine(const CDIBPtr& image, long long x0, long long y0, long long x1, long long y1);
// The drop shading of a pixel at angle theta (radians) and distance ratio
// a / r: the change to each channel (negative darkens).
int DropShade(double theta, double ratio);
