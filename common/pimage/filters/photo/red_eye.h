// CDevelopRedEye: red eyes taken out inside circles placed on the picture:
// within each circle, pixels whose hue is near red lose saturation and are
// darkened, with a soft fall-off toward the circle's edge. Circles are given
// as fractions of the unedited picture (centres of its width and height,
// radii of its diagonal); the filter works on a region of the rendered
// picture. 24-bit and 64-bit pictures (alpha kept).
#pragma once

#include <memory>
#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CDevelopParams;

// What a develop render adds to the develop settings for its geometry: a
// turn (a multiple of 90 degrees) before the settings' own quarter turns,
// and a mirror of x before everything.
struct DevelopOrientation {
    int extraRotation = 0;
    int mirror = 0;
};

// Carries eyes placed on the unedited picture into the rendered one through
// the develop geometry (orientation, lens and perspective corrections,
// straightening, crop).
class CRedEyeGeometry {
public:
    virtual ~CRedEyeGeometry() = default;
    // The rendered picture's size.
    virtual sys::SIZE FinalSize() const = 0;
    // The square, in pixels of a rendered picture of `outputSize`, of the
    // eye centred at (x, y) (fractions of the unedited picture) with `size`
    // a fraction of its diagonal.
    virtual sys::RECT EyeSquare(double x, double y, double size, sys::SIZE outputSize) = 0;
};

// Makes the geometry of a develop render. The develop library, which holds
// the develop geometry, sets it (RegisterDevelopRedEyeGeometry); until then
// eyes of a develop render are placed on the unedited picture.
using RedEyeGeometryMaker = std::unique_ptr<CRedEyeGeometry> (*)(const CDevelopParams& settings, sys::SIZE baseSize,
                                                                  const DevelopOrientation& orientation);
void SetRedEyeGeometryMaker(RedEyeGeometryMaker maker);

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
    // the base size, or with develop settings the develop geometry's final
    // size) and the orientation and settings of a develop render (both may
    // be null; the settings are read at each run). Without a call the source
    // is the whole picture at its own size.
    void SetGeometry(const sys::RECT& region, sys::SIZE baseSize, sys::SIZE outputSize,
                     const DevelopOrientation* orientation, const CDevelopParams* developParams);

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
    DevelopOrientation m_orientation;
    const CDevelopParams* m_developParams = nullptr;
    std::unique_ptr<CRedEyeGeometry> m_mapper;
    std::vector<sys::RECT> m_squares;
    std::vector<double> m_hueWeights, m_saturationWeights, m_lightnessWeights;
    int m_tableLevels = 255;
};
