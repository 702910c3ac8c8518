#include "platform/ui/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace gdi;

// A BITMAPINFO with room for a full 256-entry colour table.
struct Info {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
    Info(LONG width, LONG height, WORD bpp, DWORD clrUsed = 0) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = bpp;
        header.biClrUsed = clrUsed;
        for (int i = 0; i < 256; ++i)
            colors[i] = RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                static_cast<std::uint8_t>(i ^ 0x55), 0};
    }
    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

TEST(GdiSection, RowLayoutAndDescriptionPerDepth) {
    struct Case { LONG width; LONG height; WORD bpp; LONG stride; };
    const Case cases[] = {
        {1, 3, 1, 4}, {33, 2, 1, 8}, {9, 2, 4, 8}, {5, 1, 8, 8}, {3, 2, 16, 8},
        {3, 2, 24, 12}, {5, -4, 24, 16}, {3, 2, 32, 12}, {2, 2, 64, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
        Info info(c.width, c.height, c.bpp);
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP h = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(bits, nullptr);
        const LONG rows = c.height < 0 ? -c.height : c.height;
        // Section memory starts zeroed and the whole image is writable.
        auto* p = static_cast<std::uint8_t*>(bits);
        for (LONG i = 0; i < c.stride * rows; ++i) ASSERT_EQ(p[i], 0);
        std::memset(bits, 0xAB, static_cast<std::size_t>(c.stride) * rows);

        DIBSECTION ds;
        std::memset(&ds, 0xCC, sizeof(ds));
        ASSERT_EQ(GetObject(h, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
        EXPECT_EQ(ds.dsBm.bmType, 0);
        EXPECT_EQ(ds.dsBm.bmWidth, c.width);
        EXPECT_EQ(ds.dsBm.bmHeight, rows);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride);
        EXPECT_EQ(ds.dsBm.bmPlanes, 1);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
        EXPECT_EQ(ds.dsBm.bmBits, bits);
        EXPECT_EQ(ds.dsBmih.biSize, 40u);
        EXPECT_EQ(ds.dsBmih.biWidth, c.width);
        EXPECT_EQ(ds.dsBmih.biHeight, c.height);  // sign kept: tells the row order
        EXPECT_EQ(ds.dsBmih.biBitCount, c.bpp);
        EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(c.stride * rows));
        EXPECT_EQ(ds.dshSection, nullptr);
        EXPECT_EQ(ds.dsOffset, 0u);

        // A BITMAP-sized buffer gets only the BITMAP part.
        BITMAP bm{};
        EXPECT_EQ(GetObject(h, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
        EXPECT_EQ(bm.bmWidthBytes, c.stride);
        EXPECT_EQ(GetObject(h, 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));
        EXPECT_EQ(GetObject(h, 8, &bm), 0);
        EXPECT_TRUE(DeleteObject(h));
    }
}

TEST(GdiSection, ColourTablesThroughAMemoryDC) {
    struct Case { WORD bpp; DWORD clrUsed; UINT entries; UINT given; };
    const Case cases[] = {{1, 0, 2, 2}, {4, 0, 16, 16}, {8, 0, 256, 256}, {8, 3, 256, 3}, {24, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bpp, biClrUsed " << c.clrUsed);
        Info info(4, 4, c.bpp, c.clrUsed);
        HBITMAP h = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
        ASSERT_NE(h, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        HGDIOBJ old = SelectObject(dc, h);
        EXPECT_EQ(old, GetStockBitmap());
        RGBQUAD table[300];
        std::memset(table, 0xEE, sizeof(table));
        ASSERT_EQ(GetDIBColorTable(dc, 0, 300, table), c.entries);
        for (UINT i = 0; i < c.entries; ++i) {
            if (i < c.given) {
                EXPECT_EQ(std::memcmp(&table[i], &info.colors[i], 4), 0) << i;
            } else {  // entries beyond biClrUsed are black
                EXPECT_EQ(table[i].rgbBlue | table[i].rgbGreen | table[i].rgbRed, 0) << i;
            }
        }
        if (c.entries > 1) {
            // Reads and writes past the end are cut; a start past the end gives 0.
            EXPECT_EQ(GetDIBColorTable(dc, c.entries - 1, 10, table), 1u);
            EXPECT_EQ(GetDIBColorTable(dc, c.entries, 1, table), 0u);
            const RGBQUAD red{0, 0, 255, 0};
            EXPECT_EQ(SetDIBColorTable(dc, c.entries - 1, 5, &red), 1u);
            RGBQUAD back{};
            EXPECT_EQ(GetDIBColorTable(dc, c.entries - 1, 1, &back), 1u);
            EXPECT_EQ(back.rgbRed, 255);
            EXPECT_EQ(back.rgbBlue, 0);
        }
        EXPECT_EQ(SelectObject(dc, old), h);
        EXPECT_EQ(GetDIBColorTable(dc, 0, 2, table), 0u);  // the stock bitmap is not a section
        EXPECT_TRUE(DeleteDC(dc));
        EXPECT_TRUE(DeleteObject(h));
    }
}

TEST(GdiSection, RefusesWhatItCannotBuild) {
    struct Case { const char* what; LONG width; LONG height; WORD bpp; DWORD compression; WORD planes; };
    const Case cases[] = {
        {"zero width", 0, 4, 24, 0, 1},
        {"negative width", -4, 4, 24, 0, 1},
        {"zero height", 4, 0, 24, 0, 1},
        {"too wide", kMaxSectionDimension + 1, 1, 8, 0, 1},
        {"too tall", 1, -(kMaxSectionDimension + 1), 8, 0, 1},
        {"over 4 GiB", kMaxSectionDimension, kMaxSectionDimension, 32, 0, 1},
        {"depth 2", 4, 4, 2, 0, 1},
        {"depth 0", 4, 4, 0, 0, 1},
        {"run-length", 4, 4, 8, sys::BI_RLE8, 1},
        {"bit fields at 24", 4, 4, 24, sys::BI_BITFIELDS, 1},
        {"two planes", 4, 4, 24, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Info info(c.width, c.height, c.bpp);
        info.header.biCompression = c.compression;
        info.header.biPlanes = c.planes;
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    Info good(4, 4, 8);
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(nullptr, good.get(), DIB_PAL_COLORS, &bits, nullptr, 0), nullptr);
    int mapping = 0;
    EXPECT_EQ(CreateDIBSection(nullptr, good.get(), DIB_RGB_COLORS, &bits, &mapping, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(reinterpret_cast<HDC>(0x1234), good.get(), DIB_RGB_COLORS, &bits,
                               nullptr, 0),
              nullptr);
    good.header.biSize = 12;
    EXPECT_EQ(CreateDIBSection(nullptr, good.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiSection, BitFieldsAreReported) {
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header = Info(2, 2, 16).header;
    info.header.biCompression = sys::BI_BITFIELDS;
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    HBITMAP h = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                 nullptr, nullptr, 0);
    ASSERT_NE(h, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(h, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
    EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
    EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);
    EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiHandles, StaleAndForeignHandlesFailSafely) {
    const std::size_t live = LiveObjectCount();
    Info info(4, 4, 8);
    HBITMAP h = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(h && dc);
    EXPECT_EQ(GetObjectType(h), OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(LiveObjectCount(), live);

    // Every call refuses the deleted handles, null and made-up values.
    for (HGDIOBJ bad : {static_cast<HGDIOBJ>(h), static_cast<HGDIOBJ>(nullptr),
                        reinterpret_cast<HGDIOBJ>(0xDEADBEEF)}) {
        DIBSECTION ds{};
        EXPECT_EQ(GetObject(bad, sizeof(ds), &ds), 0);
        EXPECT_EQ(GetObject(bad, 0, nullptr), 0);
        EXPECT_EQ(GetObjectType(bad), 0u);
        EXPECT_FALSE(DeleteObject(bad));
        SectionView view{};
        EXPECT_FALSE(GetSectionView(static_cast<HBITMAP>(bad), &view));
    }
    RGBQUAD q{};
    EXPECT_EQ(GetDIBColorTable(dc, 0, 1, &q), 0u);
    EXPECT_EQ(SetDIBColorTable(dc, 0, 1, &q), 0u);
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SelectObject(dc, GetStockBitmap()), nullptr);
    EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
    // A DC handle is not a bitmap and the other way round.
    HDC live_dc = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(DeleteObject(live_dc));
    EXPECT_EQ(SelectObject(live_dc, live_dc), nullptr);
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(GetStockBitmap())));
    EXPECT_FALSE(DeleteObject(GetStockBitmap()));
    EXPECT_TRUE(DeleteDC(live_dc));
}

TEST(GdiHandles, SelectionRules) {
    Info info(4, 4, 24);
    HBITMAP h = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(a);
    ASSERT_TRUE(h && a && b);
    EXPECT_EQ(GetCurrentBitmap(a), GetStockBitmap());
    EXPECT_EQ(SelectObject(a, h), GetStockBitmap());
    EXPECT_EQ(GetCurrentBitmap(a), h);
    // One section, one DC at a time; selecting it again into its own DC is fine.
    EXPECT_EQ(SelectObject(b, h), nullptr);
    EXPECT_EQ(SelectObject(a, h), h);
    // A selected section cannot be deleted.
    EXPECT_FALSE(DeleteObject(h));
    SectionView view{};
    ASSERT_TRUE(GetSectionView(h, &view));
    EXPECT_EQ(view.stride, 12);
    // Deleting the DC releases the selection.
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_EQ(SelectObject(b, h), GetStockBitmap());
    EXPECT_EQ(SelectObject(b, GetStockBitmap()), h);
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_TRUE(DeleteDC(b));

    // The screen DC: a reference for sections and memory DCs, never a holder.
    HDC screen = GetScreenDC();
    h = CreateDIBSection(screen, info.get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(h, nullptr);
    HDC mem = CreateCompatibleDC(screen);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(SelectObject(screen, h), nullptr);
    EXPECT_FALSE(DeleteDC(screen));
    EXPECT_TRUE(DeleteDC(mem));
    EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiPalette, CreateReadDelete) {
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[2];
    } lp{};
    lp.head.palVersion = 0x300;
    lp.head.palNumEntries = 3;
    lp.head.palPalEntry[0] = PALETTEENTRY{1, 2, 3, 0};
    lp.more[0] = PALETTEENTRY{4, 5, 6, 0};
    lp.more[1] = PALETTEENTRY{7, 8, 9, 0};
    HPALETTE pal = CreatePalette(&lp.head);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetObjectType(pal), OBJ_PAL);
    WORD count = 0;
    EXPECT_EQ(GetObject(pal, sizeof(count), &count), 2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
    PALETTEENTRY out[4]{};
    EXPECT_EQ(GetPaletteEntries(pal, 1, 4, out), 2u);
    EXPECT_EQ(out[0].peRed, 4);
    EXPECT_EQ(out[1].peBlue, 9);
    EXPECT_EQ(GetPaletteEntries(pal, 3, 1, out), 0u);
    // A palette is not a section and cannot be selected as one.
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, pal), nullptr);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(pal));
    EXPECT_FALSE(DeleteObject(pal));
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 0u);

    lp.head.palVersion = 0x200;
    EXPECT_EQ(CreatePalette(&lp.head), nullptr);
    lp.head.palVersion = 0x300;
    lp.head.palNumEntries = 0;
    EXPECT_EQ(CreatePalette(&lp.head), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

}  // namespace
