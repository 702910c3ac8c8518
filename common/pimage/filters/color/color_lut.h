// CColorLUT: every colour of a picture mapped through a three-dimensional
// look-up table by the program's 3D LUT effect (the table laid out as tiles
// of its blue slices in a float texture). 32-bit and 64-bit pictures; no
// processor route: without a drawing context the result is empty.
#pragma once

#include <string>
#include <vector>

#include "common/pimage/filters/framework/image_filter.h"
#include "common/pimage/gpu/direct2d_utils.h"

class CColorLUTParams : public CFilterParamsT<CColorLUTParams> {
public:
    // Any two sets of LUT parameters compare equal, whatever their tables.
    bool Equals(const CFilterParams& other) const override;

    // The grid size per axis; the filter uses Extent0 = N for all three.
    int Extent0 = 0;
    int Extent1 = 0;
    int Extent2 = 0;
    // N^3 grid points of three floats (red, green, blue output), entry
    // b + N g + N^2 r.
    std::vector<float> Data;
    std::string Title;  // kept with the table; the filter does not read it
};

class CColorLUT : public CImageFilter {
public:
    static constexpr int kFilterId = 72;
    static constexpr int kNameStringId = 8890;
    // Grid sizes the filter takes (the LUT files' own bound above).
    static constexpr int kMinGridSize = 2;
    static constexpr int kMaxGridSize = 256;

    CColorLUT();
    ~CColorLUT() override;
    // The mapped picture; the very source when there is no table; empty when
    // the table's size is outside kMinGridSize .. kMaxGridSize or Data does
    // not hold 3 N^3 floats, or the effect cannot run.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // The table texture of the last run.
    const gfx::BitmapPtr& GetTexture() const { return m_texture; }

private:
    gfx::BitmapPtr m_texture;
};
