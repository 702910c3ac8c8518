// Effects built only from other filters: CCartoon flattens and outlines a
// picture (median, unsharp mask, smart blur and glowing edges in a chain) and
// CTopography draws contour lines.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CCartoonParams : public CFilterParamsT<CCartoonParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int USMStrength = 75;  // 0 or less: no sharpening
    int USMRadius = 20;
    int USMThreshold = 50;
    int SBStrength = 75;
    int SBThreshold = 60;  // the smart blur gets 100 - this
    int GEIntensity = 60;
    int RemoveSmallDetails = 1;
};

class CTopographyParams : public CFilterParamsT<CTopographyParams> {
public:
    bool Equals(const CFilterParams& other) const override;
    int Rounding = 5;
    int NumLines = 7;
};

class CCartoon : public CImageFilter {
public:
    static constexpr int kFilterId = 56;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return 8212; }
};

class CTopography : public CImageFilter {
public:
    static constexpr int kFilterId = 42;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return 8171; }
};
