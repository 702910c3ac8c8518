// Bitmap uploads from and read-backs into CDIBs: premultiplying, format
// choice, striped bitmaps, read-back rounding and the alpha-mask conversion.
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/gpu/gpu_layer_compositing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pgpu {
namespace {

using namespace gfx;

using Bytes = std::vector<uint8_t>;

class DIBBridge : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        factory = GetDIBFactory();
        InitDirect2DManager();
        wrapper = GetDirect2DManager()->CreateDirect2DDeviceContext(false);
        ASSERT_TRUE(wrapper);
    }
    void TearDown() override {
        SetHardware16BitSupport(true);
        wrapper.reset();
        factory.reset();
        DestroyDIBFactory();
    }
    // A DIB of the format whose memory rows hold `rows` (bytes as stored).
    CDIBPtr Make(DIBPixelFormat format, int width, const std::vector<Bytes>& rows) {
        const int h = int(rows.size());
        CDIBPtr dib;
        switch (format) {
            case kDIB_Gray16: dib = factory->GetDIB(width, h, 16, 0, nullptr, nullptr, true); break;
            case kDIB_Gray8: dib = factory->GetGrayDIB(width, h); break;
            case kDIB_BGR24: dib = factory->GetDIB(width, h, 24); break;
            case kDIB_BGRA32: dib = factory->GetDIB(width, h, 32); break;
            case kDIB_RGBA64: dib = factory->GetDIB(width, h, 64); break;
        }
        EXPECT_FALSE(dib.IsEmpty());
        EXPECT_EQ(dib->GetPixelFormat(), format);
        for (int y = 0; y < h; ++y) std::memcpy(dib->GetScanLine(y), rows[size_t(y)].data(), rows[size_t(y)].size());
        return dib;
    }
    static Bytes Row(const BitmapPtr& b, uint32_t y, size_t bytes) {
        const uint8_t* p = b->View().Row(y);
        return Bytes(p, p + bytes);
    }
    static Bytes Row(const CDIBPtr& d, int y, size_t bytes) {
        const uint8_t* p = d->GetScanLine(y);
        return Bytes(p, p + bytes);
    }
    BitmapPtr Bitmap8(const std::vector<Bytes>& rows, uint32_t width, DxgiFormat f = DxgiFormat::B8G8R8A8_UNorm) {
        BitmapProperties props;
        props.pixelFormat = {f, AlphaMode::Premultiplied};
        Bytes all;
        for (const auto& r : rows) all.insert(all.end(), r.begin(), r.end());
        const uint32_t pitch = uint32_t(rows[0].size());
        (void)width;
        return wrapper->GetDeviceContext()->CreateBitmap({width, uint32_t(rows.size())}, all.data(), pitch, props,
                                                         nullptr);
    }

    std::shared_ptr<CDIBFactory> factory;
    Direct2DContextPtr wrapper;
};

TEST_F(DIBBridge, UploadPremultipliesOnlyWhenAskedAndKeepsMemoryRowOrder) {
    // Row 0: a translucent pixel and an opaque white one; row 1: transparent
    // colour and an opaque grey.
    const std::vector<Bytes> rows = {{200, 100, 50, 128, 255, 255, 255, 255}, {90, 80, 70, 0, 10, 20, 30, 255}};
    auto dib = Make(kDIB_BGRA32, 2, rows);
    auto pre = wrapper->GetD2DBitmapFromDIB(dib, false, false, true);
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->GetPixelFormat().format, DxgiFormat::B8G8R8A8_UNorm);
    // trunc(C x A / 255): 200*128/255 = 100.4, 100*128/255 = 50.2, 50*128/255 = 25.1;
    // the opaque pixels keep their colour exactly.
    EXPECT_EQ(Row(pre, 0, 8), (Bytes{100, 50, 25, 128, 255, 255, 255, 255}));
    EXPECT_EQ(Row(pre, 1, 8), (Bytes{0, 0, 0, 0, 10, 20, 30, 255}));
    // The caller's DIB is untouched.
    EXPECT_EQ(Row(dib, 0, 8), rows[0]);

    auto raw = wrapper->GetD2DBitmapFromDIB(dib, false, false, false);
    ASSERT_TRUE(raw);
    EXPECT_EQ(Row(raw, 0, 8), rows[0]);
    EXPECT_EQ(Row(raw, 1, 8), rows[1]);

    EXPECT_FALSE(wrapper->GetD2DBitmapFromDIB(CDIBPtr{}, false, false, true));
}

TEST_F(DIBBridge, Upload16BitPremultipliesWithWordArithmetic) {
    // R, G, B, A words: (65535, 32768, 1, 32768) -> trunc(C x A / 65535).
    auto dib = Make(kDIB_RGBA64, 1, {{0xFF, 0xFF, 0x00, 0x80, 0x01, 0x00, 0x00, 0x80}});
    auto b = wrapper->GetD2DBitmapFromDIB(dib, false, false, true);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetPixelFormat().format, DxgiFormat::R16G16B16A16_UNorm);
    uint16_t w[4];
    std::memcpy(w, b->View().Row(0), 8);
    EXPECT_EQ(w[0], 32768);  // 65535 * 32768 / 65535
    EXPECT_EQ(w[1], 16384);  // 32768 * 32768 / 65535 = 16384.25
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], 32768);
}

struct FormatCase {
    const char* name;
    DIBPixelFormat from;
    bool hardware16;
    bool grey16AsMask;
    DxgiFormat expected;
};

TEST_F(DIBBridge, UploadFormatChoice) {
    const FormatCase cases[] = {
        {"32-bit", kDIB_BGRA32, true, false, DxgiFormat::B8G8R8A8_UNorm},
        {"24-bit gains alpha", kDIB_BGR24, true, false, DxgiFormat::B8G8R8A8_UNorm},
        {"grey is alpha-only", kDIB_Gray8, true, false, DxgiFormat::A8_UNorm},
        {"64-bit kept with 16-bit buffers", kDIB_RGBA64, true, false, DxgiFormat::R16G16B16A16_UNorm},
        {"64-bit reduced without them", kDIB_RGBA64, false, false, DxgiFormat::B8G8R8A8_UNorm},
        {"grey 16 as mask", kDIB_Gray16, true, true, DxgiFormat::A8_UNorm},
        {"grey 16 without 16-bit buffers", kDIB_Gray16, false, false, DxgiFormat::A8_UNorm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetHardware16BitSupport(c.hardware16);
        auto w = GetDirect2DManager()->CreateDirect2DDeviceContext(false);
        const int bpp = c.from == kDIB_Gray16 ? 16 : c.from == kDIB_Gray8 ? 8 : c.from == kDIB_BGR24 ? 24
                                                  : c.from == kDIB_BGRA32 ? 32 : 64;
        auto dib = Make(c.from, 3, {Bytes(size_t(3 * bpp / 8), 0xFF), Bytes(size_t(3 * bpp / 8), 0x40)});
        auto b = w->GetD2DBitmapFromDIB(dib, false, c.grey16AsMask, true);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->GetPixelFormat().format, c.expected);
        EXPECT_EQ(b->GetPixelSize(), (SizeU{3, 2}));
    }
}

TEST_F(DIBBridge, UploadOfStripedDIBIsContiguousAndStripingIsRestored) {
    // Strips are only made when one block can't be had.
    DIBSetAllocationLimit(4 * 1024 * 1024 + 1);
    factory->m_stripsAllowed = 1;
    CDIBPtr dib = factory->GetDIB(1000, 1100, 64);
    DIBSetAllocationLimit(SIZE_MAX);
    ASSERT_FALSE(dib.IsEmpty());
    ASSERT_TRUE(dib->IsStriped());
    const int rows[] = {0, 600, 1099};  // first, middle and last strip
    for (int y : rows) std::memset(dib->GetScanLine(y), y % 251 + 1, 8000);
    for (bool reusable : {false, true}) {
        auto b = wrapper->GetD2DBitmapFromDIB(dib, reusable, false, false);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->GetPixelFormat().format, DxgiFormat::R16G16B16A16_UNorm);
        for (int y : rows) EXPECT_EQ(Row(b, uint32_t(y), 8000), Bytes(8000, uint8_t(y % 251 + 1))) << y;
    }
    EXPECT_EQ(factory->m_stripsAllowed, 1);
    factory->m_stripsAllowed = 0;
}

TEST_F(DIBBridge, ReadBackRoundingAndUnpremultiply) {
    // 8-bit: premultiplied (25, 50, 100, 128) -> trunc(C x 255 / A) = 49, 99, 199;
    // A = 0 gives colour 0; C > A is limited to 255.
    auto b = Bitmap8({{25, 50, 100, 128, 9, 9, 9, 0, 200, 10, 10, 100}}, 3);
    ASSERT_TRUE(b);
    auto plain = wrapper->GetDIBFromD2DBitmap(b, false);
    ASSERT_FALSE(plain.IsEmpty());
    EXPECT_EQ(plain->GetPixelFormat(), kDIB_BGRA32);
    EXPECT_EQ(Row(plain, 0, 12), (Bytes{25, 50, 100, 128, 9, 9, 9, 0, 200, 10, 10, 100}));
    auto un = wrapper->GetDIBFromD2DBitmap(b, true);
    ASSERT_FALSE(un.IsEmpty());
    EXPECT_EQ(Row(un, 0, 12), (Bytes{49, 99, 199, 128, 0, 0, 0, 0, 255, 25, 25, 100}));

    // Float: each channel times 255, truncated, in B, G, R, A order.
    BitmapProperties fp;
    fp.pixelFormat = {DxgiFormat::R32G32B32A32_Float, AlphaMode::Premultiplied};
    const float px[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    auto f = wrapper->GetDeviceContext()->CreateBitmap({1, 1}, px, 16, fp, nullptr);
    auto fd = wrapper->GetDIBFromD2DBitmap(f, false);
    ASSERT_FALSE(fd.IsEmpty());
    EXPECT_EQ(fd->GetBitCount(), 32);
    EXPECT_EQ(Row(fd, 0, 4), (Bytes{255, 63, 127, 255}));

    // 16-bit: a colour above its alpha un-premultiplies to 65535.
    BitmapProperties dp;
    dp.pixelFormat = {DxgiFormat::R16G16B16A16_UNorm, AlphaMode::Premultiplied};
    const uint16_t deep[4] = {40000, 1000, 0, 20000};
    auto d = wrapper->GetDeviceContext()->CreateBitmap({1, 1}, deep, 8, dp, nullptr);
    auto dd = wrapper->GetDIBFromD2DBitmap(d, true);
    ASSERT_FALSE(dd.IsEmpty());
    EXPECT_EQ(dd->GetPixelFormat(), kDIB_RGBA64);
    uint16_t got[4];
    std::memcpy(got, dd->GetScanLine(0), 8);
    EXPECT_EQ(got[0], 65535);
    EXPECT_EQ(got[1], 3276);  // 1000 * 65535 / 20000 = 3276.75
    EXPECT_EQ(got[2], 0);
    EXPECT_EQ(got[3], 20000);

    // Alpha-only bitmaps come back as 8-bit grey; null gives an empty handle.
    auto a = Bitmap8({{7, 8, 9}}, 3, DxgiFormat::A8_UNorm);
    auto ad = wrapper->GetDIBFromD2DBitmap(a, true);
    ASSERT_FALSE(ad.IsEmpty());
    EXPECT_EQ(ad->GetPixelFormat(), kDIB_Gray8);
    EXPECT_EQ(Row(ad, 0, 3), (Bytes{7, 8, 9}));
    EXPECT_TRUE(wrapper->GetDIBFromD2DBitmap(nullptr, false).IsEmpty());
}

TEST_F(DIBBridge, UploadThenReadBackRoundTrips) {
    const Bytes px = {200, 100, 50, 128, 0, 128, 255, 255};
    auto b = wrapper->GetD2DBitmapFromDIB(Make(kDIB_BGRA32, 2, {px}), false, false, true);
    auto back = wrapper->GetDIBFromD2DBitmap(b, true);
    ASSERT_FALSE(back.IsEmpty());
    // (100, 50, 25) x 255 / 128 = 199.2, 99.6, 49.8: one level of loss at most.
    EXPECT_EQ(Row(back, 0, 8), (Bytes{199, 99, 49, 128, 0, 128, 255, 255}));
}

TEST_F(DIBBridge, ConvertBitmapToAlphaMask) {
    // Opaque greys give their level; a translucent grey is un-premultiplied
    // first: (64, 64, 64, 128) -> 127.
    auto src = Bitmap8({{0, 0, 0, 255, 255, 255, 255, 255, 64, 64, 64, 128}}, 3);
    BitmapPtr mask;
    ConvertBitmapToAlphaMask(wrapper, src, mask);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->GetPixelFormat().format, DxgiFormat::A8_UNorm);
    EXPECT_EQ(Row(mask, 0, 3), (Bytes{0, 255, 127}));

    // A 16-bit source goes through 16-bit grey to 8-bit.
    BitmapProperties dp;
    dp.pixelFormat = {DxgiFormat::R16G16B16A16_UNorm, AlphaMode::Premultiplied};
    const uint16_t deep[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    ConvertBitmapToAlphaMask(wrapper, wrapper->GetDeviceContext()->CreateBitmap({1, 1}, deep, 8, dp, nullptr), mask);
    ASSERT_TRUE(mask);
    EXPECT_EQ(Row(mask, 0, 1), (Bytes{255}));

    // A failed read-back empties the slot.
    ConvertBitmapToAlphaMask(wrapper, nullptr, mask);
    EXPECT_FALSE(mask);
}

TEST_F(DIBBridge, PlainTargetUpload) {
    auto* target = wrapper->GetDeviceContext().get();
    // 16-bit grey keeps the high byte of each sample (stored low byte first).
    auto g = GetD2DBitmapFromDIB(target, Make(kDIB_Gray16, 2, {{0xAB, 0x12, 0x00, 0xFF}}));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->GetPixelFormat().format, DxgiFormat::A8_UNorm);
    EXPECT_EQ(Row(g, 0, 2), (Bytes{0x12, 0xFF}));
    // 24-bit becomes an uploadable RGBA format, opaque.
    auto c = GetD2DBitmapFromDIB(target, Make(kDIB_BGR24, 1, {{1, 2, 3}}));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetPixelFormat().format, DxgiFormat::B8G8R8A8_UNorm);
    EXPECT_EQ(Row(c, 0, 4), (Bytes{1, 2, 3, 255}));
    // Translucent 32-bit is premultiplied.
    auto t = GetD2DBitmapFromDIB(target, Make(kDIB_BGRA32, 1, {{200, 100, 50, 128}}));
    ASSERT_TRUE(t);
    EXPECT_EQ(Row(t, 0, 4), (Bytes{100, 50, 25, 128}));
    EXPECT_FALSE(GetD2DBitmapFromDIB(nullptr, Make(kDIB_Gray8, 1, {{1}})));
    EXPECT_FALSE(GetD2DBitmapFromDIB(target, CDIBPtr{}));
}

}  // namespace
}  // namespace pgpu
