// The lens blur (aperture shapes, kernels, the bokeh pass, the depth stage)
// and the tilt shift on small generated pictures.
#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/effects/lens_blur.h"
#include "common/pimage/effects/tilt_shift.h"
#include "common/pimage/filters/color/hsl_model.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/gpu/resource_bitmap.h"
#include "platform/par/crt_rand.h"
#include "platform/par/par.h"

namespace {

constexpr int kSquare = 1;  // the type whose aperture fills its frame

TEST(LensBlurShapes, IdsAndTwoLevelMirroredApertures) {
    const unsigned ids[] = {8207, 8211, 8212, 8213, 8214, 8215, 8216, 8217, 8218, 8209, 8223,
                            8222, 8219, 8221, 8220, 8208, 8226, 8210, 8225, 8224, 8227};
    for (int type = 0; type < 21; ++type) {
        ASSERT_EQ(CLensBlur::GetShapeBitmapId(type), ids[type]);
        for (int size : {3, 41, 255}) {
            CDIBPtr shape = CLensBlur::LoadShape(type, size);
            ASSERT_FALSE(shape.IsEmpty()) << type << " " << size;
            ASSERT_EQ(shape->GetBitCount(), 8);
            ASSERT_EQ(shape->GetWidth(), size);
            ASSERT_EQ(shape->GetHeight(), size);
            int lit = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const int v = shape->GetScanLine(y)[x];
                    ASSERT_TRUE(v == 0 || v == 255) << type;
                    lit += v ? 1 : 0;
                }
            if (size > 3) {
                EXPECT_GT(lit, 0) << type;
            }
        }
    }
    for (int type : {-1, 21, 1000}) {
        EXPECT_EQ(CLensBlur::GetShapeBitmapId(type), 0u);
        EXPECT_TRUE(CLensBlur::LoadShape(type, 9).IsEmpty());
    }
    // At its own size the shape is the bitmap turned half round: the
    // bitmap's top-left pixel (the first row of its file) lands at the last
    // column of memory row 0.
    pgpu::ResourceBitmap bitmap;
    ASSERT_TRUE(pgpu::LoadResourceBitmap(8219, bitmap));  // the five-point star: not symmetric top to bottom
    CDIBPtr star = CLensBlur::LoadShape(12, 255);
    for (int y = 0; y < 255; y += 7)
        for (int x = 0; x < 255; x += 5) {
            const bool file = bitmap.pixels[(static_cast<size_t>(y) * 255 + x) * 4] > 127;
            ASSERT_EQ(star->GetScanLine(y)[254 - x] != 0, file) << x << "," << y;
        }
}

TEST(LensBlurShapes, KernelSets) {
    CDIBPtr disc = CLensBlur::LoadShape(8, 11);
    auto set = CLensBlur::BuildKernelSet(disc);
    ASSERT_EQ(set.size(), 5u);  // 3, 5, 7, 9, 11
    for (size_t i = 0; i < set.size(); ++i) {
        ASSERT_EQ(set[i].width, static_cast<int>(3 + 2 * i));
        for (int y = 0; y < set[i].width; ++y)
            for (int x = 0; x < set[i].width; ++x) {
                const int v = set[i].image->GetScanLine(y)[x];
                ASSERT_TRUE(v == 0 || v == 1);
                if (i == 0) {
                    EXPECT_EQ(v, 1);  // the smallest kernel is full
                }
            }
    }
    EXPECT_TRUE(CLensBlur::BuildKernelSet(CDIBPtr()).empty());
    struct Case {
        double diagonal, size;
        int width;
    };
    for (const Case& c : {Case{1000, 0.2, 21}, Case{1000, 0.21, 21}, Case{1000, 0.22, 23}, Case{10, 0.2, 3},
                          Case{1000, -5, 3}, Case{1000, std::nan(""), 21}})
        EXPECT_EQ(CLensBlur::KernelWidth(c.diagonal, c.size), c.width) << c.size;
}

// Every channel of pixel (x, memory row y) holds 10 (x + 3 y).
CDIBPtr Ramp3() { return ft::Make(3, 3, 24, [](int x, int y, int) { return 10u * (x + 3 * y); }); }

CDIBPtr Blur(const CDIBPtr& src, CLensBlurParams& p) {
    CLensBlur f;
    return f.Apply(src, p);
}

TEST(LensBlur, MeansUnderTheKernelWithHighlights) {
    // A 3 x 3 picture: the kernel is 3 x 3 and only its part inside the
    // picture is averaged (whole-number division).
    struct Case {
        int frequency, brightness;
        unsigned corner, edge, centre;  // (0, 0), (1, 0), (1, 1)
    };
    const Case cases[] = {
        {20, 5, 20, 25, 40},      // threshold 688: no highlight
        {200, 20, 40, 50, 80},    // threshold 0: every non-black pixel counts twice (gain 2)
        {200, 5, 20, 25, 40},     // gain below 1 is raised to 1
        {200, 1000, 200, 250, 255},  // gain held to 10, the sum to 255
    };
    for (const Case& c : cases) {
        CLensBlurParams p;
        p.Type = kSquare;
        p.BokehFrequency = c.frequency;
        p.BokehBrightness = c.brightness;
        CDIBPtr out = Blur(Ramp3(), p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::Get(out, 0, 0, 1), c.corner) << c.frequency << " " << c.brightness;
        EXPECT_EQ(ft::Get(out, 1, 0, 1), c.edge);
        EXPECT_EQ(ft::Get(out, 1, 1, 1), c.centre);
    }
    // A flat picture stays flat; a bright one with highlights saturates.
    CLensBlurParams p;
    CDIBPtr flat = ft::MakeConst(40, 30, 24, 100);
    EXPECT_TRUE(ft::SamePixels(Blur(flat, p), flat));
    p.BokehBrightness = 30;
    EXPECT_TRUE(ft::SamePixels(Blur(ft::MakeConst(40, 30, 24, 250), p), ft::MakeConst(40, 30, 24, 255)));
}

TEST(LensBlur, ReducedWorkAndTheBlurShape) {
    // 700 x 500 is above quality 0's 400 diagonal and, with Size 2, above its
    // smallest work size: the work is done on a copy of 279 x 199 and
    // enlarged back to the source's size.
    CDIBPtr src = ft::Make(700, 500, 24, [](int x, int y, int) { return (x / 50 + y / 50) % 2 ? 230u : 20u; });
    CLensBlurParams p;
    p.Quality = 0;
    p.Size = 2.0;
    CDIBPtr out = Blur(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetWidth(), 700);
    EXPECT_EQ(out->GetHeight(), 500);
    // Where four squares meet the mean is near the middle of their levels.
    EXPECT_NEAR(static_cast<int>(ft::Get(out, 250, 250, 0)), 125, 25);
    // A bright point spreads into the aperture: a disc lights pixels at
    // its radius straight across but not in the corners of its square.
    CDIBPtr dot = ft::Make(101, 101, 24, [](int x, int y, int) { return x == 50 && y == 50 ? 255u : 0u; });
    CLensBlurParams d;
    d.Size = 2.0;  // kernel width 28.4 -> 29
    d.BokehFrequency = 200;
    d.BokehBrightness = 100;
    CDIBPtr bokeh = Blur(dot, d);
    ASSERT_FALSE(bokeh.IsEmpty());
    EXPECT_GT(ft::Get(bokeh, 50 + 13, 50, 0), 0u);
    EXPECT_GT(ft::Get(bokeh, 50, 50 - 13, 0), 0u);
    EXPECT_EQ(ft::Get(bokeh, 50 + 13, 50 + 13, 0), 0u);
}

TEST(LensBlur, DepthMaps) {
    CDIBPtr src = ft::Make(48, 40, 24, [](int x, int y, int c) { return static_cast<unsigned>((x * 37 + y * 11 + c * 60) % 256); });
    CLensBlurParams p;
    p.Quality = 0;
    // All in focus: every pixel is copied and the final blend puts the source back.
    p.DepthMap = ft::MakeConst(48, 40, 8, 0);
    CDIBPtr same = Blur(src, p);
    ASSERT_FALSE(same.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(same, src));
    // Far everywhere: blurred, and the same for any thread count with the
    // same start of the calling thread's random sequence.
    // Depths across 14 .. 255 pick kernels of several sizes, with the jitter.
    p.DepthMap = ft::Make(48, 40, 8, [](int x, int, int) { return 14u + x * 5; });
    p.Size = 1.0;
    p.BokehBrightness = 40;
    p.BokehFrequency = 120;
    crt::srand(7);
    par::SetMaxThreads(1);
    CDIBPtr one = Blur(src, p);
    par::SetMaxThreads(0);
    crt::srand(7);
    CDIBPtr many = Blur(src, p);
    ASSERT_FALSE(one.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(one, many));
    EXPECT_GT(ft::MaxDiff(one, src), 20u);
    // A depth map of another size (or depth) is refused.
    p.DepthMap = ft::MakeConst(47, 40, 8, 0);
    EXPECT_TRUE(Blur(src, p).IsEmpty());
    p.DepthMap = ft::MakeConst(48, 40, 24, 0);
    EXPECT_TRUE(Blur(src, p).IsEmpty());
}

TEST(LensBlur, RefusalsAndCancel) {
    CDIBPtr src = ft::MakeConst(20, 20, 24, 50);
    CLensBlurParams p;
    p.Type = 21;  // no such shape
    EXPECT_TRUE(Blur(src, p).IsEmpty());
    p.Type = 8;
    CLensBlur f;
    EXPECT_TRUE(f.Run(ft::MakeConst(20, 20, 32, 50), p).IsEmpty());
    // A zero answer to the first call (0 of 1) stops the pass.
    ft::ProgressLog log;
    log.cancelAfter = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_TRUE(f.Apply(src, p).IsEmpty());
    ASSERT_FALSE(log.positions.empty());
    EXPECT_EQ(log.positions[0], 0);
    // Sizes and frequencies far outside their sliders are held.
    p.ProgressCallback = nullptr;
    for (double size : {1e300, -1.0, 0.0, std::nan("")}) {
        p.Size = size;
        p.BokehFrequency = INT32_MIN;
        p.BokehBrightness = INT32_MAX;
        EXPECT_FALSE(Blur(src, p).IsEmpty()) << size;
    }
}

// ---- tilt shift -------------------------------------------------------------------------

TEST(TiltShift, BlurMapSharpBandAndFullEnds) {
    CTiltShiftParams p;
    CDIBPtr map = CTiltShift::MakeBlurMap({30, 100}, p);
    ASSERT_FALSE(map.IsEmpty());
    EXPECT_EQ(map->GetScanLine(5)[10], 255);   // before the first full point (row 10)
    EXPECT_EQ(map->GetScanLine(50)[10], 0);    // the sharp band
    EXPECT_EQ(map->GetScanLine(95)[10], 255);  // past the second full point (row 90)
    const int between = map->GetScanLine(25)[10];
    EXPECT_GT(between, 0);
    EXPECT_LT(between, 255);
    // Points outside 0 .. 1 are allowed.
    p.StartGradient = {-3.0, -2.0};
    p.RestartBlur = {4.0, 7.5};
    EXPECT_FALSE(CTiltShift::MakeBlurMap({30, 100}, p).IsEmpty());
}

TEST(TiltShift, SaturationBlurTypesAndRefusals) {
    // A flat colour: the blur changes nothing, the saturation step does.
    CDIBPtr flat = ft::Make(40, 60, 24, [](int, int, int c) { return c == 2 ? 180u : (c == 1 ? 120u : 100u); });
    auto saturation = [](const CDIBPtr& img) {
        float h, s, l;
        RgbToHsl(static_cast<int>(ft::Get(img, 20, 30, 2)), static_cast<int>(ft::Get(img, 20, 30, 1)),
                 static_cast<int>(ft::Get(img, 20, 30, 0)), &h, &s, &l);
        return s;
    };
    CTiltShiftParams p;
    p.Saturation = 0;
    CTiltShift f;
    CDIBPtr out = f.Apply(flat, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(out, flat));
    p.Saturation = 60;
    out = f.Apply(flat, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_GT(saturation(out), saturation(flat) + 0.05f);
    // The lens blur route keeps the band sharp and blurs the ends.
    CDIBPtr stripes = ft::Make(40, 60, 24, [](int x, int, int) { return x % 2 ? 200u : 40u; });
    p.Saturation = 0;
    p.blurType = 1;
    p.LensBlur.Quality = 0;
    out = f.Apply(stripes, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 20, 30, 0), ft::Get(stripes, 20, 30, 0));
    EXPECT_NE(ft::Get(out, 20, 2, 0), ft::Get(stripes, 20, 2, 0));
    p.blurType = 2;
    EXPECT_TRUE(f.Apply(stripes, p).IsEmpty());
    // Equals: points within 0.001, the lens settings by their own Equals.
    CTiltShiftParams a, b;
    b.StopGradient.y += 0.0005;
    EXPECT_TRUE(a.Equals(b));
    b.LensBlur.Type = 3;
    EXPECT_FALSE(a.Equals(b));
}

}  // namespace
