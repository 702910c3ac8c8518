// Skin and lip avoidance curves.
#include "common/pimage/raw/skin_lip_curves.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(SkinLipAvoidanceCurves, DefaultsProtectSkinAndRedsAndRebuildOnChange) {
    SkinLipAvoidanceCurves c;
    ASSERT_EQ(c.Update(SkinLipAvoidanceCurves::kDefaults, 256), 1);
    ASSERT_EQ(c.P1.size(), 256u);
    // The skin bump peaks at 13.824 (0.85, sigma 10), the reds at both ends.
    EXPECT_NEAR(c.S1[14], 0.85f, 0.002f);
    EXPECT_NEAR(c.P1[14], 0.15f, 0.002f);
    EXPECT_NEAR(c.P1[0], 0.15f, 0.002f);
    EXPECT_NEAR(c.P1[255], 0.15f, 0.003f);  // 0.744 off the peak
    EXPECT_NEAR(c.P1[128], 1.0f, 1e-4f);
    EXPECT_GE(*std::min_element(c.P2.begin(), c.P2.end()), 0.71f);

    // Same settings: nothing rebuilt (the length does not count).
    c.P1[128] = 5;
    c.Update(SkinLipAvoidanceCurves::kDefaults, 64);
    EXPECT_EQ(c.P1[128], 5);
    EXPECT_EQ(c.P1.size(), 256u);
    // Strength 0 spares nothing.
    c.Update({50, 50, 0, 0}, 256);
    for (float v : c.P1) EXPECT_EQ(v, 1.0f);
    for (float v : c.P2) EXPECT_EQ(v, 1.0f);
}

}  // namespace
