// Lens models over the lens library: the radial polynomial's arithmetic, the
// two directions as each other's inverse, lateral colour per channel and the
// descriptions that correct nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/lens/lens_models.h"

namespace {

// A 24 mm lens with a cubic distortion term; 300 x 200 has the full frame's
// proportions, so that the radius 1 of the model is the half diagonal.
lens::LensDescription Cubic(double k1, double scale = 1.0) {
    lens::LensDescription d;
    d.focalLength = 24.0;
    d.distortionModel = 1;
    d.distortionTerms = {k1, 0.0, 0.0};
    d.scale = scale;
    return d;
}

TEST(LensModels, CubicDistortionFollowsItsPolynomial) {
    const double k1 = 0.02;
    auto model = lens::GetLensFunWrapper().MakeLensModel(Cubic(k1));
    ASSERT_EQ(model->Initialise(300, 200), 1);
    EXPECT_FALSE(model->PerChannel());
    // r_lens = r (1 - k1 + k1 r^2) about the centre (149.5, 99.5).
    const double cx = 149.5, cy = 99.5, half = std::hypot(cx, cy);
    struct Case {
        float x, y;
    };
    const Case cases[] = {{149.5f, 99.5f}, {149.5f, 0.0f}, {0.0f, 99.5f}, {0.0f, 0.0f}, {40.0f, 170.0f}};
    for (const Case& c : cases) {
        const double dx = c.x - cx, dy = c.y - cy, r = std::hypot(dx, dy) / half;
        const double f = 1.0 - k1 + k1 * r * r;
        float out[2];
        ASSERT_TRUE(model->MapRow(c.x, c.y, 1, 1, out, false));
        EXPECT_NEAR(out[0], cx + dx * f, 0.01) << c.x << "," << c.y;
        EXPECT_NEAR(out[1], cy + dy * f, 0.01) << c.x << "," << c.y;
    }
}

TEST(LensModels, TheTwoDirectionsUndoEachOther) {
    // With the automatic zoom too: both directions share it.
    for (double scale : {1.0, 0.0}) {
        auto model = lens::GetLensFunWrapper().MakeLensModel(Cubic(-0.05, scale));
        ASSERT_EQ(model->Initialise(300, 200), 1);
        float row[2 * 5], back[2];
        ASSERT_TRUE(model->MapRow(0.0f, 20.0f, 5, 1, row, false));  // (0..4, 20)
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(model->MapRow(row[2 * i], row[2 * i + 1], 1, 1, back, true));
            EXPECT_NEAR(back[0], i, 0.01) << scale;
            EXPECT_NEAR(back[1], 20.0, 0.01) << scale;
        }
    }
}

TEST(LensModels, LateralColourMapsEachChannel) {
    lens::LensDescription d = Cubic(0.0);
    d.distortionModel = 0;
    d.correctColour = 1;
    d.colourModel = 1;  // linear: red and blue scaled about the centre
    d.colourTerms = {1.002, 0.998, 0, 0, 0, 0};
    auto model = lens::GetLensFunWrapper().MakeLensModel(d);
    ASSERT_EQ(model->Initialise(300, 200), 1);
    EXPECT_TRUE(model->PerChannel());
    float out[6];
    ASSERT_TRUE(model->MapRow(0.0f, 0.0f, 1, 1, out, false));
    EXPECT_NEAR(out[2], 0.0, 0.01);  // green stays
    EXPECT_NEAR(out[3], 0.0, 0.01);
    EXPECT_GT(std::fabs(out[0] - out[4]), 0.3);  // red and blue part
    // The same terms with the colour switch off correct nothing.
    d.correctColour = 0;
    EXPECT_EQ(lens::GetLensFunWrapper().MakeLensModel(d)->Initialise(300, 200), 0);
}

TEST(LensModels, MatchingAndRefusedDescriptions) {
    const lens::LensDescription d = Cubic(0.02);
    auto model = lens::GetLensFunWrapper().MakeLensModel(d);
    float out[2];
    EXPECT_FALSE(model->MapRow(0, 0, 1, 1, out, false)) << "not readied";
    EXPECT_FALSE(model->Matches(d, 300, 200));
    ASSERT_EQ(model->Initialise(300, 200), 1);
    EXPECT_TRUE(model->Matches(d, 300, 200));
    EXPECT_FALSE(model->Matches(d, 200, 300));
    lens::LensDescription other = d;
    other.lensModel = "another lens";
    EXPECT_FALSE(model->Matches(other, 300, 200));

    lens::LensDescription noFocal = d;
    noFocal.focalLength = 0.0;
    lens::LensDescription nothing = d;
    nothing.distortionModel = 0;
    for (const lens::LensDescription& bad : {noFocal, nothing}) {
        auto m = lens::GetLensFunWrapper().MakeLensModel(bad);
        EXPECT_EQ(m->Initialise(300, 200), 0);
        EXPECT_FALSE(m->MapRow(0, 0, 1, 1, out, false));
    }
    EXPECT_EQ(model->Initialise(0, 200), 0);
    EXPECT_FALSE(model->Matches(d, 300, 200)) << "a failed size drops the old one";
}

}  // namespace
