// CCurves: tone curves given as lookup tables, one composite table for all
// three channels and one per channel. The composite curve is added as an
// offset (channel[i] + composite[i] - i), and an optional clipping display
// shows pixels pushed to the ceiling in pure red and to 0 in pure green.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CCurvesParams : public CFilterParamsT<CCurvesParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    // Index = input level. Each needs at least 256 entries (65,536 for 64-bit
    // images); an entry may lie outside the channel range (it is clamped).
    std::vector<int> RGBCurve;
    std::vector<int> RedCurve;
    std::vector<int> GreenCurve;
    std::vector<int> BlueCurve;
    int ShowClipping = 0;
};

class CCurves : public CImageFilter {
public:
    static constexpr int kFilterId = 41;
    static constexpr int kNameStringId = 8145;

    CCurves();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // Folds the composite table into the three channel tables and maps the
    // rows; false for an unsupported source, tables shorter than the
    // source's level count, or a cancel.
    static bool ApplyTables(const CDIBPtr& output, const CDIBPtr& source, const CCurvesParams& params);
};
