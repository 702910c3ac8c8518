// The bitmap-handle scalers drawing into a memory device context: the same
// picture as the bits entries over the section's memory, palette colours for
// indexed sections, the reducer's kept buffer, and nothing drawn for a
// refused handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/draw/scaled_draw.h"
#include "common/pimage/draw/tests/dib_section_fixture.h"
#include "platform/ui/dc.h"

namespace {

struct Section : scaled_draw_test::Section {
    Section(int w, int h, int bpp)
        : scaled_draw_test::Section(w, h, bpp, [](int i) {
              return RGBQUAD{static_cast<uint8_t>(255 - i), static_cast<uint8_t>(7 * i), static_cast<uint8_t>(i), 0};
          }) {
        const int stride = ((w * bpp + 31) >> 3) & ~3;
        // A pattern that tells rows, columns and channels apart.
        for (int i = 0; i < stride * (h < 0 ? -h : h); ++i) bits[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    BITMAPINFOHEADER Header() const {
        gdi::DIBSECTION ds{};
        gdi::GetObject(handle, sizeof(ds), &ds);
        return ds.dsBmih;
    }
};

std::vector<uint8_t> Pixels(ui::MemoryDC& dc) {
    const wxImage img = dc.ToImage();
    return std::vector<uint8_t>(img.GetData(), img.GetData() + img.GetWidth() * img.GetHeight() * 3);
}

class Brighten : public CBGRBufferTransform {
public:
    void TransformBGRBuffer(int rows, int width, int stride, uint8_t* bits) const override {
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < width * 3; ++i) bits[r * stride + i] = static_cast<uint8_t>(bits[r * stride + i] | 1);
    }
};

TEST(ScaledDrawHandleDC, SamePictureAsTheBitsEntries) {
    // Every scaler, every depth, with an offset rectangle, both row orders,
    // gamma, colour transform and overlay: the handle entry draws exactly
    // what the bits entry draws from the section's header, memory and table.
    CGammaTable gamma;
    for (int i = 0; i < 256; ++i) gamma.channelTable[i] = static_cast<uint8_t>(255 - i);
    ColorManagerHandle cm = std::make_shared<Brighten>();
    enum Scaler { Replicate, Linear, Reduce };
    struct Case {
        Scaler scaler;
        int dw, dh, sx, sy, sw, sh;
    };
    const Case cases[] = {{Replicate, 13, 9, 1, 1, 4, 3}, {Linear, 17, 11, 2, 0, 5, 4}, {Reduce, 3, 2, 1, 1, 9, 6},
                          {Reduce, 5, 4, 0, 0, 5, 4}};
    for (int bpp : {1, 4, 8, 16, 24, 32})
        for (bool bottomUp : {true, false})
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "bpp " << bpp << " scaler " << c.scaler << " bottomUp " << bottomUp);
                Section s(11, 8, bpp);
                ASSERT_NE(s.handle, nullptr);
                const BITMAPINFOHEADER h = s.Header();
                const RGBQUAD* table = bpp <= 8 ? s.table.data() : nullptr;
                ui::MemoryDC viaHandle(24, 16, 0x808080), viaBits(24, 16, 0x808080);
                int a = 0, b = 0;
                switch (c.scaler) {
                case Replicate:
                    a = DrawScaledReplicate(&viaHandle, 2, 3, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, bottomUp, s.handle,
                                            true, false, 30, 220, &gamma, cm);
                    b = DrawScaledBitsReplicate(&viaBits, 2, 3, c.dw, c.dh, &h, s.bits, table, c.sx, c.sy, c.sw, c.sh,
                                                bottomUp, true, false, 30, 220, &gamma, cm);
                    break;
                case Linear:
                    a = DrawScaledLinear(&viaHandle, 2, 3, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, bottomUp, s.handle,
                                         &gamma, cm);
                    b = DrawScaledBitsLinear(&viaBits, 2, 3, c.dw, c.dh, &h, s.bits, table, c.sx, c.sy, c.sw, c.sh,
                                             bottomUp, &gamma, cm);
                    break;
                case Reduce:
                    a = DrawScaledReduce(&viaHandle, 2, 3, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, bottomUp, s.handle,
                                         false, true, 30, 220, &gamma, nullptr, false, cm);
                    b = DrawScaledBitsReduce(&viaBits, 2, 3, c.dw, c.dh, &h, s.bits, table, c.sx, c.sy, c.sw, c.sh,
                                             bottomUp, false, true, 30, 220, &gamma, nullptr, false, cm);
                    break;
                }
                EXPECT_EQ(a, c.dh);
                EXPECT_EQ(b, c.dh);
                EXPECT_TRUE(Pixels(viaHandle) == Pixels(viaBits));
            }
    EXPECT_EQ(cm.use_count(), 1);
}

TEST(ScaledDrawHandleDC, IndexedSectionTakesThePaletteOfTheTarget) {
    // 2 x 1 8-bit section holding indices 1 and 2, magnified to 4 x 2.
    Section s(2, 1, 8);
    s.bits[0] = 1;
    s.bits[1] = 2;
    ui::MemoryDC dc(4, 2, 0);
    auto at = [&](int x, int y) {
        const wxImage img = dc.ToImage();
        return std::vector<int>{img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)};
    };

    // No palette selected: the section's own table ({b 255 - i, g 7i, r i}).
    ASSERT_EQ(DrawScaledReplicate(&dc, 0, 0, 4, 2, 0, 0, 2, 1, true, s.handle, false, false, 1, 254, nullptr, nullptr),
              2);
    EXPECT_EQ(at(0, 0), (std::vector<int>{1, 7, 254}));
    EXPECT_EQ(at(3, 1), (std::vector<int>{2, 14, 253}));

    // A palette of three entries selected into the target: its colours.
    std::vector<uint8_t> mem(4 + 3 * 4);
    auto* lp = reinterpret_cast<gdi::LOGPALETTE*>(mem.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    auto* e = reinterpret_cast<gdi::PALETTEENTRY*>(mem.data() + 4);
    e[0] = {0, 0, 0, 0};
    e[1] = {200, 10, 20, 0};
    e[2] = {5, 150, 60, 0};
    gdi::HPALETTE pal = gdi::CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(SelectPalette(&dc, pal, false), nullptr);
    ASSERT_EQ(DrawScaledReplicate(&dc, 0, 0, 4, 2, 0, 0, 2, 1, true, s.handle, false, false, 1, 254, nullptr, nullptr),
              2);
    EXPECT_EQ(at(1, 1), (std::vector<int>{200, 10, 20}));
    EXPECT_EQ(at(2, 0), (std::vector<int>{5, 150, 60}));
    ASSERT_EQ(DrawScaledLinear(&dc, 0, 0, 4, 2, 0, 0, 2, 1, true, s.handle, nullptr, nullptr), 2);
    EXPECT_EQ(at(0, 0), (std::vector<int>{200, 10, 20}));  // first pixel of the run is the source pixel
    EXPECT_EQ(at(3, 0), (std::vector<int>{5, 150, 60}));   // last column repeats at the bitmap's edge
    EXPECT_EQ(SelectPalette(&dc, nullptr, false), pal);
    gdi::DeleteObject(pal);
}

TEST(ScaledDrawHandleDC, IndexedBitmapWithItsOwnPaletteDrawnOneToOne) {
    // The usual caller: an 8-bit bitmap's section and a palette made from its
    // colour table, selected into the view. At 1:1 the reducer copies the
    // pixels; a gamma-mapped palette changes the drawn colours accordingly.
    std::vector<RGBQUAD> colors(256);
    for (int i = 0; i < 256; ++i)
        colors[i] = RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), 0};
    CDIB dib(5, 3, 8, 256, colors.data(), nullptr, false, false, 0);
    ASSERT_NE(dib.GetBits(), nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) dib.GetScanLine(y)[x] = static_cast<uint8_t>(40 * y + 9 * x);
    gdi::HBITMAP section = dib.CreateHBITMAP();
    ASSERT_NE(section, nullptr);
    for (double gamma : {1.0, 2.2}) {
        SCOPED_TRACE(gamma);
        gdi::HPALETTE pal = dib.CreatePalette(gamma);
        ASSERT_NE(pal, nullptr);
        gdi::PALETTEENTRY entries[256];
        ASSERT_EQ(gdi::GetPaletteEntries(pal, 0, 256, entries), 256u);
        EXPECT_EQ(entries[100].peRed == colors[100].rgbRed && entries[100].peBlue == colors[100].rgbBlue,
                  gamma == 1.0);
        ui::MemoryDC dc(5, 3, 0);
        SelectPalette(&dc, pal, false);
        ASSERT_EQ(DrawScaledReduce(&dc, 0, 0, 5, 3, 0, 0, 5, 3, true, section, false, false, 1, 254, nullptr, nullptr,
                                   false, nullptr),
                  3);
        SelectPalette(&dc, nullptr, false);
        const wxImage img = dc.ToImage();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                uint8_t bgr[3];
                dib.GetPixel(bgr, x, y);
                const int index = std::find_if(colors.begin(), colors.end(),
                                               [&](const RGBQUAD& q) {
                                                   return q.rgbBlue == bgr[0] && q.rgbGreen == bgr[1] &&
                                                          q.rgbRed == bgr[2];
                                               }) -
                                  colors.begin();
                ASSERT_LT(index, 256);
                const gdi::PALETTEENTRY& e = entries[index];
                EXPECT_EQ((std::vector<int>{img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)}),
                          (std::vector<int>{e.peRed, e.peGreen, e.peBlue}))
                    << x << "," << y;
                if (gamma == 1.0) {
                    EXPECT_EQ(img.GetBlue(x, y), bgr[0]);
                }
            }
        gdi::DeleteObject(pal);
    }
    gdi::DeleteObject(section);
}

TEST(ScaledDrawHandleDC, ReducerHandsOverItsBufferAndRefusedHandlesDrawNothing) {
    Section s(4, 4, 24);
    ui::MemoryDC dc(8, 8, 0x00FF00);
    const std::vector<uint8_t> before = Pixels(dc);

    std::unique_ptr<uint8_t[]> kept;
    ASSERT_EQ(DrawScaledReduce(&dc, 0, 0, 2, 2, 0, 0, 4, 4, false, s.handle, false, false, 1, 254, nullptr, &kept,
                               true, nullptr),
              2);
    ASSERT_TRUE(kept);
    // Top-down source, 2 x 2 blocks: the first buffer row is the last drawn
    // row, built from memory rows 2 and 3.
    int sum = 0;
    for (int r = 2; r < 4; ++r)
        for (int c = 0; c < 2; ++c) sum += s.bits[r * 12 + c * 3];
    EXPECT_EQ(kept[0], sum >> 2);
    std::unique_ptr<uint8_t[]> notKept;
    EXPECT_EQ(DrawScaledReduce(&dc, 0, 0, 2, 2, 0, 0, 4, 4, false, s.handle, false, false, 1, 254, nullptr, &notKept,
                               false, nullptr),
              2);
    EXPECT_FALSE(notKept);

    ui::MemoryDC fresh(8, 8, 0x00FF00);
    gdi::HBITMAP gone;
    {
        Section t(4, 4, 24);
        gone = t.handle;
    }
    EXPECT_EQ(DrawScaledReplicate(&fresh, 0, 0, 8, 8, 0, 0, 4, 4, true, gone, false, false, 1, 254, nullptr, nullptr),
              0);
    EXPECT_EQ(DrawScaledLinear(&fresh, 0, 0, 8, 8, 0, 0, 4, 4, true, gone, nullptr, nullptr), 0);
    EXPECT_EQ(DrawScaledReduce(&fresh, 0, 0, 2, 2, 0, 0, 4, 4, true, gone, false, false, 1, 254, nullptr, &kept, true,
                               nullptr),
              0);
    EXPECT_TRUE(Pixels(fresh) == before);
}

}  // namespace
