// Premultiplied copies of 32-bit sections with the colour treatments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "controls/dpi/alpha_bitmap_helper.h"

namespace {

// A 2 x 1 top-down-filled 32-bit section: pixel 0 and pixel 1 (B, G, R, A).
gdi::HBITMAP Section(const std::uint8_t (&px)[8], int bpp = 32) {
    sys::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(sys::BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 2;
    bi.bmiHeader.biHeight = 1;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<sys::WORD>(bpp);
    void* bits = nullptr;
    gdi::HBITMAP h = gdi::CreateDIBSection(nullptr, &bi, gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (h && bpp == 32) std::memcpy(bits, px, 8);
    return h;
}

std::vector<std::uint8_t> Pixels(gdi::HBITMAP h) {
    gdi::SectionView v{};
    gdi::GetSectionView(h, &v);
    const auto* p = static_cast<const std::uint8_t*>(v.bits);
    return std::vector<std::uint8_t>(p, p + 8);
}

TEST(AlphaBitmap, TreatmentsAndPremultiplying) {
    const std::uint8_t px[8] = {200, 100, 50, 255, 60, 120, 240, 128};
    struct Case {
        int mode;
        std::vector<std::uint8_t> expected;
    };
    auto grey = [](int b, int g, int r) {
        return static_cast<std::uint8_t>(std::pow((0.587 * g + 0.299 * r + 0.114 * b) / 255.0, 0.5) * 255);
    };
    auto darker = [](int c) { return static_cast<int>(std::pow(c / 255.0, 1.4) * 255); };
    const std::uint8_t g0 = grey(200, 100, 50), g1 = grey(60, 120, 240);
    const Case cases[] = {
        {kAlphaModeNormal, {200, 100, 50, 255, 60 * 128 / 255, 120 * 128 / 255, 240 * 128 / 255, 128}},
        {kAlphaModeGrey, {g0, g0, g0, 255, static_cast<std::uint8_t>(g1 * 128 / 255), static_cast<std::uint8_t>(g1 * 128 / 255),
                          static_cast<std::uint8_t>(g1 * 128 / 255), 128}},
        {kAlphaModeDarker,
         {static_cast<std::uint8_t>(darker(200)), static_cast<std::uint8_t>(darker(100)), static_cast<std::uint8_t>(darker(50)), 255,
          static_cast<std::uint8_t>(darker(60) * 128 / 255), static_cast<std::uint8_t>(darker(120) * 128 / 255),
          static_cast<std::uint8_t>(darker(240) * 128 / 255), 128}},
        {kAlphaModeFaded, {200 / 6 + 60, 100 / 6 + 60, 50 / 6 + 60, 255, (60 / 6 + 60) * 128 / 255, (120 / 6 + 60) * 128 / 255,
                           (240 / 6 + 60) * 128 / 255, 128}},
        {7, {200, 100, 50, 255, 60 * 128 / 255, 120 * 128 / 255, 240 * 128 / 255, 128}},  // others: unchanged
    };
    CAlphaBitmapHelper helper;
    gdi::HBITMAP src = Section(px);
    ASSERT_TRUE(src);
    for (const Case& c : cases) {
        gdi::HBITMAP copy = helper.MakePremultipliedCopy(src, 0, 0, 0, 0, c.mode);
        ASSERT_TRUE(copy) << c.mode;
        EXPECT_EQ(Pixels(copy), c.expected) << "mode " << c.mode;
        gdi::DeleteObject(copy);
    }
    // The source is untouched; a part of it keeps its place.
    EXPECT_EQ(Pixels(src), std::vector<std::uint8_t>(px, px + 8));
    gdi::HBITMAP right = helper.MakePremultipliedCopy(src, 1, 0, 1, 1, kAlphaModeNormal);
    ASSERT_TRUE(right);
    gdi::SectionView v{};
    gdi::GetSectionView(right, &v);
    EXPECT_EQ(v.width, 1);
    EXPECT_EQ(static_cast<const std::uint8_t*>(v.bits)[3], 128);
    gdi::DeleteObject(right);
    gdi::DeleteObject(src);
}

TEST(AlphaBitmap, RefusesWhatIsNotA32BitSection) {
    CAlphaBitmapHelper helper;
    const std::uint8_t px[8] = {};
    gdi::HBITMAP h24 = Section(px, 24);
    ASSERT_TRUE(h24);
    EXPECT_EQ(helper.MakePremultipliedCopy(h24, 0, 0, 0, 0, kAlphaModeNormal), nullptr);
    EXPECT_EQ(helper.MakePremultipliedCopy(nullptr, 0, 0, 0, 0, kAlphaModeNormal), nullptr);
    gdi::HBITMAP h32 = Section(px);
    EXPECT_EQ(helper.MakePremultipliedCopy(h32, 1, 0, 2, 1, kAlphaModeNormal), nullptr);  // beyond the bitmap
    gdi::DeleteObject(h24);
    gdi::DeleteObject(h32);
}

}  // namespace
