// The colour model: matrices, temperature and tint, the standard spaces and
// a camera's colour set-up for one white.
#include "platform/dng/dng_color_space.h"
#include "platform/dng/dng_camera_color.h"
#include "platform/dng/dng_temperature.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dng {
namespace {

TEST(DngColor, MatrixInverse) {
    const dng_matrix m = dng_matrix_3by3(2, 1, 0, 0, 1, 3, 1, 0, 1);
    const dng_matrix p = m * Invert(m);
    for (uint32 r = 0; r < 3; ++r)
        for (uint32 c = 0; c < 3; ++c) EXPECT_NEAR(p[r][c], r == c ? 1.0 : 0.0, 1e-12);
    // Singular: empty.
    EXPECT_TRUE(Invert(dng_matrix_3by3(1, 2, 3, 2, 4, 6, 0, 0, 1)).IsEmpty());
    // A tall matrix gets its least-squares inverse: left inverse.
    dng_matrix tall(4, 3);
    const double v[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    for (uint32 r = 0; r < 4; ++r)
        for (uint32 c = 0; c < 3; ++c) tall[r][c] = v[r][c];
    const dng_matrix left = Invert(tall) * tall;
    for (uint32 r = 0; r < 3; ++r)
        for (uint32 c = 0; c < 3; ++c) EXPECT_NEAR(left[r][c], r == c ? 1.0 : 0.0, 1e-12);
}

TEST(DngColor, TemperatureAndTint) {
    // Standard whites land on their correlated colour temperatures.
    struct Case {
        dng_xy_coord xy;
        double kelvin, tolerance;
    } cases[] = {{kD65_xy, 6504, 15}, {kD50_xy, 5003, 15}, {kStdA_xy, 2856, 10}, {kD75_xy, 7504, 25}};
    for (const auto& c : cases) {
        const dng_temperature t(c.xy);
        EXPECT_NEAR(t.Temperature(), c.kelvin, c.tolerance) << c.kelvin;
        EXPECT_LT(std::fabs(t.Tint()), 15) << c.kelvin;
    }
    // Round trips through temperature and tint, both tint signs.
    for (double kelvin : {2000.0, 3200.0, 4990.0, 6500.0, 9000.0, 20000.0})
        for (double tint : {-60.0, 0.0, 35.0}) {
            const dng_xy_coord xy = dng_temperature(kelvin, tint).Get_xy_coord();
            const dng_temperature back(xy);
            EXPECT_NEAR(back.Temperature(), kelvin, kelvin * 1e-3) << kelvin << " " << tint;
            EXPECT_NEAR(back.Tint(), tint, 0.05) << kelvin << " " << tint;
        }
    // Positive tints lie on the green side (higher y at the same x region).
    EXPECT_GT(dng_temperature(5000, 50).Get_xy_coord().y, dng_temperature(5000, -50).Get_xy_coord().y);
}

TEST(DngColor, StandardSpacesKeepWhiteNeutral) {
    for (const dng_color_space* space :
         {&dng_space_sRGB(), &dng_space_AdobeRGB(), &dng_space_ColorMatch(), &dng_space_DuvPhoto()}) {
        const dng_vector rgb = space->MatrixFromPCS() * PCStoXYZ();
        for (uint32 i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], 1.0, 1e-9);
    }
    // The ICC form of sRGB on D50.
    const dng_matrix& s = dng_space_sRGB().MatrixToPCS();
    EXPECT_NEAR(s[0][0], 0.4361, 2e-3);
    EXPECT_NEAR(s[1][1], 0.7169, 2e-3);
    EXPECT_NEAR(s[2][2], 0.7141, 2e-3);
}

// A camera with a slightly crossed response and two calibration matrices.
dng_camera_profile TestProfile(bool forward) {
    dng_camera_profile p;
    p.SetCalibrationIlluminant1(lsStandardLightA);
    p.SetCalibrationIlluminant2(lsD65);
    p.SetColorMatrix1(dng_matrix_3by3(1.2, -0.3, -0.1, -0.5, 1.4, 0.1, -0.05, 0.2, 0.6));
    p.SetColorMatrix2(dng_matrix_3by3(0.9, -0.25, -0.08, -0.45, 1.3, 0.12, -0.1, 0.25, 0.75));
    if (forward) {
        p.SetForwardMatrix1(dng_matrix_3by3(0.7, 0.15, 0.1, 0.3, 0.7, 0.0, 0.0, 0.05, 0.78));
        p.SetForwardMatrix2(dng_matrix_3by3(0.68, 0.17, 0.1, 0.28, 0.72, 0.0, 0.0, 0.06, 0.77));
    }
    return p;
}

TEST(DngColor, CameraWhiteMapsToConnectionWhite) {
    for (bool forward : {false, true}) {
        const dng_camera_profile profile = TestProfile(forward);
        ASSERT_TRUE(profile.IsValid(3));
        EXPECT_FALSE(profile.IsValid(4));
        dng_color_spec spec(3, profile);
        ASSERT_TRUE(spec.IsValid());
        for (const dng_xy_coord& white : {kStdA_xy, kD50_xy, kD65_xy, dng_temperature(4200, 20).Get_xy_coord()}) {
            spec.SetWhiteXY(white);
            EXPECT_NEAR(spec.CameraWhite().MaxEntry(), 1.0, 1e-12);
            const dng_vector pcs = spec.CameraToPCS() * spec.CameraWhite();
            const dng_vector expect = PCStoXYZ();
            for (uint32 i = 0; i < 3; ++i) EXPECT_NEAR(pcs[i], expect[i], 1e-9) << forward;
            // The neutral of the white leads back to the white.
            const dng_xy_coord back = spec.NeutralToXY(spec.CameraWhite());
            EXPECT_NEAR(back.x, white.x, 1e-5) << forward;
            EXPECT_NEAR(back.y, white.y, 1e-5) << forward;
        }
    }
    // A profile whose matrix does not fit the channels gives no spec.
    EXPECT_FALSE(dng_color_spec(4, TestProfile(false)).IsValid());
}

}  // namespace
}  // namespace dng
