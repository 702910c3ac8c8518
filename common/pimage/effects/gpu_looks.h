// Looks whose colour work runs as an effect graph of the graphics layer:
// CGrunge (desaturated, harder, with a dirt texture), CGloom (the same colour
// treatment with a cloud texture) and CPhotoEffect (one of 21 preset looks,
// each a lookup texture). Grunge and gloom multiply their texture into the
// drawing and lay it over the picture through a tone mask. No processor
// path: without a graphics context the result is empty.
#pragma once

#include <array>

#include "common/pimage/filters/framework/image_filter.h"

class CGrungeParams : public CFilterParamsT<CGrungeParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Color = 0;  // tint hue 0 .. 100; 0 no tint
};

class CGloomParams : public CFilterParamsT<CGloomParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Color = 1;  // tone shift 0 .. 100
    int UseReferenceSize = 0;
    sys::SIZE ReferenceSize{0, 0};  // the full picture when running on a reduced copy
    // FilterFloat of the common fields scales the sharpening radius.
};

class CPhotoEffectParams : public CFilterParamsT<CPhotoEffectParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Filter = 0;  // 0 .. 20, the look of the photo-effect table
};

// The levels gammas (red, green, blue) of the colour graph for a tone shift.
std::array<float, 3> GloomGammas(int color);
// The grunge tint (red, green, blue; 0.5 neutral) for a hue 0 .. 100.
std::array<float, 3> GrungeTint(int color);

class CGrunge : public CImageFilter {
public:
    static constexpr int kFilterId = 65;
    static constexpr unsigned kTextureId = 8841;
    CGrunge();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return 8247; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};

class CGloom : public CImageFilter {
public:
    static constexpr int kFilterId = 66;
    CGloom();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return 8840; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};

class CPhotoEffect : public CImageFilter {
public:
    static constexpr int kFilterId = 67;
    CPhotoEffect();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return 8240; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};
