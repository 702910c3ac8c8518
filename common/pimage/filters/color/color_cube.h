// CColorCube: a prepared three-input colour table (16-bit outputs, usually
// the 28-point table of a CAdvancedColorProcessor) applied to every pixel of
// a 24-bit or 64-bit picture. The table is the caller's and must outlive the
// run; a 64-bit picture keeps its alpha.
#pragma once

#include "common/pimage/filters/color/color_tables.h"
#include "common/pimage/filters/framework/image_filter.h"

class CColorCubeParams : public CFilterParamsT<CColorCubeParams> {
public:
    // Equal when both name the same table.
    bool Equals(const CFilterParams& other) const override;

    const TableInterpolation* Table = nullptr;  // not owned
};

class CColorCube : public CImageFilter {
public:
    CColorCube();
    // Empty without a table of three inputs and outputs, for another depth,
    // on allocation failure or cancel.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return true; }
};
