#include "common/pimage/develop/develop_geometry_mapper.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/filters/develop/develop_geometry.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/photo/red_eye.h"
#include "common/pimage/filters/geometry/projective.h"
#include "common/pimage/filters/lens/lens_model_wrapper.h"
#include "common/pimage/filters/transform/free_angle_rotate.h"

CDevelopGeometryMapper::CDevelopGeometryMapper(sys::SIZE sourceSize, const CDevelopParams* settings,
                                               int extraRotation, int mirror, int cropOff,
                                               const DevelopCropOverride* crop)
    : m_sourceSize(sourceSize),
      m_settings(settings ? std::make_unique<CDevelopParams>(*settings) : std::make_unique<CDevelopParams>()),
      m_extraRotation(extraRotation),
      m_mirror(mirror) {
    if (cropOff) m_settings->Crop.Active = 0;
    if (crop) {
        m_settings->Crop.Active = crop->active;
        m_settings->Crop.Left = crop->left;
        m_settings->Crop.Top = crop->top;
        m_settings->Crop.Right = crop->right;
        m_settings->Crop.Bottom = crop->bottom;
    }
}

CDevelopGeometryMapper::~CDevelopGeometryMapper() = default;

// ---- stage switches --------------------------------------------------------------------

int CDevelopGeometryMapper::QuarterTurn() const {
    const CDevelopRotationParams& r = m_settings->Rotation;
    if (!r.Active) return 0;
    switch (r.Rotate90) {
        case -1: return -90;
        case 1: return 90;
        case 2: return 180;
        default: return 0;
    }
}

bool CDevelopGeometryMapper::LensActive() const {
    const CDevelopLensDistortionParams& l = m_settings->LensDistortion;
    return l.Active && (l.Correction != 0 || l.AutoCorrectionEnabled != 0);
}

bool CDevelopGeometryMapper::PerspectiveActive() const {
    return m_settings->Perspective.Active && m_settings->Perspective.AnySet();
}

bool CDevelopGeometryMapper::StraightenActive() const {
    return m_settings->Rotation.Active && m_settings->Rotation.StraightenAngle != 0.0;
}

bool CDevelopGeometryMapper::CropActive() const { return m_settings->Crop.IsCropping(); }

// ---- sizes ---------------------------------------------------------------------------------

void CDevelopGeometryMapper::Prepare() {
    sys::SIZE size = RotateSize90(m_sourceSize, QuarterTurn() + m_extraRotation);
    m_rotatedSize = m_perspectiveInputSize = m_perspectiveOutputSize = size;
    if (PerspectiveActive()) {
        std::array<sys::POINT, 4> corners;
        m_perspectiveOutputSize = size = ComputeGeometryCorners(m_perspectiveInputSize, *m_settings, corners);
    }
    m_straightenInputSize = m_straightenOutputSize = size;
    if (StraightenActive() && !PerspectiveActive())
        m_straightenOutputSize = size =
            CFreeAngleRotate::RotatedSize(size.cx, size.cy, m_settings->Rotation.StraightenAngle);
    m_cropInputSize = m_croppedSize = size;
    if (CropActive()) {
        const CDevelopCropParams& c = m_settings->Crop;
        m_croppedSize = size = {static_cast<int>((c.Right - c.Left) * m_cropInputSize.cx + 0.5),
                                static_cast<int>((c.Bottom - c.Top) * m_cropInputSize.cy + 0.5)};
    }
    m_outputSize = size;
}

sys::POINT CDevelopGeometryMapper::CropOffset() const {
    const CDevelopCropParams& c = m_settings->Crop;
    return {static_cast<int>(m_cropInputSize.cx * c.Left + 0.5), static_cast<int>(m_cropInputSize.cy * c.Top + 0.5)};
}

// ---- lens distortion -----------------------------------------------------------------------

int DevelopLensZoom(sys::SIZE size, const CDevelopLensDistortionParams& l) {
    const int a = l.Correction;
    if (a < 0) return 100 - a / 10;
    if (l.LegacyScaleCalculation) return 100 - a / 14;
    const double w = size.cx, h = size.cy;
    const double diagonal = std::sqrt(w * w + h * h);
    const double r = diagonal > 0.0 ? std::min(w, h) * 0.5 / diagonal : 0.0;
    if (a == 0 || r <= 0.0) return 100;
    return static_cast<int>(100.0 * DistortionSolveRadius(a * 0.01, r) / r);
}

lens::LensModel* CDevelopGeometryMapper::ReadyLens(sys::SIZE size) {
    const CDevelopLensDistortionParams& l = m_settings->LensDistortion;
    if (!l.AutoCorrectionEnabled || !l.Auto) return nullptr;
    const lens::LensDescription wanted = LensDescriptionOf(*l.Auto);
    if (m_lens && m_lens->Matches(wanted, size.cx, size.cy)) return m_lens.get();
    if (!m_lens || !(m_lens->Description() == wanted)) m_lens = lens::GetLensFunWrapper().MakeLensModel(wanted);
    if (!m_lens->Initialise(size.cx, size.cy)) m_lens.reset();
    return m_lens.get();
}

void CDevelopGeometryMapper::SetLensModel(const lens::LensDescription& description) {
    m_lens = lens::GetLensFunWrapper().MakeLensModel(description);
}

// ---- the walks -------------------------------------------------------------------------------

void CDevelopGeometryMapper::MapToOutput(const sys::POINT& in, sys::POINT& out) {
    sys::POINT p = in;
    if (m_mirror) p.x = m_sourceSize.cx - p.x - 1;
    RotatePoints90(m_sourceSize, QuarterTurn() + m_extraRotation, &p, 1);
    if (LensActive()) {
        const int a = m_settings->LensDistortion.Correction;
        ReadyLens(m_rotatedSize);
        CLensModelWrapper lensMap(m_lens, true);
        const int zoom = DevelopLensZoom(m_rotatedSize, m_settings->LensDistortion);
        DistortionMapPointsFromSource(m_rotatedSize, std::abs(a), a < 0 ? 1 : 0, zoom, &p, 1,
                                      m_lens ? &lensMap : nullptr);
    }
    if (PerspectiveActive()) {
        std::array<sys::POINT, 4> corners;
        ComputeGeometryCorners(m_perspectiveInputSize, *m_settings, corners);
        PerspectiveMapPointsFromSource(m_perspectiveInputSize, corners.data(), &p, 1);
    } else if (StraightenActive()) {
        std::vector<sys::POINT> one{p};
        RotatePoints(m_straightenInputSize, m_straightenOutputSize, m_settings->Rotation.StraightenAngle, one);
        p = one[0];
    }
    if (CropActive()) {
        const sys::POINT offset = CropOffset();
        p.x -= offset.x;
        p.y -= offset.y;
    }
    out = p;
}

void CDevelopGeometryMapper::MapToSource(const sys::POINT& in, sys::POINT& out) {
    sys::POINT p = in;
    if (CropActive()) {
        const sys::POINT offset = CropOffset();
        p.x += offset.x;
        p.y += offset.y;
    }
    if (PerspectiveActive()) {
        std::array<sys::POINT, 4> corners;
        ComputeGeometryCorners(m_perspectiveInputSize, *m_settings, corners);
        PerspectiveMapPointsToSource(m_perspectiveInputSize, corners.data(), &p, 1);
    } else if (StraightenActive()) {
        const double angle = m_settings->Rotation.StraightenAngle;
        std::vector<sys::POINT> one{p};
        RotatePoints(m_straightenOutputSize, m_straightenInputSize, angle > 0 ? 360.0 - angle : -angle, one);
        p = one[0];
    }
    if (LensActive()) {
        const int a = m_settings->LensDistortion.Correction;
        ReadyLens(m_perspectiveInputSize);
        CLensModelWrapper lensMap(m_lens);
        const int zoom = DevelopLensZoom(m_perspectiveInputSize, m_settings->LensDistortion);
        DistortionMapPointsToSource(m_perspectiveInputSize, std::abs(a), a < 0 ? 1 : 0, zoom, &p, 1,
                                    m_lens ? &lensMap : nullptr);
    }
    RotatePoints90(m_rotatedSize, -(QuarterTurn() + m_extraRotation), &p, 1);
    if (m_mirror) p.x = m_sourceSize.cx - p.x - 1;
    out = p;
}

// ---- spots -----------------------------------------------------------------------------------

DevelopFractionRect CDevelopGeometryMapper::SpotBounds(double x, double y, double radius) const {
    const double W = m_sourceSize.cx, H = m_sourceSize.cy;
    const double e = std::sqrt(W * W + H * H) * radius;
    return {x - e / W, y - e / H, x + e / W, y + e / H};
}

void CDevelopGeometryMapper::MapSpotToOutput(double x, double y, double radius, sys::SIZE outputSize,
                                             DevelopFractionRect& fractions, RECT& pixels) {
    const double W = m_sourceSize.cx, H = m_sourceSize.cy;
    sys::POINT centre{static_cast<int>(x * W), static_cast<int>(y * H)};
    MapToOutput(centre, centre);
    const int e = static_cast<int>(std::sqrt(W * W + H * H) * radius);
    pixels = {centre.x - e, centre.y - e, centre.x + e, centre.y + e};
    const double ow = m_outputSize.cx, oh = m_outputSize.cy;
    fractions = {pixels.left / ow, pixels.top / oh, pixels.right / ow, pixels.bottom / oh};
    if (outputSize.cx != m_outputSize.cx || outputSize.cy != m_outputSize.cy)
        pixels = {static_cast<int>(outputSize.cx * fractions.left), static_cast<int>(outputSize.cy * fractions.top),
                  static_cast<int>(outputSize.cx * fractions.right),
                  static_cast<int>(outputSize.cy * fractions.bottom)};
}

// ---- point lists -----------------------------------------------------------------------------

void RotatePoints(sys::SIZE from, sys::SIZE to, double angle, std::vector<sys::POINT>& points) {
    const double turn = angle > 0 ? 360.0 - angle : -angle;
    const double a = turn * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const int fx = (from.cx + 1) / 2, fy = (from.cy + 1) / 2, tx = (to.cx + 1) / 2, ty = (to.cy + 1) / 2;
    for (sys::POINT& p : points) {
        const double dx = p.x - fx, dy = p.y - fy;
        p = {static_cast<int>(tx + c * dx - s * dy + 0.5), static_cast<int>(ty + s * dx + c * dy + 0.5)};
    }
}

std::vector<sys::POINT> TruncatePoints(const std::vector<std::pair<float, float>>& points) {
    std::vector<sys::POINT> out;
    out.reserve(points.size());
    for (const auto& [x, y] : points) out.push_back({static_cast<int>(x), static_cast<int>(y)});
    return out;
}

// ---- the red-eye filter's eyes ---------------------------------------------------------------

namespace {

class DevelopRedEyeGeometry : public CRedEyeGeometry {
public:
    DevelopRedEyeGeometry(const CDevelopParams& settings, sys::SIZE baseSize, const DevelopOrientation& orientation)
        : m_mapper(baseSize, &settings, orientation.extraRotation, orientation.mirror) {
        m_mapper.Prepare();
    }
    sys::SIZE FinalSize() const override { return m_mapper.OutputSize(); }
    sys::RECT EyeSquare(double x, double y, double size, sys::SIZE outputSize) override {
        DevelopFractionRect fractions;
        RECT pixels;
        m_mapper.MapSpotToOutput(x, y, size, m_mapper.OutputSize(), fractions, pixels);
        if (outputSize.cx == m_mapper.OutputSize().cx && outputSize.cy == m_mapper.OutputSize().cy) return pixels;
        // On a rendered picture of another size: each edge at its fraction
        // of that size, truncated (held inside the int range).
        auto edge = [](double fraction, int size) {
            const double v = std::trunc(fraction * size);
            return v > -1e9 ? (v < 1e9 ? static_cast<int>(v) : 1000000000) : -1000000000;
        };
        return {edge(fractions.left, outputSize.cx), edge(fractions.top, outputSize.cy),
                edge(fractions.right, outputSize.cx), edge(fractions.bottom, outputSize.cy)};
    }

private:
    CDevelopGeometryMapper m_mapper;
};

std::unique_ptr<CRedEyeGeometry> MakeRedEyeGeometry(const CDevelopParams& settings, sys::SIZE baseSize,
                                                    const DevelopOrientation& orientation) {
    return std::make_unique<DevelopRedEyeGeometry>(settings, baseSize, orientation);
}

const bool kRedEyeGeometryRegistered = (RegisterDevelopRedEyeGeometry(), true);

}  // namespace

void RegisterDevelopRedEyeGeometry() { SetRedEyeGeometryMaker(&MakeRedEyeGeometry); }
