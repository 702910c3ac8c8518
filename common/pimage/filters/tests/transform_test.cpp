#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/transform/free_angle_rotate.h"
#include "common/pimage/filters/transform/transform.h"

namespace {

CDIBPtr Opaque(int w, int h, int bpp, unsigned seed) {
    std::mt19937 rng(seed);
    const unsigned top = bpp == 64 ? 65535u : 255u;
    return ft::Make(w, h, bpp, [&](int, int, int c) { return c == 3 ? top : rng() % (top + 1); });
}

CTransformParams Translate(float dx, float dy, int w, int h, int quality = 2) {
    CTransformParams p;
    p.Matrix.dx = dx;
    p.Matrix.dy = dy;
    p.OutputSize = {w, h};
    p.quality = quality;
    p.RevertToNearestNeighborInterpolationIfAlphaIsZero = 1;
    return p;
}

CDIBPtr RunPass(bool gpu, const CDIBPtr& src, const CTransformParams& p) {
    CDIBPtr dst = GetDIBFactory()->GetDIB(p.OutputSize.cx, p.OutputSize.cy, src->GetBitCount());
    const bool deep = src->GetBitCount() == 64;
    const int ok = gpu ? (deep ? IP_TransformGPU_64(dst, src, p) : IP_TransformGPU(dst, src, p))
                       : (deep ? IP_Transform64(dst, src, p) : IP_Transform(dst, src, p));
    return ok ? dst : CDIBPtr();
}

}  // namespace

TEST(Transform, IdentityCopiesWhateverTheOutputSize) {
    CDIBPtr src = Opaque(9, 7, 32, 1);
    CTransform t;
    CTransformParams p;
    p.OutputSize = {20, 20};
    CDIBPtr out = t.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_NE(out.Get(), src.Get());
    EXPECT_TRUE(ft::SamePixels(out, src));
}

TEST(Transform, TranslationFillsUncoveredColumnsOnEveryPass) {
    for (int bpp : {32, 64}) {
        for (int pass = 0; pass < 4; ++pass) {  // CPU quality 0, 1, 2; GPU
            const bool gpu = pass == 3;
            if (gpu && !TransformOpenCLAvailable()) continue;
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " pass " << pass);
            CDIBPtr src = Opaque(24, 12, bpp, 2);
            CTransformParams p = Translate(10.0f, 0.0f, 24, 12, gpu ? 2 : pass);
            p.Color = 0x00332211;  // R 0x11, G 0x22, B 0x33
            CDIBPtr out = RunPass(gpu, src, p);
            ASSERT_FALSE(out.IsEmpty());
            for (int y = 0; y < 12; ++y) {
                for (int x = 0; x < 10; ++x) {
                    if (bpp == 32) {
                        EXPECT_EQ(ft::Get(out, x, y, 0), 0x33u);
                        EXPECT_EQ(ft::Get(out, x, y, 2), 0x11u);
                    } else {
                        EXPECT_EQ(ft::Get(out, x, y, 0), 0x1100u);
                        EXPECT_EQ(ft::Get(out, x, y, 2), 0x3300u);
                    }
                    EXPECT_EQ(ft::Get(out, x, y, 3), 0u);
                }
                for (int x = 10; x < 24; ++x)
                    for (int c = 0; c < 4; ++c) ASSERT_EQ(ft::Get(out, x, y, c), ft::Get(src, x - 10, y, c));
            }
        }
    }
}

TEST(Transform, PositionAtTheSourceEdgeIsOutside) {
    CDIBPtr src = Opaque(16, 8, 32, 3);
    CTransformParams p = Translate(-10.0f, 0.0f, 16, 8, 0);
    p.UseTransparentBg = 0;
    CDIBPtr out = RunPass(false, src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 5, 2, 3), 255u);  // xs = 15: inside, the source pixel
    EXPECT_EQ(ft::Get(out, 5, 2, 0), ft::Get(src, 15, 2, 0));
    EXPECT_EQ(ft::Get(out, 6, 2, 0), 0u);  // xs = 16 = width: opaque black fill
    EXPECT_EQ(ft::Get(out, 6, 2, 3), 255u);
}

TEST(Transform, RoundingOfAHalfDiffersBetweenPasses) {
    // Bicubic weights at a half-pixel offset: -0.125, 0.625, 0.625, -0.125.
    CDIBPtr src = ft::Make(16, 16, 32, [](int x, int, int c) { return c == 3 ? 255u : (x == 5 || x == 6 ? 102u : 0u); });
    CTransformParams p = Translate(-0.5f, 0.0f, 16, 16);
    CDIBPtr cpu = RunPass(false, src, p);
    ASSERT_FALSE(cpu.IsEmpty());
    EXPECT_EQ(ft::Get(cpu, 5, 8, 0), 127u);
    EXPECT_EQ(ft::Get(cpu, 5, 8, 3), 255u);
    if (!TransformOpenCLAvailable()) GTEST_SKIP() << "no OpenCL device: GPU half of the case not run";
    CDIBPtr gpu = RunPass(true, src, p);
    ASSERT_FALSE(gpu.IsEmpty());
    EXPECT_EQ(ft::Get(gpu, 5, 8, 0), 128u);
}

TEST(Transform, TransparentNeighbourRevertsToNearestInTheInteriorOnly) {
    auto make = [] {
        return ft::Make(16, 16, 32, [](int x, int y, int c) {
            if (x == 7 && y == 8) return c == 3 ? 0u : 10u;
            return c == 3 ? 255u : static_cast<unsigned>(20 * x);
        });
    };
    CDIBPtr src = make();
    CTransformParams p = Translate(-0.5f, -0.5f, 16, 16);
    CDIBPtr out = RunPass(false, src, p);
    ASSERT_FALSE(out.IsEmpty());
    // (6.5, 7.5): its 4 x 4 neighbourhood holds the transparent pixel.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(ft::Get(out, 6, 7, c), ft::Get(src, 6, 7, c));
    // Without the rule the sample is interpolated.
    p.RevertToNearestNeighborInterpolationIfAlphaIsZero = 0;
    CDIBPtr mixed = RunPass(false, src, p);
    EXPECT_NE(ft::Get(mixed, 6, 7, 3), 255u);
    // In the first column the neighbourhood is interpolated and normalised.
    CDIBPtr edge = ft::Make(16, 16, 32, [](int x, int y, int c) {
        if (x == 1 && y == 1) return 0u;
        return c == 3 ? 255u : 90u;
    });
    p.RevertToNearestNeighborInterpolationIfAlphaIsZero = 1;
    CDIBPtr edgeOut = RunPass(false, edge, p);
    ASSERT_FALSE(edgeOut.IsEmpty());
    EXPECT_LT(ft::Get(edgeOut, 0, 0, 3), 255u);
    EXPECT_GT(ft::Get(edgeOut, 0, 0, 3), 0u);
    if (TransformOpenCLAvailable()) {
        CDIBPtr gpu = RunPass(true, src, p);
        ASSERT_FALSE(gpu.IsEmpty());
        for (int c = 0; c < 4; ++c) EXPECT_EQ(ft::Get(gpu, 6, 7, c), ft::Get(src, 6, 7, c));
    }
}

TEST(Transform, OpenCLAndProcessorPassesAgreeWithinOneLevel) {
    if (!TransformOpenCLAvailable()) GTEST_SKIP() << "no OpenCL platform present";
    for (int bpp : {32, 64}) {
        SCOPED_TRACE(bpp);
        CDIBPtr src = Opaque(61, 47, bpp, 5);
        const float a = 7.0f * 3.14159265f / 180.0f;
        CTransformParams p;
        p.Matrix = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 6.0f, -3.0f};
        p.OutputSize = {70, 55};
        p.quality = 2;
        p.RevertToNearestNeighborInterpolationIfAlphaIsZero = 1;
        CDIBPtr cpu = RunPass(false, src, p), gpu = RunPass(true, src, p);
        ASSERT_FALSE(cpu.IsEmpty());
        ASSERT_FALSE(gpu.IsEmpty());
        EXPECT_LE(ft::MaxDiff(cpu, gpu), 1u);
    }
}

TEST(Transform, RunThroughTheFrameworkAndItsFailures) {
    CTransform t;
    // A 24-bit source is converted to 32 bits and back.
    CDIBPtr src24 = Opaque(20, 10, 24, 6);
    CTransformParams p = Translate(3.0f, 0.0f, 20, 10);
    CDIBPtr out = t.Apply(src24, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetPixelFormat(), kDIB_BGR24);
    EXPECT_EQ(ft::Get(out, 5, 4, 1), ft::Get(src24, 2, 4, 1));
    // No output size: nothing to make.
    CTransformParams none = Translate(3.0f, 0.0f, 0, 0);
    EXPECT_TRUE(t.Apply(Opaque(4, 4, 32, 7), none).IsEmpty());
    // A singular matrix maps nothing: every pixel is the fill.
    CTransformParams flat = Translate(0.0f, 0.0f, 5, 5);
    flat.Matrix.m11 = 0.0f;
    flat.Matrix.m21 = 0.0f;
    CDIBPtr filled = t.Apply(Opaque(5, 5, 32, 8), flat);
    ASSERT_FALSE(filled.IsEmpty());
    EXPECT_EQ(ft::Get(filled, 2, 2, 3), 0u);
    // A cancelled processor pass gives no result.
    SetTransformOpenCLEnabled(false);
    ft::ProgressLog log;
    log.cancelAfter = 0;
    CTransformParams c = Translate(1.0f, 0.0f, 64, 64);
    c.ProgressCallback = &ft::ProgressLog::Callback;
    c.ProgressUserData = &log;
    EXPECT_TRUE(t.Apply(Opaque(64, 64, 32, 9), c).IsEmpty());
    EXPECT_FALSE(log.positions.empty());
    SetTransformOpenCLEnabled(true);
}

// A 24-bit picture is turned as it is; its colours are those the 32-bit
// pass gives the same picture made opaque, on every quality, with and
// without the vector kernel, over the edges and the fill.
TEST(Transform, TwentyFourBitPassGivesTheColoursOfThe32BitPass) {
    const float a = 7.0f * 3.14159265f / 180.0f;
    struct Case {
        const char* what;
        TransformMatrix m;
        int w, h;
    } cases[] = {
        {"rotate 7", {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 6.0f, -3.0f}, 83, 61},
        {"enlarge", {1.7f, 0.0f, 0.0f, 1.3f, -2.5f, 1.25f}, 90, 70},
        {"shrink and skew", {0.6f, 0.1f, 0.2f, 0.7f, 3.0f, 2.0f}, 50, 40},
        {"singular", {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}, 9, 9},
    };
    std::mt19937 rng(9);
    CDIBPtr src24 = ft::Make(77, 59, 24, [&](int, int, int) { return rng() % 256u; });
    CDIBPtr src32 = ConvertDIBToFormat(src24, kDIB_BGRA32);
    for (const Case& c : cases)
        for (int quality : {0, 1, 2})
            for (const bool vector : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.what << " quality " << quality << (vector ? " vector" : ""));
                SetTransformVectorKernelsEnabled(vector);
                CTransformParams p;
                p.Matrix = c.m;
                p.OutputSize = {c.w, c.h};
                p.quality = quality;
                p.Color = 0x00405060;
                p.UseTransparentBg = quality == 1 ? 0 : 1;
                p.RevertToNearestNeighborInterpolationIfAlphaIsZero = 1;
                CDIBPtr out24 = GetDIBFactory()->GetDIB(c.w, c.h, 24), out32 = GetDIBFactory()->GetDIB(c.w, c.h, 32);
                ASSERT_EQ(IP_Transform24(out24, src24, p), 1);
                ASSERT_EQ(IP_Transform(out32, src32, p), 1);
                EXPECT_TRUE(ft::SamePixels(out24, ConvertDIBToFormat(out32, kDIB_BGR24)));
                // Through the filter: the same, and still 24 bits.
                SetTransformOpenCLEnabled(false);
                CTransform t;
                CDIBPtr applied = t.Apply(src24, p);
                SetTransformOpenCLEnabled(true);
                ASSERT_FALSE(applied.IsEmpty());
                EXPECT_EQ(applied->GetPixelFormat(), kDIB_BGR24);
                EXPECT_TRUE(ft::SamePixels(applied, out24));
            }
    SetTransformVectorKernelsEnabled(true);
    // Only 24-bit pixels go this way.
    CTransformParams p;
    p.OutputSize = {4, 4};
    EXPECT_EQ(IP_Transform24(GetDIBFactory()->GetDIB(4, 4, 32), src32, p), 0);
}

// The OpenCL pass comes first only on a graphics processor: on a processor
// device (PoCL) the filter gives the processor pass's pixels, unless told
// to try OpenCL there too.
TEST(Transform, ProcessorDevicesTakeTheProcessorPass) {
    CDIBPtr src = ft::Make(16, 16, 32, [](int x, int, int c) { return c == 3 ? 255u : (x == 5 || x == 6 ? 102u : 0u); });
    CTransformParams p = Translate(-0.5f, 0.0f, 16, 16);
    CTransform t;
    const unsigned half = ft::Get(t.Apply(src, p), 5, 8, 0);  // 127 from the processor, 128 from OpenCL
    if (!TransformOpenCLAvailable()) {
        EXPECT_FALSE(TransformOpenCLPreferred());
        EXPECT_EQ(half, 127u);
        GTEST_SKIP() << "no OpenCL device: the OpenCL half of the case not run";
    }
    EXPECT_EQ(half, TransformOpenCLPreferred() ? 128u : 127u);
    SetTransformOpenCLOnProcessors(true);
    EXPECT_TRUE(TransformOpenCLPreferred());
    EXPECT_EQ(ft::Get(t.Apply(src, p), 5, 8, 0), 128u);
    SetTransformOpenCLEnabled(false);
    EXPECT_FALSE(TransformOpenCLPreferred());
    EXPECT_EQ(ft::Get(t.Apply(src, p), 5, 8, 0), 127u);
    SetTransformOpenCLEnabled(true);
    SetTransformOpenCLOnProcessors(false);
}

TEST(Transform, ParamsCompareTheMatrixBitForBit) {
    CTransformParams a, b;
    EXPECT_TRUE(a.Equals(b));
    b.Matrix.dx = -0.0f;
    EXPECT_FALSE(a.Equals(b));
    auto c = a.Clone();
    EXPECT_TRUE(a.Equals(*c));
}

TEST(FreeAngleRotate, SizesRightAnglesAndBackground) {
    EXPECT_EQ(CFreeAngleRotate::RotatedSize(40, 20, 90).cx, 20);
    EXPECT_EQ(CFreeAngleRotate::RotatedSize(40, 20, 90).cy, 40);
    const sys::SIZE s30 = CFreeAngleRotate::RotatedSize(40, 20, 30);
    EXPECT_EQ(s30.cx, static_cast<int>(std::ceil(40 * std::cos(M_PI / 6) + 20 * 0.5)));
    // A 24-bit picture turned by 180 degrees, nearest pixels: exact.
    CDIBPtr src = Opaque(9, 5, 24, 11);
    CFreeAngleRotate f;
    CFreeAngleRotateParams p;
    p.Angle = 180;
    p.Interpolation = 0;
    CDIBPtr out = f.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetWidth(), 9);
    EXPECT_EQ(out->GetPixelFormat(), kDIB_BGR24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(ft::Get(out, x, y, 1), ft::Get(src, 8 - x, 4 - y, 1));
    // 45 degrees: the corners of the larger canvas are background.
    p.Angle = 45;
    p.Interpolation = 2;
    p.Background = 0x000000FF;  // red
    p.TransparentBackground = 0;
    CDIBPtr turned = f.Apply(Opaque(20, 20, 32, 12), p);
    ASSERT_FALSE(turned.IsEmpty());
    EXPECT_EQ(turned->GetWidth(), 29);
    EXPECT_EQ(ft::Get(turned, 0, 0, 2), 255u);
    EXPECT_EQ(ft::Get(turned, 0, 0, 0), 0u);
    EXPECT_EQ(ft::Get(turned, 0, 0, 3), 255u);
    p.Angle = std::nan("");
    EXPECT_TRUE(f.Apply(src, p).IsEmpty());
}

// The region form turns a cut-out of a picture into a cut-out of the turned
// canvas: the same pixels as the whole turn gives there, and RotatePoints
// says where a picture point lands.
TEST(FreeAngleRotate, RegionFormMatchesTheWholeTurn) {
    struct Case {
        double angle;
        RECT source, crop;
    } cases[] = {
        {17, {0, 0, 40, 30}, {10, 8, 30, 26}},   // the whole picture as the region
        {17, {6, 4, 36, 28}, {14, 12, 30, 24}},  // a cut-out holding everything the crop reads
        {-33, {2, 3, 38, 29}, {20, 18, 30, 28}},
        {90, {0, 10, 40, 20}, {10, 0, 20, 40}},  // a band of rows becomes a band of columns
    };
    // A smooth picture (6 and 8 levels a pixel), so that the quantised sample
    // positions of the two forms differ by a level or two at most while a
    // pixel's misplacement shows.
    CDIBPtr src = Opaque(40, 30, 32, 21);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            ft::Set(src, x, y, 0, static_cast<unsigned>(x * 6));
            ft::Set(src, x, y, 1, static_cast<unsigned>(y * 8));
            ft::Set(src, x, y, 2, static_cast<unsigned>((x + y) * 3));
        }
    for (const auto& k : cases) {
        CFreeAngleRotate f;
        CFreeAngleRotateParams whole;
        whole.Angle = k.angle;
        const CDIBPtr full = f.Apply(src, whole);
        ASSERT_FALSE(full.IsEmpty());
        CCrop cutter;
        CCropParams cut(k.source);
        const CDIBPtr part = cutter.Apply(src, cut);
        ASSERT_FALSE(part.IsEmpty());
        CFreeAngleRotateParams region = whole;
        region.UseRegion = 1;
        region.SourceRegion = k.source;
        region.Sizes = {40, 30};
        region.Crop = k.crop;
        const CDIBPtr out = f.Apply(part, region);
        ASSERT_FALSE(out.IsEmpty()) << k.angle;
        ASSERT_EQ(out->GetWidth(), k.crop.right - k.crop.left);
        ASSERT_EQ(out->GetHeight(), k.crop.bottom - k.crop.top);
        // Bitmap rows run bottom up: the crop's bottom row is the first.
        const int rowShift = full->GetHeight() - k.crop.bottom;
        for (int y = 0; y < out->GetHeight(); ++y)
            for (int x = 0; x < out->GetWidth(); ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(static_cast<int>(ft::Get(out, x, y, c)),
                                static_cast<int>(ft::Get(full, x + k.crop.left, y + rowShift, c)), 3)
                        << k.angle << " at " << x << "," << y << " channel " << c;
    }
    // A quarter turn moves the top-left corner to the bottom-left.
    sys::POINT p[2] = {{0, 0}, {39, 29}};
    CFreeAngleRotate::RotatePoints(p, 2, {40, 30}, 90);
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 39);
    EXPECT_EQ(p[1].x, 29);
    EXPECT_EQ(p[1].y, 0);
    // A region form without a crop or a whole size is refused.
    CFreeAngleRotate f;
    CFreeAngleRotateParams bad;
    bad.UseRegion = 1;
    EXPECT_TRUE(f.Apply(src, bad).IsEmpty());
}

// The processor pass's vector kernel must give exactly the pixels of the
// portable code: matrices that turn, scale, skew and move by fractions, on
// pictures with fully transparent pixels, with and without the alpha rule.
TEST(Transform, VectorKernelMatchesPortablePassBitForBit) {
    struct Case {
        const char* name;
        TransformMatrix m;
        int outW, outH;
    };
    const float a = 7.0f * 3.14159265f / 180.0f, b = -33.0f * 3.14159265f / 180.0f;
    const Case cases[] = {
        {"turn 7", {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 13.0f, -9.0f}, 83, 61},
        {"turn -33 and grow", {1.7f * std::cos(b), 1.7f * std::sin(b), -1.7f * std::sin(b), 1.7f * std::cos(b), 40.0f, 70.0f}, 150, 140},
        {"shrink", {0.37f, 0.0f, 0.0f, 0.41f, 0.25f, 0.75f}, 40, 33},
        {"skew", {1.0f, 0.2f, 0.45f, 1.0f, -3.3f, 1.1f}, 97, 77},
        {"half pixel", {1.0f, 0.0f, 0.0f, 1.0f, -0.5f, -0.5f}, 71, 64},
        {"mirror", {-1.0f, 0.0f, 0.0f, 1.0f, 70.0f, 0.0f}, 72, 50},
    };
    std::mt19937 rng(11);
    for (int bpp : {32, 64}) {
        const unsigned top = bpp == 64 ? 65535u : 255u;
        // Alpha is 0 on about one pixel in twelve, so many windows hold one.
        CDIBPtr src = ft::Make(71, 53, bpp, [&](int, int, int c) {
            const unsigned v = rng() % (top + 1);
            return c == 3 ? (v < top / 12 ? 0u : v) : v;
        });
        for (const Case& c : cases) {
            for (int revert = 0; revert < 2; ++revert) {
                SCOPED_TRACE(std::string(c.name) + (revert ? " with the alpha rule, " : ", ") +
                             std::to_string(bpp) + " bit");
                CTransformParams p;
                p.Matrix = c.m;
                p.OutputSize = {c.outW, c.outH};
                p.quality = 2;
                p.Color = 0x00336699;
                p.RevertToNearestNeighborInterpolationIfAlphaIsZero = revert;
                SetTransformVectorKernelsEnabled(false);
                CDIBPtr portable = RunPass(false, src, p);
                SetTransformVectorKernelsEnabled(true);
                CDIBPtr vector = RunPass(false, src, p);
                ASSERT_FALSE(portable.IsEmpty());
                ASSERT_FALSE(vector.IsEmpty());
                EXPECT_TRUE(ft::SamePixels(portable, vector))
                    << "largest difference " << ft::MaxDiff(portable, vector);
            }
        }
    }
}
