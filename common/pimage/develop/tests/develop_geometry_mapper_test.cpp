// The develop geometry point mapper: each stage on its own with expected
// positions, the stages' sizes, the walk back to the source, the lens zoom
// rule, the lens model's reuse and the spot rectangles.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"
#include "common/pimage/develop/develop_geometry_mapper.h"
#include "common/pimage/filters/develop/develop_geometry.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/photo/red_eye.h"
#include "common/pimage/filters/transform/free_angle_rotate.h"

namespace {

// The straighten case makes bitmaps.
class DevelopGeometryMapper : public dib_test::FactoryTest {};

sys::POINT ToOutput(CDevelopGeometryMapper& m, sys::POINT p) {
    sys::POINT out;
    m.MapToOutput(p, out);
    return out;
}
sys::POINT ToSource(CDevelopGeometryMapper& m, sys::POINT p) {
    sys::POINT out;
    m.MapToSource(p, out);
    return out;
}

TEST_F(DevelopGeometryMapper, QuarterTurnsMirrorAndCropMoveByWholePixels) {
    struct Case {
        const char* what;
        int rotate90, extra, mirror;
        double cropLeft, cropTop;
        sys::SIZE source;
        sys::POINT in, out;
        sys::SIZE outputSize;
    };
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0, 0, {100, 50}, {7, 3}, {7, 3}, {100, 50}},
        {"90", 1, 0, 0, 0, 0, {100, 50}, {0, 0}, {49, 0}, {50, 100}},
        {"-90", -1, 0, 0, 0, 0, {100, 50}, {0, 0}, {0, 99}, {50, 100}},
        {"180", 2, 0, 0, 0, 0, {100, 50}, {0, 0}, {99, 49}, {100, 50}},
        {"extra 90", 0, 90, 0, 0, 0, {100, 50}, {0, 0}, {49, 0}, {50, 100}},
        {"90 and extra 90", 1, 90, 0, 0, 0, {100, 50}, {0, 0}, {99, 49}, {100, 50}},
        {"mirror", 0, 0, 1, 0, 0, {100, 50}, {0, 5}, {99, 5}, {100, 50}},
        {"mirror then 90", 1, 0, 1, 0, 0, {100, 50}, {0, 0}, {49, 99}, {50, 100}},
        // int(101 x 0.25 + 0.5) = 25; the crop keeps (1 - 0.25) of 101: 76.
        {"crop", 0, 0, 0, 0.25, 0.5, {101, 40}, {30, 30}, {5, 10}, {76, 20}},
    };
    for (const Case& c : cases) {
        CDevelopParams settings;
        settings.Rotation.Active = 1;
        settings.Rotation.Rotate90 = c.rotate90;
        if (c.cropLeft != 0 || c.cropTop != 0) {
            settings.Crop.Active = 1;
            settings.Crop.Left = c.cropLeft;
            settings.Crop.Top = c.cropTop;
        }
        CDevelopGeometryMapper m(c.source, &settings, c.extra, c.mirror);
        m.Prepare();
        const sys::POINT out = ToOutput(m, c.in);
        EXPECT_EQ(out.x, c.out.x) << c.what;
        EXPECT_EQ(out.y, c.out.y) << c.what;
        EXPECT_EQ(m.OutputSize().cx, c.outputSize.cx) << c.what;
        EXPECT_EQ(m.OutputSize().cy, c.outputSize.cy) << c.what;
        const sys::POINT back = ToSource(m, out);
        EXPECT_EQ(back.x, c.in.x) << c.what;
        EXPECT_EQ(back.y, c.in.y) << c.what;
    }
}

TEST_F(DevelopGeometryMapper, CropCanBeSwitchedOffOrReplaced) {
    CDevelopParams settings;
    settings.Crop.Active = 1;
    settings.Crop.Left = 0.25;
    CDevelopGeometryMapper off({100, 100}, &settings, 0, 0, 1);
    off.Prepare();
    EXPECT_EQ(ToOutput(off, {50, 50}).x, 50);
    const DevelopCropOverride crop{1, 0.1, 0.2, 0.6, 0.7};
    CDevelopGeometryMapper replaced({100, 100}, &settings, 0, 0, 0, &crop);
    replaced.Prepare();
    EXPECT_EQ(ToOutput(replaced, {50, 50}).x, 40);
    EXPECT_EQ(ToOutput(replaced, {50, 50}).y, 30);
    EXPECT_EQ(replaced.OutputSize().cx, 50);
    // The settings passed in are not changed: the mapper works on a copy.
    EXPECT_EQ(settings.Crop.Left, 0.25);
    // Without settings: defaults, nothing moves.
    CDevelopGeometryMapper none({10, 10}, nullptr);
    none.Prepare();
    EXPECT_EQ(ToOutput(none, {3, 4}).x, 3);
}

// A black picture with one white pixel, turned by the free rotation as the
// straighten stage turns it: the mapped point lands on the turned pixel.
TEST_F(DevelopGeometryMapper, StraightenFollowsTheFreeRotation) {
    const int w = 60, h = 40;
    for (double angle : {20.0, -35.0}) {
        const sys::POINT dot{12, 9};
        CDIBPtr picture = GetDIBFactory()->GetDIB(w, h, 32);
        for (int y = 0; y < h; ++y) std::memset(picture->GetScanLine(y), 0, static_cast<std::size_t>(w) * 4);
        std::memset(picture->GetScanLine(h - 1 - dot.y) + 4 * dot.x, 255, 4);
        CFreeAngleRotate rotate;
        CFreeAngleRotateParams params;
        params.Angle = angle < 0 ? angle + 360.0 : angle;
        params.Interpolation = 0;
        const CDIBPtr turned = rotate.Apply(picture, params);
        ASSERT_TRUE(turned);
        int bx = -1, by = -1, best = 0;
        for (int y = 0; y < turned->GetHeight(); ++y)
            for (int x = 0; x < turned->GetWidth(); ++x) {
                const int v = turned->GetScanLine(turned->GetHeight() - 1 - y)[4 * x + 1];
                if (v > best) best = v, bx = x, by = y;
            }
        ASSERT_GT(best, 0);

        CDevelopParams settings;
        settings.Rotation.Active = 1;
        settings.Rotation.StraightenAngle = angle;
        CDevelopGeometryMapper m({w, h}, &settings);
        m.Prepare();
        EXPECT_EQ(m.OutputSize().cx, turned->GetWidth()) << angle;
        EXPECT_EQ(m.OutputSize().cy, turned->GetHeight()) << angle;
        const sys::POINT out = ToOutput(m, dot);
        EXPECT_LE(std::abs(out.x - bx), 1) << angle;
        EXPECT_LE(std::abs(out.y - by), 1) << angle;
        const sys::POINT back = ToSource(m, out);
        EXPECT_LE(std::abs(back.x - dot.x), 1) << angle;
        EXPECT_LE(std::abs(back.y - dot.y), 1) << angle;
    }
}

TEST_F(DevelopGeometryMapper, PerspectiveTakesTheStraightenAngleIntoItsCorners) {
    CDevelopParams settings;
    settings.Perspective.Active = 1;
    settings.Perspective.TrapezoidH = 10;
    settings.Rotation.Active = 1;
    settings.Rotation.StraightenAngle = 5.0;
    std::array<sys::POINT, 4> corners;
    const sys::SIZE box = ComputeGeometryCorners({100, 50}, settings, corners);
    CDevelopGeometryMapper m({100, 50}, &settings);
    m.Prepare();
    EXPECT_EQ(m.PerspectiveOutputSize().cx, box.cx);
    EXPECT_EQ(m.PerspectiveOutputSize().cy, box.cy);
    // No separate turn: the straighten stage passes the size on unchanged.
    EXPECT_EQ(m.StraightenOutputSize().cx, box.cx);
    EXPECT_EQ(m.OutputSize().cy, box.cy);
    const sys::POINT topLeft = ToOutput(m, {0, 0});
    EXPECT_EQ(topLeft.x, corners[0].x);
    EXPECT_EQ(topLeft.y, corners[0].y);
    for (const sys::POINT p : {sys::POINT{0, 0}, sys::POINT{50, 25}, sys::POINT{90, 40}}) {
        const sys::POINT back = ToSource(m, ToOutput(m, p));
        EXPECT_LE(std::abs(back.x - p.x), 1) << p.x;
        EXPECT_LE(std::abs(back.y - p.y), 1) << p.x;
    }
}

TEST_F(DevelopGeometryMapper, LensZoomRule) {
    struct Case {
        int amount, legacy;
        sys::SIZE size;
        int zoom;
    };
    const Case cases[] = {
        {-20, 0, {300, 200}, 102},  // in by a tenth
        {-5, 1, {300, 200}, 100},   // a tenth of 5, truncated
        {28, 1, {300, 200}, 98},    // legacy: a fourteenth
        {0, 0, {300, 200}, 100},
        // r = 100 / sqrt(300^2 + 200^2) = 0.27735; 0.2 t^3 + t = r gives
        // t = 0.273268, and 100 t / r = 98.5.
        {20, 0, {300, 200}, 98},
        {20, 0, {0, 200}, 100},  // no radius
    };
    for (const Case& c : cases) {
        CDevelopLensDistortionParams l;
        l.Correction = c.amount;
        l.LegacyScaleCalculation = c.legacy;
        EXPECT_EQ(DevelopLensZoom(c.size, l), c.zoom) << c.amount << " " << c.legacy;
    }
}

TEST_F(DevelopGeometryMapper, LensDistortionWalksBothWaysAndKeepsItsModel) {
    CDevelopParams settings;
    settings.LensDistortion.Active = 1;
    settings.LensDistortion.Correction = 30;
    CDevelopGeometryMapper manual({300, 200}, &settings);
    manual.Prepare();
    EXPECT_EQ(ToOutput(manual, {150, 100}).x, 150) << "the centre stays";
    const sys::POINT corner = ToOutput(manual, {10, 10});
    EXPECT_TRUE(corner.x != 10 || corner.y != 10);
    const sys::POINT back = ToSource(manual, corner);
    EXPECT_LE(std::abs(back.x - 10), 1);
    EXPECT_LE(std::abs(back.y - 10), 1);
    EXPECT_FALSE(manual.LensModel()) << "no automatic correction, no model";

    // The automatic correction makes a model for the lens and the size once.
    settings.LensDistortion.Correction = 0;
    settings.LensDistortion.AutoCorrectionEnabled = 1;
    settings.LensDistortion.Auto->m_dFocalLength = 24.0;
    settings.LensDistortion.Auto->m_dScale = 1.0;
    settings.LensDistortion.Auto->m_eDistModel = 1;
    settings.LensDistortion.Auto->m_dDistortionTerms = {0.05, 0.0, 0.0};
    CDevelopGeometryMapper automatic({300, 200}, &settings, 90);
    automatic.Prepare();
    const sys::POINT moved = ToOutput(automatic, {5, 5});
    ASSERT_TRUE(automatic.LensModel());
    const lens::LensModel* model = automatic.LensModel().get();
    EXPECT_EQ(model->Width(), 200) << "readied for the turned size";
    const sys::POINT home = ToSource(automatic, moved);
    EXPECT_EQ(automatic.LensModel().get(), model) << "reused";
    EXPECT_LE(std::abs(home.x - 5), 1);
    EXPECT_LE(std::abs(home.y - 5), 1);
    // A description that corrects nothing leaves no model and no move.
    lens::LensDescription none;
    none.focalLength = 24.0;
    automatic.SetLensModel(none);
    settings.LensDistortion.Auto->m_eDistModel = 0;
    CDevelopGeometryMapper refused({300, 200}, &settings);
    refused.Prepare();
    EXPECT_EQ(ToOutput(refused, {5, 5}).x, 5);
    EXPECT_FALSE(refused.LensModel());
}

TEST_F(DevelopGeometryMapper, SpotsAndPointLists) {
    // 300 x 400: the diagonal is 500, a radius of 0.02 is 10 pixels.
    CDevelopGeometryMapper m({300, 400}, nullptr);
    m.Prepare();
    const DevelopFractionRect b = m.SpotBounds(0.5, 0.5, 0.02);
    EXPECT_DOUBLE_EQ(b.left, 0.5 - 10.0 / 300);
    EXPECT_DOUBLE_EQ(b.bottom, 0.5 + 10.0 / 400);
    DevelopFractionRect f;
    RECT px;
    m.MapSpotToOutput(0.5, 0.5, 0.02, {300, 400}, f, px);
    EXPECT_EQ(px.left, 140);
    EXPECT_EQ(px.top, 190);
    EXPECT_EQ(px.right, 160);
    EXPECT_EQ(px.bottom, 210);
    EXPECT_DOUBLE_EQ(f.right, 160.0 / 300);
    m.MapSpotToOutput(0.5, 0.5, 0.02, {150, 200}, f, px);  // a half-size view
    EXPECT_EQ(px.left, 70);
    EXPECT_EQ(px.bottom, 105);

    // A quarter turn of an 11 x 11 square about (6, 6): the top middle goes
    // to the left middle (counter-clockwise, as the straighten stage turns).
    std::vector<sys::POINT> points{{6, 0}, {6, 6}};
    RotatePoints({11, 11}, {11, 11}, 90.0, points);
    EXPECT_EQ(points[0].x, 0);
    EXPECT_EQ(points[0].y, 6);
    EXPECT_EQ(points[1].x, 6);
    const std::vector<sys::POINT> whole = TruncatePoints({{1.9f, -1.9f}, {0.5f, 7.0f}});
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].x, 1);
    EXPECT_EQ(whole[0].y, -1);
    EXPECT_EQ(whole[1].y, 7);
}

}  // namespace

// The red-eye filter of a develop render finds its eyes through the develop
// geometry: a quarter turn and a crop move the eye square, a 0 x 0 output
// size becomes the geometry's final size, and the red pupil on the rendered
// picture is the one corrected.
TEST_F(DevelopGeometryMapper, RedEyeSquaresFollowTheDevelopGeometry) {
    RegisterDevelopRedEyeGeometry();
    const sys::SIZE base{100, 50};
    CDevelopParams settings;
    settings.Rotation.Active = 1;
    settings.Rotation.Rotate90 = 1;
    settings.Crop.Active = 1;
    settings.Crop.Top = 0.2;
    CDevelopGeometryMapper m(base, &settings, 0, 0);
    m.Prepare();
    const sys::SIZE rendered = m.OutputSize();  // 50 x 80
    ASSERT_EQ(rendered.cx, 50);
    ASSERT_EQ(rendered.cy, 80);

    CRedEyeParams p;
    p.RedEyeCenterPoints = {{0.7, 0.3}};
    p.RedEyeSizes = {0.05};
    p.RedEyeDarkeningAmounts = {1.0};
    DevelopFractionRect fractions;
    RECT expected;
    m.MapSpotToOutput(0.7, 0.3, 0.05, rendered, fractions, expected);
    // A red disc where the mapper puts the eye, on a grey rendered picture.
    CDIBPtr picture = GetDIBFactory()->GetDIB(rendered.cx, rendered.cy, 24);
    const int cx = (expected.left + expected.right) / 2, cy = (expected.top + expected.bottom) / 2;
    for (int y = 0; y < rendered.cy; ++y) {
        std::uint8_t* row = picture->GetScanLine(rendered.cy - 1 - y);  // rows run bottom-up
        for (int x = 0; x < rendered.cx; ++x) {
            const bool red = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 4;
            row[3 * x] = red ? 20 : 90, row[3 * x + 1] = red ? 20 : 90, row[3 * x + 2] = red ? 220 : 90;
        }
    }
    CDevelopRedEye f;
    f.SetGeometry({0, 0, rendered.cx, rendered.cy}, base, {0, 0}, nullptr, &settings);
    const CDIBPtr out = f.Apply(picture, p);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(f.GetEyeSquares().size(), 1u);
    const sys::RECT s = f.GetEyeSquares()[0];
    EXPECT_EQ((std::array<int, 4>{s.left, s.top, s.right, s.bottom}),
              (std::array<int, 4>{expected.left, expected.top, expected.right, expected.bottom}));
    const std::uint8_t* centre = out->GetScanLine(rendered.cy - 1 - cy) + 3 * cx;
    EXPECT_LT(std::abs(int(centre[2]) - int(centre[1])), 40);  // the pupil is no longer red

    // The orientation of the render turns before the settings: with a
    // further quarter turn the picture is 100 x 40 and the eye moves.
    const DevelopOrientation turned{90, 0};
    CDevelopGeometryMapper m2(base, &settings, 90, 0);
    m2.Prepare();
    m2.MapSpotToOutput(0.7, 0.3, 0.05, {200, 80}, fractions, expected);
    f.SetGeometry({0, 0, rendered.cx, rendered.cy}, base, {200, 80}, &turned, &settings);
    ASSERT_FALSE(f.Apply(picture, p).IsEmpty());
    const sys::RECT t = f.GetEyeSquares()[0];
    EXPECT_EQ((std::array<int, 4>{t.left, t.top, t.right, t.bottom}),
              (std::array<int, 4>{expected.left, expected.top, expected.right, expected.bottom}));
}
