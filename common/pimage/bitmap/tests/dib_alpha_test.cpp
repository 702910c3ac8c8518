// Fills, alpha tests and extraction, masks and rectangle copies.
#include <gtest/gtest.h>

#include <cstring>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"

namespace {

using dib_test::FactoryTest;
using sys::RGB;

std::uint16_t Word(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

CDIBPtr Bgra(CDIBFactory& f, int w, int h, std::uint8_t alpha) {
    CDIBPtr d = f.GetDIB(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = d->GetScanLine(y) + 4 * x;
            p[0] = 10;
            p[1] = 20;
            p[2] = static_cast<std::uint8_t>(x);
            p[3] = alpha;
        }
    return d;
}

TEST_F(FactoryTest, FillWritesEveryDepthItKnows) {
    const CDIBPtr d32 = factory->GetDIB(3, 2, 32);
    ASSERT_TRUE(FillDIB(d32, RGB(1, 2, 3), 0x8000));
    EXPECT_EQ(d32->GetScanLine(1)[8 + 3], 128);
    EXPECT_EQ(d32->GetScanLine(1)[8 + 2], 1);  // red
    const CDIBPtr d64 = factory->GetDIB(3, 2, 64);
    ASSERT_TRUE(FillDIB(d64, RGB(255, 0, 0), 77));
    EXPECT_EQ(Word(d64->GetScanLine(1) + 16), 65535);
    EXPECT_EQ(Word(d64->GetScanLine(1) + 16 + 6), 77);
    const CDIBPtr d16 = factory->GetDIB(3, 2, 16, 0, nullptr, nullptr, true);
    ASSERT_TRUE(FillDIB(d16, RGB(2, 0, 0), 0));
    EXPECT_EQ(Word(d16->GetScanLine(1) + 4), 2 * 257);
    for (int bpp : {1, 4}) {
        const CDIBPtr d = factory->GetDIB(9, 2, bpp);
        std::memset(d->GetBits(), 0x5A, d->GetImageSize());
        EXPECT_FALSE(FillDIB(d, RGB(255, 255, 255), 0)) << bpp;
        EXPECT_EQ(d->GetBits()[0], 0x5A) << bpp;
    }
    EXPECT_FALSE(FillDIB(CDIBPtr(), 0, 0));
}

TEST_F(FactoryTest, AlphaTestsExtractionAndCopy) {
    const CDIBPtr opaque = Bgra(*factory, 5, 4, 255);
    EXPECT_TRUE(IsDIBFullyOpaque(opaque));
    EXPECT_FALSE(IsDIBFullyTransparent(opaque));
    const CDIBPtr clear = Bgra(*factory, 5, 4, 0);
    EXPECT_TRUE(IsDIBFullyTransparent(clear));
    clear->GetScanLine(3)[4 * 4 + 3] = 1;
    EXPECT_FALSE(IsDIBFullyTransparent(clear));
    EXPECT_FALSE(IsDIBFullyOpaque(factory->GetDIB(5, 4, 24)));

    const CDIBPtr alpha = ExtractAlphaDIB(clear);
    ASSERT_FALSE(alpha.IsEmpty());
    EXPECT_EQ(alpha->GetPixelFormat(), kDIB_Gray8);
    EXPECT_EQ(alpha->GetScanLine(3)[4], 1);
    EXPECT_TRUE(ExtractAlphaDIB(factory->GetDIB(5, 4, 24)).IsEmpty());

    EXPECT_TRUE(CopyAlphaChannel(clear, opaque));
    EXPECT_EQ(opaque->GetScanLine(3)[4 * 4 + 3], 1);
    EXPECT_EQ(opaque->GetScanLine(0)[3], 0);
    EXPECT_FALSE(CopyAlphaChannel(clear, Bgra(*factory, 4, 4, 9)));  // another size
}

TEST_F(FactoryTest, MasksScaleCombineAndCopy) {
    const CDIBPtr image = Bgra(*factory, 2, 1, 255);
    const CDIBPtr mask = factory->GetGrayDIB(2, 1);
    mask->GetScanLine(0)[0] = 128;
    mask->GetScanLine(0)[1] = 255;
    const CDIBPtr masked = ApplyMaskToAlpha(image, mask);
    ASSERT_FALSE(masked.IsEmpty());
    EXPECT_EQ(masked->GetScanLine(0)[3], 128);
    EXPECT_EQ(masked->GetScanLine(0)[7], 255);
    EXPECT_EQ(image->GetScanLine(0)[3], 255);  // the source is kept
    EXPECT_TRUE(ApplyMaskToAlpha(image, factory->GetGrayDIB(3, 1)).IsEmpty());

    const CDIBPtr other = factory->GetGrayDIB(2, 1);
    other->GetScanLine(0)[0] = 255;
    other->GetScanLine(0)[1] = 0;
    const CDIBPtr product = MultiplyMasks(mask, other);
    ASSERT_FALSE(product.IsEmpty());
    EXPECT_EQ(product->GetScanLine(0)[0], 128);
    EXPECT_EQ(product->GetScanLine(0)[1], 0);
    EXPECT_TRUE(MultiplyMasks(mask, factory->GetGrayDIB(2, 2)).IsEmpty());

    EXPECT_TRUE(CombineMasksMax(other, mask));
    EXPECT_EQ(other->GetScanLine(0)[1], 255);
    EXPECT_EQ(MakeBinaryMask(mask), mask);
    const CDIBPtr binary = MakeBinaryMask(image);
    EXPECT_EQ(binary->GetScanLine(0)[0], 0);  // red 0
    EXPECT_EQ(binary->GetScanLine(0)[1], 255);

    // Grey pixels under a mask, 16-bit into 8-bit; a smaller source is not overrun.
    const CDIBPtr dest = factory->GetGrayDIB(4, 2);
    std::memset(dest->GetBits(), 0, dest->GetImageSize());
    const CDIBPtr deep = factory->GetDIB(2, 1, 16, 0, nullptr, nullptr, true);
    const std::uint16_t v = 0xAB12;
    std::memcpy(deep->GetScanLine(0) + 2, &v, 2);
    CopyMaskedPixels(dest, deep, mask);
    EXPECT_EQ(dest->GetScanLine(0)[1], 0xAB);
}

TEST_F(FactoryTest, ComparisonsAndRectanglesIgnorePaddingAndStayInside) {
    const CDIBPtr a = factory->GetDIB(3, 2, 24), b = factory->GetDIB(3, 2, 24);
    std::memset(a->GetBits(), 7, a->GetImageSize());
    std::memset(b->GetBits(), 7, b->GetImageSize());
    a->GetScanLine(0)[10] = 1;  // padding byte of row 0
    EXPECT_TRUE(CompareDIBs(a, b));
    b->GetScanLine(1)[8] = 1;
    EXPECT_FALSE(CompareDIBs(a, b));

    const CDIBPtr small = factory->GetDIB(2, 2, 24);
    std::memset(small->GetBits(), 9, small->GetImageSize());
    EXPECT_TRUE(PasteDIB24(small, a, RECT{2, 3, 4, 1}));  // column 3 and row 2 fall outside
    EXPECT_EQ(a->GetScanLine(1)[6], 9);
    EXPECT_EQ(a->GetScanLine(0)[6], 7);
    const CDIBPtr cut = factory->GetDIB(2, 1, 24);
    std::memset(cut->GetBits(), 0, cut->GetImageSize());
    CopyRectFromDIB24(a, cut, RECT{2, 2, 4, 1});
    EXPECT_EQ(cut->GetScanLine(0)[0], 9);
}

TEST_F(FactoryTest, CheckerTileAndRgbFormat) {
    const CDIBPtr tile = CreateCheckerTile(16, RGB(255, 0, 0), RGB(0, 0, 255));
    ASSERT_FALSE(tile.IsEmpty());
    EXPECT_EQ(tile->GetPixelFormat(), kDIB_BGRA32);
    EXPECT_EQ(tile->GetScanLine(0)[2], 255);            // colour a, red
    EXPECT_EQ(tile->GetScanLine(0)[4 * 8], 255);        // colour b, blue, at column 8
    EXPECT_EQ(tile->GetScanLine(8)[4 * 8 + 2], 255);    // a again in the far quadrant
    struct Case {
        int bpp;
        bool grey;
        DIBPixelFormat expected;
    } cases[] = {{32, false, kDIB_RGBA64}, {8, false, kDIB_BGR24}, {16, true, kDIB_RGBA64}, {24, false, kDIB_BGR24}};
    for (const Case& c : cases) {
        CDIBPtr d = factory->GetDIB(3, 3, c.bpp, 0, nullptr, nullptr, c.grey);
        EXPECT_TRUE(EnsureRGBFormat(d));
        EXPECT_EQ(d->GetPixelFormat(), c.expected) << c.bpp;
    }
}

}  // namespace
