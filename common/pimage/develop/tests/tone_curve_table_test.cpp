// Node curves to tables, the three-plane tone-curve table and the
// cross-process curves.
#include "common/pimage/develop/tone_curve_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Curve {
    std::vector<double> x, y;
    double gamma = 1.0;
    ToneCurveNodes Nodes() const { return {static_cast<int>(x.size()), x.data(), y.data(), gamma}; }
};

const Curve kIdentity{{0.0, 1.0}, {0.0, 1.0}};

std::vector<std::uint16_t> Planes(std::uint16_t fill = 0xBEEF) { return std::vector<std::uint16_t>(3 * 65536, fill); }

TEST(CurveNodesToTable, IdentityShortcutSplineAndRefusals) {
    std::vector<std::int32_t> table(256, -7);
    ASSERT_EQ(CurveNodesToTable(2, kIdentity.x.data(), kIdentity.y.data(), table.data(), 256), 1);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], i);

    // Three nodes on the diagonal go through the spline: the identity within
    // rounding.
    const double x3[] = {0.0, 0.5, 1.0};
    ASSERT_EQ(CurveNodesToTable(3, x3, x3, table.data(), 256), 1);
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(table[i], i, 1) << i;

    std::vector<double> many(257, 0.5);
    std::vector<std::int32_t> untouched(16, -7);
    EXPECT_EQ(CurveNodesToTable(257, many.data(), many.data(), untouched.data(), 16), 0);
    EXPECT_EQ(CurveNodesToTable(0, many.data(), many.data(), untouched.data(), 16), 0);
    const double backwards[] = {0.6, 0.4};
    EXPECT_EQ(CurveNodesToTable(2, backwards, backwards, untouched.data(), 16), 0);
    for (int v : untouched) EXPECT_EQ(v, -7);
}

TEST(BuildToneCurveTable, ChannelsThroughTheirCurveTheMasterAndTheGamma) {
    struct Case {
        const char* what;
        Curve rgb, red;
        int n, grey;
        int index;
        std::array<int, 3> expect;  // red, green, blue planes at index
    } cases[] = {
        {"identity 8-bit", kIdentity, kIdentity, 256, 0, 200, {200, 200, 200}},
        {"identity 16-bit", kIdentity, kIdentity, 65536, 0, 40000, {40000, 40000, 40000}},
        // trunc(sqrt(64 / 255) x 255 + 0.5)
        {"master gamma 2", {{0.0, 1.0}, {0.0, 1.0}, 2.0}, kIdentity, 256, 0, 64, {128, 128, 128}},
        // a falling red curve: level i becomes n - i (the spline's table
        // counts from the table length)
        {"red inverted", kIdentity, {{0.0, 1.0}, {1.0, 0.0}}, 256, 0, 55, {201, 55, 55}},
        // grey ignores the red curve and its gamma
        {"grey", {{0.0, 1.0}, {0.0, 1.0}, 2.0}, {{0.0, 1.0}, {1.0, 0.0}, 3.0}, 256, 1, 64, {128, 128, 128}},
    };
    for (const auto& k : cases) {
        auto table = Planes();
        const Curve red = k.red;
        ASSERT_EQ(BuildToneCurveTable(table.data(), k.rgb.Nodes(), red.Nodes(), kIdentity.Nodes(), kIdentity.Nodes(),
                                      k.n, k.grey),
                  1)
            << k.what;
        for (int p = 0; p < 3; ++p) EXPECT_EQ(table[p * 65536 + k.index], k.expect[p]) << k.what << " plane " << p;
        // Only the first n entries of each plane are written.
        if (k.n < 65536) {
            for (int p = 0; p < 3; ++p) EXPECT_EQ(table[p * 65536 + k.n], 0xBEEF) << k.what;
        }
    }
}

// A curve that swings below 0 and above the top between its nodes: its
// levels are held to the range before the gamma, so every entry stays a
// level (no NaN turned into an integer).
TEST(BuildToneCurveTable, OvershootingCurvesStayInRange) {
    const Curve swing{{0.0, 0.1, 0.2, 0.3, 1.0}, {0.0, 0.9, 0.0, 1.0, 0.0}, 0.45};
    auto table = Planes();
    ASSERT_EQ(BuildToneCurveTable(table.data(), swing.Nodes(), swing.Nodes(), swing.Nodes(), swing.Nodes(), 65536, 0),
              1);
    for (int i = 0; i < 3 * 65536; ++i) ASSERT_LE(table[i], 65535);
    EXPECT_EQ(table[65535], 0);  // the master ends at 0
}

TEST(BuildToneCurveTable, RefusesCurvesItCannotSample) {
    std::vector<double> many(257, 0.5);
    const ToneCurveNodes tooMany{257, many.data(), many.data(), 1.0};
    auto table = Planes();
    EXPECT_EQ(BuildToneCurveTable(table.data(), kIdentity.Nodes(), tooMany, kIdentity.Nodes(), kIdentity.Nodes(), 256, 0),
              0);
    // With grey the channel curves are not read.
    EXPECT_EQ(BuildToneCurveTable(table.data(), kIdentity.Nodes(), tooMany, kIdentity.Nodes(), kIdentity.Nodes(), 256, 1),
              1);
}

TEST(CrossProcessCurves, SixteenBitAndByteForms) {
    std::uint16_t* c16 = nullptr;
    std::uint8_t* c8 = nullptr;
    BuildCrossProcessCurves(&c16, nullptr, 255, 1);
    BuildCrossProcessCurves(nullptr, &c8, 255, 0);
    ASSERT_NE(c16, nullptr);
    ASSERT_NE(c8, nullptr);
    std::unique_ptr<std::uint16_t[]> own16(c16);
    std::unique_ptr<std::uint8_t[]> own8(c8);
    struct Case {
        int i, r, g, b;
    } cases[] = {
        {0, 0, 0, 26},          // blue 25.5 rounds to even
        {128, 114, 128, 128},   // 114.50 (just below the half), 128.29, 127.9
        {255, 255, 255, 230},   // red 280.5 held to 255; blue 229.5 to even
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c16[4 * k.i], k.r) << k.i;
        EXPECT_EQ(c16[4 * k.i + 1], k.g) << k.i;
        EXPECT_EQ(c16[4 * k.i + 2], k.b) << k.i;
        EXPECT_EQ(c8[4 * k.i], k.b) << k.i;  // bytes: blue, green, red
        EXPECT_EQ(c8[4 * k.i + 1], k.g) << k.i;
        EXPECT_EQ(c8[4 * k.i + 2], k.r) << k.i;
    }
    std::uint16_t* c2 = nullptr;
    BuildCrossProcessCurves(&c2, nullptr, 2, 1);
    std::unique_ptr<std::uint16_t[]> own2(c2);
    EXPECT_EQ(c2[4 * 1 + 1], 1);  // green at x = 0.5 is half the count
}

}  // namespace
