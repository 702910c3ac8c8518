// Reading bitmap handles for the scalers: section header and pixels, colour
// tables from the section and from the palette selected into the target,
// refused handles, and the colour-manager handle released on every path.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "common/pimage/draw/scaled_draw.h"
#include "common/pimage/draw/tests/dib_section_fixture.h"
#include "platform/ui/dc.h"

namespace {

// A section of the given size and depth; for 8 bpp or less its colour table
// entry i is {blue i, green 2i, red 3i} (wrapping).
struct Section : scaled_draw_test::Section {
    Section(int w, int h, int bpp)
        : scaled_draw_test::Section(w, h, bpp, [](int i) {
              return RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i), 0};
          }) {}
};

// A palette of n entries: entry i is {red 10 + i, green 100 + i, blue 200 - i}.
gdi::HPALETTE MakePalette(int n) {
    std::vector<uint8_t> mem(4 + 4 * static_cast<size_t>(n));
    auto* lp = reinterpret_cast<gdi::LOGPALETTE*>(mem.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<sys::WORD>(n);
    auto* e = reinterpret_cast<gdi::PALETTEENTRY*>(mem.data() + 4);
    for (int i = 0; i < n; ++i)
        e[i] = gdi::PALETTEENTRY{static_cast<uint8_t>(10 + i), static_cast<uint8_t>(100 + i),
                                 static_cast<uint8_t>(200 - i), 0};
    return gdi::CreatePalette(lp);
}

class CountingTransform : public CBGRBufferTransform {
public:
    mutable std::atomic<int> calls{0};
    void TransformBGRBuffer(int, int, int, uint8_t*) const override { ++calls; }
};

TEST(ScaledDrawHandle, ReadsHeaderAndPixelsOfTheSection) {
    struct Case {
        int w, h, bpp;
    };
    for (const Case c : {Case{3, 2, 24}, Case{5, -4, 32}, Case{7, 3, 16}, Case{9, 2, 8}}) {
        SCOPED_TRACE(c.bpp);
        Section s(c.w, c.h, c.bpp);
        ASSERT_NE(s.handle, nullptr);
        ui::DC target;
        BitmapDrawSource src;
        ASSERT_TRUE(ReadBitmapForDrawing(&target, s.handle, src));
        EXPECT_EQ(src.Bits, s.bits);
        EXPECT_EQ(src.Header.biWidth, c.w);
        EXPECT_EQ(src.Header.biHeight, c.h);
        EXPECT_EQ(src.Header.biBitCount, c.bpp);
        EXPECT_EQ(src.HasColors, c.bpp <= 8);
    }
}

TEST(ScaledDrawHandle, ColourTableFromSelectedPaletteOrSection) {
    // Without a palette the section's own table is used; a selected palette
    // replaces as many leading entries as it holds (blue, green, red order);
    // entries beyond the section's table are zero.
    struct Case {
        const char* name;
        int bpp;
        int paletteEntries;  // 0: none selected
    };
    for (const Case c : {Case{"8 bpp, no palette", 8, 0}, Case{"8 bpp, full palette", 8, 256},
                         Case{"4 bpp, short palette", 4, 3}, Case{"1 bpp, no palette", 1, 0}}) {
        SCOPED_TRACE(c.name);
        Section s(4, 2, c.bpp);
        ASSERT_NE(s.handle, nullptr);
        ui::DC target;
        gdi::HPALETTE pal = c.paletteEntries ? MakePalette(c.paletteEntries) : nullptr;
        if (pal) {
            EXPECT_EQ(SelectPalette(&target, pal, false), nullptr);
        }
        BitmapDrawSource src;
        ASSERT_TRUE(ReadBitmapForDrawing(&target, s.handle, src));
        ASSERT_TRUE(src.HasColors);
        const int tableSize = 1 << c.bpp;
        for (int i = 0; i < 256; ++i) {
            RGBQUAD want{};
            if (i < c.paletteEntries)
                want = RGBQUAD{static_cast<uint8_t>(200 - i), static_cast<uint8_t>(100 + i),
                               static_cast<uint8_t>(10 + i), 0};
            else if (i < tableSize)
                want = RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i), 0};
            ASSERT_EQ(std::memcmp(&src.Colors[i], &want, sizeof(want)), 0) << "entry " << i;
        }
        if (pal) {
            EXPECT_EQ(SelectPalette(&target, nullptr, false), pal);
            gdi::DeleteObject(pal);
        }
    }
}

TEST(ScaledDrawHandle, PaletteSelectionIsPerTarget) {
    ui::DC a, b;
    gdi::HPALETTE p1 = MakePalette(2), p2 = MakePalette(4);
    EXPECT_EQ(GetCurrentObject(&a, gdi::OBJ_PAL), nullptr);
    EXPECT_EQ(SelectPalette(&a, p1, false), nullptr);
    EXPECT_EQ(SelectPalette(&b, p2, true), nullptr);
    EXPECT_EQ(GetCurrentObject(&a, gdi::OBJ_PAL), p1);
    EXPECT_EQ(GetCurrentObject(&b, gdi::OBJ_PAL), p2);
    EXPECT_EQ(GetCurrentObject(&a, gdi::OBJ_BITMAP), nullptr);
    EXPECT_EQ(SelectPalette(&a, p2, false), p1);
    EXPECT_EQ(SelectPalette(&a, nullptr, false), p2);
    EXPECT_EQ(SelectPalette(&b, nullptr, false), p2);
    EXPECT_EQ(GetCurrentObject(&a, gdi::OBJ_PAL), nullptr);
    EXPECT_EQ(SelectPalette(nullptr, p1, false), nullptr);
    EXPECT_EQ(GetCurrentObject(nullptr, gdi::OBJ_PAL), nullptr);
    gdi::DeleteObject(p1);
    gdi::DeleteObject(p2);

    // A palette deleted while selected leaves the section's own table.
    Section s(2, 1, 8);
    gdi::HPALETTE gone = MakePalette(8);
    SelectPalette(&a, gone, false);
    gdi::DeleteObject(gone);
    BitmapDrawSource src;
    ASSERT_TRUE(ReadBitmapForDrawing(&a, s.handle, src));
    EXPECT_EQ(src.Colors[5].rgbRed, 15);
    SelectPalette(&a, nullptr, false);
}

TEST(ScaledDrawHandle, RefusedHandlesDrawNothingAndReleaseTheColourManager) {
    ui::DC target;
    gdi::HBITMAP deleted;
    {
        Section s(2, 2, 24);
        deleted = s.handle;
    }
    gdi::HPALETTE pal = MakePalette(2);
    const struct {
        const char* name;
        gdi::HBITMAP handle;
    } cases[] = {{"null", nullptr},
                 {"deleted", deleted},
                 {"palette", reinterpret_cast<gdi::HBITMAP>(pal)},
                 {"made up", reinterpret_cast<gdi::HBITMAP>(static_cast<uintptr_t>(0x7fff1234))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapDrawSource src;
        EXPECT_FALSE(ReadBitmapForDrawing(&target, c.handle, src));
        EXPECT_EQ(src.Bits, nullptr);
        auto cm = std::make_shared<CountingTransform>();
        ColorManagerHandle h = cm;
        std::unique_ptr<uint8_t[]> kept;
        EXPECT_EQ(DrawScaledReplicate(&target, 0, 0, 4, 4, 0, 0, 2, 2, true, c.handle, false, false, 1, 254, nullptr, h),
                  0);
        EXPECT_EQ(DrawScaledLinear(&target, 0, 0, 4, 4, 0, 0, 2, 2, true, c.handle, nullptr, h), 0);
        EXPECT_EQ(DrawScaledReduce(&target, 0, 0, 1, 1, 0, 0, 2, 2, true, c.handle, false, false, 1, 254, nullptr,
                                   &kept, true, h),
                  0);
        EXPECT_FALSE(kept);
        EXPECT_EQ(cm->calls, 0);
        EXPECT_EQ(cm.use_count(), 2);  // cm and h: nothing kept by the calls
    }
    gdi::DeleteObject(pal);
}

TEST(ScaledDrawHandle, ReadableBitmapIsScaledEvenWithoutADrawableTarget) {
    // The target cannot draw, so every entry answers 0, but the bitmap was
    // read and scaled: the colour transform ran once per call and the handle
    // was let go afterwards.
    Section s(4, 4, 8);
    ASSERT_NE(s.handle, nullptr);
    ui::DC target;
    auto cm = std::make_shared<CountingTransform>();
    EXPECT_EQ(DrawScaledReplicate(&target, 0, 0, 8, 8, 0, 0, 4, 4, true, s.handle, true, false, 1, 254, nullptr, cm),
              0);
    EXPECT_EQ(DrawScaledLinear(&target, 0, 0, 8, 8, 0, 0, 4, 4, true, s.handle, nullptr, cm), 0);
    EXPECT_EQ(DrawScaledReduce(&target, 0, 0, 2, 2, 0, 0, 4, 4, true, s.handle, false, false, 1, 254, nullptr, nullptr,
                               false, cm),
              0);
    EXPECT_EQ(cm->calls, 3);
    EXPECT_EQ(cm.use_count(), 1);
    // Refused sizes still refuse through the handle entries.
    EXPECT_EQ(DrawScaledLinear(&target, 0, 0, 8, 0, 0, 0, 4, 4, true, s.handle, nullptr, cm), 0);
    EXPECT_EQ(DrawScaledReduce(&target, 0, 0, 2, 2, 0, 3, 4, 4, true, s.handle, false, false, 1, 254, nullptr, nullptr,
                               false, cm),
              0);
    EXPECT_EQ(cm->calls, 3);
}

}  // namespace
