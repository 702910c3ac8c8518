// LMMSE demosaicing of 6 x 6 mosaics.
#include "common/pimage/raw/lmmse_demosaic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A mosaic of the picture f(x, y, colour): each pixel keeps only its
// filter colour's sample.
template <class F>
std::vector<std::uint16_t> Mosaic(int w, int h, F f) {
    std::vector<std::uint16_t> img(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = LmmsePatternColour(y, x);
            img[(static_cast<std::size_t>(y) * w + x) * 4 + k] = static_cast<std::uint16_t>(f(x, y, k));
        }
    return img;
}

int At(const std::vector<std::uint16_t>& img, int w, int x, int y, int s) {
    return img[(static_cast<std::size_t>(y) * w + x) * 4 + s];
}

TEST(LmmseDemosaic, PatternAndFlatColours) {
    EXPECT_EQ(LmmsePatternColour(0, 2), 0);
    EXPECT_EQ(LmmsePatternColour(5, 1), 2);
    EXPECT_EQ(LmmsePatternColour(6, 8), LmmsePatternColour(0, 2));

    struct Case {
        int w, h;
    } sizes[] = {{64, 80}, {300, 290}};  // one tile; several tiles and all 16 bands
    for (const Case& s : sizes) {
        const int colour[3] = {30000, 20000, 9000};
        auto img = Mosaic(s.w, s.h, [&](int, int, int k) { return colour[k]; });
        ASSERT_TRUE(LmmseDemosaicRun({s.h, s.w, img.data(), 9}, nullptr, nullptr));
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(At(img, s.w, x, y, c), colour[c], 2) << s.w << " " << x << "," << y << " " << c;
    }
}

TEST(LmmseDemosaic, SmoothPictureIsRecoveredInside) {
    const int w = 90, h = 70;
    auto f = [](int x, int y, int k) { return 8000 + x * 150 + y * 90 + k * 3000; };
    auto img = Mosaic(w, h, f);
    ASSERT_TRUE(LmmseDemosaicRun({h, w, img.data(), 9}, nullptr, nullptr));
    for (int y = 20; y < h - 20; ++y)
        for (int x = 20; x < w - 20; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(At(img, w, x, y, c), f(x, y, c), 200) << x << "," << y << " " << c;
}

TEST(LmmseDemosaic, SmallImagesGetTheBorderOnlyAndCancelStops) {
    // 34 rows: the 5 x 5 means fill the frame, and the two rows between the
    // frame's halves (one short band) are demosaiced too.
    const int w = 40, h = 34;
    auto img = Mosaic(w, h, [](int, int, int k) { return 1000 * (k + 1); });
    ASSERT_TRUE(LmmseDemosaicRun({h, w, img.data(), 9}, nullptr, nullptr));
    for (int y : {5, 16, 17, 30})
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(At(img, w, 20, y, c), 1000 * (c + 1), 2) << y << " " << c;

    auto big = Mosaic(300, 300, [](int x, int, int k) { return 500 * k + x; });
    struct Stop {
        static int Call(void*, int, int) { return 0; }
    };
    EXPECT_FALSE(LmmseDemosaicRun({300, 300, big.data(), 9}, Stop::Call, nullptr));
}

}  // namespace
