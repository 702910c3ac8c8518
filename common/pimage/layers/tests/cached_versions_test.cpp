// A layer's image with its display copy, scaled copies and preview, and the
// cache of scaled copies beneath it, on small generated bitmaps.
#include <gtest/gtest.h>

#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/cached_scaled_image_factory.h"
#include "common/pimage/layers/dib_and_cached_versions.h"
#include "common/pimage/layers/tests/layer_test_util.h"

namespace {

using layer_test::At;
using layer_test::FactoryTest;
using layer_test::Solid;

class CachedVersions : public FactoryTest {};

// 16-bit words per channel, every pixel the same: memory order R, G, B, A.
CDIBPtr Solid64(int w, int h, std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 64);
    const std::uint16_t px[4] = {r, g, b, a};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::memcpy(dib->GetScanLine(y) + 8 * x, px, 8);
    return dib;
}

CDIBPtr Grey16(int w, int h, std::uint16_t v) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 16, 0, nullptr, nullptr, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::memcpy(dib->GetScanLine(y) + 2 * x, &v, 2);
    return dib;
}

// An 8-bit grey bitmap whose top-down pixel (x, y) is 10 * y + x.
CDIBPtr Numbered(int w, int h) {
    CDIBPtr dib = GetDIBFactory()->GetGrayDIB(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dib->GetScanLine(h - 1 - y)[x] = static_cast<std::uint8_t>(10 * y + x);
    return dib;
}

TEST_F(CachedVersions, ScaledCopyCacheIsLeastRecentlyUsedAndKeepsReducedCopiesApart) {
    CCachedScaledImageFactory cache(Solid(40, 30, 24, 90), 2);
    EXPECT_EQ(cache.GetSourcePixelFormat(), kDIB_BGR24);
    const sys::SIZE A{20, 15}, B{10, 8}, C{30, 20};
    CDIBPtr a = cache.GetScaledImage(A, 0);
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_EQ(cache.GetScaledImage(A, 0).Get(), a.Get());
    cache.GetScaledImage(B, 0);
    EXPECT_EQ(cache.GetScaledImage(A, 1).Get(), a.Get());  // a full-depth copy serves both
    cache.GetScaledImage(C, 0);
    ASSERT_EQ(cache.Entries().size(), 2u);
    EXPECT_EQ(cache.Entries()[0].width, 30);
    EXPECT_EQ(cache.Entries()[1].width, 20);  // B was the least recently used
    EXPECT_EQ(CCachedScaledImageFactory(CDIBPtr(), 2).GetSourcePixelFormat(), 0);

    // A 64-bit source: the reduced copy is 8 bits per channel and never
    // handed to a request that wants the full depth.
    CCachedScaledImageFactory deep(Solid64(40, 30, 30000, 30000, 30000, 65535), 2);
    CDIBPtr reduced = deep.GetScaledImage(A, 1);
    ASSERT_FALSE(reduced.IsEmpty());
    EXPECT_NE(reduced->GetBitCount(), 64);
    CDIBPtr full = deep.GetScaledImage(A, 0);
    ASSERT_FALSE(full.IsEmpty());
    EXPECT_EQ(full->GetBitCount(), 64);
    ASSERT_EQ(deep.Entries().size(), 2u);
    EXPECT_EQ(deep.Entries()[0].reduced, 0);
    EXPECT_EQ(deep.Entries()[1].reduced, 1);
    EXPECT_EQ(deep.GetScaledImage(A, 1).Get(), full.Get());  // the first match from the front
    // 16-bit grey reduces to 24 bits.
    CCachedScaledImageFactory grey(Grey16(20, 20, 0x4000), 1);
    EXPECT_EQ(grey.GetScaledImage({10, 10}, 1)->GetBitCount(), 24);
    // A failed copy is kept as an empty entry.
    CCachedScaledImageFactory failing(Solid(8, 8, 24, 1), 2);
    EXPECT_TRUE(failing.GetScaledImage({0, 5}, 0).IsEmpty());
    EXPECT_TRUE(failing.GetScaledImage({0, 5}, 0).IsEmpty());
    EXPECT_EQ(failing.Entries().size(), 1u);
    // High quality and other formats.
    CCachedScaledImageFactory hq(Solid(16, 16, 32, 50), 2);
    hq.HighQuality = 1;
    EXPECT_EQ(hq.GetScaledImage({8, 8}, 0)->GetBitCount(), 32);
    hq.HighQuality = 0;
    EXPECT_EQ(hq.GetScaledImage({4, 4}, 0)->GetBitCount(), 32);
}

TEST_F(CachedVersions, DisplayCopyIsTheHighByteOfDeepImagesAndIsMadeOnce) {
    CDIBAndCachedVersions holder;
    const CDIBPtr rgb = Solid(4, 3, 24, 77);
    holder.SetImage(rgb, 0);
    EXPECT_EQ(holder.GetDisplayImage(1).Get(), rgb.Get());

    // The build shows partial alpha: deep images become 32-bit.
    const CDIBPtr deep = Solid64(4, 3, 0x1234, 0x5678, 0x9ABC, 0xDEF0);
    holder.SetImage(deep, 0);
    EXPECT_EQ(holder.GetDisplayImage(0).Get(), deep.Get());
    const CDIBPtr shown = holder.GetDisplayImage(1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetBitCount(), 32);
    const std::uint8_t* px = shown->GetScanLine(1) + 4 * 2;
    EXPECT_EQ(px[0], 0x9A);  // blue
    EXPECT_EQ(px[1], 0x56);  // green
    EXPECT_EQ(px[2], 0x12);  // red
    EXPECT_EQ(px[3], 0xDE);  // alpha kept
    EXPECT_EQ(holder.GetDisplayImage(1).Get(), shown.Get());

    holder.SetImage(Grey16(3, 2, 0xAB40), 0);
    const CDIBPtr grey = holder.GetDisplayImage(1);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->GetBitCount(), 32);
    EXPECT_EQ(At(grey, 2, 1, 0), 0xAB);
    EXPECT_EQ(At(grey, 2, 1, 2), 0xAB);
    EXPECT_NE(grey.Get(), shown.Get());  // the new image dropped the old copy

    holder.SetImage(CDIBPtr(), 0);
    EXPECT_FALSE(holder.GetDisplayImage(1));
}

TEST_F(CachedVersions, SettingTheSameImageKeepsTheScaledCopies) {
    CDIBAndCachedVersions holder;
    const CDIBPtr image = Solid(8, 6, 24, 40);
    holder.SetImage(image, 0);
    EXPECT_FALSE(holder.GetScaledFactory());
    const CDIBPtr half = holder.GetScaledImage({4, 3}, 0);
    ASSERT_TRUE(half);
    const CCachedScaledImageFactory* first = holder.GetScaledFactory();
    ASSERT_TRUE(first);
    holder.SetSpareVersion(image);

    holder.SetImage(image, 0);
    EXPECT_EQ(holder.GetScaledFactory(), first);
    EXPECT_EQ(holder.GetScaledImage({4, 3}, 0).Get(), half.Get());  // from the kept cache
    EXPECT_FALSE(holder.GetSpareVersion());

    struct Case {
        const char* what;
        CDIBPtr dib;
        int force;
    };
    const Case resets[] = {{"forced", image, 1}, {"new image", Solid(8, 6, 24, 40), 0}, {"empty", CDIBPtr(), 0}};
    for (const Case& c : resets) {
        holder.SetImage(image, 0);
        holder.GetScaledImage({4, 3}, 0);
        ASSERT_TRUE(holder.GetScaledFactory()) << c.what;
        holder.SetImage(c.dib, c.force);
        EXPECT_FALSE(holder.GetScaledFactory()) << c.what;
    }
    holder.SetImage(image, 0);
    EXPECT_NE(holder.GetScaledImage({4, 3}, 0).Get(), half.Get()) << "a rebuilt cache makes a new copy";
}

TEST_F(CachedVersions, ScaledImagesAndRegions) {
    // Masks (method option 0) are shrunk by nearest neighbour: top-down
    // pixel (x, y) of a half-size copy is source pixel (2x, 2y) counted from
    // the bottom row.
    CDIBAndCachedVersions mask(0);
    mask.SetImage(Numbered(6, 4), 0);
    EXPECT_FALSE(mask.GetScaledImage({0, 2}, 0));
    EXPECT_FALSE(mask.GetScaledImage({3, 0}, 0));
    EXPECT_EQ(mask.GetScaledImage({6, 4}, 0).Get(), mask.GetImage().Get());
    const CDIBPtr half = mask.GetScaledImage({3, 2}, 0);
    ASSERT_TRUE(half);
    const int expected[2][3] = {{10, 12, 14}, {30, 32, 34}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(half, x, y), expected[y][x]) << x << "," << y;

    struct Case {
        RECT region;
        bool empty, whole;
        int firstPixel;  // top-left pixel of the result
    };
    const Case cases[] = {
        {{1, 1, 1, 2}, true, false, 0},   // no width
        {{0, 1, 3, 1}, true, false, 0},   // no height
        {{0, 0, 3, 2}, false, true, 10},  // all of it: the scaled image itself
        {{1, 1, 3, 2}, false, false, 32},
    };
    for (const Case& c : cases) {
        const CDIBPtr out = mask.GetScaledRegion({3, 2}, c.region, 0);
        ASSERT_EQ(!out, c.empty) << c.region.left << "," << c.region.top;
        if (c.empty) continue;
        EXPECT_EQ(out.Get() == half.Get(), c.whole);
        EXPECT_EQ(out->GetWidth(), c.region.right - c.region.left);
        EXPECT_EQ(At(out, 0, 0), c.firstPixel);
    }

    // A deep image asked for its display copy scales that copy; asked for
    // full depth it stays deep.
    CDIBAndCachedVersions image;
    image.SetImage(Solid64(8, 8, 0x8000, 0x8000, 0x8000, 0xFFFF), 0);
    const CDIBPtr shown = image.GetScaledImage({4, 4}, 1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetBitCount(), 32);
    EXPECT_EQ(At(shown, 1, 1, 1), 0x80);
    const CDIBPtr deep = image.GetScaledImage({4, 4}, 0);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->GetBitCount(), 64);
    EXPECT_EQ(image.GetScaledImage({8, 8}, 1).Get(), image.GetDisplayImage(1).Get());
}

TEST_F(CachedVersions, PreviewHasTheRequestedLongerSideAndIsKept) {
    struct Case {
        int w, h, longer, pw, ph;
    };
    const Case cases[] = {{40, 20, 10, 10, 5}, {20, 40, 10, 5, 10}, {30, 20, 8, 8, 5}, {6, 4, 3, 3, 2}};
    for (const Case& c : cases) {
        CDIBAndCachedVersions holder;
        holder.SetImage(Solid(c.w, c.h, 24, 60), 0);
        const CDIBPtr preview = holder.GetPreview(c.longer);
        ASSERT_TRUE(preview) << c.w << "x" << c.h;
        EXPECT_EQ(preview->GetWidth(), c.pw);
        EXPECT_EQ(preview->GetHeight(), c.ph);
        EXPECT_EQ(holder.GetPreview(c.longer * 2).Get(), preview.Get()) << "kept until the image changes";
    }
    // Nearest neighbour, as the scaled mask copies.
    CDIBAndCachedVersions holder;
    holder.SetImage(Numbered(6, 4), 0);
    EXPECT_EQ(At(holder.GetPreview(3), 2, 1), 34);
    EXPECT_FALSE(CDIBAndCachedVersions().GetPreview(10));
}

TEST_F(CachedVersions, FilterOptionReachesTheCache) {
    CDIBAndCachedVersions holder;
    holder.SetImage(Solid(8, 8, 24, 1), 0);
    holder.SetScalingFilterOption(0);
    holder.GetScaledImage({4, 4}, 0);
    ASSERT_TRUE(holder.GetScaledFactory());
    EXPECT_EQ(holder.GetScaledFactory()->HighQuality, 1);
    EXPECT_EQ(holder.GetScaledFactory()->SharperFilter, 0);
    holder.SetScalingFilterOption(1);
    EXPECT_EQ(holder.GetScaledFactory()->SharperFilter, 1);
}

}  // namespace
