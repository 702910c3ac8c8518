#include <gtest/gtest.h>

#include <numeric>

#include "common/pimage/filters/histogram/histograms.h"
#include "common/pimage/filters/tests/test_images.h"

TEST(Histograms, CountingByFormat) {
    // 24-bit: blue 10, green 20, red 30 everywhere -> luminance (9180 + 12020 + 1170) >> 10 = 21.
    CDIBPtr c24 = ft::Make(4, 3, 24, [](int, int, int c) { return 10u * (c + 1); });
    CHistogramSet set;
    ASSERT_EQ(set.Compute(c24), 1);
    EXPECT_EQ(set.GetRed()[30], 12u);
    EXPECT_EQ(set.GetGreen()[20], 12u);
    EXPECT_EQ(set.GetBlue()[10], 12u);
    EXPECT_EQ(set.GetLuminance()[21], 12u);
    EXPECT_EQ(set.PixelCount(), 12);
    EXPECT_EQ(set.IsGrey(), 0);
    EXPECT_EQ(set.GetMaxCount(true, false, false, false), 12);
    EXPECT_EQ(set.GetMaxCount(false, false, false, false), 0);

    // 64-bit: 65,536 bins folded to 256; luminance by the 16-bit formula.
    CDIBPtr c64 = ft::Make(5, 2, 64, [](int x, int, int c) { return c == 3 ? 0u : 1000u * (x + 1) + 300u * c; });
    ASSERT_EQ(set.ComputeSlot(c64, 1), 1);
    CChannelHistograms& s1 = set.GetSlot(1);
    EXPECT_EQ(s1.Bins(), 256);
    for (int ch = 0; ch < 4; ++ch) {
        const auto& a = s1.Array(ch);
        EXPECT_EQ(std::accumulate(a.begin(), a.end(), 0u), 10u);
    }
    EXPECT_EQ(s1.Array(0)[1000 >> 8], 2u);

    // 8-bit grey and 16-bit grey: luminance only, grey flag.
    CDIBPtr g8 = ft::Make(3, 3, 8, [](int x, int, int) { return x == 0 ? 0u : 255u; });
    ASSERT_EQ(set.Compute(g8), 1);
    EXPECT_EQ(set.IsGrey(), 1);
    EXPECT_EQ(set.GetLuminance()[255], 6u);
    EXPECT_EQ(set.GetRed()[0], 0u);
    double hi = -1, lo = -1;
    set.GetClippedFractions(&hi, &lo);
    EXPECT_DOUBLE_EQ(hi, 6.0 / 9.0);
    EXPECT_DOUBLE_EQ(lo, 3.0 / 9.0);
    CDIBPtr g16 = ft::MakeConst(2, 2, 16, 0x1234);
    ASSERT_EQ(set.ComputeSlot(g16, 2), 1);
    EXPECT_EQ(set.GetSlot(2).Array(3)[0x12], 4u);

    // 1-bit palette image through its colour table.
    CDIBPtr bits = GetDIBFactory()->GetDIB(8, 1, 1, 2, nullptr);
    bits->GetPalette()[1] = RGBQUAD{200, 100, 50, 0};  // blue, green, red
    bits->GetScanLine(0)[0] = 0b11000000;
    ASSERT_EQ(set.Compute(bits), 1);
    EXPECT_EQ(set.GetRed()[50], 2u);
    EXPECT_EQ(set.GetBlue()[200], 2u);
}

TEST(Histograms, BlackImageAndInvalidation) {
    CHistogramSet set;
    CDIBPtr black = ft::MakeConst(10, 10, 24, 0);
    ASSERT_EQ(set.Compute(black), 1);
    for (auto* a : {set.GetRed(), set.GetGreen(), set.GetBlue(), set.GetLuminance()}) EXPECT_EQ(a[0], 100u);
    EXPECT_EQ(set.IsGrey(), 0);
    double hi = -1, lo = -1;
    set.GetClippedFractions(&hi, &lo);
    EXPECT_DOUBLE_EQ(hi, 0.0);
    EXPECT_DOUBLE_EQ(lo, 1.0);

    EXPECT_EQ(set.Compute(CDIBPtr()), 0);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(set.GetSlot(s).IsValid(), 0);
    hi = lo = -1;
    set.GetClippedFractions(&hi, &lo);
    EXPECT_EQ(hi, -1);  // untouched for an invalid slot

    std::vector<std::uint32_t> a(1024, 1);
    EXPECT_EQ(set.SetFromArrays(a.data(), a.data(), a.data(), a.data(), 1024, 1024, 1), 0);
    EXPECT_EQ(set.GetSlot(1).IsValid(), 0);
    EXPECT_EQ(set.GetSlot(1).Bins(), 256);
    std::vector<std::uint32_t> b(65536, 1);
    EXPECT_EQ(set.SetFromArrays(b.data(), b.data(), b.data(), b.data(), 65536, 65536, 1), 1);
    EXPECT_EQ(set.GetSlot(1).Array(0)[7], 256u);
}

TEST(Histograms, PercentilesAndRangeStatistics) {
    // Luminance values 0..99, one pixel each (grey image 10 x 10).
    CDIBPtr g = ft::Make(10, 10, 8, [](int x, int y, int) { return static_cast<unsigned>(y * 10 + x); });
    CHistogramSet set;
    ASSERT_EQ(set.Compute(g), 1);
    EXPECT_EQ(set.FindPercentileBin(3, 0.0, true), 0);
    EXPECT_EQ(set.FindPercentileBin(3, 0.25, true), 25);
    EXPECT_EQ(set.FindPercentileBin(3, 0.25, false), 74);
    EXPECT_EQ(set.FindPercentileBin(3, 1.0, true), 0);

    double pb, pi, pa;
    int cb, ci, ca, mean, median;
    set.GetRangeStatistics(3, 0, 255, &pb, &cb, &pi, &ci, &pa, &ca, &mean, &median);
    EXPECT_DOUBLE_EQ(pi, 100.0);
    EXPECT_EQ(ci, 100);
    EXPECT_EQ(mean, 49);  // 4950 / 100
    EXPECT_EQ(median, 48);
    set.GetRangeStatistics(3, 10, 19, &pb, &cb, &pi, &ci, &pa, &ca, nullptr, nullptr);
    EXPECT_EQ(cb, 10);
    EXPECT_EQ(ci, 10);
    EXPECT_EQ(ca, 80);
    set.GetRangeStatistics(3, 30, 30, nullptr, nullptr, nullptr, &ci, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ci, 1);
    set.GetRangeStatistics(3, 400, 500, nullptr, &cb, nullptr, &ci, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ci, 0);
    EXPECT_EQ(cb, 100);
    // First non-empty bin from fraction 0.
    CDIBPtr mid = ft::MakeConst(3, 3, 8, 77);
    ASSERT_EQ(set.Compute(mid), 1);
    EXPECT_EQ(set.FindPercentileBin(3, 0.0, true), 77);
}

TEST(Histograms, CopyAndCompare) {
    CHistogramSet a, b;
    ASSERT_EQ(a.Compute(ft::MakeConst(4, 4, 24, 9)), 1);
    EXPECT_FALSE(a.Equals(b));
    b.CopyFrom(a);
    EXPECT_TRUE(a.Equals(b));
    b.SetCurrentSlot(2);
    EXPECT_TRUE(a.Equals(b));  // the current slot is not compared
    b.SetSlotValid(0, 0);
    EXPECT_FALSE(a.Equals(b));
}

TEST(Histograms, ClipLevelsFromHistogramData) {
    // 100 pixels, red = index 0..99, green constant 50, blue 0/255 halves.
    CDIBPtr img = ft::Make(10, 10, 24, [](int x, int y, int c) {
        if (c == 2) return static_cast<unsigned>(y * 10 + x);
        if (c == 1) return 50u;
        return y < 5 ? 0u : 255u;
    });
    CHistogramData data;
    ASSERT_EQ(data.Compute(img), 1);
    EXPECT_TRUE(data.IsValid(10, 10));
    EXPECT_FALSE(data.IsValid(5, 10));
    int dark[3], bright[3];
    ASSERT_EQ(FindChannelClipLevels(&img->GetInfo()->bmiHeader, dark, bright, data, 5.0, 5.0), 1);
    // Red: budgets of 5 pixels; levels below 6 hold 6 > 5; above 93 hold 6.
    EXPECT_EQ(dark[0], 6);
    EXPECT_EQ(bright[0], 93);
    // Green: one level; the bright level is raised to dark + 1.
    EXPECT_EQ(dark[1], 51);
    EXPECT_EQ(bright[1], 52);
    CHistogramData empty;
    EXPECT_EQ(FindChannelClipLevels(&img->GetInfo()->bmiHeader, dark, bright, empty, 1.0, 1.0), 0);
    // 16-bit grey: 65,536 luminance bins.
    CHistogramData deep;
    ASSERT_EQ(deep.Compute(ft::MakeConst(3, 3, 16, 40000)), 1);
    EXPECT_EQ(deep.Luminance[40000], 9u);
}
