#include "common/pimage/bitmap/dib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"

namespace {

class DIBTest : public dib_test::FactoryTest {
protected:
    void TearDown() override {
        DIBSetAllocationLimit(SIZE_MAX);
        dib_test::FactoryTest::TearDown();
    }
};

TEST_F(DIBTest, StrideAndPaddingFollowTheDepthRules) {
    struct Case {
        int width, bpp;
        std::int64_t stride;
        bool padded;
    };
    const Case cases[] = {
        {3, 32, 16, false + 1}, {4, 32, 16, false}, {3, 24, 12, false}, {5, 24, 16, false},
        {1, 1, 4, false},       {33, 1, 8, false},  {3, 8, 4, false},   {3, 16, 8, false},
        {3, 64, 24, false},
    };
    for (const Case& c : cases) {
        CDIBPtr dib = factory->GetDIB(c.width, 2, c.bpp);
        ASSERT_FALSE(dib.IsEmpty()) << c.width << "x" << c.bpp;
        EXPECT_EQ(dib->GetStride(), c.stride) << c.width << "x" << c.bpp;
        EXPECT_EQ(dib->RowsPadded(), c.padded) << c.width << "x" << c.bpp;
        EXPECT_EQ(dib->GetImageSize(), static_cast<std::size_t>(2 * c.stride));
        EXPECT_EQ(dib->GetPackedImageSize(),
                  static_cast<std::size_t>(2 * (((c.width * c.bpp + 31) >> 5) * 4)));
        if (c.bpp == 32) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(dib->GetBits()) % 16, 0u);
            EXPECT_EQ(dib->GetInfo()->bmiHeader.biCompression, kDIBCompressionAligned32);
        }
    }
}

TEST_F(DIBTest, GreyRampAndPaletteDefaults) {
    CDIBPtr four = factory->GetDIB(2, 2, 4);
    ASSERT_FALSE(four.IsEmpty());
    ASSERT_EQ(four->GetPaletteSize(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(four->GetPalette()[i].rgbRed, 17 * i);
    EXPECT_EQ(four->GetPixelFormat(), kDIB_Gray4);
    CDIBPtr one = factory->GetDIB(2, 2, 1);
    EXPECT_EQ(one->GetPalette()[0].rgbGreen, 0);
    EXPECT_EQ(one->GetPalette()[1].rgbGreen, 255);
    EXPECT_EQ(one->GetPixelFormat(), kDIB_Gray1);
    CDIBPtr rgb = factory->GetDIB(2, 2, 24);
    EXPECT_EQ(rgb->GetPalette(), nullptr);
}

TEST_F(DIBTest, PixelFormatOfHeaders) {
    struct Case {
        int bpp;
        std::uint32_t compression;
        bool colourEntry;
        DIBPixelFormat format;
        int channels;
    };
    const Case cases[] = {
        {8, 0, false, 0x48, 1}, {8, 0, true, 0x88, 1}, {4, 0, true, 0x84, 1},
        {1, 0, true, 0x81, 1},  {16, 1000, false, 0x50, 1}, {16, 0, false, 0x25, 3},
        {24, 0, false, 0x28, 3}, {32, 0, false, 0x128, 4}, {64, 1001, false, 0x30, 4},
        {48, 1001, false, 0, 3}, {2, 0, false, 0, 3},
        // The 16-bit grey code on another depth names no format.
        {8, 1000, false, 0, 3}, {24, 1000, false, 0, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> array(40 + 256 * 4, 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(array.data());
        h->biSize = 40;
        h->biWidth = 4;
        h->biHeight = 4;
        h->biBitCount = static_cast<sys::WORD>(c.bpp);
        h->biCompression = c.compression;
        auto* pal = reinterpret_cast<RGBQUAD*>(array.data() + 40);
        for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{sys::BYTE(i), sys::BYTE(i), sys::BYTE(i), 0};
        if (c.colourEntry) pal[1].rgbRed = 7;
        EXPECT_EQ(GetPixelFormatOfHeader(h), c.format) << c.bpp;
    }
    // Channel counts and the alpha / deep queries of real bitmaps.
    CDIBPtr grey16 = factory->GetDIB(2, 2, 16, 0, nullptr, nullptr, true);
    EXPECT_EQ(grey16->GetChannelCount(), 1);
    EXPECT_TRUE(grey16->Is16BitPerChannel());
    EXPECT_TRUE(grey16->IsGray());
    CDIBPtr deep = factory->GetDIB(2, 2, 64);
    EXPECT_TRUE(deep->HasAlpha());
    EXPECT_EQ(deep->GetChannelCount(), 4);
    CDIBPtr d48 = factory->GetDIB(2, 2, 48);
    EXPECT_EQ(d48->GetChannelCount(), 3);
}

TEST_F(DIBTest, GreyFlagMarksOnlySixteenBitBitmaps) {
    // A blank layer over an 8-bit grey layer asks for a grey 8-bit bitmap:
    // marked as 16-bit grey, the converters would read it as 16-bit samples.
    struct Case {
        int bpp;
        DIBPixelFormat format;
    };
    for (const Case& c : {Case{8, kDIB_Gray8}, Case{4, kDIB_Gray4}, Case{16, kDIB_Gray16}, Case{24, kDIB_BGR24}}) {
        CDIBPtr dib = factory->GetDIB(3, 2, c.bpp, 0, nullptr, nullptr, true);
        ASSERT_FALSE(dib.IsEmpty()) << c.bpp;
        EXPECT_EQ(dib->GetPixelFormat(), c.format) << c.bpp;
        EXPECT_EQ(dib->GetInfo()->bmiHeader.biCompression == kDIBCompressionGray16, c.bpp == 16) << c.bpp;
    }
    CDIBPtr grey8 = factory->GetDIB(3, 2, 8, 0, nullptr, nullptr, true);
    CDIBPtr wide = ConvertDIBToFormat(grey8, kDIB_BGRA32);
    ASSERT_FALSE(wide.IsEmpty());
    EXPECT_EQ(wide->GetPixelFormat(), kDIB_BGRA32);
}

TEST_F(DIBTest, StripedDeepBitmapLayout) {
    // Contiguous allocations above 1 MiB fail, so deep bitmaps fall back to strips.
    DIBSetAllocationLimit(8 * 1024 * 1024 - 1);
    factory->m_stripsAllowed = 1;
    struct Case {
        int width, height;
        std::int64_t stride;
        std::vector<int> strips;
    };
    const Case cases[] = {
        {1000, 1100, 8000, {524, 524, 52}},
        {1001, 1100, 8016, {523, 523, 54}},
        {1000, 1572, 8000, {524, 524, 524}},
    };
    for (const Case& c : cases) {
        CDIBPtr dib = factory->GetDIB(c.width, c.height, 64);
        ASSERT_FALSE(dib.IsEmpty());
        ASSERT_TRUE(dib->IsStriped());
        EXPECT_EQ(dib->GetBits(), nullptr);
        EXPECT_EQ(dib->GetStride(), c.stride);
        std::vector<int> rows;
        for (const DIBStrip* s : dib->GetStrips()) {
            rows.push_back(s->rows);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s->bits) % 16, 0u);
        }
        EXPECT_EQ(rows, c.strips);
        // Row addressing walks the strips.
        EXPECT_EQ(dib->GetScanLine(0), dib->GetStrips()[0]->bits);
        EXPECT_EQ(dib->GetScanLine(c.strips[0]), dib->GetStrips()[1]->bits);
        EXPECT_EQ(dib->GetScanLine(c.strips[0] + 1), dib->GetStrips()[1]->bits + c.stride);
        EXPECT_EQ(dib->GetScanLine(c.height), nullptr);
        EXPECT_EQ(dib->GetScanLine(-1), nullptr);
    }
}

TEST_F(DIBTest, RowWiderThanAStripFailsCleanly) {
    DIBSetAllocationLimit(1024);
    factory->m_stripsAllowed = 1;
    CDIBPtr dib = factory->GetDIB(600000, 2, 64);  // 4.8 MB per row
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_TRUE(factory->HasAllocationFailed());
}

TEST_F(DIBTest, RejectsImpossibleGeometry) {
    EXPECT_TRUE(factory->GetDIB(0, 5, 24).IsEmpty());
    EXPECT_TRUE(factory->GetDIB(5, -1, 24).IsEmpty());
    EXPECT_TRUE(factory->GetDIB(5, 5, 7).IsEmpty());
    EXPECT_TRUE(factory->GetDIB(kDIBMaxDimension + 1, 1, 8).IsEmpty());
}

TEST_F(DIBTest, ScanLinesAndSubBitmapLifetime) {
    CDIBPtr parent = factory->GetDIB(4, 3, 24);
    ASSERT_FALSE(parent.IsEmpty());
    EXPECT_EQ(parent->GetScanLine(2), parent->GetBits() + 2 * 12);
    EXPECT_EQ(parent->GetScanLine(3), nullptr);
    std::memset(parent->GetBits(), 0x5A, parent->GetImageSize());
    CDIBPtr sub = factory->GetSubDIB(2, 1, 24, 0, nullptr, false, parent, 12);
    ASSERT_FALSE(sub.IsEmpty());
    EXPECT_EQ(sub->GetBits(), parent->GetBits() + 12);
    parent.Reset();  // the sub-bitmap keeps its parent alive
    EXPECT_EQ(sub->GetBits()[0], 0x5A);
    EXPECT_FALSE(sub->GetParent().IsEmpty());
    // A view that would reach past the parent's pixels is refused.
    CDIBPtr p2 = factory->GetDIB(4, 3, 24);
    EXPECT_TRUE(factory->GetSubDIB(4, 3, 24, 0, nullptr, false, p2, 12).IsEmpty());
}

// A packed bitmap in a global-memory block: header, colour table, pixels.
HGLOBAL MakePackedBlock(int width, int height, int bpp, int entries, std::size_t trim = 0) {
    const std::size_t stride = static_cast<std::size_t>(((width * bpp + 31) >> 5) * 4);
    const std::size_t bytes = 40 + 4u * entries + stride * height - trim;
    auto* block = static_cast<std::uint8_t*>(std::calloc(1, bytes));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block);
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<sys::WORD>(bpp);
    h->biClrUsed = static_cast<sys::DWORD>(entries);
    std::uint8_t* pixels = block + 40 + 4 * entries;
    for (std::size_t i = 0; i + trim < stride * height && i < bytes - 40 - 4u * entries; ++i)
        pixels[i] = static_cast<std::uint8_t>(i);
    return block;
}

TEST_F(DIBTest, PackedBlocksInPlaceCopiedAndRefused) {
    // 24 bpp without the copy flag: used in place, the bitmap owns the block.
    HGLOBAL block = MakePackedBlock(3, 2, 24, 0);
    CDIBPtr inPlace = factory->GetDIBFromHGLOBAL(block, false);
    ASSERT_FALSE(inPlace.IsEmpty());
    EXPECT_EQ(inPlace->GetHGlobal(), block);
    EXPECT_EQ(inPlace->GetBits(), static_cast<std::uint8_t*>(block) + 40);
    inPlace.Reset();  // frees the block (checked by the sanitizer builds)

    // 32 bpp is always copied into 16-byte aligned rows.
    HGLOBAL block32 = MakePackedBlock(3, 2, 32, 0);
    CDIBPtr copied = factory->GetDIBFromHGLOBAL(block32, false);
    ASSERT_FALSE(copied.IsEmpty());
    EXPECT_EQ(copied->GetHGlobal(), nullptr);
    EXPECT_EQ(copied->GetStride(), 16);
    EXPECT_TRUE(copied->RowsPadded());
    EXPECT_EQ(copied->GetScanLine(1)[0], 12);  // second packed row starts at byte 12
    EXPECT_EQ(copied->GetScanLine(1)[11], 23);

    // With the copy flag the caller keeps the block.
    HGLOBAL block8 = MakePackedBlock(5, 2, 8, 256);
    CDIBPtr copy8 = factory->GetDIBFromHGLOBAL(block8, true);
    ASSERT_FALSE(copy8.IsEmpty());
    EXPECT_NE(copy8->GetBits(), static_cast<std::uint8_t*>(block8) + 40 + 1024);
    EXPECT_EQ(copy8->GetScanLine(1)[0], 8);
    std::free(block8);

    // A block too short for the pixels its header promises is refused.
    HGLOBAL truncated = MakePackedBlock(64, 64, 24, 0, 4096);
    EXPECT_TRUE(factory->GetDIBFromHGLOBAL(truncated, true).IsEmpty());
    std::free(truncated);
}

}  // namespace
