#include "common/pimage/layers/layer_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/dib_archive.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

namespace fs = std::filesystem;

class LayerArchiveTest : public layer_test::ScratchFolderTest {
protected:
    CDIBPtr Make(int w, int h, int bpp, unsigned seed) {
        return layer_test::FillRandom(
            bpp == 8 ? factory->GetGrayDIB(w, h) : factory->GetDIB(w, h, bpp, 0, nullptr, nullptr, bpp == 16), seed);
    }
    static bool SamePixels(const CDIBPtr& a, const CDIBPtr& b) { return layer_test::SamePixels(a, b); }
};

TEST_F(LayerArchiveTest, DibRecordRoundTripsEveryArchivableFormat) {
    for (int bpp : {8, 16, 24, 32, 64}) {
        CDIBPtr dib = Make(13, 7, bpp, static_cast<unsigned>(bpp));
        const fs::path file = dir / ("one" + std::to_string(bpp));
        ASSERT_TRUE(WriteDIBArchiveFile(dib, file)) << bpp;
        EXPECT_EQ(fs::file_size(file), 20u + 7u * static_cast<std::uint64_t>(dib->GetStride()));
        CDIBPtr back = ReadDIBArchiveFile(file);
        ASSERT_TRUE(back) << bpp;
        EXPECT_TRUE(SamePixels(dib, back)) << bpp;
        if (bpp == 8) {
            EXPECT_EQ(back->GetPalette()[77].rgbGreen, 77);
        }
    }
    // An 8-bit colour-palette bitmap is not archived and leaves no file.
    RGBQUAD pal[256] = {};
    pal[1].rgbRed = 255;
    CDIBPtr palette = factory->GetDIB(4, 4, 8, 256, pal);
    std::ofstream(dir / "stale") << "old";
    EXPECT_FALSE(WriteDIBArchiveFile(palette, dir / "stale"));
    EXPECT_FALSE(fs::exists(dir / "stale"));
}

TEST_F(LayerArchiveTest, HostileDibRecordsAreRefused) {
    CDIBPtr dib = Make(10, 10, 24, 1);
    const fs::path good = dir / "good";
    ASSERT_TRUE(WriteDIBArchiveFile(dib, good));
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto patched = [&](int offset, std::int32_t value) {
        std::string b = bytes;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"truncated rows", bytes.substr(0, bytes.size() - 5)},
        {"truncated header", bytes.substr(0, 11)},
        {"empty", ""},
        {"huge height", patched(4, 1 << 19)},
        {"zero width", patched(0, 0)},
        {"negative height", patched(4, -10)},
        {"odd bit count", patched(8, 12)},
        {"stride below row", patched(12, 8)},
        {"16-bit not grey", patched(8, 16)},
    };
    for (const auto& [name, content] : cases) {
        const fs::path p = dir / "bad";
        std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
        EXPECT_FALSE(ReadDIBArchiveFile(p)) << name;
    }
    // A wider stored stride is skipped row by row.
    std::string wide;
    const std::int32_t hdr[5] = {2, 2, 24, 12, 0};
    wide.append(reinterpret_cast<const char*>(hdr), 20);
    wide.append("\x01\x02\x03\x04\x05\x06" "ABCDEF", 12);
    wide.append("\x11\x12\x13\x14\x15\x16" "ghijkl", 12);
    std::ofstream(dir / "wide", std::ios::binary) << wide;
    CDIBPtr w = ReadDIBArchiveFile(dir / "wide");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->GetScanLine(1)[0], 0x11);
    EXPECT_EQ(w->GetScanLine(1)[5], 0x16);
}

TEST_F(LayerArchiveTest, VisibleBlockIsStoredCroppedAndRestoredInPlace) {
    CDIBPtr image = factory->GetDIB(1000, 800, 32);
    for (int r = 0; r < 800; ++r) std::memset(image->GetScanLine(r), 0, static_cast<std::size_t>(image->GetStride()));
    for (int y = 50; y < 150; ++y)
        for (int x = 100; x < 200; ++x) {
            std::uint8_t* p = image->GetScanLine(799 - y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 9;
            p[3] = 255;
        }
    const LayerMatrix m = {2, 0, 0, 2, 10, -4};
    CEMLayerArchive archive(dir / "arch", image, {}, m, 1, 0);
    ASSERT_FALSE(archive.GetFileName().empty());
    ASSERT_EQ(archive.Write(true), 1);
    EXPECT_FALSE(archive.GetImage());
    EXPECT_EQ(archive.GetFlags(), 0u);
    // flags, transform, record of 100 x 100 x 32 bits, size, bounds, oversize
    EXPECT_EQ(fs::file_size(archive.GetFileName()), 4u + 24u + 20u + 100u * 400u + 8u + 16u + 4u);
    ASSERT_EQ(archive.Read(), 1);
    EXPECT_TRUE(archive.IsLoaded());
    EXPECT_EQ(archive.GetOversize(), 1);
    EXPECT_EQ(archive.GetReadTransform(), m);
    CDIBPtr back = archive.GetImage();
    ASSERT_TRUE(back);
    EXPECT_TRUE(SamePixels(image, back));
}

TEST_F(LayerArchiveTest, WholeImagesAndSmallCases) {
    // Fully transparent 32-bit image: written whole, read back unchanged.
    CDIBPtr clear = factory->GetDIB(30, 20, 32);
    for (int r = 0; r < 20; ++r) std::memset(clear->GetScanLine(r), 0, static_cast<std::size_t>(clear->GetStride()));
    clear->GetScanLine(3)[5] = 77;  // colour under zero alpha survives
    {
        CEMLayerArchive a(dir, clear, {}, kIdentityMatrix, 0, 0);
        ASSERT_EQ(a.Write(false), 1);
        EXPECT_EQ(fs::file_size(a.GetFileName()), 4u + 24u + 20u + 20u * 128u + 24u + 4u);
        ASSERT_EQ(a.Read(), 1);
        EXPECT_TRUE(SamePixels(clear, a.GetImage()));
    }
    // A 24-bit image is never cropped, even when mostly black.
    CDIBPtr rgb = factory->GetDIB(40, 10, 24);
    for (int r = 0; r < 10; ++r) std::memset(rgb->GetScanLine(r), 0, static_cast<std::size_t>(rgb->GetStride()));
    rgb->GetScanLine(0)[0] = 1;
    {
        CEMLayerArchive a(dir, rgb, {}, kIdentityMatrix, 0, 0);
        ASSERT_EQ(a.Write(false), 1);
        EXPECT_EQ(fs::file_size(a.GetFileName()), 4u + 24u + 20u + 10u * 120u + 24u + 4u);
    }
    // Flags 0: the flags and the oversize flag.
    fs::path deleted;
    {
        CEMLayerArchive a(dir, {}, {}, kIdentityMatrix, 0, 0);
        ASSERT_EQ(a.Write(false), 1);
        EXPECT_EQ(fs::file_size(a.GetFileName()), 8u);
        deleted = a.GetFileName();
    }
    EXPECT_FALSE(fs::exists(deleted)) << "the archive's file goes with it";
    // Mask only (flags 5): the image becomes a 1-bit placeholder of the mask's size.
    CDIBPtr mask = Make(17, 9, 8, 3);
    CEMLayerArchive a(dir, {}, mask, kIdentityMatrix, 0, 0);
    EXPECT_EQ(a.GetFlags(), 5u);
    ASSERT_EQ(a.Write(true), 1);
    ASSERT_EQ(a.Read(), 1);
    ASSERT_TRUE(a.GetImage());
    EXPECT_EQ(a.GetImage()->GetBitCount(), 1);
    EXPECT_EQ(a.GetImage()->GetWidth(), 17);
    EXPECT_TRUE(SamePixels(mask, a.GetMask()));
    // A copy of the archive's file reads the same state.
    CEMLayerArchive copy(dir, a.GetFileName());
    ASSERT_EQ(copy.Read(), 1);
    EXPECT_TRUE(SamePixels(mask, copy.GetMask()));
}

TEST_F(LayerArchiveTest, DamagedArchiveFilesFailWithoutLoading) {
    CDIBPtr image = Make(20, 20, 32, 5);
    CEMLayerArchive a(dir, image, Make(20, 20, 8, 6), kIdentityMatrix, 0, 0);
    ASSERT_EQ(a.Write(true), 1);
    const auto size = fs::file_size(a.GetFileName());
    for (std::uint64_t cut : {size - 1, size - 5, size / 2, std::uint64_t{3}, std::uint64_t{0}}) {
        fs::resize_file(a.GetFileName(), cut);
        EXPECT_EQ(a.Read(), 0) << cut;
        EXPECT_FALSE(a.IsLoaded());
    }
    // Bounds that put the crop outside the full image are refused.
    CDIBPtr part = factory->GetDIB(8, 8, 32);
    for (int r = 0; r < 8; ++r) std::memset(part->GetScanLine(r), 0, static_cast<std::size_t>(part->GetStride()));
    part->GetScanLine(7)[3] = 255;  // one visible pixel, top-left
    CEMLayerArchive b(dir, part, {}, kIdentityMatrix, 0, 0);
    ASSERT_EQ(b.Write(true), 1);
    {
        std::fstream f(b.GetFileName(), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(4 + 24 + 20 + 16 + 8);  // bounds.left after a 1 x 1 record
        const std::int32_t left = 1000;
        f.write(reinterpret_cast<const char*>(&left), 4);
    }
    EXPECT_EQ(b.Read(), 0);
    // No temporary file (folder cannot be made): writes and reads answer 0.
    std::ofstream(dir / "plainfile") << "x";
    CEMLayerArchive c(dir / "plainfile" / "sub", image, {}, kIdentityMatrix, 0, 0);
    EXPECT_TRUE(c.GetFileName().empty());
    EXPECT_EQ(c.Write(false), 0);
    EXPECT_EQ(c.Read(), 0);
    EXPECT_TRUE(c.GetImage());
}

}  // namespace
