// Local min/max maps: radius lists, the two local filters, both drivers.
#include "common/pimage/raw/local_min_max.h"

#include <gtest/gtest.h>

#include "common/pimage/filters/tests/test_images.h"

namespace {

class LocalMinMaxTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

std::vector<std::uint8_t> Buffer(const CDIBPtr& img) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(LocalFilterStride(img->GetWidth())) * img->GetHeight(),
                                     7);
}

unsigned At(const std::vector<std::uint8_t>& b, int width, int x, int y) {
    return b[static_cast<std::size_t>(y) * LocalFilterStride(width) + x];
}

TEST_F(LocalMinMaxTest, RadiusLists) {
    struct Case {
        int r0, method;
        std::vector<int> radii;
    } cases[] = {
        {100, 2, {100, 20, 4, 1}},
        {100, 0, {100, 50, 25, 13}},
        {5, 0, {5}},  // the first radius is always there
        {0, 1, {0}},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalFilterRadii(c.r0, c.method), c.radii) << c.r0 << "/" << c.method;
}

TEST_F(LocalMinMaxTest, FilterStepsOnSmallImages) {
    // Size 1: a one-pixel box divides through T[i] = i + 1 in both passes.
    const LocalFilterHeader h{9, 7, 8};
    std::vector<std::uint8_t> flat(static_cast<std::size_t>(LocalFilterStride(9)) * 7, 100), out(flat.size());
    ASSERT_TRUE(MultistageMedianLocalFilter(h, flat.data(), out.data(), 1, nullptr, nullptr));
    EXPECT_EQ(At(out, 9, 4, 3), 102u);
    EXPECT_EQ(At(out, 0, 0, 0), 102u);

    // An isolated bright pixel is removed by the median; a step edge stays.
    std::vector<std::uint8_t> img(flat.size());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) img[static_cast<std::size_t>(y) * LocalFilterStride(9) + x] = x < 4 ? 20 : 200;
    img[static_cast<std::size_t>(3) * LocalFilterStride(9) + 1] = 250;
    ASSERT_TRUE(MultistageMedianLocalFilter(h, img.data(), out.data(), 3, nullptr, nullptr));
    EXPECT_LE(At(out, 9, 1, 3), 80u);  // from 250 down to the box means around it
    EXPECT_LT(At(out, 9, 0, 0), 60u);
    EXPECT_GT(At(out, 9, 8, 6), 180u);
    for (int method : {1, 2, 3}) {
        ASSERT_TRUE(RangeWeightedLocalFilter(h, img.data(), out.data(), 4, method, nullptr, nullptr)) << method;
        EXPECT_LT(At(out, 9, 0, 6), 60u) << method;   // the dark side stays dark
        EXPECT_GT(At(out, 9, 8, 0), 180u) << method;  // the light side stays light
    }
    EXPECT_FALSE(RangeWeightedLocalFilter({9, 7, 24}, img.data(), out.data(), 4, 2, nullptr, nullptr));
}

TEST_F(LocalMinMaxTest, SingleThreadedDriver) {
    const CDIBPtr grey = ft::Make(30, 20, 8, [](int x, int y, int) { return static_cast<unsigned>((x * 7 + y * 3) % 256); });
    const CDIBPtr before = ft::Make(30, 20, 8, [&](int x, int y, int) { return ft::Get(grey, x, y); });
    auto out1 = Buffer(grey), out2 = Buffer(grey);
    ASSERT_EQ(LocalMinMaxFilter(grey, out1.data(), out2.data(), 6, 6, 0, 0, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(out1, out2);  // radius B equal to A: a copy
    EXPECT_TRUE(ft::SamePixels(grey, before));  // the 8-bit source is never written

    auto b1 = Buffer(grey), b2 = Buffer(grey);
    ASSERT_EQ(LocalMinMaxFilter(grey, b1.data(), b2.data(), 6, 30, 0, 0, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(b1, out1);  // cascade A does not depend on B
    EXPECT_NE(b2, b1);

    // A single radius needs no second buffer.
    auto single = Buffer(grey);
    EXPECT_EQ(LocalMinMaxFilter(grey, single.data(), nullptr, 5, 5, 0, 0, nullptr, nullptr, 0, 1), 1);

    ft::ProgressLog log;
    log.cancelAfter = 0;
    EXPECT_EQ(LocalMinMaxFilter(grey, out1.data(), out2.data(), 6, 20, 0, 0, ft::ProgressLog::Callback, &log, 0, 1), 0);
}

TEST_F(LocalMinMaxTest, ThreadedMinAndMaxMatchTheirChannelCascades) {
    const CDIBPtr colour = ft::Make(40, 24, 24, [](int x, int y, int c) {
        return static_cast<unsigned>((x * (5 + c * 3) + y * (2 + c)) % 256);
    });
    auto mins = Buffer(colour), maxs = Buffer(colour);
    ASSERT_EQ(LocalMinMaxFilter(colour, mins.data(), maxs.data(), 8, 12, 1, 2, nullptr, nullptr, 0, 1), 1);
    // The same cascades run single-threaded on the channel images.
    auto channel = [&](bool maximum) {
        return ft::Make(40, 24, 8, [&](int x, int y, int) {
            unsigned lo = 255, hi = 0;
            for (int c = 0; c < 3; ++c) {
                lo = std::min(lo, ft::Get(colour, x, y, c));
                hi = std::max(hi, ft::Get(colour, x, y, c));
            }
            return maximum ? hi : lo;
        });
    };
    auto expectMin = Buffer(colour), expectMax = Buffer(colour), scratch = Buffer(colour);
    ASSERT_EQ(LocalMinMaxFilter(channel(false), expectMin.data(), scratch.data(), 8, 8, 0, 2, nullptr, nullptr, 0, 1), 1);
    ASSERT_EQ(LocalMinMaxFilter(channel(true), expectMax.data(), scratch.data(), 12, 12, 0, 2, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(mins, expectMin);
    EXPECT_EQ(maxs, expectMax);

    EXPECT_EQ(LocalMinMaxFilterThreaded(ft::MakeConst(4, 4, 8, 1), mins.data(), maxs.data(), 2, 2, 0, nullptr,
                                        nullptr, 0, 1),
              0);
}

}  // namespace
