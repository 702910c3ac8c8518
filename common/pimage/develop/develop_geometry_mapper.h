// CDevelopGeometryMapper: carries points between the unprocessed image and
// the developed one through the geometry of the develop settings, so that
// clone-and-heal strokes, red-eye spots and brush strokes drawn on the
// developed image can be stored (and applied) on the unprocessed one, and
// drawn again where they belong.
#pragma once

#include <memory>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "platform/lens/lens_models.h"

class CDevelopParams;
class CDevelopLensDistortionParams;

// The crop of a crop action, in fractions of the image.
struct DevelopCropOverride {
    int active = 0;
    double left = 0, top = 0, right = 1, bottom = 1;
};

// A rectangle in fractions of an image.
struct DevelopFractionRect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The stages, in the order the develop geometry runs them: mirror, quarter
// turns, lens distortion, perspective, straighten (left to the perspective
// corners when both are set) and crop. Made for one settings object and one
// source size; one thread at a time.
class CDevelopGeometryMapper {
public:
    // A private copy of the settings (default settings without any);
    // `cropOff` switches its crop off and `crop` replaces its crop. The extra
    // rotation (a multiple of 90 degrees) turns before the settings' own
    // quarter turns; `mirror` mirrors x before everything.
    CDevelopGeometryMapper(sys::SIZE sourceSize, const CDevelopParams* settings, int extraRotation = 0,
                           int mirror = 0, int cropOff = 0, const DevelopCropOverride* crop = nullptr);
    ~CDevelopGeometryMapper();
    CDevelopGeometryMapper(const CDevelopGeometryMapper&) = delete;
    CDevelopGeometryMapper& operator=(const CDevelopGeometryMapper&) = delete;

    // Works out the size after every stage; call once after construction.
    void Prepare();

    // A source pixel on the developed image, and back.
    void MapToOutput(const sys::POINT& in, sys::POINT& out);
    void MapToSource(const sys::POINT& in, sys::POINT& out);

    // A round spot given in fractions of the source (centre, radius as a
    // fraction of the diagonal): its bounding rectangle on the output, in
    // fractions and in pixels of `outputSize`.
    void MapSpotToOutput(double x, double y, double radius, sys::SIZE outputSize, DevelopFractionRect& fractions,
                         RECT& pixels);
    // The bounding rectangle of such a spot in source fractions.
    DevelopFractionRect SpotBounds(double x, double y, double radius) const;

    // Replaces the lens model by one made for the description.
    void SetLensModel(const lens::LensDescription& description);

    sys::SIZE SourceSize() const { return m_sourceSize; }
    sys::SIZE RotatedSize() const { return m_rotatedSize; }
    sys::SIZE PerspectiveOutputSize() const { return m_perspectiveOutputSize; }
    sys::SIZE StraightenOutputSize() const { return m_straightenOutputSize; }
    sys::SIZE CropInputSize() const { return m_cropInputSize; }
    sys::SIZE OutputSize() const { return m_outputSize; }
    const std::shared_ptr<lens::LensModel>& LensModel() const { return m_lens; }

private:
    int QuarterTurn() const;
    bool LensActive() const;
    bool PerspectiveActive() const;
    bool StraightenActive() const;
    bool CropActive() const;
    lens::LensModel* ReadyLens(sys::SIZE size);
    sys::POINT CropOffset() const;

    sys::SIZE m_sourceSize{0, 0};
    sys::SIZE m_rotatedSize{0, 0};
    sys::SIZE m_cropInputSize{0, 0};
    sys::SIZE m_croppedSize{0, 0};
    sys::SIZE m_straightenInputSize{0, 0};
    sys::SIZE m_straightenOutputSize{0, 0};
    sys::SIZE m_perspectiveInputSize{0, 0};
    sys::SIZE m_perspectiveOutputSize{0, 0};
    sys::SIZE m_outputSize{0, 0};
    std::unique_ptr<CDevelopParams> m_settings;
    std::shared_ptr<lens::LensModel> m_lens;
    int m_extraRotation = 0;
    int m_mirror = 0;
};

// The output zoom in percent of the lens-distortion stage for an image of
// this size: a negative amount zooms in by a tenth of it, the legacy rule
// out by a fourteenth; otherwise the zoom is the ratio by which the model
// moves the radius of half the short side (a fraction of the diagonal).
int DevelopLensZoom(sys::SIZE size, const CDevelopLensDistortionParams& params);

// Turns points about the image centre from an image of `from` size onto one
// of `to` size by `angle` degrees in the sense in which the straighten stage
// turns the image (CFreeAngleRotate's, counter-clockwise on screen for a
// positive angle): the mapper turns forward by the straighten angle and back
// by its opposite. Each coordinate is rounded as int(v + 0.5).
void RotatePoints(sys::SIZE from, sys::SIZE to, double angle, std::vector<sys::POINT>& points);

// Each coordinate truncated toward zero.
std::vector<sys::POINT> TruncatePoints(const std::vector<std::pair<float, float>>& points);

// Gives the red-eye filter the develop geometry for the eyes of a develop
// render (made again for each run from its settings, the unedited picture's
// size and the render's orientation). Called when this library is loaded;
// calling it again does no harm.
void RegisterDevelopRedEyeGeometry();
