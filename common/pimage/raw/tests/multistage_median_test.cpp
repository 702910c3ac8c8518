// The multistage median prefilter.
#include "common/pimage/raw/multistage_median.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A plane of 8-bit samples (stride rounded up to 4 bytes) from a function.
struct Plane {
    int w, h, stride;
    std::vector<std::uint8_t> px;
    template <class F>
    Plane(int w_, int h_, F f) : w(w_), h(h_), stride((w_ + 3) & ~3), px(static_cast<std::size_t>(stride) * h_) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y) * stride + x] = static_cast<std::uint8_t>(f(x, y));
    }
    int At(int x, int y) const { return px[static_cast<std::size_t>(y) * stride + x]; }
};

TEST(MultistageMedian, OutliersGoLinesStay) {
    EXPECT_EQ(Median5(9, 1, 5, 7, 3), 5);
    struct Case {
        const char* what;
        int (*f)(int, int);
        int x, y, expected;
    } cases[] = {
        {"spot", [](int x, int y) { return x == 5 && y == 5 ? 250 : 40; }, 5, 5, 40},
        {"row", [](int, int y) { return y == 5 ? 250 : 40; }, 5, 5, 250},
        {"column", [](int x, int) { return x == 5 ? 250 : 40; }, 5, 5, 250},
        {"diagonal", [](int x, int y) { return x == y ? 250 : 40; }, 5, 5, 250},
        {"anti-diagonal", [](int x, int y) { return x + y == 10 ? 250 : 40; }, 5, 5, 250},
    };
    for (const Case& c : cases) {
        Plane p(11, 11, c.f);
        std::vector<std::uint8_t> out(p.px.size());
        ASSERT_TRUE(MultistageMedianBlend(p.w, p.h, p.px.data(), out.data(), 1.0, nullptr, nullptr, 0, 1));
        EXPECT_EQ(out[static_cast<std::size_t>(c.y) * p.stride + c.x], c.expected) << c.what;
    }
    // In place, blend 0 keeps everything; half way splits the difference.
    Plane spot(11, 11, cases[0].f);
    const auto before = spot.px;
    ASSERT_TRUE(MultistageMedianBlend(spot.w, spot.h, spot.px.data(), spot.px.data(), 0.0, nullptr, nullptr, 0, 1));
    EXPECT_EQ(spot.px, before);
    ASSERT_TRUE(MultistageMedianBlend(spot.w, spot.h, spot.px.data(), spot.px.data(), 0.5, nullptr, nullptr, 0, 1));
    EXPECT_EQ(spot.At(5, 5), 145);

    // Rows are padded to four bytes: a one-pixel 16-bit row holds two samples.
    std::uint16_t one[2] = {777, 0}, outOne[2] = {0, 0};
    ASSERT_TRUE(MultistageMedianBlend(1, 1, one, outOne, 1.0, nullptr, nullptr, 0, 1));
    EXPECT_EQ(outOne[0], 777);
    struct Stop {
        static int Call(void*, int, int) { return 0; }
    };
    Plane big(64, 64, [](int x, int) { return x; });
    EXPECT_FALSE(MultistageMedianBlend(big.w, big.h, big.px.data(), big.px.data(), 1.0, Stop::Call, nullptr, 0, 1));
}

}  // namespace
