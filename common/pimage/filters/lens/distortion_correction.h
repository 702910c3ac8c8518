// CDistortionCorrection: the lens faults corrected in one resampling pass. A
// manual radial (barrel or pincushion) or fisheye model around a movable
// centre, the geometry of a lens-correction object made from a lens profile,
// lateral chromatic aberration (each colour channel sampled at its own
// position), an output zoom and defringing (coloured fringes beside edges
// lose saturation). Beside the filter: the radius solver and the two point
// routines with which the develop geometry carries points through the model.
//
// Positions are full-picture coordinates with y counted in buffer rows from
// the first row in memory; with UseRegions the source holds only
// SourceRegion (top-down, right and bottom exclusive) of a FullSize picture.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

// The lens-correction object that a lens profile makes (the lens library
// lives behind platform/lens); the filter calls it from every worker thread
// at once, a row at a time.
class CLensFunModWrapper {
public:
    virtual ~CLensFunModWrapper() = default;
    // Readies the object for a picture of this size; 0 when it cannot be used.
    virtual int Prepare(int height, int width) = 0;
    // For count x rows result pixels from full-picture position (x0, y0),
    // their source positions: x, y per pixel, or red x, y, green x, y,
    // blue x, y when the object works per channel.
    virtual void MapRow(float x0, float y0, int count, int rows, float* out) = 0;
    // Non-zero when it works per channel.
    virtual int IsPerChannel() const = 0;
    // Given 0, it stops working per channel.
    virtual void SetPerChannel(int perChannel) = 0;
};

// The parameters own their lens-correction object; a copy (Clone) has none.
class CLensModWrapperSlot {
public:
    CLensModWrapperSlot() = default;
    CLensModWrapperSlot(const CLensModWrapperSlot&) {}
    CLensModWrapperSlot& operator=(const CLensModWrapperSlot&) {
        m_object.reset();
        return *this;
    }
    // Replacing the object destroys the previous one.
    void Reset(std::unique_ptr<CLensFunModWrapper> object = nullptr) { m_object = std::move(object); }
    CLensFunModWrapper* Get() const { return m_object.get(); }

private:
    std::unique_ptr<CLensFunModWrapper> m_object;
};

class CDistortionCorrectionParams : public CFilterParamsT<CDistortionCorrectionParams> {
public:
    // Every field below but the lens-correction object.
    bool Equals(const CFilterParams& other) const override;

    int HorizontalDistortionCenter = 500;  // per mille of the full width
    int VerticalDistortionCenter = 500;    // per mille of the full height, buffer rows
    int Strength = 0;                      // 0: the manual model is off
    int DistortionType = 0;  // 0 radial k = S/100, 1 radial k = -S/100, 2 fisheye k = S x 0.0314159265
    int UseOriginalColor = 0;  // an outside position takes the pixel's own instead of the fill
    int UseTransparentBg = 0;  // the fill pixel is transparent
    int AntialiasBorder = 0;   // bicubic: sample outside positions against the fill colour
    sys::COLORREF Color = 0;   // fill colour
    int Quality = 2;           // 0 nearest, 1 bilinear, 2 and more bicubic
    int Scale = 100;           // output zoom in percent
    int UseRegions = 0;
    sys::SIZE FullSize{0, 0};
    RECT SourceRegion{0, 0, 0, 0};
    int IsAutoLensCorrectionEnabled = 0;
    int IsAutoTCACorrectionEnabled = 0;
    int RedCyan = 0;     // red scale 1 - RedCyan x 0.00008
    int BlueYellow = 0;  // blue scale 1 + BlueYellow x 0.00008
    int DefringeStrength = 0;
    int DefringeRadius = 1;  // times FilterFloat
    int DefringeColor = 50;  // target hue (DefringeColor - 50) x 0.005 + 0.8
    int ApplyWBForDefringing = 0;
    std::vector<double> WBMultipliers = std::vector<double>(4, 0.0);

    // The lens profile the lens-correction action makes the object from.
    std::string CameraMaker, CameraModel, LensMaker, LensModel;
    double FocalLength = 0.0;
    double FocalDistance = 0.0;
    double Aperature = 0.0;
    double AutoScale = 0.0;
    int Reverse = 0;
    int DistortionModel = 0;
    double DistortionTerm1 = 0.0, DistortionTerm2 = 0.0, DistortionTerm3 = 0.0;
    int TCAModel = 0;
    double TCATerm1 = 0.0, TCATerm2 = 0.0, TCATerm3 = 0.0, TCATerm4 = 0.0, TCATerm5 = 0.0, TCATerm6 = 0.0;

    CLensModWrapperSlot LensModWrapper;
};

class CDistortionCorrection : public CImageFilter {
public:
    static constexpr int kFilterId = 22;
    static constexpr int kNameStringId = 8149;

    CDistortionCorrection();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    // The blurred edge mask that defringing weighs by, made again unless the
    // key, the rectangle and the radius (within 0.00001) are the kept ones
    // and the kept mask has the source's size. 1 when a mask is available.
    int GetDefringeEdgeMask(const CDIBPtr& source, sys::SIZE key, const RECT& rect, float radius);
    const CDIBPtr& GetEdgeMask() const { return m_edgeMask; }

    // The per-pixel pass into `destination` (the source's size and format);
    // 1 when done, 0 on refused input or a cancel.
    int DistortionCorrectPixels(const CDIBPtr& destination, const CDIBPtr& source,
                                CDistortionCorrectionParams& params);

private:
    CDIBPtr m_edgeMask;
    sys::SIZE m_maskKey{-1, -1};
    RECT m_maskRect{0, 0, 0, 0};
    float m_maskRadius = -1.0f;
    std::array<float, 256> m_hueWeights{};  // exp(-(i - 128)^2 / 128)
};

// The root t of k t^3 + t = r that the radial model needs (the middle one of
// three real roots); r itself for k = 0.
double DistortionSolveRadius(double k, double r);

// The manual model's k: by DistortionType from Strength (0 when Strength is 0).
double DistortionCoefficient(int strength, int type);

// Carry points in place from corrected to source coordinates, and back.
// Points outside the picture are allowed; a full size that is not positive
// leaves them as they are.
void DistortionMapPointsToSource(sys::SIZE fullSize, int strength, int type, int scale, sys::POINT* points, int count,
                                 CLensFunModWrapper* lens);
void DistortionMapPointsFromSource(sys::SIZE fullSize, int strength, int type, int scale, sys::POINT* points,
                                   int count, CLensFunModWrapper* lens);
