// Bitmaps over DIB sections, pixel access and the Windows interchange forms.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "platform/system/memory.h"
#include "platform/ui/gdi/gdi.h"

namespace {

// A BITMAPINFO with room for a full colour table.
struct Info {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
    Info(int width, int height, int bpp) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<sys::WORD>(bpp);
        // Distinct, non-grey entries.
        for (int i = 0; i < 256; ++i)
            colors[i] = RGBQUAD{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7 + 3),
                                static_cast<std::uint8_t>(255 - i), 0};
    }
    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// The colour every test image has at (x, y), y from the top.
RGBQUAD Expected(const Info& info, int x, int y) {
    const int bpp = info.header.biBitCount;
    if (bpp <= 8) return info.colors[(x + 2 * y) % (1 << bpp)];
    const auto b = static_cast<std::uint8_t>(10 * x + 1);
    const auto g = static_cast<std::uint8_t>(20 * y + 2);
    const auto r = static_cast<std::uint8_t>(100 + x + y);
    return RGBQUAD{b, g, r, static_cast<std::uint8_t>(bpp == 32 ? 200 + y : 255)};
}

// Writes the test image into bottom-up DWORD-aligned rows.
void Paint(const Info& info, std::uint8_t* bits) {
    const int w = info.header.biWidth, h = info.header.biHeight, bpp = info.header.biBitCount;
    const std::size_t stride = static_cast<std::size_t>(DIBPackedStride(w, bpp));
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bits + static_cast<std::size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const int index = (x + 2 * y) % (bpp <= 8 ? (1 << bpp) : 1);
            const RGBQUAD c = Expected(info, x, y);
            switch (bpp) {
                case 1: if (index) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8)); break;
                case 4: row[x / 2] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4); break;
                case 8: row[x] = static_cast<std::uint8_t>(index); break;
                case 24: row[3 * x] = c.rgbBlue; row[3 * x + 1] = c.rgbGreen; row[3 * x + 2] = c.rgbRed; break;
                case 32: std::memcpy(row + 4 * x, &c, 4); break;
            }
        }
    }
}

gdi::HBITMAP MakeSection(const Info& info, void** bitsOut = nullptr) {
    void* bits = nullptr;
    gdi::HBITMAP h = gdi::CreateDIBSection(nullptr, info.get(), gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (h) Paint(info, static_cast<std::uint8_t*>(bits));
    if (bitsOut) *bitsOut = bits;
    return h;
}

bool Alive(gdi::HBITMAP h) { return gdi::GetObjectType(h) == gdi::OBJ_BITMAP; }

void ExpectImage(const CDIB& dib, const Info& info) {
    ASSERT_EQ(dib.GetWidth(), info.header.biWidth);
    ASSERT_EQ(dib.GetHeight(), info.header.biHeight);
    for (int y = 0; y < dib.GetHeight(); ++y) {
        for (int x = 0; x < dib.GetWidth(); ++x) {
            std::uint8_t px[4];
            dib.GetPixelColor(px, x, y);
            const RGBQUAD e = Expected(info, x, y);
            EXPECT_EQ(px[0], e.rgbBlue) << x << "," << y;
            EXPECT_EQ(px[1], e.rgbGreen) << x << "," << y;
            EXPECT_EQ(px[2], e.rgbRed) << x << "," << y;
            EXPECT_EQ(px[3], e.rgbReserved == 0 ? 255 : e.rgbReserved) << x << "," << y;
        }
    }
}

class DIBSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        factory = GetDIBFactory();
        DIBSetDebugSink([](const std::string&) {});
        factory->ClearAllocationFailed();
        live = gdi::LiveObjectCount();
    }
    void TearDown() override {
        DIBSetDebugSink(nullptr);
        DIBSetAllocationLimit(SIZE_MAX);
        EXPECT_EQ(factory->RegisteredBufferCount(), 0u);
        factory.reset();
        DestroyDIBFactory();
        EXPECT_EQ(gdi::LiveObjectCount(), live) << "a section or DC leaked";
    }
    std::shared_ptr<CDIBFactory> factory;
    std::size_t live = 0;
};

TEST_F(DIBSectionTest, EveryDepthThroughASectionKeepsPixelsAndColours) {
    struct Case { int bpp; int width; int height; };
    const Case cases[] = {{1, 11, 3}, {4, 5, 3}, {8, 3, 4}, {24, 3, 2}, {32, 3, 2}, {32, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
        Info info(c.width, c.height, c.bpp);
        void* sectionBits = nullptr;
        gdi::HBITMAP h = MakeSection(info, &sectionBits);
        ASSERT_NE(h, nullptr);
        CDIBPtr dib = factory->GetDIBFromHBITMAP(h);
        ASSERT_FALSE(dib.IsEmpty());
        EXPECT_EQ(dib->GetBitCount(), c.bpp);
        ExpectImage(*dib, info);
        if (c.bpp <= 8) {
            // The whole table of the depth came over.
            ASSERT_EQ(dib->GetPaletteSize(), 1 << c.bpp);
            EXPECT_EQ(std::memcmp(dib->GetPalette(), info.colors, 4u << c.bpp), 0);
            EXPECT_EQ(dib->GetPixelFormat(), 0x80u | static_cast<unsigned>(c.bpp));
        }
        if (c.bpp == 32) {
            // Copied into 16-byte aligned rows; the section is gone.
            EXPECT_EQ(dib->GetInfo()->bmiHeader.biCompression, kDIBCompressionAligned32);
            EXPECT_NE(dib->GetBits(), sectionBits);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(dib->GetBits()) % 16, 0u);
            EXPECT_EQ(dib->RowsPadded(), c.width % 4 != 0);
            EXPECT_EQ(dib->GetHBitmap(), nullptr);
            EXPECT_FALSE(Alive(h));
        } else {
            // In place: the bitmap holds the section and its memory.
            EXPECT_EQ(dib->GetBits(), sectionBits);
            EXPECT_EQ(dib->GetHBitmap(), h);
            EXPECT_TRUE(Alive(h));
            dib.Release();
            EXPECT_FALSE(Alive(h)) << "the owned section was not deleted";
        }
    }
}

TEST_F(DIBSectionTest, SectionOwnership) {
    Info info(3, 2, 8);
    // The same section twice: one bitmap, deleted once.
    gdi::HBITMAP h = MakeSection(info);
    CDIBPtr a = factory->GetDIBFromHBITMAP(h);
    CDIBPtr b = factory->GetDIBFromHBITMAP(h);
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_EQ(a.Get(), b.Get());
    a.Release();
    EXPECT_TRUE(Alive(h));
    b.Release();
    EXPECT_FALSE(Alive(h));

    // A bitmap that gave up its memory leaves the section to its owner.
    h = MakeSection(info);
    {
        CDIB kept(CDIB::FromHBitmapTag{}, h, true);
        kept.ReleaseOwnership();
    }
    EXPECT_TRUE(Alive(h));
    EXPECT_TRUE(gdi::DeleteObject(h));

    // 32 bpp without the delete flag: copied, the section stays.
    Info info32(3, 2, 32);
    h = MakeSection(info32);
    {
        CDIB copy(CDIB::FromHBitmapTag{}, h, false);
        ExpectImage(copy, info32);
    }
    EXPECT_TRUE(Alive(h));

    // 32 bpp whose memory a registered bitmap uses: the factory leaves it alone.
    gdi::DIBSECTION ds{};
    ASSERT_EQ(gdi::GetObject(h, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    auto* header = reinterpret_cast<BITMAPINFO*>(DIBAllocArray(sizeof(BITMAPINFOHEADER)));
    std::memcpy(header, &ds.dsBmih, sizeof(BITMAPINFOHEADER));
    CDIBPtr over(new CDIB(CDIB::AdoptTag{}, header, static_cast<std::uint8_t*>(ds.dsBm.bmBits)));
    over->ReleaseOwnership();
    over = factory->RegisterDIB(over);
    CDIBPtr fromSection = factory->GetDIBFromHBITMAP(h);
    ASSERT_FALSE(fromSection.IsEmpty());
    EXPECT_NE(fromSection.Get(), over.Get());
    EXPECT_TRUE(Alive(h));
    fromSection.Release();
    over.Release();
    EXPECT_TRUE(gdi::DeleteObject(h));
}

TEST_F(DIBSectionTest, NullStaleAndBusyHandles) {
    EXPECT_TRUE(factory->GetDIBFromHBITMAP(nullptr).IsEmpty());
    Info info(3, 2, 4);
    gdi::HBITMAP h = MakeSection(info);
    ASSERT_TRUE(gdi::DeleteObject(h));
    EXPECT_TRUE(factory->GetDIBFromHBITMAP(h).IsEmpty());
    EXPECT_TRUE(factory->GetDIBFromHBITMAP(reinterpret_cast<gdi::HBITMAP>(0x51)).IsEmpty());
    EXPECT_FALSE(factory->HasAllocationFailed()) << "an unreadable handle is not out of memory";
    CDIB empty(CDIB::FromHBitmapTag{}, h, true);
    EXPECT_EQ(empty.GetInfo(), nullptr);
    EXPECT_EQ(empty.GetBits(), nullptr);
    EXPECT_EQ(PackedDIBFromHBITMAP(h), nullptr);
    EXPECT_EQ(PackedDIBFromHBITMAP(nullptr), nullptr);

    // A section another DC holds still gives its colour table.
    h = MakeSection(info);
    gdi::HDC dc = gdi::CreateCompatibleDC(nullptr);
    gdi::HGDIOBJ old = gdi::SelectObject(dc, h);
    {
        CDIB dib(CDIB::FromHBitmapTag{}, h, false);
        EXPECT_EQ(std::memcmp(dib.GetPalette(), info.colors, 64), 0);
        dib.ReleaseOwnership();
    }
    gdi::SelectObject(dc, old);
    gdi::DeleteDC(dc);
    EXPECT_TRUE(gdi::DeleteObject(h));
}

TEST_F(DIBSectionTest, FailedCopyKeepsTheSection) {
    Info info(64, 64, 32);
    gdi::HBITMAP h = MakeSection(info);
    DIBSetAllocationLimit(1024);
    EXPECT_TRUE(factory->GetDIBFromHBITMAP(h).IsEmpty());
    EXPECT_TRUE(factory->HasAllocationFailed());
    EXPECT_TRUE(Alive(h)) << "pixels were lost";
    DIBSetAllocationLimit(SIZE_MAX);
    EXPECT_FALSE(factory->GetDIBFromHBITMAP(h).IsEmpty());
    EXPECT_FALSE(Alive(h));
}

TEST_F(DIBSectionTest, WindowsFormsRoundTrip) {
    struct Case { int bpp; int width; int height; };
    const Case cases[] = {{1, 11, 3}, {4, 5, 3}, {8, 3, 4}, {24, 3, 2}, {32, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
        Info info(c.width, c.height, c.bpp);
        std::vector<std::uint8_t> packed(static_cast<std::size_t>(DIBPackedStride(c.width, c.bpp)) * c.height);
        Paint(info, packed.data());
        const int entries = c.bpp <= 8 ? 1 << c.bpp : 0;
        CDIBPtr dib = factory->GetDIB(c.width, c.height, c.bpp, entries, entries ? info.colors : nullptr);
        ASSERT_FALSE(dib.IsEmpty());
        for (int row = 0; row < c.height; ++row)
            std::memcpy(dib->GetScanLine(row), packed.data() + row * (packed.size() / c.height),
                        packed.size() / c.height);
        ExpectImage(*dib, info);

        // Packed copies: DWORD-aligned rows whatever the bitmap's stride.
        ASSERT_EQ(dib->GetPackedImageSize(), packed.size());
        std::uint8_t* copy = dib->CopyPackedBits();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::memcmp(copy, packed.data(), packed.size()), 0);
        DIBFreeArray(copy);
        EXPECT_EQ(dib->CopyBitsTo(nullptr), 0);

        // Section: same pixels, same colour table.
        gdi::HBITMAP h = dib->CreateHBITMAP();
        ASSERT_NE(h, nullptr);
        gdi::DIBSECTION ds{};
        ASSERT_EQ(gdi::GetObject(h, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
        EXPECT_EQ(ds.dsBm.bmWidthBytes * c.height, static_cast<int>(packed.size()));
        EXPECT_EQ(std::memcmp(ds.dsBm.bmBits, packed.data(), packed.size()), 0);

        // Packed block from the section: BI_RGB, table, pixels; section unchanged.
        HGLOBAL block = PackedDIBFromHBITMAP(h);
        ASSERT_NE(block, nullptr);
        const auto* bh = static_cast<const BITMAPINFOHEADER*>(block);
        EXPECT_EQ(bh->biCompression, sys::BI_RGB);
        EXPECT_EQ(bh->biWidth, c.width);
        const auto* base = static_cast<const std::uint8_t*>(block);
        EXPECT_EQ(std::memcmp(base + 40, info.colors, 4u * entries), 0);
        EXPECT_EQ(std::memcmp(base + 40 + 4 * entries, packed.data(), packed.size()), 0);
        EXPECT_GE(sys::GlobalSize(block), 40 + 4u * entries + packed.size());
        EXPECT_TRUE(Alive(h));
        CDIBPtr fromBlock = factory->GetDIBFromHGLOBAL(block, true);
        ASSERT_FALSE(fromBlock.IsEmpty());
        ExpectImage(*fromBlock, info);
        sys::GlobalFree(block);
        fromBlock.Release();
        CDIBPtr back = factory->GetDIBFromHBITMAP(h);
        ASSERT_FALSE(back.IsEmpty());
        ExpectImage(*back, info);
        back.Release();
        EXPECT_FALSE(Alive(h));  // owned, or copied and deleted

        // Global block from the bitmap, read back.
        HGLOBAL own = dib->CreateHGLOBAL();
        ASSERT_NE(own, nullptr);
        EXPECT_NE(static_cast<const BITMAPINFOHEADER*>(own)->biCompression, kDIBCompressionAligned32);
        CDIBPtr again = factory->GetDIBFromHGLOBAL(own, false);
        ASSERT_FALSE(again.IsEmpty());
        ExpectImage(*again, info);
    }
}

TEST_F(DIBSectionTest, StripedBitmapsGoOutPacked) {
    DIBSetAllocationLimit(8 * 1024 * 1024 - 1);
    factory->m_stripsAllowed = 1;
    CDIBPtr dib = factory->GetDIB(1000, 1100, 64);
    factory->m_stripsAllowed = 0;
    ASSERT_TRUE(dib && dib->IsStriped());
    for (int row = 0; row < dib->GetHeight(); ++row)
        std::memset(dib->GetScanLine(row), row & 0xFF, 8000);
    EXPECT_EQ(dib->CopyPackedBits(), nullptr);
    DIBSetAllocationLimit(SIZE_MAX);
    std::vector<std::uint8_t> out(dib->GetPackedImageSize());
    ASSERT_EQ(dib->CopyBitsTo(out.data()), 1);
    EXPECT_EQ(out[600 * 8000 + 5], 600 & 0xFF);  // second strip
    gdi::HBITMAP h = dib->CreateHBITMAP();
    ASSERT_NE(h, nullptr);
    gdi::DIBSECTION ds{};
    ASSERT_EQ(gdi::GetObject(h, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(std::memcmp(ds.dsBm.bmBits, out.data(), out.size()), 0);
    EXPECT_TRUE(gdi::DeleteObject(h));
}

TEST_F(DIBSectionTest, SinglePixels) {
    // Outside the bitmap: black; raw outputs untouched.
    CDIBPtr rgb = factory->GetDIB(2, 2, 24);
    std::uint8_t px[4] = {9, 9, 9, 9};
    for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 2}}) {
        rgb->GetPixel(px, x, y);
        EXPECT_EQ(px[0] | px[1] | px[2], 0);
    }
    // SetPixel24 counts y from the top; alpha reads 255.
    const std::uint8_t bgr[3] = {1, 2, 3};
    rgb->SetPixel24(1, 0, bgr);
    EXPECT_EQ(rgb->GetScanLine(1)[3], 1);
    rgb->GetPixelColor(px, 1, 0);
    EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{1, 2, 3, 255}));

    CDIBPtr r555 = factory->GetDIB(1, 1, 16);
    r555->GetBits()[0] = 0xFF;
    r555->GetBits()[1] = 0x7F;
    r555->GetPixel(px, 0, 0);
    EXPECT_EQ(std::vector<int>(px, px + 3), (std::vector<int>{248, 248, 248}));

    CDIBPtr deep = factory->GetDIB(1, 1, 64);
    const std::uint16_t words[4] = {0x1234, 0x5678, 0x9ABC, 0xDEF0};
    std::memcpy(deep->GetBits(), words, 8);
    std::uint64_t raw = 0;
    deep->GetPixel(px, 0, 0, &raw);
    EXPECT_EQ(std::memcmp(&raw, words, 8), 0);
    deep->GetPixelColor(px, 0, 0);
    EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{0x9A, 0x56, 0x12, 0xDE}));
    deep->GetPixelColor(px, 1, 0);
    EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{0, 0, 0, 0}));

    CDIBPtr bgra = factory->GetDIB(3, 1, 32);
    const std::uint8_t pixel[4] = {10, 20, 30, 40};
    std::memcpy(bgra->GetBits() + 8, pixel, 4);
    std::uint32_t raw32 = 0;
    bgra->GetPixel(px, 2, 0, nullptr, &raw32);
    EXPECT_EQ(std::memcmp(&raw32, pixel, 4), 0);
    bgra->GetPixelColor(px, 2, 0);
    EXPECT_EQ(std::memcmp(px, pixel, 4), 0);

    // An index past a short colour table reads black instead of past the header.
    const RGBQUAD two[2] = {{1, 1, 1, 0}, {2, 2, 2, 0}};
    CDIBPtr pal = factory->GetDIB(1, 1, 8, 2, two);
    pal->GetBits()[0] = 200;
    pal->GetPixel(px, 0, 0);
    EXPECT_EQ(px[0] | px[1] | px[2], 0);
    pal->GetBits()[0] = 1;
    pal->GetPixel(px, 0, 0);
    EXPECT_EQ(px[0], 2);
}

TEST_F(DIBSectionTest, PalettesWithAndWithoutGamma) {
    const RGBQUAD colours[3] = {{0, 64, 255, 0}, {10, 20, 30, 0}, {128, 128, 128, 0}};
    CDIBPtr pal = factory->GetDIB(2, 2, 8, 3, colours);
    gdi::HPALETTE same = pal->CreatePalette(1.0);
    ASSERT_NE(same, nullptr);
    gdi::PALETTEENTRY e[3];
    ASSERT_EQ(gdi::GetPaletteEntries(same, 0, 3, e), 3u);
    EXPECT_EQ(std::vector<int>({e[0].peRed, e[0].peGreen, e[0].peBlue, e[0].peFlags}),
              (std::vector<int>{255, 64, 0, 0}));
    EXPECT_EQ(e[1].peRed, 30);
    gdi::DeleteObject(same);

    // Gamma 2: entry i becomes floor(255 x sqrt(i / 255)); 0 and 255 stay.
    gdi::HPALETTE bright = pal->CreatePalette(2.0);
    ASSERT_EQ(gdi::GetPaletteEntries(bright, 0, 3, e), 3u);
    EXPECT_EQ(std::vector<int>({e[0].peRed, e[0].peGreen, e[0].peBlue}), (std::vector<int>{255, 127, 0}));
    EXPECT_EQ(e[2].peRed, 180);  // 255 x sqrt(128 / 255) = 180.6
    gdi::DeleteObject(bright);

    EXPECT_EQ(factory->GetDIB(2, 2, 24)->CreatePalette(1.0), nullptr);
    CDIBPtr mono = factory->GetDIB(2, 2, 1);  // grey ramp of 2
    gdi::HPALETTE two = mono->CreatePalette(1.0);
    EXPECT_EQ(gdi::GetPaletteEntries(two, 0, 0, nullptr), 2u);
    gdi::DeleteObject(two);
}

}  // namespace
