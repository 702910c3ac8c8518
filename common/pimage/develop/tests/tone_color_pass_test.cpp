// The tone and colour pass on small 16-bit pictures. Without a camera
// profile the camera matrix is the identity and, with a white level of
// 65535 and no baseline exposure, the channel tables are the identity too,
// so each step's effect can be worked out by hand.
#include "common/pimage/develop/tone_color_pass.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "common/pimage/bitmap/dib_factory.h"

namespace {

using Px = std::array<unsigned, 3>;

class ToneColorPass : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        settings.raw.whiteLevel = 65535;
        settings.raw.channelCount = 3;
    }
    void TearDown() override { DestroyDIBFactory(); }

    // fill(x, y from the top) gives red, green, blue; the fourth word 0.
    static CDIBPtr Image(int w, int h, const std::function<Px(int, int)>& fill) {
        CDIBPtr img = GetDIBFactory()->GetDIB(w, h, 64);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto* p = reinterpret_cast<std::uint16_t*>(img->GetScanLine(h - 1 - y)) + 4 * x;
                const Px v = fill(x, y);
                p[0] = static_cast<std::uint16_t>(v[0]), p[1] = static_cast<std::uint16_t>(v[1]);
                p[2] = static_cast<std::uint16_t>(v[2]), p[3] = 0;
            }
        return img;
    }
    static CDIBPtr Flat(int w, int h, Px v) {
        return Image(w, h, [v](int, int) { return v; });
    }
    static Px At(const CDIBPtr& img, int x, int y) {
        const auto* p = reinterpret_cast<const std::uint16_t*>(img->GetScanLine(img->GetHeight() - 1 - y)) + 4 * x;
        return {p[0], p[1], p[2]};
    }
    static CDIBPtr Mask(int w, int h, const std::function<unsigned(int, int)>& fill) {
        CDIBPtr m = GetDIBFactory()->GetGrayDIB(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) m->GetScanLine(h - 1 - y)[x] = static_cast<std::uint8_t>(fill(x, y));
        return m;
    }

    CDIBPtr Run(const CDIBPtr& src, RECT region, ToneColorPassHistograms* hist = nullptr) {
        return RunToneAndColorPass(src, region, settings, selective, state, hist);
    }

    ToneColorPassSettings settings;
    SelectiveLists selective;
    CDevelopColorState state;
};

TEST_F(ToneColorPass, RefusesWhatItCannotDevelop) {
    CDIBPtr src = Flat(8, 6, {100, 200, 300});
    EXPECT_TRUE(RunToneAndColorPass(GetDIBFactory()->GetDIB(8, 6, 32), RECT{0, 0, 8, 6}, settings, selective, state,
                                    nullptr)
                    .IsEmpty());
    EXPECT_TRUE(RunToneAndColorPass(GetDIBFactory()->GetDIB(8, 6, 24), RECT{0, 0, 8, 6}, settings, selective, state,
                                    nullptr)
                    .IsEmpty());
    for (RECT r : {RECT{0, 0, 9, 6}, RECT{0, 0, 8, 7}, RECT{-1, 0, 8, 6}, RECT{4, 0, 4, 6}})
        EXPECT_TRUE(Run(src, r).IsEmpty()) << r.left << " " << r.right << " " << r.bottom;
    // The light equaliser needs both level images, at least region-sized.
    settings.needsLightCurve = 1;
    EXPECT_TRUE(Run(src, RECT{0, 0, 8, 6}).IsEmpty());
    settings.darkeningLevels = Mask(8, 5, [](int, int) { return 0u; });
    settings.brighteningLevels = Mask(8, 5, [](int, int) { return 0u; });
    EXPECT_TRUE(Run(src, RECT{0, 0, 8, 6}).IsEmpty());
    EXPECT_FALSE(Run(src, RECT{0, 0, 8, 5}).IsEmpty());
    // A white level at or below black.
    settings.needsLightCurve = 0;
    settings.raw.whiteLevel = 0;
    EXPECT_TRUE(Run(src, RECT{0, 0, 8, 6}).IsEmpty());
}

TEST_F(ToneColorPass, IdentitySetUpCopiesTheRegion) {
    CDIBPtr src = Image(10, 8, [](int x, int y) { return Px{1000u * x, 2000u + 300u * y, 65535}; });
    CDIBPtr out = Run(src, RECT{2, 3, 7, 8});
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetWidth(), 5);
    EXPECT_EQ(out->GetHeight(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(At(out, x, y), At(src, x + 2, y + 3));

    // One colour channel: red, green and blue take channel 0.
    settings.raw.channelCount = 1;
    out = Run(src, RECT{0, 0, 10, 8});
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(At(out, 4, 1), (Px{4000, 4000, 4000}));
}

TEST_F(ToneColorPass, ExposureAndHighlightReconstruction) {
    settings.color.exposureActive = 1;
    settings.color.exposure = 1.0;
    CDIBPtr src = Flat(4, 4, {20000, 10000, 40000});
    CDIBPtr out = Run(src, RECT{0, 0, 4, 4});
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(At(out, 1, 1), (Px{40000, 20000, 65535}));  // the channel tables hold at 65535

    // Highlight recovery: the colour keeps the ratios of the scaled table
    // values and the brightness of the recovered ones.
    settings.color.exposure = 0.0;
    settings.color.highlightRecovery = 0.5;
    CDIBPtr grey = Flat(4, 4, {30000, 30000, 30000});
    CDIBPtr rgb = Flat(4, 4, {30000, 20000, 10000});
    CDIBPtr greyOut = Run(grey, RECT{0, 0, 4, 4});
    CDIBPtr rgbOut = Run(rgb, RECT{0, 0, 4, 4});
    ASSERT_FALSE(greyOut.IsEmpty());
    ASSERT_FALSE(rgbOut.IsEmpty());
    const Px g = At(greyOut, 0, 0), c = At(rgbOut, 0, 0);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
    EXPECT_LT(g[0], 30000u);  // recovery compresses
    EXPECT_NEAR(c[0] / double(c[2]), 3.0, 0.01);
    EXPECT_NEAR(c[1] / double(c[2]), 2.0, 0.01);
}

TEST_F(ToneColorPass, ClippingDisplayAndCrossProcess) {
    struct Case {
        Px in;
        int clipping;
        double cross;
        Px expect;
    } cases[] = {
        {{65535, 65535, 65535}, 1, 0, {65535, 0, 0}},
        {{0, 0, 0}, 1, 0, {0, 65535, 0}},
        {{65535, 65535, 65535}, 0, 0, {65535, 65535, 65535}},
        // one channel near white: a third of the way to red
        {{65300, 30000, 30000}, 1, 0, {65378, 20000, 20000}},
        // full cross process: the curves' values (blue 0.8 x + 0.1)
        {{0, 0, 0}, 0, 1.0, {0, 0, 6554}},
        {{32768, 32768, 32768}, 0, 0.0, {32768, 32768, 32768}},
    };
    for (const auto& k : cases) {
        settings.showClipping = k.clipping;
        settings.crossProcessActive = 1;
        settings.crossProcessStrength = k.cross;
        CDIBPtr out = Run(Flat(3, 3, k.in), RECT{0, 0, 3, 3});
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(At(out, 1, 1), k.expect) << k.in[0] << " clip " << k.clipping << " cross " << k.cross;
    }
}

// Selective exposure, white balance and overlay at mask 255 against mask 0.
TEST_F(ToneColorPass, SelectiveAdjustmentsFollowTheirMasks) {
    const int w = 6, h = 4;
    selective.maskWidth = w;
    selective.maskHeight = h;
    CDIBPtr half = Mask(w, h, [](int x, int) { return x < 3 ? 255u : 0u; });
    CDIBPtr src = Flat(w, h, {10000, 10000, 10000});

    struct Case {
        const char* what;
        std::function<void(SelectiveLists&)> setUp;
        Px masked, unmasked;
    } cases[] = {
        // +1 EV through the 700-step tables: row 393 (2^0.9829)
        {"exposure",
         [&](SelectiveLists& s) {
             SelectiveEntry e;
             e.mask = half;
             e.value = 1.0;
             s.lists[0][kSelectiveExposure].push_back(e);
         },
         {19763, 19763, 19763},
         {10000, 10000, 10000}},
        // red multiplier 3: factor (3 - 1) / 2 + 1 = 2 held to 1.85 in the shadows
        {"white balance",
         [&](SelectiveLists& s) {
             SelectiveEntry e;
             e.mask = half;
             e.hasWhiteBalance = true;
             e.multipliers = {3.0, 1.0, 1.0};
             s.lists[1][kSelectiveWhiteBalance].push_back(e);
         },
         {18500, 10000, 10000},
         {10000, 10000, 10000}},
        // two overlays of opposite hue and equal weight cancel
        {"opposite overlays",
         [&](SelectiveLists& s) {
             SelectiveEntry a;
             a.mask = half;
             a.overlaySaturation = 0.6f;
             a.overlayHue = 0.0f;
             SelectiveEntry b = a;
             b.overlayHue = 0.5f;
             s.lists[0][kSelectiveOverlay] = {a};
             s.lists[2][kSelectiveOverlay] = {b};
         },
         {10000, 10000, 10000},
         {10000, 10000, 10000}},
    };
    for (const auto& k : cases) {
        selective = SelectiveLists();
        selective.maskWidth = w;
        selective.maskHeight = h;
        k.setUp(selective);
        CDevelopColorState fresh;
        CDIBPtr out = RunToneAndColorPass(src, RECT{0, 0, w, h}, settings, selective, fresh, nullptr);
        ASSERT_FALSE(out.IsEmpty()) << k.what;
        EXPECT_EQ(At(out, 1, 2), k.masked) << k.what;
        EXPECT_EQ(At(out, 4, 2), k.unmasked) << k.what;
    }
    // A white pixel keeps its value under local white balance (no falloff weight).
    SelectiveEntry e;
    e.mask = half;
    e.hasWhiteBalance = true;
    e.multipliers = {3.0, 1.0, 1.0};
    selective.lists[1][kSelectiveWhiteBalance] = {e};
    CDevelopColorState fresh;
    CDIBPtr out = RunToneAndColorPass(Flat(w, h, {65535, 65535, 65535}), RECT{0, 0, w, h}, settings, selective, fresh,
                                      nullptr);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(At(out, 1, 1), (Px{65535, 65535, 65535}));
}

TEST_F(ToneColorPass, SoloAdjustmentLeavesTheDestinationOutsideItsMask) {
    selective.maskWidth = 4;
    selective.maskHeight = 4;
    selective.soloMask = Mask(4, 4, [](int x, int) { return x == 0 ? 255u : 0u; });
    settings.destination = Flat(4, 4, {7, 7, 7});
    CDIBPtr out = Run(Flat(4, 4, {500, 600, 700}), RECT{0, 0, 4, 4});
    ASSERT_EQ(out.Get(), settings.destination.Get());
    EXPECT_EQ(At(out, 0, 2), (Px{500, 600, 700}));
    EXPECT_EQ(At(out, 3, 2), (Px{7, 7, 7}));
}

TEST_F(ToneColorPass, HistogramSamplesTheWholePicture) {
    settings.takeHistogram = 1;
    // Left half dark, right half bright; the region is the left half only.
    CDIBPtr src = Image(200, 100, [](int x, int) { return x < 100 ? Px{0, 0, 0} : Px{65535, 65535, 65535}; });
    ToneColorPassHistograms hist;
    CDIBPtr out = Run(src, RECT{0, 0, 100, 100}, &hist);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetWidth(), 100);
    ASSERT_TRUE(hist.taken);
    EXPECT_EQ(hist.samples, 20000);  // step 1 on 200 x 100
    EXPECT_EQ(hist.final[0][255], 10000);
    EXPECT_EQ(hist.final[3][0], 10000);
    EXPECT_DOUBLE_EQ(hist.clippedHigh, 0.5);
    EXPECT_DOUBLE_EQ(hist.clippedLow, 0.5);

    settings.noHistogram = 1;
    ToneColorPassHistograms none;
    ASSERT_FALSE(Run(src, RECT{0, 0, 100, 100}, &none).IsEmpty());
    EXPECT_FALSE(none.taken);
}

TEST_F(ToneColorPass, CancelEmptiesTheResult) {
    int calls = 0;
    settings.progressUserData = &calls;
    settings.progressCallback = [](void* data, int, int) {
        ++*static_cast<int*>(data);
        return 0;
    };
    EXPECT_TRUE(Run(Flat(20, 40, {1, 2, 3}), RECT{0, 0, 20, 40}).IsEmpty());
    EXPECT_GE(calls, 1);
}

TEST_F(ToneColorPass, HslConversions) {
    struct Case {
        Px rgb;
        double h, s, l;
    } cases[] = {
        {{65535, 0, 0}, 0.0, 1.0, 0.5},
        {{0, 65535, 0}, 1.0 / 3, 1.0, 0.5},
        {{0, 0, 65535}, 2.0 / 3, 1.0, 0.5},
        {{32768, 32768, 32768}, -1.0, 0.0, 0.5000076},
    };
    for (const auto& k : cases) {
        double h, s, l;
        Rgb16ToHsl(k.rgb[0], k.rgb[1], k.rgb[2], &h, &s, &l);
        EXPECT_NEAR(std::fmod(h + 1.0, 1.0), std::fmod(k.h + 1.0, 1.0), 1e-6) << k.rgb[0] << " " << k.rgb[1];
        EXPECT_NEAR(s, k.s, 1e-6);
        EXPECT_NEAR(l, k.l, 1e-6);
        int r, g, b;
        HslToRgb16(h, s, l, &r, &g, &b);
        EXPECT_NEAR(r, int(k.rgb[0]), 1);
        EXPECT_NEAR(g, int(k.rgb[1]), 1);
        EXPECT_NEAR(b, int(k.rgb[2]), 1);
    }
}

// A raw render through a camera profile, the working space and the sRGB
// output: a camera neutral stays neutral and a red patch stays red.
TEST_F(ToneColorPass, CameraNeutralStaysNeutralThroughTheSpaces) {
    dng::dng_camera_profile profile;
    profile.SetCalibrationIlluminant1(dng::lsStandardLightA);
    profile.SetCalibrationIlluminant2(dng::lsD65);
    profile.SetColorMatrix1(dng::dng_matrix_3by3(0.9, -0.25, -0.1, -0.45, 1.25, 0.15, -0.1, 0.25, 0.45));
    profile.SetColorMatrix2(dng::dng_matrix_3by3(0.8, -0.2, -0.05, -0.4, 1.2, 0.2, -0.05, 0.15, 0.6));
    settings.raw.profile = profile;
    settings.raw.isRaw = 1;
    settings.raw.whiteLevel = 16383;
    settings.raw.asShotMultipliers = {2.0, 1.0, 1.5, 1.0};
    CDIBPtr src = Image(2, 1, [](int x, int) { return x == 0 ? Px{2000, 4000, 2667} : Px{6000, 1500, 1000}; });
    CDIBPtr out = Run(src, RECT{0, 0, 2, 1});
    ASSERT_FALSE(out.IsEmpty());
    const Px grey = At(out, 0, 0), red = At(out, 1, 0);
    EXPECT_GT(grey[1], 20000u);
    EXPECT_NEAR(grey[0], grey[1], grey[1] * 0.01);
    EXPECT_NEAR(grey[2], grey[1], grey[1] * 0.01);
    EXPECT_GT(red[0], 2 * red[1]);
    EXPECT_GT(red[0], 2 * red[2]);
}

TEST_F(ToneColorPass, LightEqualiserToneCurvesAndDefringe) {
    // The equaliser with a unit gain (a brightening curve of 1.0 makes the
    // perceptual gain table the identity) and no darkening leaves values,
    // except those below 256.
    settings.needsLightCurve = 1;
    settings.brighteningCurve.assign(256, 1.0);
    settings.darkeningCurve.assign(256, 1.0);
    settings.darkeningLevels = Mask(3, 1, [](int, int) { return 0u; });
    settings.brighteningLevels = Mask(3, 1, [](int, int) { return 0u; });
    CDIBPtr src = Image(3, 1, [](int x, int) { return x == 0 ? Px{100, 200, 255} : Px{30000, 256, 65535}; });
    CDIBPtr out = Run(src, RECT{0, 0, 3, 1});
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(At(out, 0, 0), (Px{0, 0, 0}));
    const Px kept = At(out, 1, 0);
    EXPECT_NEAR(kept[0], 30000, 2);
    EXPECT_NEAR(kept[1], 256, 2);
    EXPECT_NEAR(kept[2], 65535, 2);

    // A falling tone curve inverts every channel.
    settings = ToneColorPassSettings();
    settings.raw.whiteLevel = 65535;
    std::vector<std::uint16_t> invert(3 * 65536);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 65536; ++i) invert[k * 65536 + i] = static_cast<std::uint16_t>(65535 - i);
    settings.toneCurveTable = invert.data();
    out = Run(Flat(2, 2, {1000, 2000, 3000}), RECT{0, 0, 2, 2});
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(At(out, 1, 1), (Px{64535, 63535, 62535}));

    // Defringe takes the saturation out of a purple pixel under the mask;
    // outside the mask, and for a green pixel, nothing changes.
    settings = ToneColorPassSettings();
    settings.raw.whiteLevel = 65535;
    settings.defringeStrength = 10;
    settings.defringeRadius = 11;
    settings.defringeMask = Mask(3, 1, [](int x, int) { return x < 2 ? 255u : 0u; });
    CDIBPtr fringe = Image(3, 1, [](int x, int) { return x == 1 ? Px{10000, 40000, 10000} : Px{40000, 10000, 50000}; });
    out = Run(fringe, RECT{0, 0, 3, 1});
    ASSERT_FALSE(out.IsEmpty());
    const Px purple = At(out, 0, 0);
    EXPECT_EQ(purple[0], purple[1]);
    EXPECT_EQ(purple[1], purple[2]);
    EXPECT_EQ(At(out, 1, 0), (Px{10000, 40000, 10000}));
    EXPECT_EQ(At(out, 2, 0), (Px{40000, 10000, 50000}));
    EXPECT_TRUE(out->GetFlags() & 8);
}

// Values the settings text can carry that no table takes (NaN, infinities,
// huge amounts) are brought into range: both sweeps still develop.
TEST_F(ToneColorPass, HostileSettingValuesStillDevelop) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double exposure, recovery, fill, cross, local;
    } cases[] = {{nan, nan, nan, nan, nan}, {inf, -inf, inf, -inf, inf}, {1e300, 1e300, -1e300, 1e300, -1e300}};
    CDIBPtr mask = GetDIBFactory()->GetGrayDIB(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) mask->GetScanLine(y)[x] = 200;
    for (const auto& k : cases) {
        settings.color.exposureActive = 1;
        settings.color.exposure = k.exposure;
        settings.color.highlightRecovery = k.recovery;
        settings.color.fillLight = k.fill;
        settings.crossProcessActive = 1;
        settings.crossProcessStrength = k.cross;
        selective = SelectiveLists();
        selective.maskWidth = selective.maskHeight = 3;
        for (int kind : {kSelectiveExposure, kSelectiveFillLight, kSelectiveContrast, kSelectiveOverlay}) {
            SelectiveEntry e;
            e.mask = mask;
            e.value = k.local;
            e.overlaySaturation = static_cast<float>(k.local);
            selective.lists[1][kind].push_back(e);
        }
        CDevelopColorState fresh;
        EXPECT_FALSE(RunToneAndColorPass(Flat(3, 3, {100, 200, 300}), RECT{0, 0, 3, 3}, settings, selective, fresh,
                                         nullptr)
                         .IsEmpty());
    }
}

}  // namespace
