// Bitmaps drawn into a memory device context and read back, and pictures
// pasted from the clipboard.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstring>
#include <vector>

#include "common/pimage/bitmap/tests/dib_factory_fixture.h"
#include "common/pimage/draw/clipboard_image.h"
#include "common/pimage/draw/dib_draw.h"
#include "platform/ui/dc.h"
#include "platform/ui/shell.h"

namespace {

using DibDraw = dib_test::FactoryTest;

std::vector<int> At(const wxImage& img, int x, int y) { return {img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)}; }

TEST_F(DibDraw, UnscaledFormatsReachTheDeviceAsTwentyFourBits) {
    ui::MemoryDC dc(12, 4, 0x000000);
    // 32-bit: transparent pixels show the background (red), opaque ones themselves.
    CDIBPtr bgra = factory->GetDIB(2, 2, 32);
    std::memset(bgra->GetBits(), 0, bgra->GetImageSize());
    bgra->GetScanLine(1)[0 + 1] = 255;  // top-left green, opaque
    bgra->GetScanLine(1)[3] = 255;
    EXPECT_TRUE(DrawDIB(bgra, &dc, RECT{0, 0, 2, 2}, 0, sys::RGB(255, 0, 0)));
    // 64-bit and 16-bit grey are drawn through their 8-bit forms.
    CDIBPtr deep = factory->GetDIB(2, 2, 64);
    const std::uint16_t px[4] = {0x8000, 0x4000, 0x2000, 0xFFFF};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) std::memcpy(deep->GetScanLine(y) + 8 * x, px, 8);
    EXPECT_TRUE(DrawDIB(deep, &dc, RECT{4, 0, 6, 2}, 0, 0));
    CDIBPtr grey = factory->GetGrayDIB(2, 2);
    std::memset(grey->GetBits(), 77, grey->GetImageSize());
    EXPECT_TRUE(DrawDIBToRect(grey, &dc, RECT{8, 0, 10, 2}));
    const wxImage img = dc.ToImage();
    EXPECT_EQ(At(img, 0, 0), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(At(img, 1, 1), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(img, 5, 1), (std::vector<int>{0x80, 0x40, 0x20}));
    EXPECT_EQ(At(img, 9, 1), (std::vector<int>{77, 77, 77}));
    EXPECT_FALSE(DrawDIB(CDIBPtr(), &dc, RECT{0, 0, 2, 2}, 0, 0));
}

TEST_F(DibDraw, StretchingAndScaledDrawing) {
    // 2 x 1: left black, right white.
    CDIBPtr rgb = factory->GetDIB(2, 1, 24);
    std::memset(rgb->GetBits(), 0, rgb->GetImageSize());
    std::memset(rgb->GetScanLine(0) + 3, 255, 3);
    ui::MemoryDC dc(10, 4, 0x0000FF);
    EXPECT_TRUE(DrawDIB(rgb, &dc, RECT{0, 0, 4, 2}, COLORONCOLOR, 0));
    EXPECT_TRUE(DrawDIB(rgb, &dc, RECT{4, 0, 8, 1}, HALFTONE, 0));
    const wxImage img = dc.ToImage();
    EXPECT_EQ(At(img, 1, 1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(At(img, 2, 1), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(At(img, 4, 0)[0], 0);
    EXPECT_EQ(At(img, 7, 0)[0], 255);
    // Twice as wide and half as high: nothing is drawn.
    CDIBPtr square = factory->GetDIB(4, 4, 24);
    EXPECT_FALSE(DrawDIBToRect(square, &dc, RECT{0, 0, 8, 2}));
    EXPECT_EQ(AdaptDIBToScreenDepth(square, 0), square);  // a 24-bit screen
}

TEST_F(DibDraw, ClipboardTakesThePackedBitmapBeforeOtherPictures) {
    // A 1 x 1 BMP file holding blue, and a PNG picture holding red.
    std::vector<std::uint8_t> bmp(14 + 40 + 4, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = 1;
    bmp[22] = 1;
    bmp[26] = 1;
    bmp[28] = 24;
    bmp[54] = 255;
    wxImage red(1, 1);
    red.SetRGB(0, 0, 255, 0, 0);
    wxMemoryOutputStream pngStream;
    ASSERT_TRUE(red.SaveFile(pngStream, wxBITMAP_TYPE_PNG));
    std::string png(pngStream.GetSize(), '\0');
    pngStream.CopyTo(png.data(), png.size());

    ui::TransferData both;
    both.mime = {{"image/bmp", std::string(bmp.begin(), bmp.end())}, {"image/png", png}};
    ASSERT_TRUE(ui::SetClipboard(both));
    EXPECT_EQ(IsClipboardImageAvailable(), 1);
    CDIBPtr pasted = GetClipboardImage(0);
    ASSERT_FALSE(pasted.IsEmpty());
    EXPECT_EQ(pasted->GetScanLine(0)[0], 255);  // blue: the packed bitmap

    ui::TransferData pngOnly;
    pngOnly.mime = {{"image/png", png}};
    ASSERT_TRUE(ui::SetClipboard(pngOnly));
    pasted = GetClipboardImage(0);
    ASSERT_FALSE(pasted.IsEmpty());
    EXPECT_EQ(pasted->GetBitCount(), 24);
    EXPECT_EQ(pasted->GetScanLine(0)[2], 255);  // red

    ui::TransferData text;
    text.text = "no picture";
    ASSERT_TRUE(ui::SetClipboard(text));
    EXPECT_EQ(IsClipboardImageAvailable(), 0);
    EXPECT_TRUE(GetClipboardImage(1).IsEmpty());
}

}  // namespace

#include <wx/filename.h>

#include "common/pimage/draw/resource_image.h"
#include "platform/system/testing/temp_dir.h"
#include "platform/ui/resources.h"

namespace {

TEST_F(DibDraw, ResourceImagesKeepTheirAlpha) {
    sys::testing::TempDir dir("res");
    std::filesystem::create_directories(dir / "custom" / "PNG");
    wxImage withAlpha(2, 1);
    withAlpha.SetRGB(0, 0, 10, 20, 30);
    withAlpha.InitAlpha();
    withAlpha.SetAlpha(0, 0, 77);
    ASSERT_TRUE(withAlpha.SaveFile(wxString::FromUTF8((dir / "custom" / "PNG" / "7.png").string()), wxBITMAP_TYPE_PNG));
    wxImage opaque(2, 1);
    ASSERT_TRUE(opaque.SaveFile(wxString::FromUTF8((dir / "custom" / "PNG" / "8.png").string()), wxBITMAP_TYPE_PNG));
    ui::res::SetResourceDir(dir.path());
    const CDIBPtr seven = LoadDIBFromResource(nullptr, 7, "PNG");
    const CDIBPtr eight = LoadDIBFromResource(nullptr, 8, "PNG");
    const CDIBPtr none = LoadDIBFromResource(nullptr, 9, "PNG");
    ui::res::SetResourceDir({});
    ASSERT_FALSE(seven.IsEmpty());
    EXPECT_EQ(seven->GetBitCount(), 32);
    const std::uint8_t* p = seven->GetScanLine(0);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{30, 20, 10, 77}));
    ASSERT_FALSE(eight.IsEmpty());
    EXPECT_EQ(eight->GetBitCount(), 24);
    EXPECT_TRUE(none.IsEmpty());
}

}  // namespace
