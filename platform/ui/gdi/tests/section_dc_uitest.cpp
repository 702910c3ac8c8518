#include "platform/ui/gdi/section_dc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Section {
    gdi::HBITMAP handle = nullptr;
    std::uint8_t* bits = nullptr;
    Section(int width, int height, int bpp) {
        // A header with room for the full colour table that a palette depth
        // reads (biClrUsed 0 means all 2^bpp entries).
        struct {
            gdi::BITMAPINFOHEADER header;
            gdi::RGBQUAD colors[256];
        } info{};
        info.header.biSize = sizeof(gdi::BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = height;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<sys::WORD>(bpp);
        void* p = nullptr;
        handle = gdi::CreateDIBSection(nullptr, reinterpret_cast<const gdi::BITMAPINFO*>(&info), gdi::DIB_RGB_COLORS,
                                       &p, nullptr, 0);
        bits = static_cast<std::uint8_t*>(p);
    }
    ~Section() { gdi::DeleteObject(handle); }
};

TEST(SectionDC, DrawingLandsInTheSectionRows) {
    struct Case { int bpp; int height; int stride; };
    // Bottom-up and top-down rows, 24 and 32 bpp.
    const Case cases[] = {{24, 3, 12}, {24, -3, 12}, {32, 3, 16}, {32, -3, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bpp, height " << c.height);
        Section s(4, c.height, c.bpp);
        ASSERT_NE(s.handle, nullptr);
        const int bytes = c.bpp / 8;
        // Grey background with alpha 77 where there is alpha.
        std::memset(s.bits, 0x40, static_cast<std::size_t>(c.stride) * 3);
        if (c.bpp == 32)
            for (int i = 0; i < 12; ++i) s.bits[4 * i + 3] = 77;
        {
            ui::SectionDC dc(s.handle);
            ASSERT_TRUE(dc.IsValid());
            EXPECT_EQ(gdi::GetCurrentBitmap(dc.GetHDC()), s.handle);
            EXPECT_FALSE(gdi::DeleteObject(s.handle)) << "deleted while drawn into";
            // Red on the top image row, x 1..2.
            dc.FillSolidRect(sys::RECT{1, 0, 3, 1}, sys::RGB(255, 0, 0));
        }
        const int topRow = c.height > 0 ? 2 : 0;
        for (int row = 0; row < 3; ++row) {
            for (int x = 0; x < 4; ++x) {
                const std::uint8_t* p = s.bits + row * c.stride + x * bytes;
                const bool red = row == topRow && (x == 1 || x == 2);
                EXPECT_EQ(p[0], red ? 0 : 0x40) << row << "," << x;
                EXPECT_EQ(p[1], red ? 0 : 0x40) << row << "," << x;
                EXPECT_EQ(p[2], red ? 255 : 0x40) << row << "," << x;
                if (c.bpp == 32) {
                    EXPECT_EQ(p[3], 77) << "alpha kept";
                }
            }
        }
    }
}

TEST(SectionDC, RefusesWhatItCannotDrawInto) {
    Section palette(4, 4, 8);
    ui::SectionDC onPalette(palette.handle);
    EXPECT_FALSE(onPalette.IsValid());
    EXPECT_FALSE(onPalette.Flush());

    ui::SectionDC onNothing(nullptr);
    EXPECT_FALSE(onNothing.IsValid());

    // One context at a time per section.
    Section rgb(4, 4, 24);
    ui::SectionDC first(rgb.handle);
    ui::SectionDC second(rgb.handle);
    EXPECT_TRUE(first.IsValid());
    EXPECT_FALSE(second.IsValid());
}

}  // namespace
