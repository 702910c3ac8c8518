// The three bitmap scalers on small hand-made bitmaps (no device needed).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/pimage/filters/resize/scaled_bits.h"
#include "common/pimage/filters/tests/scaled_bits_fixture.h"

namespace {

using scaled_bits_test::Bmp;
using scaled_bits_test::RefusedCase;

// Pixel (x, y) of the output as it appears on screen (y from the top).
const uint8_t* OutPx(const ScaledOutput& o, int x, int y) {
    const int h = o.Header.biHeight < 0 ? -o.Header.biHeight : o.Header.biHeight;
    const int memRow = o.Header.biHeight < 0 ? y : h - 1 - y;
    return o.Bits + static_cast<size_t>(memRow) * o.Stride + x * 3;
}

TEST(ScaledBits, RunTables) {
    struct Case {
        int larger, smaller;
        std::vector<int> runs;
    } cases[] = {{10, 3, {3, 3, 4}}, {7, 7, {1, 1, 1, 1, 1, 1, 1}}, {5, 2, {2, 3}}, {25, 10, {2, 3, 2, 3, 2, 3, 2, 3, 2, 3}}};
    for (const Case& c : cases) {
        auto t = BuildRunTable(c.larger, c.smaller);
        int total = 0;
        for (int i = 0; i < c.smaller; ++i) {
            EXPECT_EQ(t[i], c.runs[i]) << c.larger << "/" << c.smaller << " slot " << i;
            total += t[i];
        }
        EXPECT_EQ(total, c.larger);
        EXPECT_EQ(t[c.smaller], 0);  // the spare entry
    }
}

TEST(ScaledBits, ClipOverlay) {
    struct Case {
        uint8_t in[3], out[3];  // red, green, blue
    } cases[] = {
        {{255, 255, 0}, {255, 85, 0}},      // two highlights (the zero is ignored: highlights win)
        {{255, 255, 255}, {255, 0, 0}},     // all clipped: pure red
        {{0, 0, 0}, {0, 255, 0}},           // all shadows: pure green
        {{90, 1, 200}, {60, 85, 133}},      // one shadow: f = 1/3
        {{100, 120, 140}, {100, 120, 140}}, // untouched
    };
    for (const Case& c : cases) {
        uint8_t r = c.in[0], g = c.in[1], b = c.in[2];
        ApplyClipOverlay(r, g, b, 1, 254);
        EXPECT_EQ(r, c.out[0]);
        EXPECT_EQ(g, c.out[1]);
        EXPECT_EQ(b, c.out[2]);
    }
}

TEST(ScaledBits, FetchDecodesEveryLayout) {
    RGBQUAD pal[256]{};
    pal[1] = {10, 20, 30, 0};
    pal[5] = {50, 60, 70, 0};
    pal[200] = {1, 2, 3, 0};
    const uint8_t one[] = {0x40};          // column 1 set
    const uint8_t four[] = {0x15};         // left 1, right 5
    const uint8_t eight[] = {0, 200};
    const uint8_t r555[] = {0, 0, 0x21, 0x7C};  // v = 0x7C21: r 31, g 1, b 1
    const uint8_t b32[] = {0, 0, 0, 0, 9, 8, 7, 6};
    struct Case {
        int bpp;
        const uint8_t* bits;
        int column;
        uint8_t bgr[3];
    } cases[] = {{1, one, 1, {10, 20, 30}}, {1, one, 0, {0, 0, 0}},  {4, four, 0, {10, 20, 30}},
                 {4, four, 1, {50, 60, 70}}, {8, eight, 1, {1, 2, 3}}, {16, r555, 1, {8, 8, 248}},
                 {15, r555, 1, {8, 8, 248}}, {32, b32, 1, {9, 8, 7}}};
    for (const Case& c : cases) {
        const uint8_t* p = nullptr;
        uint8_t scratch[3];
        FetchPixelBGR(c.bpp, pal, c.bits, c.column, 0, 8, &p, scratch);
        EXPECT_EQ(p[0], c.bgr[0]) << c.bpp;
        EXPECT_EQ(p[1], c.bgr[1]) << c.bpp;
        EXPECT_EQ(p[2], c.bgr[2]) << c.bpp;
    }
}

TEST(ScaledBits, ReduceAtOneToOneCopiesEveryLayoutButOneBit) {
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    for (int bpp : {4, 8, 16, 24, 32}) {
        Bmp b(5, 3, bpp);
        for (size_t i = 0; i < b.bits.size(); ++i) b.bits[i] = static_cast<uint8_t>(i * 37 + 11) & 0x7F;
        for (bool bottomUp : {true, false}) {
            ScaledOutput o;
            ASSERT_TRUE(ScaleBitsReduce(5, 3, &b.h, b.bits.data(), pal, 0, 0, 5, 3, bottomUp, {}, nullptr, nullptr, o));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    const int memRow = bottomUp ? 2 - y : y;  // the picture keeps its orientation
                    const uint8_t* want;
                    uint8_t scratch[3];
                    FetchPixelBGR(bpp, pal, b.bits.data(), x, memRow, b.stride, &want, scratch);
                    const uint8_t* got = OutPx(o, x, y);
                    ASSERT_EQ(std::memcmp(got, want, 3), 0) << bpp << " " << x << "," << y << " bu " << bottomUp;
                }
        }
    }
}

TEST(ScaledBits, ReduceAveragesTheTopLeftBlockOfEachCell) {
    // Factor 10: the top-left 8 x 8 of each 10 x 10 cell; factor 3: 2 x 2.
    for (int factor : {10, 3}) {
        const int n = factor == 10 ? 8 : 2;
        Bmp b(2 * factor, 2 * factor, 24);
        // Cells in memory order: a checkerboard of 80 and 120 (mean 100) in
        // each cell's first n x n pixels, 250 in the rest of the cell.
        for (int m = 0; m < 2 * factor; ++m)
            for (int x = 0; x < 2 * factor; ++x) {
                const int cx = x % factor, cy = m % factor;
                const bool inBlock = cx < n && cy < n;
                const uint8_t v = inBlock ? static_cast<uint8_t>(((cx + cy) % 2) ? 120 : 80) : 250;
                std::memset(&b.bits[static_cast<size_t>(m) * b.stride + x * 3], v, 3);
            }
        // Without the bottom-up switch the rectangle starts at memory row 0;
        // destination row Y averages from memory row Y * factor on.
        ScaledOutput o;
        ASSERT_TRUE(ScaleBitsReduce(2, 2, &b.h, b.bits.data(), nullptr, 0, 0, 2 * factor, 2 * factor, false, {},
                                    nullptr, nullptr, o));
        for (int Y = 0; Y < 2; ++Y)
            for (int X = 0; X < 2; ++X) {
                const uint8_t* p = o.Bits + static_cast<size_t>(1 - Y) * o.Stride + X * 3;
                EXPECT_EQ(p[0], 100) << factor << " " << X << "," << Y;
            }
    }
}

TEST(ScaledBits, OneBitAtOneToOneIsSmoothedAndLastRowUsesOneLine) {
    RGBQUAD pal[256]{};
    pal[1] = {255, 255, 255, 0};
    Bmp b(4, 2, 1);
    // Memory row 0: 1 0 1 1; memory row 1: 0 0 0 1.
    b.bits[0] = 0xB0;
    b.bits[static_cast<size_t>(b.stride)] = 0x10;
    ScaledOutput o;
    ASSERT_TRUE(ScaleBitsReduce(4, 2, &b.h, b.bits.data(), pal, 0, 0, 4, 2, false, {}, nullptr, nullptr, o));
    // Produced row 0 (memory row 0 with row 1 below) is the buffer's last row.
    const uint8_t* row0 = o.Bits + static_cast<size_t>(1) * o.Stride;
    const int want0[4] = {(255 + 0 + 0 + 0) / 4, (0 + 255 + 0 + 0) / 4, (255 + 255 + 0 + 255) / 4,
                          (255 + 0 + 255 + 0) / 4};  // column 4 is the padding bit 0
    for (int x = 0; x < 4; ++x) EXPECT_EQ(row0[x * 3], want0[x]) << x;
    const uint8_t* row1 = o.Bits;  // last destination row: two samples of memory row 1
    const int want1[4] = {0, 0, 127, 127};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(row1[x * 3], want1[x]) << x;
}

TEST(ScaledBits, LinearMagnification) {
    Bmp b(3, 1, 24);
    b.Set24(0, 0, 0, 0, 0);
    b.Set24(1, 0, 255, 255, 255);
    b.Set24(2, 0, 100, 100, 100);
    // x4 of the first two pixels: 0 63 127 191, then the second pixel's block
    // interpolates towards the column outside the rectangle.
    ScaledOutput o;
    ASSERT_TRUE(ScaleBitsLinear(8, 1, &b.h, b.bits.data(), nullptr, 0, 0, 2, 1, true, nullptr, nullptr, o));
    const int want[8] = {0, 63, 127, 191, 255, 216, 177, 138};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(OutPx(o, x, 0)[0], want[x]) << x;
    // At the bitmap's right edge the last column repeats.
    ScaledOutput e;
    ASSERT_TRUE(ScaleBitsLinear(4, 1, &b.h, b.bits.data(), nullptr, 2, 0, 1, 1, true, nullptr, nullptr, e));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(OutPx(e, x, 0)[1], 100) << x;

    // Vertically: two rows 0 (top) and 200 (bottom), x2.
    Bmp v(1, 2, 24);
    v.Set24(0, 0, 0, 0, 0);
    v.Set24(0, 1, 200, 200, 200);
    ScaledOutput w;
    ASSERT_TRUE(ScaleBitsLinear(1, 4, &v.h, v.bits.data(), nullptr, 0, 0, 1, 2, true, nullptr, nullptr, w));
    // Memory order is bottom first: 200, then halfway to 0, 0, then the
    // listed extra row (the last memory row again) keeps 0.
    const int wantV[4] = {0, 0, 100, 200};
    for (int y = 0; y < 4; ++y) EXPECT_EQ(OutPx(w, 0, y)[0], wantV[y]) << y;
}

TEST(ScaledBits, ReplicateBlocksOverlayAndGamma) {
    Bmp b(2, 1, 24);
    b.Set24(0, 0, 10, 20, 30);
    b.Set24(1, 0, 0, 255, 255);  // red 255, green 255, blue 0
    CGammaTable gamma;
    gamma.channelTable[10] = 11;
    ScaledOutput o;
    ClipOverlay ov{true, false, 1, 254};
    ASSERT_TRUE(ScaleBitsReplicate(5, 2, &b.h, b.bits.data(), nullptr, 0, 0, 2, 1, true, ov, &gamma, nullptr, o));
    // Column runs 2 and 3, two rows.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(OutPx(o, x, y)[0], 11);  // blue 10 through the gamma table
            EXPECT_EQ(OutPx(o, x, y)[2], 30);
        }
        for (int x = 2; x < 5; ++x) {
            EXPECT_EQ(OutPx(o, x, y)[2], 255);
            EXPECT_EQ(OutPx(o, x, y)[1], 85);
            EXPECT_EQ(OutPx(o, x, y)[0], 0);
        }
    }
}

TEST(ScaledBits, ColourTransformSeesTheFinishedBuffer) {
    struct Invert : CBGRBufferTransform {
        mutable int calls = 0;
        void TransformBGRBuffer(int rows, int width, int stride, uint8_t* bits) const override {
            ++calls;
            for (int r = 0; r < rows; ++r)
                for (int i = 0; i < width * 3; ++i) bits[r * stride + i] = 255 - bits[r * stride + i];
        }
    };
    auto inv = std::make_shared<Invert>();
    Bmp b(1, 1, 24);
    b.Set24(0, 0, 1, 2, 3);
    ScaledOutput o;
    ASSERT_TRUE(ScaleBitsLinear(3, 2, &b.h, b.bits.data(), nullptr, 0, 0, 1, 1, true, nullptr, inv, o));
    EXPECT_EQ(inv->calls, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(OutPx(o, x, y)[2], 252);
}

TEST(ScaledBits, RefusedArgumentsDrawNothing) {
    Bmp b(4, 4, 24);
    Bmp pal8(4, 4, 8);
    for (const RefusedCase& c : scaled_bits_test::RefusedCases(b, pal8)) {
        ScaledOutput o;
        EXPECT_FALSE(ScaleBitsReduce(c.dw, c.dh, c.h, c.bits, nullptr, c.sx, c.sy, c.sw, c.sh, true, {}, nullptr,
                                     nullptr, o))
            << c.name;
        EXPECT_FALSE(ScaleBitsReplicate(c.dw * 2, c.dh * 2, c.h, c.bits, nullptr, c.sx, c.sy, c.sw, c.sh, true, {},
                                        nullptr, nullptr, o))
            << c.name;
    }
    ScaledOutput o;
    EXPECT_FALSE(ScaleBitsLinear(2, 2, &b.h, b.bits.data(), nullptr, 0, 0, 4, 4, true, nullptr, nullptr, o))
        << "linear reduction";
    // A destination width whose 24-bit row size wraps the int range round to
    // a few bytes must be refused, not given a 4-byte row.
    EXPECT_FALSE(ScaleBitsReplicate(357913942, 1, &b.h, b.bits.data(), nullptr, 0, 0, 4, 1, true, {}, nullptr,
                                    nullptr, o));
    EXPECT_FALSE(ScaleBitsLinear(4, 357913942, &b.h, b.bits.data(), nullptr, 0, 0, 4, 4, true, nullptr, nullptr, o));
    // Likewise a header whose width wraps the source row size.
    BITMAPINFOHEADER wide = b.h;
    wide.biWidth = 134217729;  // x 32 bits wraps to a 4-byte row
    wide.biBitCount = 32;
    EXPECT_FALSE(ScaleBitsReduce(1, 1, &wide, b.bits.data(), nullptr, 0, 0, 1, 1, true, {}, nullptr, nullptr, o));
}

}  // namespace
