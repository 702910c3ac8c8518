// Effects that move pixels without changing their colours: reeded-glass
// strips (CBathroomWindow), a spherical bulge or pinch (CBulge), a
// reflection across a line (CMirror) and a random radial scatter
// (CPixelExplosion). 24-bit pictures.
#pragma once

#include <cstdint>

#include "common/pimage/filters/framework/image_filter.h"

class CBathroomWindowParams : public CFilterParamsT<CBathroomWindowParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Privacy = 9;     // strip half-width, percent of the picture's side, held within 1 .. 20
    int Horizontal = 0;  // horizontal strips (rows displaced), else vertical
};

class CBulgeParams : public CFilterParamsT<CBulgeParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int HorizontalPos = 500;  // thousandths of the width
    int VerticalPos = 500;    // thousandths of the height, memory rows
    int Radius = 300;         // thousandths of the diagonal
    int Strength = 100;       // positive bulges, negative pinches
    int BulgeHorizontally = 1;
    int BulgeVertically = 1;
    int UseOriginalColor = 0;  // outside samples keep the undisplaced coordinate (else Color)
    std::uint32_t Color = 0;   // 0x00BBGGRR
    int Quality = 1;           // 0 nearest, 1 bilinear, else bicubic
};

class CMirrorParams : public CFilterParamsT<CMirrorParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int MirrorPos = 500;  // thousandths, held within 1 .. 1000
    int Horizontal = 1;   // a vertical mirror line (columns reflected), else rows
};

class CPixelExplosionParams : public CFilterParamsT<CPixelExplosionParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int HorizontalPos = 500;  // held within 1 .. 1000
    int VerticalPos = 500;
    int Intensity = 45;  // held within 1 .. 100
    int ExplodeHorizontally = 1;
    int ExplodeVertically = 1;
    int RandomSeed = 0;  // held within 1 .. 999
};

class CBathroomWindow : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8172; }
};

class CBulge : public CImageFilter {
public:
    static constexpr int kFilterId = 20;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    bool BandsShareOutput() const override { return true; }
    int GetNameStringId() const override { return 8138; }
};

class CMirror : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8178; }
};

class CPixelExplosion : public CImageFilter {
public:
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetNameStringId() const override { return 8183; }
};
