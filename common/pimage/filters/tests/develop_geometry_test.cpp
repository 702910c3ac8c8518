// The output corners of the develop geometry, and lens models of the lens
// library driving the distortion point routines.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "common/pimage/filters/develop/develop_geometry.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "common/pimage/filters/develop/selective_adjustments.h"
#include "common/pimage/filters/lens/lens_model_wrapper.h"

namespace {

TEST(DevelopGeometryCorners, EachCorrectionOnA100By50Image) {
    struct Case {
        const char* what;
        int horizontal, vertical, trapezoidH, trapezoidV;
        int rotationActive;
        double straighten;
        std::array<sys::POINT, 4> corners;
        sys::SIZE size;
    };
    const Case cases[] = {
        {"none", 0, 0, 0, 0, 0, 0.0, {{{0, 0}, {100, 0}, {100, 50}, {0, 50}}}, {100, 50}},
        // f = 10 x 100 x 0.002: the top edge right by 2, the bottom left by 2.
        {"trapezoid h", 0, 0, 10, 0, 0, 0.0, {{{4, 0}, {104, 0}, {100, 50}, {0, 50}}}, {104, 50}},
        // g = 10 x 50 x 0.002: the left edge up by 1, the right one down.
        {"trapezoid v", 0, 0, 0, 10, 0, 0.0, {{{0, 0}, {100, 2}, {100, 52}, {0, 50}}}, {100, 52}},
        // d = 25 x 50 x 0.004 = 5, e = 5 / 12: the right edge shrinks.
        {"horizontal", 25, 0, 0, 0, 0, 0.0, {{{0, 0}, {100, 5}, {100, 45}, {0, 50}}}, {100, 50}},
        // d = -25 x 100 x 0.004 = -10, e = 10 / 12: the top edge shrinks.
        {"vertical", 0, -25, 0, 0, 0, 0.0, {{{10, 0}, {92, 0}, {102, 50}, {0, 50}}}, {102, 50}},
        // A quarter turn about the centre: top-left goes to the top right.
        {"straighten", 0, 0, 0, 0, 1, 90.0, {{{50, 0}, {50, 100}, {0, 100}, {0, 0}}}, {50, 100}},
        {"angle of an inactive group", 0, 0, 0, 0, 0, 90.0, {{{0, 0}, {100, 0}, {100, 50}, {0, 50}}}, {100, 50}},
    };
    for (const Case& c : cases) {
        CDevelopParams settings;
        settings.Perspective.Active = 1;
        settings.Perspective.Horizontal = c.horizontal;
        settings.Perspective.Vertical = c.vertical;
        settings.Perspective.TrapezoidH = c.trapezoidH;
        settings.Perspective.TrapezoidV = c.trapezoidV;
        settings.Rotation.Active = c.rotationActive;
        settings.Rotation.StraightenAngle = c.straighten;
        std::array<sys::POINT, 4> corners;
        const sys::SIZE size = ComputeGeometryCorners({100, 50}, settings, corners);
        EXPECT_EQ(size.cx, c.size.cx) << c.what;
        EXPECT_EQ(size.cy, c.size.cy) << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(corners[i].x, c.corners[i].x) << c.what << " corner " << i;
            EXPECT_EQ(corners[i].y, c.corners[i].y) << c.what << " corner " << i;
        }
    }
}

AutoLensCorrectionParams CubicLens(double k1) {
    AutoLensCorrectionParams p;
    p.m_strLensModel = "test lens";
    p.m_dFocalLength = 24.0;
    p.m_dScale = 1.0;
    p.m_eDistModel = 1;
    p.m_dDistortionTerms = {k1, 0.0, 0.0};
    return p;
}

TEST(LensModelWrapper, DrivesTheDistortionPointRoutinesBothWays) {
    const lens::LensDescription d = LensDescriptionOf(CubicLens(0.03));
    EXPECT_EQ(d.lensModel, "test lens");
    EXPECT_EQ(d.distortionTerms[0], 0.03);
    auto model = lens::GetLensFunWrapper().MakeLensModel(d);
    CLensModelWrapper toLens(model), fromLens(model, true);
    ASSERT_EQ(toLens.Prepare(200, 300), 1);
    EXPECT_EQ(fromLens.Prepare(200, 300), 1) << "already readied for the size";

    // Only the lens object: the manual strength is 0.
    const sys::SIZE size{300, 200};
    const sys::POINT start[] = {{10, 10}, {150, 5}, {280, 190}, {150, 100}};
    for (const sys::POINT& s : start) {
        sys::POINT p = s;
        DistortionMapPointsToSource(size, 0, 0, 100, &p, 1, &toLens);
        float expected[2];
        ASSERT_TRUE(model->MapRow(static_cast<float>(s.x), static_cast<float>(s.y), 1, 1, expected, false));
        EXPECT_EQ(p.x, static_cast<int>(std::nearbyint(expected[0])));
        EXPECT_EQ(p.y, static_cast<int>(std::nearbyint(expected[1])));
        DistortionMapPointsFromSource(size, 0, 0, 100, &p, 1, &fromLens);
        EXPECT_LE(std::abs(p.x - s.x), 1) << s.x << "," << s.y;
        EXPECT_LE(std::abs(p.y - s.y), 1) << s.x << "," << s.y;
    }
}

TEST(LensModelWrapper, PerChannelCanBeSwitchedOff) {
    AutoLensCorrectionParams p = CubicLens(0.0);
    p.m_eDistModel = 0;
    p.m_bDoTCA = 1;
    p.m_eTCAModel = 1;
    p.m_dTCATerms = {1.002, 0.998, 0, 0, 0, 0};
    CLensModelWrapper wrapper(lens::GetLensFunWrapper().MakeLensModel(LensDescriptionOf(p)));
    ASSERT_EQ(wrapper.Prepare(200, 300), 1);
    EXPECT_EQ(wrapper.IsPerChannel(), 1);
    float all[6], green[2];
    wrapper.MapRow(0.0f, 0.0f, 1, 1, all);
    wrapper.SetPerChannel(0);
    EXPECT_EQ(wrapper.IsPerChannel(), 0);
    wrapper.MapRow(0.0f, 0.0f, 1, 1, green);
    EXPECT_EQ(green[0], all[2]);
    EXPECT_EQ(green[1], all[3]);
    EXPECT_EQ(CLensModelWrapper(nullptr).Prepare(200, 300), 0);
}

}  // namespace
