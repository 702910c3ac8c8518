// CVariableBlur: blurs every pixel with a radius of its own, read from an
// 8-bit radius map (0 leaves the pixel alone, 255 the largest radius). Each
// pass is a separable box blur whose fractional radius is interpolated
// between two whole boxes from running sums; repeated passes approach a
// bell-shaped blur.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CDevelopParams;

class CVariableBlurParams : public CFilterParamsT<CVariableBlurParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    float Radius = 50.0f;  // map value 255 -> per-pass radius Radius * 0.7 / Iterations
    CDIBPtr RadiusMap;     // 8-bit, the source's size
    int Iterations = 2;
    // Develop settings (not owned): when set, the blur strength of every
    // pixel comes from the detail groups' negative sharpness and the global
    // sharpness, not from the map; FilterFloat is then the reciprocal of the
    // preview scale, CropRect the part of the picture (of ImageSize) that the
    // source shows, and the first detail group's render rectangle, in
    // picture coordinates, the part to render (empty: all of it).
    const CDevelopParams* DevelopParams = nullptr;
    int DevelopPrepass = 0;  // handed through for the develop stage
    RECT CropRect{0, 0, 0, 0};
    sys::SIZE ImageSize{0, 0};
};

class CVariableBlur : public CImageFilter {
public:
    static constexpr int kFilterId = 49;
    static constexpr int kNameStringId = 8152;

    CVariableBlur();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // The blur radius of every output pixel of a develop run (rows in memory
    // order) and where the output lies in the work image; false when the
    // output rectangle does not lie inside it. Exposed for tests.
    struct DevelopLayout {
        int OffsetX = 0, OffsetY = 0;  // output's top-left in the work image (top-down)
        std::vector<float> Radius;     // output width x height
    };
    static bool ComputeDevelopLayout(const CDevelopParams& dev, const CVariableBlurParams& p, int workW, int workH,
                                     int outW, int outH, DevelopLayout& layout);

private:
    template <class T, int C, int P>
    bool DevelopPass(const CDIB& in, const CDIB& out, const DevelopLayout& layout, bool first,
                     const CVariableBlurParams& p);
    template <class T, int C, int P>
    bool Pass(const CDIB& in, const CDIB& out, const CDIB& map, const CVariableBlurParams& p);

    std::atomic<int> m_done{0};
    int m_total = 1;
};

// For tests and diagnostics: stops (or allows again) the vector kernels; the
// portable code gives the same pixels.
void SetVariableBlurVectorKernelsEnabled(bool enabled);
