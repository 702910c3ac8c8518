// Levels of whole bitmaps and the automatic settings behind them.
#include <gtest/gtest.h>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/imaging/levels_dib.h"
#include "common/pimage/imaging/tests/imaging_fixture.h"
#include "platform/system/testing/temp_dir.h"

namespace {

using imaging_test::FactoryTest;
using imaging_test::GreyRows;

TEST_F(FactoryTest, LevelsOfWholeBitmaps) {
    CDIBPtr rgb = GetDIBFactory()->GetDIB(5, 3, 24);
    for (std::size_t i = 0; i < rgb->GetImageSize(); ++i) rgb->GetBits()[i] = static_cast<std::uint8_t>(i * 7);
    const CDIBPtr same = ApplyLevelsToDIB(rgb, LevelsSettings{}, nullptr, nullptr, 0);
    ASSERT_FALSE(same.IsEmpty());
    EXPECT_NE(same, rgb);
    EXPECT_TRUE(CompareDIBs(same, rgb));
    EXPECT_TRUE(ApplyLevelsToDIB(GetDIBFactory()->GetDIB(4, 4, 1), LevelsSettings{}, nullptr, nullptr, 0).IsEmpty());
    EXPECT_TRUE(ApplyLevelsToDIB(GetDIBFactory()->GetDIB(4, 4, 4), LevelsSettings{}, nullptr, nullptr, 0).IsEmpty());

    // 0 % clipping on levels 20..200: black 21, white 199.
    const CDIBPtr span = GreyRows(4, 181, [](int r) { return 20 + r; });
    const CDIBPtr stretched = AutoLevelsDIB(span, 0, 0, nullptr, nullptr);
    ASSERT_FALSE(stretched.IsEmpty());
    EXPECT_EQ(stretched->GetScanLine(0)[0], 0);
    EXPECT_EQ(stretched->GetScanLine(1)[0], 0);    // level 21
    EXPECT_EQ(stretched->GetScanLine(179)[0], 255);  // level 199
    EXPECT_EQ(stretched->GetPixelFormat(), kDIB_Gray8);
}

TEST_F(FactoryTest, ChannelLevelsAndHistograms) {
    CDIBPtr bgra = GetDIBFactory()->GetDIB(4, 4, 32);
    FillDIB(bgra, sys::RGB(40, 120, 200), 0xFFFF);
    EXPECT_TRUE(AutoChannelLevelsDIB(bgra, 0, 0, nullptr, nullptr).IsEmpty());
    CHistogramData hist;
    ASSERT_TRUE(hist.Compute(bgra));
    const CDIBPtr out = AutoChannelLevelsFromHistogram(bgra, 0, 0, hist, nullptr, nullptr, 0);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetPixelFormat(), kDIB_BGRA32);
    CDIBPtr other = GetDIBFactory()->GetDIB(2, 2, 32);
    FillDIB(other, sys::RGB(1, 2, 3), 0xFFFF);
    EXPECT_TRUE(AutoLevelsFromHistogram(other, 0, 0, hist, nullptr, nullptr, 0).IsEmpty());  // another size
    CDIBPtr rgb = GetDIBFactory()->GetDIB(4, 1, 24);
    const std::uint8_t px[12] = {10, 10, 10, 60, 60, 60, 120, 120, 120, 200, 200, 200};
    std::memcpy(rgb->GetBits(), px, 12);
    const CDIBPtr channels = AutoChannelLevelsDIB(rgb, 0, 0, nullptr, nullptr);
    ASSERT_FALSE(channels.IsEmpty());
    EXPECT_EQ(channels->GetScanLine(0)[0], 0);
    EXPECT_EQ(channels->GetScanLine(0)[9], 255);
}

TEST_F(FactoryTest, ToneCurveNeedsTwoTwentyFourBitImagesOfOneSize) {
    sys::testing::TempDir dir("curve");
    CDIBPtr a = GetDIBFactory()->GetDIB(3, 3, 24), b = GetDIBFactory()->GetDIB(3, 3, 24);
    FillDIB(a, sys::RGB(100, 100, 100), 0);
    FillDIB(b, sys::RGB(50, 50, 50), 0);
    EXPECT_TRUE(ExportToneCurve(a, b, nullptr, nullptr, dir / "Curve.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Curve.txt"));
    EXPECT_FALSE(ExportToneCurve(a, GetDIBFactory()->GetDIB(2, 3, 24), nullptr, nullptr, dir / "x.txt"));
    EXPECT_FALSE(ExportToneCurve(a, GetDIBFactory()->GetDIB(3, 3, 32), nullptr, nullptr, dir / "x.txt"));
}

}  // namespace
