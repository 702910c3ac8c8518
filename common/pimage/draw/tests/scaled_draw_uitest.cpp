// The scalers drawing into a memory device context, read back.
#include <gtest/gtest.h>

#include <vector>

#include "common/pimage/draw/scaled_draw.h"
#include "platform/ui/dc.h"

namespace {

struct Bgr {
    uint8_t b, g, r;
};

TEST(ScaledDrawDC, DrawsAtTheDestinationWithOrientationKept) {
    // 2 x 2 bottom-up bitmap: top row red, blue; bottom row green, white.
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    const int stride = 8;
    std::vector<uint8_t> bits(stride * 2, 0);
    auto set = [&](int x, int y, Bgr c) {
        uint8_t* p = &bits[static_cast<size_t>(1 - y) * stride + x * 3];
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
    };
    set(0, 0, {0, 0, 255});
    set(1, 0, {255, 0, 0});
    set(0, 1, {0, 255, 0});
    set(1, 1, {255, 255, 255});

    ui::MemoryDC dc(20, 20, 0x000000);
    ASSERT_TRUE(dc.IsValid());
    EXPECT_EQ(DrawScaledBitsReplicate(&dc, 4, 6, 8, 8, &h, bits.data(), nullptr, 0, 0, 2, 2, true, false, false, 1,
                                      254, nullptr, nullptr),
              8);
    std::unique_ptr<uint8_t[]> kept;
    EXPECT_EQ(DrawScaledBitsReduce(&dc, 14, 0, 2, 2, &h, bits.data(), nullptr, 0, 0, 2, 2, true, false, false, 1, 254,
                                   nullptr, &kept, true, nullptr),
              2);
    EXPECT_TRUE(kept);
    const wxImage img = dc.ToImage();
    auto at = [&](int x, int y) { return std::vector<int>{img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)}; };
    EXPECT_EQ(at(4, 6), (std::vector<int>{255, 0, 0}));    // top-left block: red
    EXPECT_EQ(at(11, 9), (std::vector<int>{0, 0, 255}));   // top-right block: blue
    EXPECT_EQ(at(5, 13), (std::vector<int>{0, 255, 0}));   // bottom-left: green
    EXPECT_EQ(at(11, 13), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(at(3, 6), (std::vector<int>{0, 0, 0}));      // outside the destination
    EXPECT_EQ(at(4, 14), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(at(14, 0), (std::vector<int>{255, 0, 0}));   // the 1:1 copy
    EXPECT_EQ(at(15, 1), (std::vector<int>{255, 255, 255}));

    // Nothing is drawn for a refused call.
    EXPECT_EQ(DrawScaledBitsLinear(&dc, 0, 0, 0, 4, &h, bits.data(), nullptr, 0, 0, 2, 2, true, nullptr, nullptr), 0);
}

}  // namespace
