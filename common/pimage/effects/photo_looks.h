// Photo looks built from other filters: CLomo (cross-processed colour curves
// and a dark vignette), COrton (a blurred copy, optionally contrast-raised
// first, mixed back over the sharp picture) and CDiffuseGlow (a blurred copy
// screened over the picture).
#pragma once

#include <array>

#include "common/pimage/filters/framework/image_filter.h"

class CLomoParams : public CFilterParamsT<CLomoParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int ColorDistotion = 20;    // strength of the colour curves (halved)
    int VignetteStrength = 50;  // the clear shape shrinks by 3 / 1000 of the diagonal per unit
};

class CLomo : public CImageFilter {
public:
    static constexpr int kNameStringId = 8198;

    CLomo();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }

    // The S-curve of strength a: a natural cubic spline through (0, 0),
    // (64, 64 - a), (192, 192 + a), (256, 256), sampled at 0 .. 255.
    static std::array<int, 256> ContrastCurveTable(int a);
    void UpdateColorTables(int e);

    std::array<int, 256> m_master{};
    std::array<int, 256> m_red{};
    std::array<int, 256> m_green{};
    std::array<int, 256> m_blue{};
};

class COrtonParams : public CFilterParamsT<COrtonParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    double Blurring = 0.2;  // blur radius in tenths of the diagonal
    int Contrast = 0;       // contrast of the levels step before the blur; 0 or less skips it
    int Brightness = 0;     // parameter of the final mix
};

class COrton : public CImageFilter {
public:
    static constexpr int kNameStringId = 8197;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return kNameStringId; }
    // The blur radius: diagonal x 0.1 x Blurring (single precision), at least 1.
    static float BlurRadius(double diagonal, double blurring);
};

class CDiffuseGlowParams : public CFilterParamsT<CDiffuseGlowParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int GlowSize = 15;  // blur radius in 1/500 of the shorter side
};

class CDiffuseGlow : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    // trunc(GlowSize x shorter side x 0.002), held to 1 .. 240.
    static int BlurRadius(int glowSize, int width, int height);
};
