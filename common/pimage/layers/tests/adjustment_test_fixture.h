// Fixture shared by the adjustment pixel tests.
#pragma once

#include <array>

#include <gtest/gtest.h>

#include "common/pimage/layers/adjustment_settings.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace layer_test {

using Bgr = std::array<int, 3>;

class AdjustmentPixelTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
    void TearDown() override { DestroyDIBFactory(); }
    // One pixel (B, G, R) of a 32-bit image run through the settings; the
    // alpha byte must come through untouched.
    static Bgr Run(const CAdjustmentLayerSettings& s, Bgr bgr) {
        CDIBPtr d = Solid(1, 1, 32, 0);
        for (int c = 0; c < 3; ++c) d->GetScanLine(0)[c] = static_cast<std::uint8_t>(bgr[c]);
        d->GetScanLine(0)[3] = 77;
        EXPECT_TRUE(s.Apply(d));
        EXPECT_EQ(d->GetScanLine(0)[3], 77) << "alpha is not adjusted";
        return {d->GetScanLine(0)[0], d->GetScanLine(0)[1], d->GetScanLine(0)[2]};
    }
};

}  // namespace layer_test
