// The drawing helpers on a real drawing target: checkerboard frames,
// mirrored gradients, icons loaded at a size and drawn with alpha.
#include <gtest/gtest.h>

#include <wx/image.h>

#include "controls/dpi/alpha_bitmap_helper.h"
#include "controls/dpi/drawing_helpers.h"
#include "platform/ui/resources.h"

namespace {

sys::COLORREF At(const wxImage& img, int x, int y) {
    return sys::RGB(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

TEST(DrawingHelpers, DragFrameTwiceRestoresTheScreen) {
    ui::MemoryDC dc(40, 30, sys::RGB(0x20, 0x40, 0x60));
    const wxImage before = dc.ToImage();
    const sys::RECT rc{5, 4, 35, 26};
    DrawDragFrame(dc, rc, sys::RGB(0xFF, 0xFF, 0xFF), true, 0);
    const wxImage once = dc.ToImage();
    // A checkerboard along the inside edge; nothing inside or outside.
    EXPECT_NE(At(once, 5, 4), At(once, 6, 4));
    EXPECT_EQ(At(once, 5, 4), At(once, 5, 6));
    EXPECT_NE(At(once, 5, 5), At(once, 5, 6));
    EXPECT_EQ(At(once, 20, 15), At(before, 20, 15));
    EXPECT_EQ(At(once, 4, 4), At(before, 4, 4));
    EXPECT_EQ(At(once, 35, 26), At(before, 35, 26));
    DrawDragFrame(dc, rc, sys::RGB(0xFF, 0xFF, 0xFF), true, 0);
    const wxImage twice = dc.ToImage();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(At(twice, x, y), At(before, x, y)) << x << "," << y;
}

TEST(DrawingHelpers, PatternFramePaintsBothColours) {
    ui::MemoryDC dc(20, 20, 0xFFFFFF);
    DrawPatternFrame(dc, sys::RECT{0, 0, 20, 20}, sys::RGB(255, 0, 0), sys::RGB(0, 0, 255));
    const wxImage img = dc.ToImage();
    EXPECT_EQ(At(img, 0, 0) ^ At(img, 1, 0), sys::RGB(255, 0, 0) ^ sys::RGB(0, 0, 255));
    EXPECT_EQ(At(img, 10, 10), 0xFFFFFFu);
}

TEST(DrawingHelpers, MirroredGradientMeetsInTheMiddle) {
    ui::MemoryDC dc(140, 10, sys::RGB(1, 2, 3));
    ASSERT_TRUE(DrawGradientRect(dc, sys::RECT{20, 0, 120, 10}, 0, 0xFFFFFF, true, true));
    const wxImage img = dc.ToImage();
    EXPECT_EQ(At(img, 20, 5), 0u);          // black at the left end
    EXPECT_EQ(At(img, 70, 5), 0xFFFFFFu);   // white in the middle
    EXPECT_LT(img.GetRed(119, 5), 10);      // black again at the right end
    EXPECT_EQ(At(img, 19, 5), sys::RGB(1, 2, 3));  // nothing outside
    ASSERT_TRUE(DrawGradientRect(dc, sys::RECT{0, 0, 140, 10}, sys::RGB(255, 0, 0), sys::RGB(0, 0, 255), false, false));
    const wxImage v = dc.ToImage();
    EXPECT_EQ(At(v, 70, 0), sys::RGB(255, 0, 0));
    EXPECT_GT(v.GetBlue(70, 9), 200);
}

TEST(AlphaBitmapDrawing, IconsAtASizeDrawnWithAlpha) {
    CAlphaBitmapHelper helper;
    // A drawing of the library renders at any size; a picture only at its own.
    gdi::HBITMAP icon = helper.LoadIconAsBitmap(57600, 24, 24, false);
    ASSERT_TRUE(icon);
    gdi::SectionView v{};
    ASSERT_TRUE(gdi::GetSectionView(icon, &v));
    EXPECT_EQ(v.width, 24);
    EXPECT_EQ(v.height, 24);  // bottom-up
    EXPECT_EQ(v.bitCount, 32);
    gdi::HBITMAP pattern = helper.LoadIconAsBitmap(8832, 16, 16, true);
    EXPECT_TRUE(pattern);
    EXPECT_EQ(helper.LoadIconAsBitmap(8832, 16, 20, true), nullptr);
    EXPECT_EQ(helper.LoadIconAsBitmap(4242, 16, 16, true), nullptr);

    // A half-transparent red square over white gives pink; the caller's
    // bitmap is left as it was.
    sys::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(sys::BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = 4;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    gdi::HBITMAP red = gdi::CreateDIBSection(nullptr, &bi, gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<std::uint8_t*>(bits);
    for (int i = 0; i < 16; ++i) {
        p[4 * i] = 0;
        p[4 * i + 1] = 0;
        p[4 * i + 2] = 255;
        p[4 * i + 3] = 128;
    }
    ui::MemoryDC dc(10, 10, 0xFFFFFF);
    EXPECT_EQ(helper.DrawBitmapAlpha(dc, 0, 0, 0, 0, 3, 3, red, kAlphaModeNormal, false, 255), 1);
    const wxImage img = dc.ToImage();
    EXPECT_GE(img.GetRed(4, 4), 250);
    EXPECT_NEAR(img.GetGreen(4, 4), 127, 3);
    EXPECT_EQ(At(img, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(helper.DrawBitmapAlpha(dc, 0, 0, 0, 0, 0, 0, nullptr, kAlphaModeNormal, false, 255), 0);
    gdi::DeleteObject(red);
    gdi::DeleteObject(icon);
    gdi::DeleteObject(pattern);
}

}  // namespace
