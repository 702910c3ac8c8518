// Conversion to any pixel format (the direct pairs and the header-and-bits
// converters behind them) and colour reduction for small displays.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_bits.h"
#include "common/pimage/bitmap/dib_format.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"

namespace {

using dib_test::FactoryTest;

constexpr DIBPixelFormat kAll[] = {0x41, 0x44, 0x48, 0x81, 0x84, 0x88, 0x25, 0x28, 0x128, 0x30, 0x50};

// A bitmap of the format whose every pixel shows the grey level 0x80 (or,
// for 1-bit formats, white), so that any road keeps a known colour.
CDIBPtr MakeGreyish(CDIBFactory& f, DIBPixelFormat format, int w = 7, int h = 3) {
    CDIBPtr d;
    RGBQUAD pal[256] = {};
    const auto fill = [&](std::uint8_t byte) {
        for (int y = 0; y < h; ++y) std::memset(d->GetScanLine(y), byte, static_cast<size_t>(d->GetStride()));
    };
    switch (format) {
        case 0x41:
        case 0x81:
            pal[0] = {0, 0, 0, 0};
            pal[1] = format == 0x41 ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{255, 255, 254, 0};
            d = f.GetDIB(w, h, 1, 2, pal);
            fill(0xFF);
            break;
        case 0x44:
        case 0x84:
            for (int i = 0; i < 16; ++i) pal[i] = {static_cast<sys::BYTE>(i * 17), static_cast<sys::BYTE>(i * 17), static_cast<sys::BYTE>(i * 17), 0};
            if (format == 0x84) pal[15] = {1, 2, 3, 0};
            pal[8] = {0x88, 0x88, 0x88, 0};
            d = f.GetDIB(w, h, 4, 16, pal);
            fill(0x88);
            break;
        case 0x48:
        case 0x88:
            for (int i = 0; i < 256; ++i) pal[i] = {static_cast<sys::BYTE>(i), static_cast<sys::BYTE>(i), static_cast<sys::BYTE>(i), 0};
            if (format == 0x88) pal[3] = {1, 2, 3, 0};
            d = f.GetDIB(w, h, 8, 256, pal);
            fill(0x80);
            break;
        case 0x25:
            d = f.GetDIB(w, h, 16);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint16_t v = (16 << 10) | (16 << 5) | 16;  // 0x80 per channel
                    std::memcpy(d->GetScanLine(y) + 2 * x, &v, 2);
                }
            break;
        case 0x28: d = f.GetDIB(w, h, 24); fill(0x80); break;
        case 0x128: d = f.GetDIB(w, h, 32); fill(0x80); break;
        case 0x30: d = f.GetDIB(w, h, 64); fill(0x80); break;
        case 0x50: d = f.GetDIB(w, h, 16, 0, nullptr, nullptr, true); fill(0x80); break;
        default: break;
    }
    return d;
}

// The grey level of pixel (x, y) read back whatever the format.
int GreyAt(const CDIBPtr& d, int x, int y) {
    std::uint8_t bgr[3];
    if (d->GetPixelFormat() == kDIB_Gray16) return d->GetScanLine(d->GetHeight() - 1 - y)[2 * x + 1];
    d->GetPixel(bgr, x, y);
    return (bgr[0] + bgr[1] + bgr[2]) / 3;
}

TEST_F(FactoryTest, EveryFormatReachesEveryOtherFormat) {
    for (DIBPixelFormat from : kAll) {
        const CDIBPtr src = MakeGreyish(*factory, from);
        ASSERT_FALSE(src.IsEmpty());
        ASSERT_EQ(src->GetPixelFormat(), from);
        const int grey = GreyAt(src, 3, 1);
        for (DIBPixelFormat to : kAll) {
            const CDIBPtr out = ConvertDIBToFormat(src, to);
            ASSERT_FALSE(out.IsEmpty()) << std::hex << from << " -> " << to;
            // A palette bitmap's format follows its palette: grey content in a
            // colour-palette target reads as the grey twin of the same depth.
            const DIBPixelFormat got = out->GetPixelFormat();
            const bool twin = (to & 0x80) && got == (to ^ 0xC0);
            EXPECT_TRUE(got == to || twin) << std::hex << from << " -> " << to << " gave " << got;
            EXPECT_EQ(out->GetWidth(), 7);
            // One-bit targets and the 16-colour grey table may land on the next
            // level; every other road keeps the level within rounding.
            const int tolerance = (to == 0x41 || to == 0x81) ? 128 : (to == 0x44 ? 9 : 8);
            EXPECT_NEAR(GreyAt(out, 3, 1), grey, tolerance) << std::hex << from << " -> " << to;
        }
    }
}

TEST_F(FactoryTest, SameFormatIsTheSameBitmapUnlessAPaletteIsGiven) {
    const CDIBPtr rgb = MakeGreyish(*factory, 0x28);
    EXPECT_EQ(ConvertDIBToFormat(rgb, 0x28), rgb);
    const CDIBPtr pal = MakeGreyish(*factory, 0x88);
    EXPECT_EQ(ConvertDIBToFormat(pal, 0x88), pal);
    const RGBQUAD two[2] = {{0, 0, 0, 0}, {0x90, 0x90, 0x90, 0}};
    const CDIBPtr remapped = ConvertDIBToFormat(pal, 0x88, nullptr, nullptr, two, 2);
    ASSERT_FALSE(remapped.IsEmpty());
    EXPECT_NE(remapped, pal);
    EXPECT_EQ(remapped->GetPaletteSize(), 2);
    EXPECT_EQ(remapped->GetScanLine(0)[0], 1);
    EXPECT_TRUE(ConvertDIBToFormat(rgb, 0x99).IsEmpty());
    EXPECT_TRUE(ConvertDIBToFormat(CDIBPtr(), 0x28).IsEmpty());
}

int CancelAt(void* data, unsigned done, unsigned) {
    auto* calls = static_cast<int*>(data);
    ++*calls;
    return done == 0 ? 0 : 1;
}

TEST_F(FactoryTest, CancelInEitherStageOfATwoStageRoadGivesNothing) {
    const CDIBPtr deep = MakeGreyish(*factory, 0x30, 20, 12);
    const CDIBPtr ok = ConvertDIBToFormat(deep, 0x88);
    ASSERT_FALSE(ok.IsEmpty());
    EXPECT_EQ(ok->GetPixelFormat(), 0x88);
    int calls = 0;
    EXPECT_TRUE(ConvertDIBToFormat(deep, 0x88, CancelAt, &calls).IsEmpty());
    EXPECT_GE(calls, 1);
    // A second stage alone: the 24-bit intermediate goes through, the
    // palette pass is cancelled at its first row.
    unsigned seen[2] = {0, 0};  // calls of the first stage (12 rows) and of the second (two passes)
    auto secondStage = [](void* data, unsigned done, unsigned total) -> int {
        auto* n = static_cast<unsigned*>(data);
        ++n[total == 24 ? 1 : 0];
        return !(total == 24 && done == 0);
    };
    EXPECT_TRUE(ConvertDIBToFormat(deep, 0x88, secondStage, seen).IsEmpty());
    EXPECT_GE(seen[0], 1u);
    EXPECT_EQ(seen[1], 1u);
}

TEST_F(FactoryTest, HeaderAndBitsConversions) {
    const CDIBPtr rgb = MakeGreyish(*factory, 0x28, 4, 2);
    BITMAPINFO* header = nullptr;
    std::uint8_t* bits = nullptr;
    const BITMAPINFOHEADER* h = &rgb->GetInfo()->bmiHeader;
    EXPECT_EQ(ConvertBitsToFormat(0x28, h, rgb->GetBits(), 0x128, &header, &bits, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(header, nullptr);
    ASSERT_EQ(ConvertBitsToFormat(0x28, h, rgb->GetBits(), 0x30, &header, &bits, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(header->bmiHeader.biBitCount, 24);
    DIBFreeArray(header);
    DIBFreeArray(bits);

    // Grey values of pure colours: (601 G + 306 R + 117 B) >> 10.
    const CDIBPtr colours = factory->GetDIB(4, 1, 24);
    const std::uint8_t px[12] = {255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0};
    std::memcpy(colours->GetBits(), px, 12);
    const CDIBPtr grey = ConvertBitsToDIB(colours, 0x48, nullptr, nullptr, nullptr, 0);
    ASSERT_FALSE(grey.IsEmpty());
    const std::uint8_t* g = grey->GetScanLine(0);
    EXPECT_EQ(std::vector<int>(g, g + 4), (std::vector<int>{255, 76, 149, 29}));

    // A 16-colour grey bitmap to 8-bit colour keeps its 16 entries.
    const CDIBPtr four = MakeGreyish(*factory, 0x44, 5, 2);
    const CDIBPtr eight = ConvertBitsToDIB(four, 0x88, nullptr, nullptr, nullptr, 0);
    ASSERT_FALSE(eight.IsEmpty());
    EXPECT_EQ(eight->GetBitCount(), 8);
    EXPECT_EQ(eight->GetPaletteSize(), 16);
    EXPECT_EQ(eight->GetScanLine(0)[4], 8);

    // Cancelled on the first row: nothing is left behind.
    int calls = 0;
    EXPECT_EQ(ConvertBitsToFormat(0x28, h, rgb->GetBits(), 0x48, &header, &bits, CancelAt, &calls, nullptr, 0), 0);
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(bits, nullptr);
}

TEST_F(FactoryTest, ReductionForSmallDisplays) {
    const CDIBPtr rgb = factory->GetDIB(16, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = rgb->GetScanLine(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 16);
            p[1] = static_cast<std::uint8_t>(y * 16);
            p[2] = static_cast<std::uint8_t>(255 - x * 8);
        }
    const RGBQUAD pal[236] = {};   // a given palette is read for all 236 colours
    struct Case {
        int mode, bits, colors;
        bool palette;
        bool ok;
    } cases[] = {
        {3, 8, 1, false, false}, {3, 8, 257, false, false}, {0, 16, 5, false, false}, {1, 8, 236, true, false},
        {0, 12, 0, false, false}, {3, 8, 236, false, true},  {0, 8, 240, false, true}, {1, 8, 240, false, true},
        {2, 8, 240, false, true}, {1, 16, 0, false, true},   {0, 16, 0, false, true},  {2, 8, 2, true, true},
    };
    for (const Case& c : cases) {
        const CDIBPtr out = ReduceDIBColors(rgb, c.mode, c.bits, c.colors, c.palette ? pal : nullptr);
        EXPECT_EQ(!out.IsEmpty(), c.ok) << c.mode << "/" << c.bits << "/" << c.colors;
        if (!out.IsEmpty()) {
            EXPECT_EQ(out->GetBitCount(), c.bits);
        }
    }
    // An 8-bit screen without the fixed palette: an optimal palette of at most 236.
    const CDIBPtr adapted = AdaptDIBToDepth(rgb, 0, 8);
    ASSERT_FALSE(adapted.IsEmpty());
    EXPECT_EQ(adapted->GetBitCount(), 8);
    EXPECT_LE(adapted->GetPaletteSize(), 236);
    EXPECT_EQ(AdaptDIBToDepth(rgb, 0, 24), rgb);
    EXPECT_EQ(AdaptDIBToDepth(rgb, 1, 16)->GetPixelFormat(), kDIB_RGB555);
    // Deep sources are read as 24-bit rows, never as stored.
    const CDIBPtr deep = ConvertDIBToFormat(rgb, 0x30);
    const CDIBPtr fromDeep = ReduceDIBColors(deep, 0, 8, 240, nullptr);
    const CDIBPtr fromRgb = ReduceDIBColors(rgb, 0, 8, 240, nullptr);
    ASSERT_FALSE(fromDeep.IsEmpty());
    EXPECT_EQ(std::memcmp(fromDeep->GetScanLine(7), fromRgb->GetScanLine(7), 16), 0);
}

TEST_F(FactoryTest, GreyPalettesAreTestedOnEveryEntry) {
    std::vector<std::uint8_t> header(40 + 256 * 4, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    auto* colors = reinterpret_cast<RGBQUAD*>(header.data() + 40);
    h->biBitCount = 4;
    EXPECT_TRUE(IsGrayPalette(h));  // 16 zero entries
    colors[15] = {1, 2, 3, 0};
    EXPECT_FALSE(IsGrayPalette(h));
    h->biClrUsed = 15;  // the odd entry is not counted
    EXPECT_TRUE(IsGrayPalette(h));
    h->biBitCount = 24;
    EXPECT_FALSE(IsGrayPalette(h));
    EXPECT_FALSE(IsGrayPalette(nullptr));
}

}  // namespace
