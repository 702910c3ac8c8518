#include "common/pimage/bitmap/dib_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"

namespace {

class DIBConvertTest : public dib_test::FactoryTest {
protected:
    // A 1x1 bitmap of the format holding the given pixel bytes.
    CDIBPtr Pixel(DIBPixelFormat format, const std::vector<std::uint8_t>& bytes) {
        CDIBPtr dib;
        switch (format) {
            case kDIB_Gray16: dib = factory->GetDIB(1, 1, 16, 0, nullptr, nullptr, true); break;
            case kDIB_Gray8: dib = factory->GetGrayDIB(1, 1); break;
            case kDIB_BGR24: dib = factory->GetDIB(1, 1, 24); break;
            case kDIB_BGRA32: dib = factory->GetDIB(1, 1, 32); break;
            case kDIB_RGBA64: dib = factory->GetDIB(1, 1, 64); break;
        }
        std::memcpy(dib->GetScanLine(0), bytes.data(), bytes.size());
        return dib;
    }
};

using Bytes = std::vector<std::uint8_t>;
using Converter = CDIBPtr (*)(const CDIBPtr&, ProgressProc, void*);

struct PixelCase {
    const char* name;
    Converter fn;
    DIBPixelFormat from;
    Bytes in;
    DIBPixelFormat to;
    Bytes out;
};

// 16-bit words are little-endian; 64-bpp pixels hold R, G, B, A words.
const PixelCase kPixelCases[] = {
    {"g16->24", ConvertGray16To24, 0x50, {0xAB, 0x12}, 0x28, {0x12, 0x12, 0x12}},
    {"g16->32", ConvertGray16To32, 0x50, {0xAB, 0x12}, 0x128, {0x12, 0x12, 0x12, 255}},
    {"g16->64", ConvertGray16To64, 0x50, {0xAB, 0x12}, 0x30, {0xAB, 0x12, 0xAB, 0x12, 0xAB, 0x12, 0xFF, 0xFF}},
    {"g16->g8", ConvertGray16ToGray8, 0x50, {0xAB, 0x12}, 0x48, {0x12}},
    {"g8->32", ConvertGray8To32, 0x48, {200}, 0x128, {200, 200, 200, 255}},
    {"g8->g16", ConvertGray8ToGray16, 0x48, {200}, 0x50, {0, 200}},
    {"24->32", Convert24To32, 0x28, {1, 2, 3}, 0x128, {1, 2, 3, 255}},
    {"24->g16 white", Convert24ToGray16, 0x28, {255, 255, 255}, 0x50, {0xFF, 0xFF}},
    {"24->g16 black", Convert24ToGray16, 0x28, {0, 0, 0}, 0x50, {0, 0}},
    {"24->64", Convert24To64, 0x28, {1, 2, 3}, 0x30, {0, 3, 0, 2, 0, 1, 0xFF, 0xFF}},
    {"32->24", Convert32To24, 0x128, {1, 2, 3, 4}, 0x28, {1, 2, 3}},
    {"32->64", Convert32To64, 0x128, {255, 255, 255, 255}, 0x30, {0, 255, 0, 255, 0, 255, 0xFF, 0xFF}},
    {"32->g8", Convert32ToGray8, 0x128, {9, 50, 60, 70}, 0x48, {9}},
    {"64->32", Convert64To32, 0x30, {0x11, 0xAA, 0x22, 0xBB, 0x33, 0xCC, 0x44, 0xDD}, 0x128, {0xCC, 0xBB, 0xAA, 0xDD}},
    {"64->24", Convert64To24, 0x30, {0x11, 0xAA, 0x22, 0xBB, 0x33, 0xCC, 0x44, 0xDD}, 0x28, {0xCC, 0xBB, 0xAA}},
    {"64->g16 half", Convert64ToGray16, 0x30, {0, 0x80, 0, 0x80, 0, 0x80, 0, 0}, 0x50, {0xFF, 0x7F}},
    {"64->g16 ones", Convert64ToGray16, 0x30, {1, 0, 1, 0, 1, 0, 0, 0}, 0x50, {0, 0}},
    {"64->g16 full", Convert64ToGray16, 0x30, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, 0x50, {0xFF, 0xFF}},
};

TEST_F(DIBConvertTest, PixelCases) {
    for (const PixelCase& c : kPixelCases) {
        CDIBPtr src = Pixel(c.from, c.in);
        src->AddFlags(8);
        CDIBPtr dst = c.fn(src, nullptr, nullptr);
        ASSERT_FALSE(dst.IsEmpty()) << c.name;
        EXPECT_EQ(dst->GetPixelFormat(), c.to) << c.name;
        EXPECT_EQ(dst->GetFlags(), 0) << c.name;  // flags are not carried over
        Bytes got(dst->GetScanLine(0), dst->GetScanLine(0) + c.out.size());
        EXPECT_EQ(got, c.out) << c.name;
    }
}

TEST_F(DIBConvertTest, WrongSourceFormatGivesEmptyResult) {
    for (const PixelCase& c : kPixelCases) {
        CDIBPtr wrong = factory->GetDIB(2, 2, c.from == kDIB_BGR24 ? 32 : 24);
        EXPECT_TRUE(c.fn(wrong, nullptr, nullptr).IsEmpty()) << c.name;
        EXPECT_TRUE(c.fn(CDIBPtr(), nullptr, nullptr).IsEmpty()) << c.name;
    }
}

TEST_F(DIBConvertTest, CancelOnFirstRowGivesEmptyResult) {
    auto cancel = [](void* counter, unsigned, unsigned) -> int {
        ++*static_cast<int*>(counter);
        return 0;
    };
    for (const PixelCase& c : kPixelCases) {
        CDIBPtr src = Pixel(c.from, c.in);
        CDIBPtr big = ConvertDIBToFormat(src, c.from);  // same format: the source itself
        ASSERT_EQ(big.Get(), src.Get());
        int calls = 0;
        EXPECT_TRUE(c.fn(src, cancel, &calls).IsEmpty()) << c.name;
        EXPECT_EQ(calls, 1) << c.name;
    }
    // Progress runs over every row with (row, height).
    CDIBPtr tall = factory->GetDIB(3, 5, 24);
    std::vector<unsigned> rows;
    auto record = [](void* v, unsigned row, unsigned total) -> int {
        static_cast<std::vector<unsigned>*>(v)->push_back(row * 100 + total);
        return 1;
    };
    ASSERT_FALSE(Convert24To32(tall, record, &rows).IsEmpty());
    EXPECT_EQ(rows, (std::vector<unsigned>{5, 105, 205, 305, 405}));
}

TEST_F(DIBConvertTest, ParallelConvertersCoverEveryRow) {
    CDIBPtr src = factory->GetDIB(7, 301, 64);
    for (int y = 0; y < 301; ++y)
        for (int x = 0; x < 7; ++x) {
            std::uint8_t* p = src->GetScanLine(y) + 8 * x;
            for (int w = 0; w < 4; ++w) {
                p[2 * w] = 0;
                p[2 * w + 1] = static_cast<std::uint8_t>(y + x + w);
            }
        }
    CDIBPtr dst = Convert64To24(src);
    ASSERT_FALSE(dst.IsEmpty());
    for (int y = 0; y < 301; ++y)
        for (int x = 0; x < 7; ++x) {
            const std::uint8_t* d = dst->GetScanLine(y) + 3 * x;
            ASSERT_EQ(d[2], static_cast<std::uint8_t>(y + x)) << y;      // R
            ASSERT_EQ(d[0], static_cast<std::uint8_t>(y + x + 2)) << y;  // B
        }
}

TEST_F(DIBConvertTest, ReduceTo8BitsPerChannel) {
    CDIBPtr empty;
    EXPECT_EQ(ReduceTo8BitsPerChannel(empty), 0);
    CDIBPtr rgb = factory->GetDIB(2, 2, 24);
    CDIB* before = rgb.Get();
    EXPECT_EQ(ReduceTo8BitsPerChannel(rgb), 1);
    EXPECT_EQ(rgb.Get(), before);
    CDIBPtr deep = Pixel(kDIB_RGBA64, {0, 1, 0, 2, 0, 3, 0, 4});
    deep->AddFlags(32);
    EXPECT_EQ(ReduceTo8BitsPerChannel(deep), 1);
    EXPECT_EQ(deep->GetPixelFormat(), kDIB_BGR24);
    EXPECT_EQ(deep->GetFlags(), 32);
    CDIBPtr grey = Pixel(kDIB_Gray16, {0, 9});
    EXPECT_EQ(ReduceTo8BitsPerChannel(grey), 1);
    EXPECT_EQ(grey->GetPixelFormat(), kDIB_Gray8);
    // A cancelled reduction leaves the caller's bitmap.
    CDIBPtr keep = Pixel(kDIB_RGBA64, {0, 1, 0, 2, 0, 3, 0, 4});
    CDIB* kept = keep.Get();
    EXPECT_EQ(ReduceTo8BitsPerChannel(keep, [](void*, unsigned, unsigned) { return 0; }), 0);
    EXPECT_EQ(keep.Get(), kept);
}

TEST_F(DIBConvertTest, CostTableAndBestFormat) {
    EXPECT_EQ(GetConversionCost(0x28, 0x128), 1);
    EXPECT_EQ(GetConversionCost(0x81, 0x128), 10);
    EXPECT_EQ(GetConversionCost(0x28, 0x99), -1);
    EXPECT_EQ(GetConversionCost(0, 0x28), -1);
    const DIBPixelFormat a[] = {0x88, 0x128};
    EXPECT_EQ(FindBestPixelFormat(0x28, a, 2), 0x128u);
    const DIBPixelFormat b[] = {0x30, 0x128};
    EXPECT_EQ(FindBestPixelFormat(0x50, b, 2), 0x30u);
    EXPECT_EQ(FindBestPixelFormat(0x28, nullptr, 0), 0xFFFFFFFFu);
    // Equal costs: the candidate nearest the end wins.
    const DIBPixelFormat tie[] = {0x28, 0x28 + 0};
    EXPECT_EQ(FindBestPixelFormat(0x28, tie, 2), 0x28u);
    const DIBPixelFormat tie2[] = {0x41, 0x81};  // from 0x81: 9 and 0
    EXPECT_EQ(FindBestPixelFormat(0x81, tie2, 2), 0x81u);
}

TEST_F(DIBConvertTest, AlphaFormatChoice) {
    CDIBPtr rgba = factory->GetDIB(2, 2, 32);
    EXPECT_EQ(ConvertToAlphaFormat(rgba).Get(), rgba.Get());
    CDIBPtr rgb = factory->GetDIB(2, 2, 24);
    CDIBPtr withAlpha = ConvertToAlphaFormat(rgb);
    ASSERT_FALSE(withAlpha.IsEmpty());
    EXPECT_EQ(withAlpha->GetPixelFormat(), kDIB_BGRA32);
    CDIBPtr grey16 = factory->GetDIB(2, 2, 16, 0, nullptr, nullptr, true);
    CDIBPtr deep = ConvertToAlphaFormat(grey16);
    ASSERT_FALSE(deep.IsEmpty());
    EXPECT_EQ(deep->GetPixelFormat(), kDIB_RGBA64);
}

TEST_F(DIBConvertTest, DesaturateInPlace) {
    CDIBPtr p32 = Pixel(kDIB_BGRA32, {10, 20, 250, 77});
    EXPECT_EQ(DesaturateDIB(p32), 1);
    const unsigned v = (306 * 250 + 601 * 20 + 117 * 10 + 512) >> 10;
    EXPECT_EQ(Bytes(p32->GetBits(), p32->GetBits() + 4), (Bytes{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 77}));
    CDIBPtr p64 = Pixel(kDIB_RGBA64, {0xFF, 0xFF, 0, 0, 0, 0, 0x34, 0x12});
    EXPECT_EQ(DesaturateDIB(p64), 1);
    const unsigned v16 = (306u * 65535 + 512) >> 10;
    EXPECT_EQ(p64->GetBits()[0] | (p64->GetBits()[1] << 8), static_cast<int>(v16));
    EXPECT_EQ(p64->GetBits()[6] | (p64->GetBits()[7] << 8), 0x1234);
    EXPECT_EQ(DesaturateDIB(factory->GetDIB(1, 1, 24)), 0);
}

TEST_F(DIBConvertTest, FlattenAlphaOnWhite) {
    CDIBPtr transparent = Pixel(kDIB_BGRA32, {0, 100, 255, 0});
    CDIBPtr flat = FlattenAlphaOnWhite(transparent);
    ASSERT_FALSE(flat.IsEmpty());
    EXPECT_EQ(flat->GetPixelFormat(), kDIB_BGR24);
    EXPECT_EQ(Bytes(flat->GetBits(), flat->GetBits() + 3), (Bytes{254, 254, 255}));
    CDIBPtr opaque = Pixel(kDIB_BGRA32, {1, 2, 3, 255});
    flat = FlattenAlphaOnWhite(opaque);
    EXPECT_EQ(Bytes(flat->GetBits(), flat->GetBits() + 3), (Bytes{1, 2, 3}));
    CDIBPtr deep = Pixel(kDIB_RGBA64, {0, 0, 0xFF, 0xFF, 0, 0x80, 0, 0});
    flat = FlattenAlphaOnWhite(deep);
    ASSERT_FALSE(flat.IsEmpty());
    EXPECT_EQ(flat->GetPixelFormat(), kDIB_RGBA64);
    const std::uint8_t* p = flat->GetBits();
    EXPECT_EQ(p[0] | (p[1] << 8), static_cast<int>((0xFFFFu * 0xFFFFu) >> 16));
    EXPECT_EQ(p[2] | (p[3] << 8), 0xFFFF);
    EXPECT_EQ(p[6] | (p[7] << 8), 0xFFFF);
    EXPECT_TRUE(FlattenAlphaOnWhite(factory->GetDIB(1, 1, 24)).IsEmpty());
}

}  // namespace
