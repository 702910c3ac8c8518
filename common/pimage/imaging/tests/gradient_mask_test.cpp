// The elliptical mask of the gradient tool.
#include <gtest/gtest.h>

#include "common/pimage/imaging/gradient_mask.h"
#include "common/pimage/imaging/tests/imaging_fixture.h"

namespace {

using imaging_test::FactoryTest;

int At(const CDIBPtr& mask, int x, int y) { return mask->GetScanLine(mask->GetHeight() - 1 - y)[x]; }

TEST_F(FactoryTest, TheEllipseLiesAlongTheTwoPoints) {
    for (int inverted : {0, 1}) {
        const CDIBPtr mask = CreateEllipticalGradientMask({200, 100}, {40, 50}, {160, 50}, 30.0, inverted, 1, nullptr,
                                                          nullptr);
        ASSERT_FALSE(mask.IsEmpty());
        EXPECT_EQ(mask->GetPixelFormat(), kDIB_Gray8);
        const int inside = inverted ? 255 : 0, outside = inverted ? 0 : 255;
        EXPECT_NEAR(At(mask, 100, 50), inside, 10);
        EXPECT_NEAR(At(mask, 150, 50), inside, 40);   // along the long axis
        EXPECT_NEAR(At(mask, 100, 85), outside, 40);  // across it, past the short axis
        EXPECT_NEAR(At(mask, 5, 5), outside, 10);
    }
    // A vertical pair turns the ellipse upright.
    const CDIBPtr upright = CreateEllipticalGradientMask({100, 200}, {50, 40}, {50, 160}, 30.0, 0, 1, nullptr, nullptr);
    ASSERT_FALSE(upright.IsEmpty());
    EXPECT_NEAR(At(upright, 50, 150), 0, 40);
    EXPECT_NEAR(At(upright, 85, 100), 255, 40);
}

}  // namespace
