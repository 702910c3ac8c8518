// Resizing, canvases, padding and flips.
#include <gtest/gtest.h>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/imaging/resize.h"
#include "common/pimage/imaging/tests/imaging_fixture.h"

namespace {

using imaging_test::FactoryTest;
using imaging_test::GreyRows;

TEST_F(FactoryTest, ResizeModes) {
    // Nearest neighbour halving 100 rows takes rows 0, 2, 4 ...
    const CDIBPtr rows = GreyRows(4, 100, [](int r) { return r; });
    const CDIBPtr half = ResizeDIBEx(rows, {4, 50}, 3, nullptr, nullptr, 5, 1);
    ASSERT_FALSE(half.IsEmpty());
    for (int r : {0, 1, 17, 49}) EXPECT_EQ(half->GetScanLine(r)[0], 2 * r) << r;
    // Enlarging asked in modes 3 or 0 runs the resample filter with the method given.
    for (int mode : {0, 3}) {
        const CDIBPtr big = ResizeDIBEx(rows, {8, 120}, mode, nullptr, nullptr, 1, 1);
        EXPECT_TRUE(CompareDIBs(big, ResampleDIB(rows, {8, 120}, 1))) << mode;
    }
    // Area averaging keeps grey palettes 8-bit and makes colour palettes 24-bit.
    EXPECT_EQ(ResizeDIBEx(rows, {2, 25}, 0, nullptr, nullptr, 5, 1)->GetPixelFormat(), kDIB_Gray8);
    const RGBQUAD colours[2] = {{0, 0, 255, 0}, {0, 255, 0, 0}};
    const CDIBPtr pal = GetDIBFactory()->GetDIB(8, 8, 8, 2, colours);
    std::memset(pal->GetBits(), 1, pal->GetImageSize());
    const CDIBPtr averaged = ResizeDIBEx(pal, {4, 4}, 1, nullptr, nullptr, 5, 1);
    ASSERT_FALSE(averaged.IsEmpty());
    EXPECT_EQ(averaged->GetPixelFormat(), kDIB_BGR24);
    EXPECT_EQ(averaged->GetScanLine(2)[1], 255);
    // A cancelled nearest-neighbour resize gives nothing.
    auto cancel = [](void*, unsigned, unsigned) -> int { return 0; };
    EXPECT_TRUE(ResizeDIBEx(rows, {4, 50}, 3, cancel, nullptr, 5, 1).IsEmpty());
    // The general resize: grey stays grey only with grey 0; 32-bit stays 32-bit.
    EXPECT_EQ(ResizeDIB(rows, {2, 20}, 0)->GetPixelFormat(), kDIB_Gray8);
    EXPECT_EQ(ResizeDIB(rows, {2, 20}, 1)->GetPixelFormat(), kDIB_BGR24);
    EXPECT_EQ(ResizeDIB(GetDIBFactory()->GetDIB(8, 8, 32), {4, 4}, 0)->GetPixelFormat(), kDIB_BGRA32);
}

TEST_F(FactoryTest, CanvasesFollowTheFillAndTheSource) {
    const CDIBPtr grey = GreyRows(10, 10, [](int) { return 200; });
    const CDIBPtr onGrey = ResizeDIBOntoCanvas(grey, {20, 20}, RECT{2, 3, 6, 7}, sys::RGB(9, 9, 9), 5, nullptr, nullptr);
    ASSERT_FALSE(onGrey.IsEmpty());
    EXPECT_EQ(onGrey->GetBitCount(), 8);
    EXPECT_EQ(onGrey->GetScanLine(20 - 1 - 3)[2], 200);  // the top-left of the pasted image
    EXPECT_EQ(onGrey->GetScanLine(20 - 1 - 2)[2], 9);
    const CDIBPtr onRed = ResizeDIBOntoCanvas(grey, {20, 20}, RECT{2, 3, 6, 7}, sys::RGB(255, 0, 0), 5, nullptr, nullptr);
    ASSERT_FALSE(onRed.IsEmpty());
    EXPECT_EQ(onRed->GetBitCount(), 24);
    EXPECT_EQ(onRed->GetScanLine(0)[2], 255);
    EXPECT_TRUE(ResizeDIBOntoCanvas(GetDIBFactory()->GetDIB(8, 8, 32), {20, 20}, RECT{0, 0, 3, 3}, 0, 5, nullptr,
                                    nullptr)
                    .IsEmpty());
}

TEST_F(FactoryTest, PaddingPutsTheSourceTopLeftOverBlack) {
    CDIBPtr wide = GetDIBFactory()->GetDIB(100, 50, 24);
    FillDIB(wide, sys::RGB(10, 20, 30), 0);
    const CDIBPtr padded = PadDIBToSize(wide, {80, 80});
    ASSERT_FALSE(padded.IsEmpty());
    EXPECT_EQ(padded->GetWidth(), 80);
    EXPECT_EQ(padded->GetHeight(), 80);
    EXPECT_EQ(padded->GetScanLine(79)[3 * 79 + 2], 10);  // top row, last column: the source
    EXPECT_EQ(padded->GetScanLine(30)[2], 10);           // row 49 from the top
    EXPECT_EQ(padded->GetScanLine(29)[2], 0);            // row 50 from the top: black
    EXPECT_EQ(PadDIBToSize(wide, {100, 40}), wide);
}

TEST_F(FactoryTest, FlipsKeepTheFormatAndReverseBits) {
    CDIBPtr bits = GetDIBFactory()->GetDIB(10, 2, 1);
    std::memset(bits->GetBits(), 0, bits->GetImageSize());
    bits->GetScanLine(0)[0] = 0xC0;  // pixels 0 and 1
    const CDIBPtr mirrored = FlipDIB(bits, true, false, nullptr, nullptr, 0, 1);
    ASSERT_FALSE(mirrored.IsEmpty());
    EXPECT_EQ(mirrored->GetPixelFormat(), bits->GetPixelFormat());
    EXPECT_EQ(mirrored->GetScanLine(0)[1], 0xC0);  // pixels 8 and 9
    const CDIBPtr both = FlipDIB(bits, true, true, nullptr, nullptr, 0, 1);
    EXPECT_EQ(both->GetScanLine(1)[1], 0xC0);
    EXPECT_TRUE(FlipDIB(GetDIBFactory()->GetDIB(4, 4, 48), false, true, nullptr, nullptr, 0, 1).IsEmpty());
}

}  // namespace
