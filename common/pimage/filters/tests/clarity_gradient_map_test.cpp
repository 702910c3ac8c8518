// Clarity and the gradient map on small generated pictures, with pixels
// worked out from their rules.
#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/tone/clarity.h"
#include "common/pimage/filters/tone/gradient_map.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "platform/par/par.h"

namespace {

struct ManagerScope {
    ManagerScope() { pgpu::InitDirect2DManager(); }
    ~ManagerScope() { pgpu::ShutdownDirect2DManager(); }
};

CDIBPtr Clarity(const CDIBPtr& src, double amount, int radius, CClarity* filter = nullptr,
                CClarityFilterParams* params = nullptr) {
    CClarity own;
    CClarityFilterParams p;
    p.Amount = amount, p.Radius = radius;
    if (params) *params = p, params->ProgressCallback = nullptr;
    return (filter ? *filter : own).Apply(src, params ? *params : p);
}

// The blurred copy clarity works from: the integer-radius Gaussian blur.
CDIBPtr BlurOf(const CDIBPtr& src, int radius) {
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = static_cast<float>(radius);
    p.IntegerRadius = 1;
    return blur.Apply(src, p);
}

// One channel by the clarity rule.
unsigned Expected(int s, int b, double amount, double weight, bool wide) {
    const int M = wide ? 65535 : 255, knee = wide ? 32767 : 128;
    const int d = s - b;
    if (d == 0) return static_cast<unsigned>(s);
    const double response = std::abs(d) < knee ? std::sin(std::abs(d) * 3.14 / M) : 1.0;
    const double v = amount * (wide ? 16383.75 : 63.75) * (d > 0 ? 1 : -1) * response * weight;
    return static_cast<unsigned>(std::clamp(s + static_cast<int>(std::nearbyint(static_cast<float>(v))), 0, M));
}

double MidtoneWeight(int i, int levels) {
    const double t = static_cast<double>(i) / (levels - 1);
    return std::exp(-(t - 0.5) * (t - 0.5) / (2 * 0.15 * 0.15));
}

TEST(Clarity, PixelsFollowTheBlurAtEveryDepth) {
    ManagerScope gpu;  // 64-bit pictures blur through the graphics layer
    for (int bpp : {8, 16, 24, 64}) {
        SCOPED_TRACE(bpp);
        const bool wide = bpp == 16 || bpp == 64;
        const unsigned scale = wide ? 257 : 1;
        const CDIBPtr src = ft::Make(24, 20, bpp, [&](int x, int y, int c) {
            if (c == 3) return 40000u;
            return static_cast<unsigned>(((x / 4 + y / 5) % 2 ? 200 : 40) + 5 * c + (x * y) % 7) * scale;
        });
        const CDIBPtr out = Clarity(src, 0.8, 3);
        const CDIBPtr blur = BlurOf(src, 3);
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_FALSE(blur.IsEmpty());
        const int levels = wide ? 65536 : 256;
        for (int y = 0; y < 20; y += 3)
            for (int x = 0; x < 24; x += 5) {
                const int channels = ft::Samples(src) == 1 ? 1 : 3;
                double weight;
                if (channels == 1) {
                    weight = MidtoneWeight(static_cast<int>(ft::Get(blur, x, y)), levels);
                } else {
                    const int r = ft::Get(src, x, y, bpp == 64 ? 0 : 2), g = ft::Get(src, x, y, 1),
                              b = ft::Get(src, x, y, bpp == 64 ? 2 : 0);
                    const int L = static_cast<int>(std::nearbyint(static_cast<float>(0.2126 * r + 0.7152 * g + 0.0722 * b)));
                    weight = MidtoneWeight(L, levels);
                }
                for (int c = 0; c < channels; ++c)
                    EXPECT_EQ(ft::Get(out, x, y, c),
                              Expected(ft::Get(src, x, y, c), ft::Get(blur, x, y, c), 0.8, weight, wide))
                        << x << "," << y << " channel " << c;
                if (bpp == 64) {
                    EXPECT_EQ(ft::Get(out, x, y, 3), 40000u);
                }
            }
    }
}

// Every pixel of rows long enough for the eight-pixel steps and their tail,
// with noise so that luminance, difference and sign all vary; in place the
// same pixels come out.
TEST(Clarity, EveryPixelOfLongRowsAndInPlace) {
    const CDIBPtr src = ft::Make(61, 9, 24, [](int x, int y, int c) {
        return static_cast<unsigned>((x * 37 + y * 101 + c * 71 + (x * x * 13 + y * c * 7) % 53) % 256);
    });
    const CDIBPtr out = Clarity(src, 1.7, 2);
    const CDIBPtr blur = BlurOf(src, 2);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_FALSE(blur.IsEmpty());
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 61; ++x) {
            const int r = ft::Get(src, x, y, 2), g = ft::Get(src, x, y, 1), b = ft::Get(src, x, y, 0);
            const int L = static_cast<int>(std::nearbyint(static_cast<float>(0.2126 * r + 0.7152 * g + 0.0722 * b)));
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(ft::Get(out, x, y, c),
                          Expected(ft::Get(src, x, y, c), ft::Get(blur, x, y, c), 1.7, MidtoneWeight(L, 256), false))
                    << x << "," << y << " channel " << c;
        }
    CDIBPtr mine = GetDIBFactory()->CloneDIB(src);
    CClarity f;
    CClarityFilterParams p;
    p.Amount = 1.7, p.Radius = 2, p.InPlace = 1;
    ASSERT_FALSE(f.Apply(mine, p).IsEmpty());
    EXPECT_TRUE(ft::SamePixels(mine, out));
}

TEST(Clarity, NoAmountFlatPicturesAndFullResponse) {
    const CDIBPtr src = ft::Make(16, 16, 24, [](int x, int y, int c) { return static_cast<unsigned>((x * 13 + y * 29 + c * 7) % 256); });
    EXPECT_TRUE(ft::SamePixels(Clarity(src, 0.0, 4), src));
    const CDIBPtr flat = ft::MakeConst(9, 9, 24, 120);
    EXPECT_TRUE(ft::SamePixels(Clarity(flat, 1.0, 4), flat));  // D[0] = 0
    // A bright dot on black: its blur is far below it, so it moves by the
    // full gain times the weight of its own luminance.
    const CDIBPtr dot = ft::Make(21, 21, 24, [](int x, int y, int) { return x == 10 && y == 10 ? 200u : 0u; });
    const CDIBPtr out = Clarity(dot, -0.5, 6);
    ASSERT_FALSE(out.IsEmpty());
    const int L = static_cast<int>(std::nearbyint(static_cast<float>((0.2126 + 0.7152 + 0.0722) * 200)));
    const int moved = static_cast<int>(std::nearbyint(static_cast<float>(-0.5 * 63.75 * MidtoneWeight(L, 256))));
    EXPECT_EQ(ft::Get(out, 10, 10, 1), static_cast<unsigned>(200 + moved));
    // The tables.
    CClarity f;
    Clarity(src, 0.5, 2, &f);
    ASSERT_EQ(f.DifferenceResponse().size(), 256u);
    EXPECT_DOUBLE_EQ(f.DifferenceResponse()[127], std::sin(127 * 3.14 / 255));
    EXPECT_DOUBLE_EQ(f.DifferenceResponse()[128], 1.0);
    EXPECT_DOUBLE_EQ(f.MidtoneWeights()[0], MidtoneWeight(0, 256));
}

TEST(Clarity, ProgressInPercentInPlaceCancelAndRefusals) {
    par::SetMaxThreads(1);
    const CDIBPtr src = ft::Make(8, 30, 24, [](int x, int y, int c) { return static_cast<unsigned>((x * 30 + y * 8 + c) % 256); });
    CClarity f;
    CClarityFilterParams p;
    p.Amount = 0.5, p.Radius = 2;
    ft::ProgressLog log;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    ASSERT_FALSE(f.Apply(src, p).IsEmpty());
    // The pixel pass reports rows 0, 10, 20 between 70 and 100 percent
    // (row 20 at 89: 20 / 30 x 0.3 + 0.7 comes out just below 0.9).
    ASSERT_GE(log.positions.size(), 3u);
    const std::vector<int> tail(log.positions.end() - 3, log.positions.end());
    EXPECT_EQ(tail, (std::vector<int>{70, 80, 89}));
    // The blur is kept: a run on the same source with another amount does not blur again.
    log = {};
    p.Amount = -0.5;
    ASSERT_FALSE(f.Apply(src, p).IsEmpty());
    EXPECT_EQ(log.positions, (std::vector<int>{70, 80, 89}));

    log = {};
    log.cancelAfter = 1;
    EXPECT_TRUE(f.Apply(src, p).IsEmpty());

    // In place: the source itself changes and comes back.
    const CDIBPtr copy = ft::Make(8, 30, 24, [&](int x, int y, int c) { return ft::Get(src, x, y, c); });
    const CDIBPtr expected = Clarity(copy, 0.7, 2);
    CClarityFilterParams q;
    q.Amount = 0.7, q.Radius = 2, q.InPlace = 1;
    CClarity g;
    const CDIBPtr same = g.Apply(copy, q);
    EXPECT_EQ(same.Get(), copy.Get());
    EXPECT_TRUE(ft::SamePixels(same, expected));

    // A negative radius has no blur; NaN amounts change nothing.
    EXPECT_TRUE(Clarity(src, 0.5, -3).IsEmpty());
    EXPECT_TRUE(ft::SamePixels(Clarity(src, std::nan(""), 2), src));
    EXPECT_FALSE(Clarity(src, 1e300, 2).IsEmpty());
    par::SetMaxThreads(0);
}

CDIBPtr GradientMap(const CDIBPtr& src, sys::COLORREF dark, sys::COLORREF bright) {
    CGradientMap f;
    CGradientMapParams p;
    p.Dark = dark, p.Bright = bright;
    return f.Apply(src, p);
}

TEST(GradientMap, LuminanceMixesTheTwoColours) {
    // Black to white gives a grey of 0.3 red + 0.59 green + 0.11 blue; white
    // comes out 254 (its luminance is 0.9999999999999999).
    const CDIBPtr grey = GradientMap(ft::Row24({{0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {255, 0, 0}}), 0, 0xFFFFFF);
    ASSERT_FALSE(grey.IsEmpty());
    EXPECT_EQ(ft::RgbAt(grey, 0), (ft::Rgb{0, 0, 0}));
    EXPECT_EQ(ft::RgbAt(grey, 1), (ft::Rgb{128, 128, 128}));
    EXPECT_EQ(ft::RgbAt(grey, 2), (ft::Rgb{254, 254, 254}));
    EXPECT_EQ(ft::RgbAt(grey, 3), (ft::Rgb{76, 76, 76}));
    // The default colours (blue to orange) at a mid grey.
    CGradientMapParams defaults;
    const double y = 100 * (0.59 / 255) + 100 * (0.3 / 255) + 100 * (0.11 / 255);
    const CDIBPtr mid = GradientMap(ft::Row24({{100, 100, 100}}), defaults.Dark, defaults.Bright);
    EXPECT_EQ(ft::RgbAt(mid, 0), (ft::Rgb{static_cast<unsigned>(255 * y), static_cast<unsigned>(124 * y),
                                          static_cast<unsigned>(255 * (1 - y))}));
    // 32 and 64 bits keep alpha; 64-bit colours are the bytes times 255.
    const CDIBPtr rgba = GradientMap(ft::Make(1, 1, 32, [](int, int, int c) { return c == 3 ? 9u : 255u; }), 0, 0xFFFFFF);
    EXPECT_EQ(ft::Get(rgba, 0, 0, 3), 9u);
    const CDIBPtr wide = GradientMap(ft::Make(1, 1, 64, [](int, int, int c) { return c == 3 ? 3u : 65535u; }), 0, 0xFFFFFF);
    ASSERT_FALSE(wide.IsEmpty());
    for (int c = 0; c < 3; ++c) EXPECT_EQ(ft::Get(wide, 0, 0, c), 65024u);
    EXPECT_EQ(ft::Get(wide, 0, 0, 3), 3u);
}

TEST(GradientMap, DestinationAndCancel) {
    const CDIBPtr src = ft::MakeConst(3, 40, 24, 60);
    CGradientMap f;
    CGradientMapParams p;
    p.Destination = ft::MakeConst(3, 40, 24, 1);
    const CDIBPtr out = f.Apply(src, p);
    EXPECT_EQ(out.Get(), p.Destination.Get());
    p.Destination.Release();
    ft::ProgressLog log;
    log.cancelAfter = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_TRUE(f.Apply(src, p).IsEmpty());
}

}  // namespace
