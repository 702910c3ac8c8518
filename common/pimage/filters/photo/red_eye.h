// CDevelopRedEye: red eyes taken out inside circles placed on the picture:
// within each circle, pixels whose hue is near red lose saturation and are
// darkened, with a soft fall-off toward the circle's edge. Circles are given
// as fractions of the unedited picture (centres of its width and height,
// radii of its diagonal); the filter works on a region of the rendered
// picture. 24-bit and 64-bit pictures (alpha kept).
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CDevelopParams;
class CDevelopContext;

struct RedEyePoint {
    double x = 0.0;
    double y = 0.0;  // from the top
};

class CRedEyeParams : public CFilterParamsT<CRedEyeParams> {
public:
    // Same list lengths, centres within 0.001 on each axis, sizes and
    // amounts exactly equal.
    bool Equals(const CFilterParams& other) const override;

    std::vector<RedEyePoint> RedEyeCenterPoints;
    std::vector<double> RedEyeSizes;             // radius over the picture's diagonal
    std::vector<double> RedEyeDarkeningAmounts;  // 0 .. 1
};

class CDevelopRedEye : public CImageFilter {
public:
    CDevelopRedEye();
    ~CDevelopRedEye() override;

    // The region of the rendered picture the source holds, the size the
    // centres and sizes refer to, the whole rendered picture's size (0 x 0:
    // the base size) and the develop data of a develop render (may be null).
    // Without a call the source is the whole picture at its own size.
    void SetGeometry(const sys::RECT& region, sys::SIZE baseSize, sys::SIZE outputSize,
                     const CDevelopContext* context, const CDevelopParams* developParams);

    // The corrected picture (the source itself with the in-place flag, else
    // a copy); empty when the numbers of centres and sizes differ, the
    // source's size is not the region's, or the run is cancelled.
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    bool SupportsAlpha(const CFilterParams&) const override { return false; }

    // The eye squares (left, top, right, bottom in rendered-picture pixels,
    // from the top) of the last run.
    const std::vector<sys::RECT>& GetEyeSquares() const { return m_squares; }

private:
    bool Correct(const CDIBPtr& image, const CRedEyeParams& params);
    void BuildTables(int n);

    sys::RECT m_region{0, 0, 0, 0};
    sys::SIZE m_baseSize{0, 0};
    sys::SIZE m_outputSize{0, 0};
    bool m_geometrySet = false;
    const CDevelopContext* m_context = nullptr;
    const CDevelopParams* m_developParams = nullptr;
    std::vector<sys::RECT> m_squares;
    std::vector<double> m_hueWeights, m_saturationWeights, m_lightnessWeights;
    int m_tableLevels = 255;
};
