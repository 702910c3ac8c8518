// Channel gains and the streaming three-row sharpener.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/pimage/filters/color/rgb_gain.h"
#include "common/pimage/filters/resize/sharpen_row_window.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

CDIBPtr Gains(const CDIBPtr& src, int r, int g, int b, int threads = 1, FilterProgressCallback cb = nullptr,
              void* user = nullptr) {
    CRGB f;
    CRGBParams p;
    p.Red = r, p.Green = g, p.Blue = b;
    p.ThreadsAllowed = threads;
    p.ConversionAllowed = 0;
    p.ProgressCallback = cb;
    p.ProgressUserData = user;
    return f.Apply(src, p);
}

TEST(RGBGain, Cases) {
    struct Case {
        int r, g, b;
        ft::Rgb in, expect;
    };
    const Case cases[] = {
        {0, 0, 0, {1, 128, 254}, {1, 128, 254}},
        {100, 100, 100, {128, 100, 0}, {255, 200, 0}},   // doubled and clipped
        {-100, 0, 0, {200, 10, 20}, {0, 10, 20}},        // removed
        {50, -50, 25, {3, 3, 3}, {5, 2, 4}},             // 4.5 -> 5, 1.5 -> 2, 3.75 -> 4
        {2000000000, -2000000000, 0, {1, 255, 7}, {255, 0, 7}},
    };
    for (const Case& c : cases) {
        CDIBPtr out = Gains(ft::Row24({c.in}), c.r, c.g, c.b);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::RgbAt(out, 0), c.expect) << c.r << " " << c.g << " " << c.b;
    }
}

TEST(RGBGain, SixtyFourBitsAlphaBandsAndCancel) {
    CDIBPtr src = ft::Make(2, 1, 64, [](int x, int, int c) { return c == 3 ? 777u : (x ? 40000u : 1001u); });
    CDIBPtr out = Gains(src, 100, -50, 0);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 0, 0, 0), 2002u);
    EXPECT_EQ(ft::Get(out, 1, 0, 0), 65535u);
    EXPECT_EQ(ft::Get(out, 0, 0, 1), 501u);  // 500.5 rounds up
    EXPECT_EQ(ft::Get(out, 1, 0, 2), 40000u);
    EXPECT_EQ(ft::Get(out, 1, 0, 3), 777u);
    EXPECT_TRUE(Gains(ft::MakeConst(3, 3, 32, 9), 10, 10, 10).IsEmpty());  // refused without conversion

    par::SetMaxThreads(4);
    std::mt19937 rng(1);
    CDIBPtr pic = ft::Make(31, 90, 24, [&](int, int, int) { return rng() & 255u; });
    EXPECT_TRUE(ft::SamePixels(Gains(pic, 30, -20, 70, 0), Gains(pic, 30, -20, 70, 1)));
    par::SetMaxThreads(0);

    ft::ProgressLog log;
    log.cancelAfter = 2;
    EXPECT_TRUE(Gains(pic, 1, 1, 1, 0, &ft::ProgressLog::Callback, &log).IsEmpty());
    EXPECT_EQ(log.positions, (std::vector<int>{1, 2, 3}));  // rows counted from 1
}

// Feeds a picture given as rows through the window; the rows given out.
std::vector<std::vector<std::uint8_t>> Stream(const std::vector<std::vector<std::uint8_t>>& rows, int width, int bits) {
    SharpenRowWindow window;
    EXPECT_TRUE(window.Init(width, static_cast<int>(rows.size()), bits));
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::uint8_t> buffer(static_cast<size_t>(window.GetRowSize()));
    for (const auto& row : rows) {
        std::vector<std::uint8_t> padded(static_cast<size_t>(window.GetRowSize()));
        std::copy(row.begin(), row.end(), padded.begin());
        if (window.PushRow(padded.data(), buffer.data())) out.push_back(buffer);
    }
    if (window.PushRow(buffer.data(), buffer.data())) out.push_back(buffer);
    EXPECT_EQ(window.PushRow(buffer.data(), buffer.data()), 0);
    return out;
}

TEST(SharpenRowWindow, RowsAndKernel) {
    // A bright pixel on black: stays 255 (28 x 255 / 16 clipped), its direct
    // and diagonal neighbours go to 0; every row comes out once.
    std::vector<std::vector<std::uint8_t>> rows(5, std::vector<std::uint8_t>(5, 0));
    rows[2][2] = 255;
    for (auto& r : rows) r[0] = 40;  // the first column passes unchanged
    auto out = Stream(rows, 5, 8);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[2][2], 255);
    EXPECT_EQ(out[1][2], 0);
    EXPECT_EQ(out[1][1], 0);
    EXPECT_EQ(out[2][0], 40);
    // A mid grey next to the bright pixel: d = 28 x 100 - 2 x 255 = 2290 -> (2290 + 7) / 16 = 143.
    rows = std::vector<std::vector<std::uint8_t>>(4, std::vector<std::uint8_t>(4 * 3, 100));
    rows[1][3 * 2 + 1] = 255;  // the green of pixel 2, row 1
    out = Stream(rows, 4, 24);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1][3 * 1 + 1], (28 * 100 - 2 * (100 + 255 + 100 + 100) - 4 * 100 + 7) / 16);
    EXPECT_EQ(out[1][3 * 1 + 0], 100);  // other channels untouched
    EXPECT_EQ(out[2][3 * 1 + 1], (28 * 100 - 2 * 400 - (100 + 255 + 100 + 100) + 7) / 16);  // diagonal
    EXPECT_EQ(out[0], rows[0]);  // first and last rows unfiltered
    EXPECT_EQ(out[3], rows[3]);
    // A flat picture is unchanged; small pictures pass through row for row.
    rows = std::vector<std::vector<std::uint8_t>>(6, std::vector<std::uint8_t>(8, 77));
    out = Stream(rows, 8, 8);
    ASSERT_EQ(out.size(), 6u);
    for (auto& r : out) EXPECT_EQ(std::vector<std::uint8_t>(r.begin(), r.begin() + 8), rows[0]);
    SharpenRowWindow small;
    ASSERT_TRUE(small.Init(2, 9, 24));
    std::uint8_t in[8] = {1, 2, 3, 4, 5, 6}, o[8] = {};
    EXPECT_EQ(small.PushRow(in, o), 1);
    EXPECT_EQ(o[5], 6);
    EXPECT_FALSE(small.Init(5, 5, 32));
}

}  // namespace
