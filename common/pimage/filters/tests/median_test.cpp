#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/pimage/filters/median/despeckle.h"
#include "common/pimage/filters/median/median.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

// An 8-bit grey picture from rows given in memory order.
CDIBPtr Grey(const std::vector<std::vector<unsigned>>& rows) {
    return ft::Make(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 8,
                    [&](int x, int y, int) { return rows[y][x]; });
}

std::vector<std::vector<unsigned>> Rows(const CDIBPtr& img, int c = 0) {
    std::vector<std::vector<unsigned>> out(img->GetHeight());
    for (int y = 0; y < img->GetHeight(); ++y)
        for (int x = 0; x < img->GetWidth(); ++x) out[y].push_back(ft::Get(img, x, y, c));
    return out;
}

CDIBPtr Despeckle(const CDIBPtr& src, ft::ProgressLog* log = nullptr) {
    CDespeckle f;
    CDespeckleParams p;
    if (log) {
        p.ProgressCallback = &ft::ProgressLog::Callback;
        p.ProgressUserData = log;
    }
    return f.Apply(src, p);
}

CDIBPtr Median(const CDIBPtr& src, int type, int threadsAllowed = 1) {
    CMedian f;
    CMedianParams p;
    p.MedianType = type;
    p.ThreadsAllowed = threadsAllowed;
    return f.Apply(src, p);
}

}  // namespace

TEST(Despeckle, HullingCases) {
    using R = std::vector<std::vector<unsigned>>;
    struct Case {
        const char* name;
        R in, want;
    };
    R spot(5, std::vector<unsigned>(5, 100));
    spot[2][2] = 200;
    const Case cases[] = {
        {"flat 100 (the zero frame darkens the border)",
         R(5, std::vector<unsigned>(5, 100)),
         {{94, 97, 99, 97, 94}, {97, 100, 99, 99, 97}, {99, 99, 100, 99, 99}, {97, 99, 99, 100, 97}, {94, 97, 99, 97, 94}}},
        {"255 plus 1 wraps to 0 in the comparisons", R(3, std::vector<unsigned>(3, 255)),
         {{249, 250, 249}, {250, 250, 250}, {248, 250, 248}}},
        {"white centre on black", {{0, 0, 0}, {0, 255, 0}, {0, 0, 0}}, {{1, 1, 1}, {1, 239, 1}, {1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBPtr out = Despeckle(Grey(c.in));
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(Rows(out), c.want);
    }
    CDIBPtr out = Despeckle(Grey(spot));
    EXPECT_EQ(ft::Get(out, 2, 2), 184u);
    EXPECT_EQ(ft::Get(out, 0, 0), 94u);
    EXPECT_EQ(ft::Get(out, 4, 4), 94u);
}

TEST(Despeckle, ChannelsDepthsAndProgress) {
    // 24-bit: each channel on its own, the same as the grey result.
    CDIBPtr colour = ft::Make(5, 5, 24, [](int x, int y, int c) { return c == 1 && x == 2 && y == 2 ? 200u : 100u; });
    ft::ProgressLog log;
    CDIBPtr out = Despeckle(colour, &log);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 2, 2, 1), 184u);
    EXPECT_EQ(ft::Get(out, 2, 2, 0), 100u);
    EXPECT_EQ(ft::Get(out, 0, 0, 2), 94u);
    // Progress: (4, 56) first, then 4 .. 51 after the 48 hull passes, last (56, 56).
    std::vector<int> want{4};
    for (int i = 4; i <= 51; ++i) want.push_back(i);
    want.push_back(56);
    EXPECT_EQ(log.positions, want);
    // 16-bit samples (without conversion): step 256 while the comparisons
    // still add 1, so the frame pulls the dark pixels back to 0; alpha copied.
    CDespeckle f;
    CDespeckleParams p;
    p.ConversionAllowed = 0;
    CDIBPtr deep = ft::Make(3, 3, 64, [](int x, int y, int c) { return c == 3 ? 5u : (x == 1 && y == 1 ? 65535u : 0u); });
    CDIBPtr out16 = f.Apply(deep, p);
    ASSERT_FALSE(out16.IsEmpty());
    EXPECT_EQ(ft::Get(out16, 1, 1, 0), 65535u - 16u * 256u);
    EXPECT_EQ(ft::Get(out16, 0, 0, 0), 0u);
    EXPECT_EQ(ft::Get(out16, 0, 0, 3), 5u);
    // Cancel at any call: no picture.
    for (int at : {0, 10, 49}) {
        ft::ProgressLog stop;
        stop.cancelAfter = at;
        EXPECT_TRUE(Despeckle(colour, &stop).IsEmpty()) << at;
    }
}

TEST(Median, NetworksAgreeWithSelection) {
    // All 512 patterns of 0 and 1 prove the exchange network.
    for (int bits = 0; bits < 512; ++bits) {
        std::uint8_t nine[9], copy[9];
        for (int i = 0; i < 9; ++i) nine[i] = copy[i] = static_cast<std::uint8_t>((bits >> i) & 1);
        ASSERT_EQ(MedianOf9(nine), SelectMedian(copy, 9)) << bits;
    }
    // The filter's square window (sorted columns) over the same patterns.
    for (int bits = 0; bits < 512; ++bits) {
        std::uint8_t nine[9];
        for (int i = 0; i < 9; ++i) nine[i] = static_cast<std::uint8_t>(((bits >> i) & 1) * 200);
        CDIBPtr img = ft::Make(3, 3, 8, [&](int x, int y, int) { return nine[y * 3 + x]; });
        ASSERT_EQ(ft::Get(Median(img, 0), 1, 1), MedianOf9(nine)) << bits;
    }
    std::uint16_t four[4] = {9, 2, 7, 4};
    EXPECT_EQ(SelectMedian(four, 4), 4);  // the lower median
    std::uint16_t six[6] = {60, 10, 50, 20, 40, 30};
    EXPECT_EQ(SelectMedian(six, 6), 30);
}

TEST(Median, WindowsAndEdges) {
    std::mt19937 rng(5);
    const CDIBPtr src = ft::Make(6, 5, 8, [&](int, int, int) { return static_cast<unsigned>(rng() & 255u); });
    auto window = [&](int x, int y, int type) {
        std::vector<unsigned> s;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx < 0 || yy < 0 || xx >= 6 || yy >= 5) continue;
                const bool straight = dx == 0 || dy == 0, centre = dx == 0 && dy == 0;
                if (type == 0 || centre || (type == 1 ? straight : !straight)) s.push_back(ft::Get(src, xx, yy));
            }
        std::sort(s.begin(), s.end());
        return s[(s.size() - 1) / 2];
    };
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        CDIBPtr out = Median(src, type);
        ASSERT_FALSE(out.IsEmpty());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(ft::Get(out, x, y), window(x, y, type)) << x << "," << y;
    }
    // A 2 x 2 square: every pixel is a corner and gets the second smallest.
    CDIBPtr tiny = Median(Grey({{9, 3}, {5, 7}}), 0);
    EXPECT_EQ(Rows(tiny), (std::vector<std::vector<unsigned>>{{5, 5}, {5, 5}}));
    // One row and one pixel: the samples that exist.
    EXPECT_EQ(Rows(Median(Grey({{1, 9, 4, 8}}), 0)), (std::vector<std::vector<unsigned>>{{1, 4, 8, 4}}));
    EXPECT_EQ(Rows(Median(Grey({{42}}), 2)), (std::vector<std::vector<unsigned>>{{42}}));
    // An unknown window copies the source rather than leaving memory unwritten.
    EXPECT_TRUE(ft::SamePixels(Median(src, 7), src));
}

TEST(Median, DepthsAndSharedOutputBands) {
    std::mt19937 rng(9);
    for (int bpp : {24, 16, 64}) {
        SCOPED_TRACE(bpp);
        const bool wide = bpp != 24;
        CDIBPtr src = ft::Make(37, 61, bpp, [&](int, int, int c) {
            if (bpp == 64 && c == 3) return 1234u;
            return static_cast<unsigned>(wide ? rng() & 65535u : rng() & 255u);
        });
        par::SetMaxThreads(1);
        CDIBPtr single = Median(src, 0, 0);
        par::SetMaxThreads(0);
        CDIBPtr banded = Median(src, 0, 1);
        ASSERT_FALSE(single.IsEmpty());
        EXPECT_TRUE(ft::SamePixels(single, banded));
        if (bpp == 64) {
            EXPECT_EQ(ft::Get(banded, 3, 3, 3), 1234u);
        }
        // One interior sample by hand (channel 1 of pixel (10, 10)).
        std::vector<unsigned> s;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) s.push_back(ft::Get(src, 10 + dx, 10 + dy, bpp == 16 ? 0 : 1));
        std::nth_element(s.begin(), s.begin() + 4, s.end());
        EXPECT_EQ(ft::Get(banded, 10, 10, bpp == 16 ? 0 : 1), s[4]);
    }
    // Cancel after a row: no picture.
    CMedian f;
    CMedianParams p;
    p.ThreadsAllowed = 0;
    ft::ProgressLog stop;
    stop.cancelAfter = 2;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &stop;
    EXPECT_TRUE(f.Apply(ft::MakeConst(8, 8, 24, 1), p).IsEmpty());
}
