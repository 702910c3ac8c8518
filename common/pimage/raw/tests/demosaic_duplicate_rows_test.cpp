// Colour-difference demosaicing of mosaics with repeated rows.
#include "common/pimage/raw/demosaic_duplicate_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "common/pimage/filters/tests/test_images.h"

namespace {

// Memory rows even: red, green; odd: second green, blue.
constexpr std::uint32_t kRGGB = 0xB4B4B4B4;

int ColourAt(std::uint32_t pattern, int r, int c) {
    return static_cast<int>((pattern >> (2 * (((r * 2) & 14) + (c & 1)))) & 3);
}

// A mosaic of one colour (red, green, blue): each pixel holds only the
// sample of its filter colour, the second green at index 3.
CDIBPtr FlatMosaic(int w, int h, unsigned r, unsigned g, unsigned b, std::uint32_t pattern = kRGGB) {
    const unsigned value[4] = {r, g, b, g};
    return ft::Make(w, h, 64, [&](int x, int y, int c) {
        return c == ColourAt(pattern, y, x) ? value[c] : 0u;
    });
}

class DemosaicDuplicateRowsTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

TEST_F(DemosaicDuplicateRowsTest, FlatColourComesBackForEveryMethodAndSize) {
    struct Case {
        int method, width, height;
    } cases[] = {{0, 24, 20}, {1, 24, 20}, {2, 30, 28}, {1, 40, 200}, {0, 21, 171}};
    for (const Case& c : cases) {
        CDIBPtr img = FlatMosaic(c.width, c.height, 30000, 20000, 10000);
        DuplicateRowsParams p;
        p.Pattern = kRGGB;
        p.Method = c.method;
        ASSERT_TRUE(CDemosaikDuplicateRows().Run(img, p)) << c.method << " " << c.height;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Within the halvings' rounding.
                ASSERT_NEAR(ft::Get(img, x, y, 0), 30000, 2) << c.method << " " << x << "," << y;
                ASSERT_NEAR(ft::Get(img, x, y, 1), 20000, 2) << c.method << " " << x << "," << y;
                ASSERT_NEAR(ft::Get(img, x, y, 2), 10000, 2) << c.method << " " << x << "," << y;
            }
    }
}

TEST_F(DemosaicDuplicateRowsTest, EdgesStayWhereTheyAre) {
    // A grey step edge along the columns: no colour appears far from it and
    // the two sides keep their levels.
    CDIBPtr img = ft::Make(32, 24, 64, [](int x, int y, int c) {
        const int colour = ColourAt(kRGGB, y, x);
        return c == colour ? (x < 16 ? 8000u : 40000u) : 0u;
    });
    DuplicateRowsParams p;
    p.Pattern = kRGGB;
    p.Method = 2;
    ASSERT_TRUE(CDemosaikDuplicateRows().Run(img, p));
    for (int y = 6; y < 18; ++y) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(ft::Get(img, 8, y, c), 8000, 2) << y << " " << c;
            EXPECT_NEAR(ft::Get(img, 24, y, c), 40000, 2) << y << " " << c;
        }
    }
}

TEST_F(DemosaicDuplicateRowsTest, RepeatedRowsGainsAndBadSettings) {
    // Rows repeated twice: 500 of 1001 rows demosaiced, the last row kept.
    CDIBPtr img = ft::Make(12, 1001, 64, [](int x, int y, int c) {
        const int colour = ColourAt(kRGGB, (y / 2) % 2 == 0 ? 0 : 1, x);
        return c == colour ? 12000u + (c == 3 ? 1u : static_cast<unsigned>(c)) * 1000u : 0u;
    });
    const unsigned lastRed = ft::Get(img, 0, 1000, 0), lastGreen = ft::Get(img, 0, 1000, 1);
    DuplicateRowsParams p;
    p.Pattern = kRGGB;
    p.RowFactor = 2;
    ASSERT_TRUE(CDemosaikDuplicateRows().Run(img, p));
    for (int y = 0; y < 1000; y += 2)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(ft::Get(img, 5, y, c), ft::Get(img, 5, y + 1, c)) << y;
    EXPECT_NEAR(ft::Get(img, 5, 40, 0), 12000, 2);
    EXPECT_NEAR(ft::Get(img, 5, 40, 2), 14000, 2);
    EXPECT_EQ(ft::Get(img, 0, 1000, 0), lastRed);
    EXPECT_EQ(ft::Get(img, 0, 1000, 1), lastGreen);

    // Gains: scaled before and back after; sample 3 then holds the green.
    CDIBPtr gained = FlatMosaic(20, 20, 30000, 20000, 10000);
    p = DuplicateRowsParams();
    p.Pattern = kRGGB;
    p.UseGains = 1;
    p.Gains[0] = 2.0;
    p.Gains[2] = 1.5;
    ASSERT_TRUE(CDemosaikDuplicateRows().Run(gained, p));
    EXPECT_NEAR(ft::Get(gained, 10, 10, 0), 30000, 2);
    EXPECT_NEAR(ft::Get(gained, 10, 10, 2), 10000, 2);
    EXPECT_NEAR(ft::Get(gained, 10, 10, 3), 20000 / 2, 2);  // green at the normalised gain 1/2
    // Without gains sample 3 keeps its raw content.
    CDIBPtr plain = FlatMosaic(20, 20, 30000, 20000, 10000);
    p.UseGains = 0;
    ASSERT_TRUE(CDemosaikDuplicateRows().Run(plain, p));
    EXPECT_EQ(ft::Get(plain, 0, 1, 3), 20000u);
    EXPECT_EQ(ft::Get(plain, 1, 1, 3), 0u);

    struct Bad {
        std::uint32_t pattern;
        int reserved, colors, method;
    } bad[] = {{0, 0, 3, 0}, {kRGGB, 1, 3, 0}, {kRGGB, 0, 4, 0}, {kRGGB, 0, 3, 3}};
    for (const Bad& b : bad) {
        CDIBPtr img2 = FlatMosaic(16, 16, 1, 2, 3);
        DuplicateRowsParams q;
        q.Pattern = b.pattern;
        q.Reserved = b.reserved;
        q.Colors = b.colors;
        q.Method = b.method;
        EXPECT_FALSE(CDemosaikDuplicateRows().Run(img2, q)) << b.method;
    }
    std::vector<int> v(25);
    std::iota(v.begin(), v.end(), 0);
    std::shuffle(v.begin(), v.end(), std::mt19937(7));
    EXPECT_EQ(Median25(v.data()), 12);
}

TEST_F(DemosaicDuplicateRowsTest, CancelStopsTheRun) {
    CDIBPtr img = FlatMosaic(24, 300, 1000, 2000, 3000);
    ft::ProgressLog log;
    log.cancelAfter = 3;
    DuplicateRowsParams p;
    p.Pattern = kRGGB;
    p.Method = 1;
    p.ProgressCallback = ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_FALSE(CDemosaikDuplicateRows().Run(img, p));
}

}  // namespace
