// Flip: every pixel format it takes comes back in its own format and
// palette, mirrored.
#include <gtest/gtest.h>

#include "common/pimage/effects/flip.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

CDIBPtr Flip(const CDIBPtr& src, int horizontal, int vertical) {
    CFlip f;
    CFlipParams p;
    p.Horizontal = horizontal, p.Vertical = vertical;
    return f.Apply(src, p);
}

// Bytes of pixel (x, y) whatever the depth (palette indices for 1 and 4 bits).
unsigned Sample(const CDIBPtr& img, int x, int y) {
    const std::uint8_t* row = img->GetScanLine(y);
    switch (img->GetBitCount()) {
        case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        default: {
            const int bytes = img->GetBitCount() / 8;
            unsigned v = 0;
            for (int i = 0; i < bytes && i < 4; ++i) v = v * 256 + row[x * bytes + i];
            return v;
        }
    }
}

TEST(Flip, EveryFormatMirroredInItsOwnFormat) {
    auto factory = GetDIBFactory();
    for (int bpp : {1, 4, 8, 16, 24, 32, 64}) {
        SCOPED_TRACE(bpp);
        CDIBPtr src = factory->GetDIB(11, 5, bpp, bpp <= 8 ? (1 << bpp) : 0, nullptr, nullptr, bpp == 16);
        ASSERT_FALSE(src.IsEmpty());
        if (bpp <= 8)
            for (int i = 0; i < (1 << bpp); ++i) src->GetPalette()[i] = {static_cast<std::uint8_t>(i * 7), 3, 9, 0};
        for (int y = 0; y < 5; ++y)
            for (std::int64_t i = 0; i < src->GetStride(); ++i)
                src->GetScanLine(y)[i] = static_cast<std::uint8_t>(i * 37 + y * 101 + 13);
        const CDIBPtr same = Flip(src, 0, 0);
        const CDIBPtr turned = Flip(src, 1, 1);
        const CDIBPtr mirrored = Flip(src, 1, 0);
        const CDIBPtr flipped = Flip(src, 0, 1);
        for (const CDIBPtr& out : {same, turned, mirrored, flipped}) {
            ASSERT_FALSE(out.IsEmpty());
            EXPECT_EQ(out->GetPixelFormat(), src->GetPixelFormat());
            EXPECT_EQ(out->GetPaletteSize(), src->GetPaletteSize());
        }
        EXPECT_NE(same.Get(), src.Get());
        if (bpp <= 8) {
            EXPECT_EQ(turned->GetPalette()[5 % (1 << bpp)].rgbBlue, src->GetPalette()[5 % (1 << bpp)].rgbBlue);
        }
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 11; ++x) {
                EXPECT_EQ(Sample(same, x, y), Sample(src, x, y));
                EXPECT_EQ(Sample(turned, x, y), Sample(src, 10 - x, 4 - y));
                EXPECT_EQ(Sample(mirrored, x, y), Sample(src, 10 - x, y));
                EXPECT_EQ(Sample(flipped, x, y), Sample(src, x, 4 - y));
            }
    }
    // 16-bit colour is converted to one of the formats the flip takes.
    CDIBPtr rgb555 = factory->GetDIB(4, 3, 16);
    ASSERT_FALSE(rgb555.IsEmpty());
    ASSERT_EQ(rgb555->GetPixelFormat(), kDIB_RGB555);
    EXPECT_FALSE(Flip(rgb555, 1, 0).IsEmpty());
}

TEST(Flip, ParamsCompareTheCommonFieldsToo) {
    CFlipParams a, b;
    a.Horizontal = b.Horizontal = 1;
    EXPECT_TRUE(a.Equals(b));
    b.ThreadsAllowed = 0;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.Vertical = 1;
    EXPECT_FALSE(a.Equals(b));
}

}  // namespace
