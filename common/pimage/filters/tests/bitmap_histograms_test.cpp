// Bitmap histograms by pixel format.
#include "common/pimage/filters/histogram/bitmap_histograms.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

class BitmapHistogramsTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

TEST_F(BitmapHistogramsTest, GreyFormatsCountTheirHighBytes) {
    std::vector<std::uint32_t> h(256, 99);
    const CDIBPtr grey16 = ft::MakeConst(5, 3, 16, 0x12FF);
    ASSERT_EQ(HistogramOfBitmap(grey16, h.data(), nullptr, nullptr), 1);
    EXPECT_EQ(h[0x12], 15u);
    EXPECT_EQ(h[0], 0u);
    // The same from a header and rows (odd width: two bytes of padding).
    std::fill(h.begin(), h.end(), 7u);
    sys::BITMAPINFOHEADER header{};
    header.biWidth = 5;
    header.biHeight = 3;
    header.biBitCount = 16;
    std::vector<std::uint8_t> rows(12 * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            rows[static_cast<std::size_t>(y) * 12 + 2 * x] = 0xFF;
            rows[static_cast<std::size_t>(y) * 12 + 2 * x + 1] = 0x12;
        }
    ASSERT_EQ(HistogramOfGrey16Bits(&header, rows.data(), h.data(), nullptr, nullptr), 1);
    EXPECT_EQ(h[0x12], 15u);
    header.biBitCount = 8;
    EXPECT_EQ(HistogramOfGrey16Bits(&header, rows.data(), h.data(), nullptr, nullptr), 0);

    const CDIBPtr grey8 = ft::Make(4, 2, 8, [](int x, int, int) { return x * 10u; });
    ASSERT_EQ(HistogramOfBitmap(grey8, h.data(), nullptr, nullptr), 1);
    EXPECT_EQ(h[30], 2u);
    EXPECT_EQ(HistogramOfBitmap(ft::MakeConst(2, 2, 64, 5), h.data(), nullptr, nullptr), 0);
}

TEST_F(BitmapHistogramsTest, ChannelsByDepth) {
    // 1 bit with a black and white palette.
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    CDIBPtr mono = GetDIBFactory()->GetDIB(10, 2, 1, 2, bw);
    ASSERT_FALSE(mono.IsEmpty());
    mono->GetScanLine(0)[0] = 0xF0;  // four white pixels in row 0
    mono->GetScanLine(0)[1] = 0x00;
    mono->GetScanLine(1)[0] = 0x00;
    mono->GetScanLine(1)[1] = 0x00;
    std::vector<std::uint32_t> r(256), g(256), b(256), l(256);
    ASSERT_EQ(ChannelHistograms(mono, r.data(), g.data(), b.data(), l.data(), nullptr, nullptr), 1);
    for (auto* hist : {&r, &g, &b, &l}) {
        EXPECT_EQ((*hist)[255], 4u);
        EXPECT_EQ((*hist)[0], 16u);
    }
    // 24 bits: blue, green, red bytes; luminance through 306/601/117.
    const CDIBPtr colour = ft::Row24({{200, 100, 50}});
    ASSERT_EQ(ChannelHistograms(colour, r.data(), g.data(), b.data(), l.data(), nullptr, nullptr), 1);
    EXPECT_EQ(r[200], 1u);
    EXPECT_EQ(g[100], 1u);
    EXPECT_EQ(b[50], 1u);
    EXPECT_EQ(l[(306 * 200 + 601 * 100 + 117 * 50) >> 10], 1u);
    // 64 bits: 65536 bins; white in luminance bin 65535.
    std::vector<std::uint32_t> deep(65536, 3), deepL(65536, 3);
    ASSERT_EQ(ChannelHistograms(ft::MakeConst(3, 2, 64, 65535), deep.data(), nullptr, nullptr, deepL.data(), nullptr,
                                nullptr),
              1);
    EXPECT_EQ(deep[65535], 6u);
    EXPECT_EQ(deepL[65535], 6u);
    EXPECT_EQ(deepL[0], 0u);
    // 16-bit grey is refused and the buffers are left alone.
    std::fill(r.begin(), r.end(), 9u);
    EXPECT_EQ(ChannelHistograms(ft::MakeConst(3, 2, 16, 5), r.data(), nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(r[0], 9u);
    // A callback that says stop at once ends after the first row.
    ft::ProgressLog log;
    log.cancelAfter = 0;
    EXPECT_EQ(ChannelHistograms(ft::MakeConst(4, 8, 24, 1), r.data(), nullptr, nullptr, nullptr,
                                ft::ProgressLog::Callback, &log),
              0);
    EXPECT_EQ(r[1], 4u);
}

}  // namespace
