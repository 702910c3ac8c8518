#include "common/pimage/layers/blend_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"
#include "common/pimage/layers/blend_pixel.h"
#include "platform/par/par.h"

namespace {

class BlendImageTest : public dib_test::FactoryTest {
protected:
    CDIBPtr Make(int w, int h, int bpp, int fill = 0) {
        CDIBPtr dib = (bpp == 8) ? factory->GetGrayDIB(w, h)
                                 : factory->GetDIB(w, h, bpp, 0, nullptr, nullptr, bpp == 16);
        for (int r = 0; r < h; ++r) std::memset(dib->GetScanLine(r), fill, static_cast<size_t>(dib->GetStride()));
        return dib;
    }
    // Pixel bytes at column x of row y counted from the top.
    static std::uint8_t* At(const CDIBPtr& dib, int x, int y) {
        return dib->GetScanLine(dib->GetHeight() - 1 - y) + x * dib->GetBitCount() / 8;
    }
};

TEST_F(BlendImageTest, OffsetSourceOnlyChangesTheOverlapAndKeepsItsMaskAligned) {
    for (int bpp : {8, 24, 32}) {
        CDIBPtr dst = Make(4, 3, bpp, 0);
        CDIBPtr src = Make(2, 2, bpp, 0);
        CDIBPtr mask = Make(2, 2, 8, 0);
        // Only the source's bottom-right pixel is visible at x = -1, y = -1.
        std::memset(At(src, 1, 1), 200, static_cast<size_t>(bpp / 8));
        std::memset(At(src, 0, 0), 99, static_cast<size_t>(bpp / 8));
        *At(mask, 1, 1) = 255;
        BlendParams p;
        p.x = -1;
        p.y = -1;
        p.alphaMode = 2;
        ASSERT_EQ(BlendImagesCore(dst, {}, src, mask, p), 1);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(*At(dst, x, y), (x == 0 && y == 0) ? 200 : 0) << bpp << " at " << x << "," << y;
        // The general path (opacity below 100) aligns the same way.
        CDIBPtr dst2 = Make(4, 3, bpp, 0);
        p.opacity = 99;
        ASSERT_EQ(BlendImagesCore(dst2, {}, src, mask, p), 1);
        EXPECT_GT(*At(dst2, 0, 0), 190);
        EXPECT_EQ(*At(dst2, 1, 0), 0);
        EXPECT_EQ(*At(dst2, 0, 1), 0);
    }
}

TEST_F(BlendImageTest, ClipRectangleIsCountedFromTheTop) {
    CDIBPtr dst = Make(4, 4, 24, 0);
    CDIBPtr src = Make(4, 4, 24, 255);
    const RECT clip{1, 0, 3, 1};  // columns 1..2 of the top row
    BlendParams p;
    p.clip = &clip;
    ASSERT_EQ(BlendImagesCore(dst, {}, src, {}, p), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(*At(dst, x, y), (y == 0 && (x == 1 || x == 2)) ? 255 : 0) << x << "," << y;
}

TEST_F(BlendImageTest, OpacityAndPlainCopy) {
    CDIBPtr dst = Make(3, 2, 32, 10);
    CDIBPtr src = Make(3, 2, 32, 200);
    BlendParams p;
    p.opacity = 0;
    p.mode = kBlendScreen;
    ASSERT_EQ(BlendImagesCore(dst, {}, src, {}, p), 1);
    EXPECT_EQ(At(dst, 1, 1)[0], 10);
    // Opaque Normal without masks copies alpha too, except under "over".
    p.opacity = 100;
    p.mode = kBlendNormal;
    ASSERT_EQ(BlendImagesCore(dst, {}, src, {}, p), 1);
    EXPECT_EQ(At(dst, 2, 0)[3], 200);
    CDIBPtr dst2 = Make(3, 2, 32, 0);
    CDIBPtr src2 = Make(3, 2, 32, 0);
    At(src2, 0, 0)[0] = 255;  // blue, alpha 0
    p.alphaMode = 1;
    ASSERT_EQ(BlendImagesCore(dst2, {}, src2, {}, p), 1);
    EXPECT_EQ(At(dst2, 0, 0)[0], 0);
    EXPECT_EQ(At(dst2, 0, 0)[3], 0);
}

TEST_F(BlendImageTest, MasksAndOpacityWeighTheModeFormula) {
    // 24 bits: both masks multiply, then opacity; compare with the pixel routine.
    struct Case {
        int dm, sm, opacity;
    };
    const Case cases[] = {{128, 255, 50}, {255, 255, 100}, {0, 255, 100}, {255, 40, 70}, {3, 3, 100}};
    for (const auto& c : cases) {
        CDIBPtr dst = Make(2, 2, 24, 200);
        CDIBPtr src = Make(2, 2, 24, 100);
        CDIBPtr dm = Make(2, 2, 8, c.dm), sm = Make(2, 2, 8, c.sm);
        BlendParams p;
        p.mode = kBlendMultiply;
        p.opacity = c.opacity;
        ASSERT_EQ(BlendImagesCore(dst, dm, src, sm, p), 1);
        const int k = (c.sm * c.dm) >> 8, op = c.opacity * 255 / 100;
        std::uint8_t expected[3] = {200, 200, 200};
        const std::uint8_t s[3] = {100, 100, 100};
        if (k * op > 254) BlendModeColor8(expected, s, k * op / 255, kBlendMultiply, 3, nullptr);
        EXPECT_EQ(At(dst, 1, 1)[0], expected[0]) << c.dm << "/" << c.sm << "/" << c.opacity;
    }
}

TEST_F(BlendImageTest, EveryModeOnEveryFormatMatchesThePixelRoutine) {
    // Grey 8 through the engine equals the pixel routine at the same weight.
    for (int mode = 0; mode <= 28; ++mode) {
        if (mode == kBlendDissolve) continue;
        CDIBPtr dst = Make(5, 3, 8, 200), src = Make(5, 3, 8, 100);
        BlendParams p;
        p.mode = mode;
        p.opacity = 60;
        ASSERT_EQ(BlendImagesCore(dst, {}, src, {}, p), 1);
        std::uint8_t e = 200;
        BlendModeGray8(&e, 100, static_cast<int>(std::lround(static_cast<float>(255 * (153 / 255.0)))), mode, nullptr);
        EXPECT_EQ(*At(dst, 4, 2), e) << "mode " << mode;
    }
    // 64 bits with a 16-bit mask against BlendMode16 / BlendNormal16.
    for (int mode = 0; mode <= 28; ++mode) {
        if (mode == kBlendDissolve) continue;
        CDIBPtr dst = Make(3, 2, 64, 0x80), src = Make(3, 2, 64, 0x30);
        CDIBPtr mask = Make(3, 2, 16, 0xFF);
        BlendParams p;
        p.mode = mode;
        p.alphaMode = 1;
        p.opacity = 90;
        ASSERT_EQ(BlendImagesCore(dst, mask, src, {}, p), 1);
        std::uint16_t e[4] = {0x8080, 0x8080, 0x8080, 0x8080};
        const std::uint16_t s[4] = {0x3030, 0x3030, 0x3030, 0x3030};
        const int w = static_cast<int>(65535LL * (90 * 65535 / 100) / 65535);
        if (mode == 0 || mode > 27) BlendNormal16(e, s, w, 4, 1);
        else BlendMode16(e, s, w, mode, 4, 1);
        const auto* got = reinterpret_cast<const std::uint16_t*>(At(dst, 2, 1));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], e[i]) << "mode " << mode << " channel " << i;
    }
    // Every mode runs on every format with masks (no rejection, no crash).
    for (int bpp : {8, 16, 24, 32, 64})
        for (int mode = -1; mode <= 29; ++mode) {
            const int mbpp = (bpp == 16 || bpp == 64) ? 16 : 8;
            CDIBPtr dst = Make(7, 5, bpp, 0x55), src = Make(3, 4, bpp, 0xA0);
            BlendParams p;
            p.mode = mode;
            p.x = 5;
            p.y = 3;
            p.opacity = 75;
            EXPECT_EQ(BlendImagesCore(dst, Make(7, 5, mbpp, 0x90), src, Make(3, 4, mbpp, 0xF0), p), 1)
                << bpp << " mode " << mode;
        }
}

TEST_F(BlendImageTest, RejectedInputsChangeNothing) {
    CDIBPtr dst = Make(4, 4, 24, 7), src = Make(4, 4, 24, 200);
    BlendParams p;
    EXPECT_EQ(BlendImagesCore({}, {}, src, {}, p), 0);
    EXPECT_EQ(BlendImagesCore(dst, {}, {}, {}, p), 0);
    EXPECT_EQ(BlendImagesCore(dst, {}, Make(4, 4, 32, 1), {}, p), 0);   // bit counts differ
    EXPECT_EQ(BlendImagesCore(dst, Make(3, 4, 8, 255), src, {}, p), 0);  // mask size
    EXPECT_EQ(BlendImagesCore(dst, {}, src, Make(4, 3, 8, 255), p), 0);
    EXPECT_EQ(BlendImagesCore(dst, Make(4, 4, 16, 255), src, {}, p), 0);  // 16-bit mask on 8-bit image
    EXPECT_EQ(BlendImagesCore(dst, Make(4, 4, 24, 255), src, {}, p), 0);  // mask not grey
    EXPECT_EQ(*At(dst, 0, 0), 7);
    CDIBPtr rgb555 = factory->GetDIB(4, 4, 16);
    ASSERT_EQ(rgb555->GetPixelFormat(), kDIB_RGB555);
    EXPECT_EQ(BlendImagesCore(rgb555, {}, Make(4, 4, 16, 1), {}, p), 0);
    // 8-bit masks with 64-bit images: refused by BlendImage, widened by CompositeImages.
    CDIBPtr d64 = Make(2, 2, 64, 0), s64 = Make(2, 2, 64, 0xFF);
    CDIBPtr m8 = Make(2, 2, 8, 128);
    EXPECT_EQ(BlendImage(d64, m8, s64, {}, p), 0);
    CDIBPtr out = CompositeImages(d64, m8, s64, {}, p);
    ASSERT_TRUE(out);
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(At(out, 0, 0))[0], (128 * 256 * 65535LL) >> 16);
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(At(d64, 0, 0))[0], 0);  // input untouched
}

TEST_F(BlendImageTest, BlendImageConvertsTheSource) {
    CDIBPtr dst = Make(2, 2, 32, 0);
    CDIBPtr src = Make(2, 2, 24, 180);
    BlendParams p;
    ASSERT_EQ(BlendImage(dst, {}, src, {}, p), 1);
    EXPECT_EQ(At(dst, 1, 1)[1], 180);
}

TEST_F(BlendImageTest, OneBitIndicesAreCopiedThroughTheMask) {
    RGBQUAD pal[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    CDIBPtr dst = factory->GetDIB(9, 2, 1, 2, pal);
    CDIBPtr src = factory->GetDIB(9, 2, 1, 2, pal);
    for (int r = 0; r < 2; ++r) {
        std::memset(dst->GetScanLine(r), 0, static_cast<size_t>(dst->GetStride()));
        std::memset(src->GetScanLine(r), 0xFF, static_cast<size_t>(src->GetStride()));
    }
    CDIBPtr mask = Make(9, 2, 8, 0);
    *At(mask, 8, 0) = 1;
    BlendParams p;
    ASSERT_EQ(BlendImagesCore(dst, {}, src, mask, p), 1);
    EXPECT_EQ(At(dst, 0, 0)[1], 0x80);  // column 8 is the first bit of byte 1
    EXPECT_EQ(At(dst, 0, 0)[0], 0);
    EXPECT_EQ(At(dst, 0, 1)[1], 0);
}

TEST_F(BlendImageTest, DissolveIsRepeatableOnOneThread) {
    par::SetMaxThreads(1);
    CDIBPtr src = Make(16, 16, 24, 255);
    CDIBPtr a = Make(16, 16, 24, 0), b = Make(16, 16, 24, 0);
    BlendParams p;
    p.mode = kBlendDissolve;
    p.opacity = 50;
    ASSERT_EQ(BlendImagesCore(a, {}, src, {}, p), 1);
    ASSERT_EQ(BlendImagesCore(b, {}, src, {}, p), 1);
    par::SetMaxThreads(0);
    int on = 0;
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(std::memcmp(a->GetScanLine(r), b->GetScanLine(r), 48), 0);
        for (int x = 0; x < 48; ++x) on += a->GetScanLine(r)[x] == 255;
    }
    EXPECT_GT(on, 0);
    EXPECT_LT(on, 16 * 48);
}

int CancelAtOnce(void*, unsigned, unsigned) { return 0; }
int Count(void* user, unsigned, unsigned) {
    ++*static_cast<int*>(user);
    return 1;
}

TEST_F(BlendImageTest, ProgressAndCancel) {
    CDIBPtr dst = Make(8, 40, 24, 100), src = Make(8, 40, 24, 50);
    BlendParams p;
    p.mode = kBlendMultiply;
    int dummy = 0;
    EXPECT_FALSE(CompositeImages(dst, {}, src, {}, p, CancelAtOnce, &dummy));
    EXPECT_EQ(BlendImagesCore(dst, {}, src, {}, p, CancelAtOnce, &dummy), 0);
    int calls = 0;
    par::SetMaxThreads(1);
    EXPECT_TRUE(CompositeImages(dst, {}, src, {}, p, Count, &calls));
    par::SetMaxThreads(0);
    EXPECT_EQ(calls, 4);  // rows 0, 10, 20, 30
    // BlendImage gives no callback to the blend itself.
    EXPECT_EQ(BlendImage(dst, {}, src, {}, p, CancelAtOnce, &dummy), 1);
}

}  // namespace
