// Oil paint, granite, old photo and film grain.
#include <gtest/gtest.h>

#include <random>

#include "common/pimage/effects/material_effects.h"
#include "common/pimage/filters/artistic/emboss.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/filters/noise/perlin_noise.h"
#include "platform/par/par.h"

namespace {

CDIBPtr Noise24(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    return ft::Make(w, h, 24, [&](int, int, int) { return rng() & 255u; });
}

TEST(OilPaint, ClassesTiesAndVibrance) {
    const std::pair<int, int> shifts[] = {{-5, 7}, {1, 7}, {2, 7}, {3, 6}, {4, 6}, {8, 5}, {16, 4},
                                          {20, 3}, {64, 2}, {128, 1}, {200, 0}, {255, 0}, {256, 5}, {300, 5}};
    for (auto [c, s] : shifts) EXPECT_EQ(COilPaint::ClassShift(c), s) << c;

    struct Case {
        std::vector<ft::Rgb> pixels;
        int width, intensity, vibrance;
        ft::Rgb expect;  // pixel `at` afterwards
        int at = 0;
    };
    const Case cases[] = {
        // Two classes with one pixel each: the lower (darker) class wins.
        {{{10, 10, 10}, {200, 200, 200}}, 1, 2, 0, {10, 10, 10}},
        // Two of class 1 against one of class 0: the bright mean.
        {{{200, 200, 200}, {10, 10, 10}, {220, 180, 200}}, 1, 2, 0, {210, 190, 200}, 1},
        // Vibrance on a pixel alone (width 0): blue strictly largest, weak band (150 < 180) + 5e.
        {{{90, 100, 150}}, 0, 20, 2, {90, 100, 160}},
        {{{90, 100, 130}}, 0, 20, 2, {90, 100, 150}},    // strong band + 10e
        {{{90, 100, 150}}, 0, 20, -1, {90, 100, 140}},   // e < 0, above 100: strong
        {{{90, 100, 130}}, 0, 20, 30, {90, 100, 174}},   // 130 + 300 wraps in 8 bits
        {{{120, 100, 90}}, 0, 20, 2, {132, 100, 90}},    // red over green: + 6e
        {{{90, 150, 90}}, 0, 20, 2, {90, 152, 90}},      // green: weak band + e
    };
    for (const Case& c : cases) {
        COilPaint f;
        COilPaintParams p;
        p.BrushWidth = c.width, p.Intensity = c.intensity, p.Vibrance = c.vibrance;
        CDIBPtr out = f.Apply(ft::Row24(c.pixels), p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(ft::RgbAt(out, c.at), c.expect) << c.width << " " << c.vibrance;
    }
    // Width 0 without vibrance is the picture itself; bands equal one thread.
    const CDIBPtr pic = Noise24(33, 80, 1);
    COilPaint f;
    COilPaintParams p;
    p.BrushWidth = 0, p.Vibrance = 0;
    EXPECT_TRUE(ft::SamePixels(f.Apply(pic, p), pic));
    p.BrushWidth = 3, p.Vibrance = 2;
    par::SetMaxThreads(4);
    p.ThreadsAllowed = 0;
    const CDIBPtr one = f.Apply(pic, p);
    p.ThreadsAllowed = 1;
    EXPECT_TRUE(ft::SamePixels(one, f.Apply(pic, p)));
    par::SetMaxThreads(0);
    p.BrushWidth = 1000000;  // held: no endless window
    EXPECT_FALSE(f.Apply(ft::MakeConst(6, 6, 24, 9), p).IsEmpty());
}

TEST(Granite, SoftenedPictureRaisedByTheRelief) {
    const CDIBPtr pic = Noise24(40, 30, 2);
    CGranite f;
    CGraniteParams p;
    p.Angle = 30;
    CDIBPtr out = f.Apply(pic, p);
    ASSERT_FALSE(out.IsEmpty());
    CClouds clouds;
    CCloudParams cp;
    cp.octaves = 7, cp.persistence = 0.56, cp.frequency = 0.033, cp.cover = 103, cp.sharpness = 0.91;
    CEmboss emboss;
    CEmbossParams ep;
    ep.Azimuth = 30, ep.Elevation = 15, ep.Weight = 4, ep.KeepOriginalFormat = 0;
    const CDIBPtr relief = emboss.Apply(clouds.Apply(pic, cp), ep);
    ASSERT_FALSE(relief.IsEmpty());
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 5)
            for (int c = 0; c < 3; ++c) {
                const int v = static_cast<int>(ft::Get(pic, x, y, c));
                const int expect = std::clamp(v + ((100 * (100 - v)) >> 8) + static_cast<int>(ft::Get(relief, x, y)) - 128, 0, 255);
                EXPECT_EQ(ft::Get(out, x, y, c), static_cast<unsigned>(expect)) << x << "," << y;
            }
    // The granite keeps its cloud texture for the next run on the same picture.
    EXPECT_NE(f.GetCacheObject(CImageFilter::kCloudCacheSlot), nullptr);
}

TEST(OldPhoto, AgeBetweenPaperAndPicture) {
    const CDIBPtr a = Noise24(30, 20, 3), b = Noise24(30, 20, 4);
    auto old = [](const CDIBPtr& src, int age) {
        COld f;
        COldParams p;
        p.Age = age;
        return f.Apply(src, p);
    };
    // Age 255: the tinted paper alone, whatever the picture.
    const CDIBPtr paperA = old(a, 255);
    ASSERT_FALSE(paperA.IsEmpty());
    EXPECT_TRUE(ft::SamePixels(paperA, old(b, 255)));
    EXPECT_TRUE(ft::SamePixels(paperA, old(a, 1000)));  // ages held within 0 .. 255
    // Age 0: the picture's luminance fully (clipped where the tint cannot reach it).
    const CDIBPtr young = old(a, 0);
    int close = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            auto lum = [&](const CDIBPtr& img) {
                return 0.3 * ft::Get(img, x, y, 2) + 0.59 * ft::Get(img, x, y, 1) + 0.11 * ft::Get(img, x, y, 0);
            };
            close += std::abs(lum(young) - lum(a)) < 2.0;
        }
    EXPECT_GT(close, 30 * 20 / 2);
    // Caching off: the caches are emptied after the run.
    COld f;
    COldParams p;
    ASSERT_FALSE(f.Apply(a, p).IsEmpty());
    const auto* c = dynamic_cast<const CDIBResultCache*>(f.GetCacheObject(CImageFilter::kCloudCacheSlot));
    EXPECT_TRUE(c == nullptr || !c->HasImage());
}

TEST(FilmGrain, TextureSizesReuseAndAmount) {
    EXPECT_FLOAT_EQ(CGrain::GetSizeScale(1), 1.0f);
    EXPECT_FLOAT_EQ(CGrain::GetSizeScale(100), 3.0f);
    EXPECT_FLOAT_EQ(CGrain::GetBlurRadius(30), 30 * 0.06666667f);
    const CDIBPtr pic = Noise24(60, 45, 5);
    CGrain f;
    CGrainParams p;
    p.Size = 1;
    ASSERT_FALSE(f.Apply(pic, p).IsEmpty());
    EXPECT_EQ(f.GetTexture()->GetWidth(), 60);
    EXPECT_EQ(f.GetTexture()->GetHeight(), 45);
    p.Size = 100;
    ASSERT_FALSE(f.Apply(pic, p).IsEmpty());
    EXPECT_EQ(f.GetTexture()->GetWidth(), 20);
    EXPECT_EQ(f.GetTexture()->GetHeight(), 15);
    const CDIB* kept = f.GetTexture().Get();
    p.Amount = 80;
    const CDIBPtr strong = f.Apply(pic, p);
    EXPECT_EQ(f.GetTexture().Get(), kept);  // same size: the same grain
    EXPECT_FALSE(ft::SamePixels(strong, pic));
    p.Amount = 0;
    EXPECT_TRUE(ft::SamePixels(f.Apply(pic, p), pic));
    // Grain over 32 bits keeps the picture's alpha.
    const CDIBPtr rgba = ft::Make(20, 10, 32, [](int x, int, int c) { return c == 3 ? unsigned(x * 10) : 90u; });
    p.Amount = 60;
    const CDIBPtr out = f.Apply(rgba, p);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(out, 7, 3, 3), 70u);
    p.Size = -50, p.Sharpness = 1 << 30;  // held
    EXPECT_FALSE(f.Apply(pic, p).IsEmpty());
}

}  // namespace
