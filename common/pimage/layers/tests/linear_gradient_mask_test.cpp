// The gradient mask between two points and the relief overlay.
#include <gtest/gtest.h>

#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/linear_gradient_mask.h"
#include "platform/par/par.h"

namespace {

class GradientMask : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};
using ReliefOverlay = GradientMask;

TEST_F(GradientMask, FullAtTheFirstLineFadingToTheSecond) {
    // A = (10, 5), B = (10, 25): the lines are memory rows 5 and 25.
    CDIBPtr mask = CreateGradientMask({20, 40}, {10, 5}, {10, 25});
    ASSERT_FALSE(mask.IsEmpty());
    ASSERT_EQ(mask->GetBitCount(), 8);
    struct Case {
        int row;
        int low, high;
    };
    // Row 15: 255 exp(-5 / 4) = 73.06, dithered to 73 or 74.
    for (const Case& c : {Case{0, 255, 255}, Case{4, 255, 255}, Case{5, 255, 255}, Case{15, 73, 74}, Case{25, 1, 2},
                          Case{27, 0, 0}, Case{39, 0, 0}})
        for (int x = 0; x < 20; ++x) {
            const int v = mask->GetScanLine(c.row)[x];
            EXPECT_GE(v, c.low) << c.row;
            EXPECT_LE(v, c.high) << c.row;
        }
    // The dither does not depend on the thread count.
    par::SetMaxThreads(1);
    CDIBPtr one = CreateGradientMask({33, 150}, {3, 140}, {30, 2});
    par::SetMaxThreads(0);
    CDIBPtr many = CreateGradientMask({33, 150}, {3, 140}, {30, 2});
    for (int y = 0; y < 150; ++y) ASSERT_EQ(std::memcmp(one->GetScanLine(y), many->GetScanLine(y), 33), 0) << y;
}

TEST_F(GradientMask, CoincidentPointsCancelAndBadSizes) {
    CDIBPtr zero = CreateGradientMask({6, 6}, {3, 3}, {3, 3});
    ASSERT_FALSE(zero.IsEmpty());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(zero->GetScanLine(y)[x], 0);
    auto stop = [](void*, int, int) { return 0; };
    EXPECT_TRUE(CreateGradientMask({30, 30}, {0, 0}, {29, 29}, stop, nullptr).IsEmpty());
    EXPECT_TRUE(CreateGradientMask({0, 30}, {0, 0}, {29, 29}).IsEmpty());
}

TEST_F(ReliefOverlay, AddsAroundTheMidLevel) {
    auto factory = GetDIBFactory();
    CDIBPtr image = factory->GetDIB(3, 1, 24);
    CDIBPtr relief = factory->GetGrayDIB(3, 1);
    const std::uint8_t pixels[9] = {100, 50, 200, 100, 50, 200, 100, 50, 200};
    std::memcpy(image->GetScanLine(0), pixels, 9);
    const std::uint8_t levels[3] = {98, 0, 255};
    std::memcpy(relief->GetScanLine(0), levels, 3);
    ASSERT_EQ(AddReliefToImage(image, relief), 1);
    const std::uint8_t expect[9] = {100, 50, 200, 2, 0, 102, 255, 207, 255};
    EXPECT_EQ(std::memcmp(image->GetScanLine(0), expect, 9), 0);
    EXPECT_EQ(AddReliefToImage(image, factory->GetGrayDIB(2, 1)), 0);  // smaller than the image
}

}  // namespace
