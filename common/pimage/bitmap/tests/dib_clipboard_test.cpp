// Bitmaps of clipboard pictures: packed bitmaps and BMP files with their
// masks and row orders, and bytes that do not describe a bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_clipboard.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"

namespace {

using dib_test::FactoryTest;

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A packed bitmap of w x h at bpp with `extra` bytes (masks) after the
// header; rows filled with `fill`; optionally a 14-byte BMP file header.
std::vector<std::uint8_t> Packed(int w, int h, int bpp, std::uint32_t compression, std::vector<std::uint32_t> masks,
                                 bool file, std::uint8_t fill = 0) {
    const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    const std::size_t head = file ? 14 : 0;
    std::vector<std::uint8_t> b(head + 40 + 4 * masks.size() + stride * static_cast<std::size_t>(std::abs(h)), fill);
    std::memset(b.data(), 0, head + 40 + 4 * masks.size());
    if (file) {
        b[0] = 'B';
        b[1] = 'M';
        Put32(b, 10, static_cast<std::uint32_t>(14 + 40 + 4 * masks.size()));
    }
    Put32(b, head, 40);
    Put32(b, head + 4, static_cast<std::uint32_t>(w));
    Put32(b, head + 8, static_cast<std::uint32_t>(h));
    b[head + 12] = 1;
    b[head + 14] = static_cast<std::uint8_t>(bpp);
    Put32(b, head + 16, compression);
    for (std::size_t i = 0; i < masks.size(); ++i) Put32(b, head + 40 + 4 * i, masks[i]);
    return b;
}

TEST_F(FactoryTest, SixteenBitMasksBecomeFiveFiveFive) {
    const std::uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
    EXPECT_EQ(BitfieldPixelTo555(0x07E0, masks565), 0x03E0);  // pure green
    EXPECT_EQ(BitfieldPixelTo555(0xF800, masks565), 0x7C00);
    const std::uint32_t none[3] = {0, 0x07E0, 0x001F};
    EXPECT_EQ(BitfieldPixelTo555(0x00F8, none), BitfieldPixelTo555(0x00F8, std::vector<std::uint32_t>{0xFF, 0xFF, 0xFF}.data()));

    auto bytes = Packed(2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, false);
    const std::size_t px = 40 + 12;
    bytes[px] = 0xE0;  // green
    bytes[px + 1] = 0x07;
    const CDIBPtr dib = DIBFromClipboardBitmap(bytes.data(), bytes.size(), 0);
    ASSERT_FALSE(dib.IsEmpty());
    EXPECT_EQ(dib->GetPixelFormat(), kDIB_RGB555);
    std::uint16_t v;
    std::memcpy(&v, dib->GetScanLine(0), 2);
    EXPECT_EQ(v, 0x03E0);
}

TEST_F(FactoryTest, FilesRowOrderAndThirtyTwoBits) {
    // A top-down BMP file: its first stored row is the top row.
    auto bmp = Packed(1, -2, 24, 0, {}, true);
    bmp[14 + 40] = 11;      // top row, blue
    bmp[14 + 40 + 4] = 22;  // bottom row
    const CDIBPtr dib = DIBFromClipboardBitmap(bmp.data(), bmp.size(), 0);
    ASSERT_FALSE(dib.IsEmpty());
    EXPECT_EQ(dib->GetScanLine(1)[0], 11);
    EXPECT_EQ(dib->GetScanLine(0)[0], 22);

    // 32-bit with masks in the order R, G, B: channels land as B, G, R, A.
    auto rgba = Packed(1, 1, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, false);
    rgba[52] = 10;  // red
    rgba[53] = 20;
    rgba[54] = 30;  // blue
    rgba[55] = 40;
    for (int keep : {0, 1}) {
        const CDIBPtr out = DIBFromClipboardBitmap(rgba.data(), rgba.size(), keep);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetBitCount(), keep ? 32 : 24);
        const std::uint8_t* p = out->GetScanLine(0);
        EXPECT_EQ(p[0], 30);
        EXPECT_EQ(p[2], 10);
        if (keep) {
            EXPECT_EQ(p[3], 40);
        }
    }
}

TEST_F(FactoryTest, BytesThatAreNoBitmapAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"too short", std::vector<std::uint8_t>(20, 0)},
        {"rows missing", [] {
             auto b = Packed(100, 100, 24, 0, {}, false);
             b.resize(1000);
             return b;
         }()},
        {"pixel offset past the end", [] {
             auto b = Packed(2, 2, 24, 0, {}, true);
             Put32(b, 10, 0x7FFFFFFF);
             return b;
         }()},
        {"huge width", [] {
             auto b = Packed(4, 1, 8, 0, {}, false);
             Put32(b, 4, 1u << 30);
             return b;
         }()},
        {"compressed", Packed(2, 2, 8, 1, {}, false)},
        {"masks missing", [] {
             auto b = Packed(1, 1, 16, 3, {}, false);
             b.resize(41);
             return b;
         }()},
        {"depth 2", Packed(2, 2, 2, 0, {}, false)},
    };
    for (const Case& c : cases) EXPECT_TRUE(DIBFromClipboardBitmap(c.bytes.data(), c.bytes.size(), 0).IsEmpty()) << c.what;
}

TEST_F(FactoryTest, DecodedPicturesKeepAlphaOnlyWhenAsked) {
    const std::uint8_t top[8] = {1, 2, 3, 100, 4, 5, 6, 200};
    std::vector<std::uint8_t> rows(top, top + 8);
    rows.insert(rows.end(), {7, 8, 9, 255, 10, 11, 12, 255});  // bottom row
    const CDIBPtr kept = DIBFromClipboardPicture(rows.data(), 2, 2, true, 1);
    ASSERT_FALSE(kept.IsEmpty());
    EXPECT_EQ(kept->GetBitCount(), 32);
    EXPECT_EQ(kept->GetScanLine(1)[3], 100);  // the top row is memory row 1
    EXPECT_EQ(DIBFromClipboardPicture(rows.data(), 2, 2, true, 0)->GetBitCount(), 24);
    EXPECT_EQ(DIBFromClipboardPicture(rows.data(), 2, 2, false, 1)->GetBitCount(), 24);
}

}  // namespace
