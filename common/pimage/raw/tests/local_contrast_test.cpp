// Local contrast enhancement on small pictures: level maps (radius 0 keeps
// each pixel's own measure, so the maps are known), the levels and
// perceptual pixel rules per format, regions, clipping, normalised maps,
// the developer's debug switch, caching and the zone statistics.
#include "common/pimage/raw/local_contrast.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>

#include "common/pimage/bitmap/dib_factory.h"

namespace {

// A picture whose sample c of pixel (x, y from the top) is fill(x, y, c);
// channels in memory order.
CDIBPtr Make(int w, int h, int bpp, const std::function<unsigned(int, int, int)>& fill) {
    auto f = GetDIBFactory();
    CDIBPtr img = bpp == 8 ? f->GetGrayDIB(w, h) : f->GetDIB(w, h, bpp, 0, nullptr, nullptr, bpp == 16);
    const int n = bpp == 8 || bpp == 16 ? 1 : bpp / (bpp == 64 ? 16 : 8);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c) {
                if (bpp == 16 || bpp == 64)
                    reinterpret_cast<std::uint16_t*>(row)[x * n + c] = static_cast<std::uint16_t>(fill(x, y, c));
                else
                    row[x * n + c] = static_cast<std::uint8_t>(fill(x, y, c));
            }
    }
    return img;
}

unsigned At(const CDIBPtr& img, int x, int y, int c = 0) {
    const int bpp = img->GetBitCount();
    const int n = bpp == 8 || bpp == 16 ? 1 : bpp / (bpp == 64 ? 16 : 8);
    const std::uint8_t* row = img->GetScanLine(img->GetHeight() - 1 - y);
    if (bpp == 16 || bpp == 64) return reinterpret_cast<const std::uint16_t*>(row)[x * n + c];
    return row[x * n + c];
}

CLCEParams Levels(double brightening = 1.0, double darkening = 1.0) {
    CLCEParams p;
    p.BrighteningCurve.assign(256, brightening);
    p.DarkeningCurve.assign(256, darkening);
    p.PerceptualMode = 0;
    p.LogToneCurve = 0;
    p.SineToneCurve = 0;
    return p;
}

TEST(LocalContrast, UnitGainsCopyEveryFormat) {
    for (int bpp : {8, 16, 24, 32, 64}) {
        const unsigned top = bpp == 16 || bpp == 64 ? 65535 : 255;
        CDIBPtr img = Make(9, 7, bpp, [&](int x, int y, int c) { return (x * 37 + y * 11 + c * 53) * 97 % (top + 1); });
        CLocalContrastEnhancement lce;
        CLCEParams p = Levels();
        p.BrighteningRadius = 3;
        p.DarkeningRadius = 2;
        CDIBPtr out = lce.Apply(img, p);
        ASSERT_FALSE(out.IsEmpty()) << bpp;
        ASSERT_EQ(out->GetBitCount(), bpp);
        const int n = bpp == 8 || bpp == 16 ? 1 : (bpp == 24 ? 3 : 4);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                for (int c = 0; c < n; ++c) ASSERT_EQ(At(out, x, y, c), At(img, x, y, c)) << bpp << " " << x << "," << y;
    }
}

// Grey pixels under the levels rule: out = v h[w] g[b] - (g[b] - 1) 255 (x
// h[w] when the darkening is scaled by the brightening).
TEST(LocalContrast, LevelsRuleOnGreyPixels) {
    struct Case {
        double h, g;
        int scale;
        unsigned expect;
    } cases[] = {
        {1.0, 1.5, 1, 23},   // 150 - 127.5
        {2.0, 1.5, 1, 45},   // 300 - 255
        {2.0, 1.5, 0, 173},  // 300 - 127.5
        {1.3, 1.0, 1, 130},
        {3.0, 1.0, 1, 255},  // held to 255
        {1.0, 3.0, 1, 0},    // held to 0
    };
    for (const auto& k : cases) {
        CDIBPtr img = Make(3, 3, 8, [](int, int, int) { return 100u; });
        CLocalContrastEnhancement lce;
        CLCEParams p = Levels();
        // The level maps smooth with rounding: the flat picture's levels sit
        // at 100 give or take a step.
        for (int level = 96; level <= 104; ++level) {
            p.BrighteningCurve[level] = k.h;
            p.DarkeningCurve[level] = k.g;
        }
        p.ScaleDarkeningByBrightening = k.scale;
        CDIBPtr out = lce.Apply(img, p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(At(out, 1, 1), k.expect) << k.h << " " << k.g << " " << k.scale;
    }
}

// A colour pixel under a brightening gain 1.2 with 67 % colour mix: each
// channel gains 0.67 of its own change and 0.33 of the luminance change.
TEST(LocalContrast, ColourMixFollowsLuminance) {
    CDIBPtr img = Make(2, 2, 24, [](int, int, int c) { return c == 0 ? 50u : (c == 1 ? 100u : 200u); });
    CLocalContrastEnhancement lce;
    CLCEParams p = Levels(1.2);
    CDIBPtr out = lce.Apply(img, p);
    ASSERT_FALSE(out.IsEmpty());
    // Y = 124, Y' = 148.8: 200 + 26.8 + 8.184, 100 + 13.4 + 8.184, 50 + 6.7 + 8.184
    EXPECT_EQ(At(out, 0, 0, 2), 235u);
    EXPECT_EQ(At(out, 0, 0, 1), 122u);
    EXPECT_EQ(At(out, 0, 0, 0), 65u);
}

TEST(LocalContrast, PerceptualIdentityAndGainTable) {
    // Brightening gain 1.0 (no change) everywhere makes the perceptual table
    // the identity.
    CDIBPtr img = Make(16, 16, 24, [](int x, int y, int c) { return (x * 16 + y + c * 80) % 256; });
    CLocalContrastEnhancement lce;
    CLCEParams p = Levels(1.0, 1.0);
    p.PerceptualMode = 1;
    CDIBPtr out = lce.Apply(img, p);
    ASSERT_FALSE(out.IsEmpty());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(At(out, x, y, c), At(img, x, y, c));

    std::vector<double> curve(256, 1.0);
    curve[20] = 2.0;
    std::unique_ptr<float[]> table(BuildLocalGainTable(curve.data(), 0));
    std::unique_ptr<float[]> wide(BuildLocalGainTable(curve.data(), 1));
    // (single precision with six-digit constants: within 0.01 of a level)
    for (int i : {0, 1, 77, 255}) {
        EXPECT_NEAR(table[10 * 256 + i], i, 0.01) << i;
        if (i > 0) {
            EXPECT_NEAR(wide[10 * 256 + i], 1.0, 0.01) << i;  // divided by the level
        }
    }
    // A gain above 1 brightens, the shadows more than the highlights, and
    // never past white.
    for (int i : {30, 128, 200})
        EXPECT_GT(table[20 * 256 + i], i + 1.0f) << i;
    EXPECT_GT(table[20 * 256 + 30] / 30.0f, table[20 * 256 + 200] / 200.0f);
    EXPECT_LT(table[20 * 256 + 255], 256.0f * 1.06f);
}

TEST(LocalContrast, RegionsAreRowsFromTheTop) {
    CDIBPtr img = Make(100, 100, 24, [](int x, int y, int c) { return (x + 2 * y + c) % 256; });
    CLocalContrastEnhancement lce;
    CLCEParams p = Levels();
    p.Region = RECT{10, 10, 20, 30};
    CDIBPtr out = lce.Apply(img, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetWidth(), 10);
    EXPECT_EQ(out->GetHeight(), 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(At(out, x, y, 1), At(img, 10 + x, 10 + y, 1));

    const RECT bad[] = {{-1, 0, 10, 10}, {0, 0, 101, 10}, {20, 0, 10, 10}, {0, -2, 10, 10}, {0, 0, 10, 101}, {0, 30, 10, 10}};
    for (const RECT& r : bad) {
        p.Region = r;
        EXPECT_TRUE(lce.Apply(img, p).IsEmpty()) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
    }
    // Curves must be given.
    CLCEParams none;
    EXPECT_TRUE(lce.Apply(img, none).IsEmpty());
}

TEST(LocalContrast, ClippingOverlay) {
    struct Case {
        unsigned value;
        double h, g;
        std::array<unsigned, 3> bgr;
    } cases[] = {
        {255, 2.0, 1.0, {0, 0, 255}},   // above 255.5: pure red
        {10, 1.0, 3.0, {0, 255, 0}},    // every channel below -0.5: pure green
        {100, 1.0, 1.0, {100, 100, 100}},
    };
    for (const auto& k : cases) {
        CDIBPtr img = Make(2, 2, 24, [&](int, int, int) { return k.value; });
        CLocalContrastEnhancement lce;
        CLCEParams p = Levels(k.h, k.g);
        p.ShowClipping = 1;
        CDIBPtr out = lce.Apply(img, p);
        ASSERT_FALSE(out.IsEmpty());
        for (int c = 0; c < 3; ++c) EXPECT_EQ(At(out, 0, 0, c), k.bgr[c]) << k.value;
    }
}

TEST(LocalContrast, NormalisedMapsAndLevelsAt) {
    struct Case {
        std::function<unsigned(int, int, int)> fill;
        int x, y;
        int expect;
    } cases[] = {
        // levels 40..200: 40 -> 0, 200 -> 255, 120 -> 127
        {[](int x, int, int) { return x == 1 ? 40u : (x == 2 ? 200u : 120u); }, 1, 1, 0},
        {[](int x, int, int) { return x == 1 ? 40u : (x == 2 ? 200u : 120u); }, 2, 1, 255},
        {[](int x, int, int) { return x == 1 ? 40u : (x == 2 ? 200u : 120u); }, 3, 1, 127},
        {[](int, int, int) { return 77u; }, 2, 2, 128},  // one value everywhere
    };
    for (const auto& k : cases) {
        CDIBPtr img = Make(5, 4, 8, k.fill);
        CLocalContrastEnhancement lce;
        ASSERT_EQ(lce.ComputeLevelMaps(img, 0, 0, 1, 0, 1, nullptr, nullptr, 0.0, 1.0), 1);
        int white = -1, black = -1;
        ASSERT_EQ(lce.GetLevelsAt(k.x, k.y, &white, &black), 1);
        EXPECT_EQ(black, k.expect);
        EXPECT_EQ(white, k.expect);
        EXPECT_EQ(lce.GetLevelsAt(0, 1, &white, &black), 0);  // column 0 is refused
        EXPECT_EQ(lce.GetLevelsAt(1, 4, &white, &black), 0);
    }
}

// Colour level maps: the darkest channel for the black map, the brightest
// for the white map; a radius spreads a lone bright pixel's white level.
TEST(LocalContrast, LevelMapsFromChannelExtremes) {
    CDIBPtr img = Make(31, 31, 64, [](int x, int y, int c) {
        if (x == 15 && y == 15) return 65535u;
        return c == 0 ? 10000u : (c == 1 ? 30000u : 20000u);
    });
    CLocalContrastEnhancement lce;
    ASSERT_EQ(lce.ComputeLevelMaps(img, 0, 0, 1, 0, 0, nullptr, nullptr, 0, 1), 1);
    int white, black;
    ASSERT_EQ(lce.GetLevelsAt(3, 3, &white, &black), 1);
    // The maps' box means divide full windows with rounding up: a flat
    // level comes out up to two steps higher.
    EXPECT_NEAR(black, 10000 >> 8, 2);
    EXPECT_NEAR(white, 30000 >> 8, 2);

    ASSERT_EQ(lce.ComputeLevelMaps(img, 4, 0, 1, 0, 0, nullptr, nullptr, 0, 1), 1);
    ASSERT_EQ(lce.GetLevelsAt(17, 15, &white, &black), 1);
    EXPECT_GT(white, 30000 >> 8);  // near the bright pixel
    ASSERT_EQ(lce.GetLevelsAt(2, 2, &white, &black), 1);
    EXPECT_NEAR(white, 30000 >> 8, 2);  // far from it
}

TEST(LocalContrast, MapsAreKeptWhileTheirParametersStay) {
    CDIBPtr img = Make(20, 20, 24, [](int x, int y, int c) { return (x * 7 + y * 3 + c) % 256; });
    CLocalContrastEnhancement lce;
    CLCEParams p = Levels();
    p.BrighteningRadius = 2;
    ASSERT_FALSE(lce.Apply(img, p).IsEmpty());
    const CDIB* first = lce.GetWhiteLevelMap().Get();
    ASSERT_FALSE(lce.Apply(img, p).IsEmpty());
    EXPECT_EQ(lce.GetWhiteLevelMap().Get(), first);
    p.BrighteningRadius = 3;
    ASSERT_FALSE(lce.Apply(img, p).IsEmpty());
    EXPECT_NE(lce.GetWhiteLevelMap().Get(), first);
    lce.SetCaching(0);
    EXPECT_TRUE(lce.GetWhiteLevelMap().IsEmpty());
}

TEST(LocalContrast, DebugSwitchReturnsAMap) {
    const auto path = std::filesystem::temp_directory_path() / ("tolvex_lce_" + std::to_string(getpid()) + ".ini");
    struct Case {
        int debug;
        bool black, white;
    } cases[] = {{1, true, false}, {2, false, true}, {5, false, false}};
    CDIBPtr img = Make(6, 5, 24, [](int x, int, int c) { return c == 0 ? 20u + x : 200u; });
    for (const auto& k : cases) {
        std::ofstream(path) << "[LocalLevels]\nDebug=" << k.debug << "\n";
        setenv("TOLVEX_DEBUG_INI", path.c_str(), 1);
        CLocalContrastEnhancement lce;
        CLCEParams p = Levels();
        CDIBPtr out = lce.Apply(img, p);
        unsetenv("TOLVEX_DEBUG_INI");
        EXPECT_TRUE(lce.GetBlackLevelMap().IsEmpty());
        if (!k.black && !k.white) {
            EXPECT_TRUE(out.IsEmpty());
            continue;
        }
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetBitCount(), 8);
        // Blue is the smallest channel here (the map's rounding may add a step).
        EXPECT_NEAR(static_cast<int>(At(out, 3, 0)), k.black ? 23 : 200, 2);
    }
    std::filesystem::remove(path);
}

TEST(LocalContrast, HistogramsAndZoneBrightness) {
    CDIBPtr grey = Make(4, 4, 8, [](int x, int, int) { return x < 2 ? 10u : 200u; });
    CLocalContrastEnhancement lce;
    lce.SetCollectOutputHistogram(1);
    lce.SetCollectLevelHistograms(1);
    CLCEParams p = Levels();
    ASSERT_FALSE(lce.Apply(grey, p).IsEmpty());
    EXPECT_EQ(lce.GetOutputHistogram()[10], 8u);
    EXPECT_EQ(lce.GetOutputHistogram()[200], 8u);
    ASSERT_NE(lce.GetBlackLevelHistogram(), nullptr);
    // Counts (map level * 256 + pixel level) of one pixel level over map
    // levels within two steps of `map` (the maps' rounding may lift a flat
    // level).
    auto near = [](const std::uint32_t* h, int map, int level) {
        std::uint32_t n = 0;
        for (int m = std::max(map - 2, 0); m <= std::min(map + 2, 255); ++m) n += h[m * 256 + level];
        return n;
    };
    EXPECT_EQ(near(lce.GetBlackLevelHistogram(), 10, 10), 8u);
    EXPECT_EQ(lce.GetLuminanceHistogram()[200], 8u);

    // Colour with each channel counted: three counts a pixel, then (n + 2) / 3.
    CDIBPtr colour = Make(3, 3, 24, [](int, int, int c) { return 60u + 60 * c; });
    CLocalContrastEnhancement lce2;
    lce2.SetCollectLevelHistograms(1);
    ASSERT_EQ(lce2.ComputeLevelMaps(colour, 0, 0, 1, 0, 0, nullptr, nullptr, 0, 1), 1);
    const std::uint32_t* white = lce2.GetWhiteLevelHistogram();
    EXPECT_EQ(near(white, 180, 60), 3u);                          // (9 + 2) / 3
    EXPECT_EQ(near(lce2.GetBlackLevelHistogram(), 60, 180), 9u);  // largest channel

    CDIBPtr flat = Make(10, 9, 24, [](int, int, int) { return 128u; });
    for (double v : ComputeZoneBrightness(flat)) EXPECT_NEAR(v, 0.50196, 1e-5);
    CDIBPtr flat16 = Make(10, 9, 64, [](int, int, int) { return 32768u; });
    for (double v : ComputeZoneBrightness16(flat16)) EXPECT_NEAR(v, 0.50196, 1e-5);
    CDIBPtr halves = Make(9, 9, 8, [](int x, int, int) { return x < 3 ? 0u : 90u; });
    const auto z = ComputeZoneBrightness(halves);
    EXPECT_NEAR(z[0], 60.0, 1e-9);
    EXPECT_EQ(z[1], 0.0);
    EXPECT_EQ(z[2], 90.0);
    EXPECT_EQ(z[3], 90.0);
}

}  // namespace
