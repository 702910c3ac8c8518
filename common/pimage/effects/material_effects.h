// Effects that give a picture a material or an age: oil paint (the mean
// colour of the most common brightness class around each pixel), granite (an
// embossed cloud relief over a softened copy), old photo (a faded print on a
// tinted, mottled paper) and film grain (a noise texture blended over it).
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class COilPaintParams : public CFilterParamsT<COilPaintParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int BrushWidth = 2;  // window radius; held within 0 .. 64
    int Intensity = 20;  // brightness classes
    int Vibrance = 2;    // signed boost of the dominant channel
};

class CGraniteParams : public CFilterParamsT<CGraniteParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Angle = 0;  // light direction of the relief, degrees
    int Radius = 1;
    int Threshold = 0;
};

class COldParams : public CFilterParamsT<COldParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Age = 180;  // held within 0 .. 255: the picture's luminance shows through with (255 - Age) / 256
};

class CGrainParams : public CFilterParamsT<CGrainParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Amount = 50;     // opacity of the grain, percent
    int Sharpness = 30;  // blur radius of the grain: Sharpness / 15
    int Size = 20;       // 1 .. 100: texture scale 1 .. 3
};

class COilPaint : public CImageFilter {
public:
    static constexpr int kFilterId = 17;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    int GetBandOverlap(int height, const CFilterParams& params) const override;
    int GetNameStringId() const override { return 8156; }
    // The class shift for `Intensity` classes: 2 -> 7, 4 -> 6, ... 256 -> 0,
    // and 5 (8 classes) above 255.
    static int ClassShift(int intensity);
};

class CGranite : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8177; }
};

class COld : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8180; }
};

class CGrain : public CImageFilter {
public:
    static constexpr int kFilterId = 71;
    CGrain();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
    int GetNameStringId() const override { return 8888; }

    static float GetBlurRadius(int sharpness) { return static_cast<float>(sharpness) * 0.06666667f; }
    static float GetSizeScale(int size) { return 1.0f + 2.0f * static_cast<float>(size - 1) / 99.0f; }
    // `image` (24-bit) filled mid-grey and given pure grey noise (seed 97).
    static CDIBPtr MakeNoiseTexture(const CDIBPtr& image);
    const CDIBPtr& GetTexture() const { return m_texture; }

private:
    CDIBPtr m_texture;
};
