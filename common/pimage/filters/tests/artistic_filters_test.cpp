// The geometric, tile, relief, random and stroke filters on small generated
// pictures; expected pixels follow the filters' arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <type_traits>

#include "common/pimage/filters/artistic/blinds_shift.h"
#include "common/pimage/filters/artistic/dauber.h"
#include "common/pimage/filters/artistic/emboss.h"
#include "common/pimage/filters/artistic/ripple.h"
#include "common/pimage/filters/artistic/scan_lines.h"
#include "common/pimage/filters/artistic/spread.h"
#include "common/pimage/filters/artistic/tiles.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/crt_rand.h"
#include "platform/par/par.h"

namespace {

// A picture whose every sample differs with position and channel.
CDIBPtr Texture(int w, int h, int bpp = 24) {
    return ft::Make(w, h, bpp, [](int x, int y, int c) {
        if (c == 3) return static_cast<unsigned>((x * 31 + y * 17) % 256);
        return static_cast<unsigned>((x * 13 + y * 29 + c * 71 + (x * y) % 7) % 256);
    });
}

double Diag(int w, int h) { return std::sqrt(static_cast<double>(w * w + h * h)); }

std::uint32_t Colorref(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

TEST(ScanLines, CasesByAngle) {
    CDIBPtr img = Texture(10, 6);
    const auto* header = &img->GetInfo()->bmiHeader;
    AngledScanLineTable t;
    t.Init(nullptr, nullptr, 1.0);
    // Angle 0: rows; lines trunc(-K x 10) = -14 .. 5; the negative ones miss.
    ASSERT_EQ(t.Build(10, 6, 0, header, img->GetBits()), 1);
    ASSERT_EQ(t.GetLineCount(), 6 + 14);
    EXPECT_EQ(t.GetLine(0)->first, -1);
    const ScanLine* row2 = t.GetLine(14 + 2);
    ASSERT_EQ(row2->first, 0);
    EXPECT_EQ(row2->last, 9);
    EXPECT_EQ(row2->points[5].y, 2);
    EXPECT_EQ(row2->points[5].b, ft::Get(img, 5, 2, 0));
    EXPECT_EQ(t.GetDirection(), 255);
    EXPECT_EQ(t.GetLine(20), nullptr);
    // Angle 90: vertical lines (y-major, slope 0).
    ASSERT_EQ(t.Build(10, 6, 90, header, img->GetBits()), 1);
    const ScanLine* col = t.GetLine(t.GetLineCount() - 1);  // intercept 9
    EXPECT_EQ(col->first, 0);
    EXPECT_EQ(col->last, 5);
    EXPECT_EQ(col->points[3].x, 9);
    EXPECT_EQ(col->points[3].y, 3);
    // Angle 30: every line is in one piece between its first and last point,
    // and every pixel lies on some line.
    ASSERT_EQ(t.Build(10, 6, 30, header, img->GetBits()), 1);
    std::vector<int> hits(60, 0);
    for (int i = 0; i < t.GetLineCount(); ++i) {
        const ScanLine* l = t.GetLine(i);
        for (int k = l->first; l->first >= 0 && k <= l->last; ++k) {
            ASSERT_GE(l->points[k].y, 0);
            ++hits[l->points[k].y * 10 + l->points[k].x];
        }
    }
    for (int h : hits) EXPECT_GT(h, 0);
    // A cancel from the callback stops the build.
    ft::ProgressLog log;
    log.cancelAfter = 2;
    t.Init(&ft::ProgressLog::Callback, &log, 1.0);
    EXPECT_EQ(t.Build(10, 6, 0, header, img->GetBits()), 0);
}

TEST(PointPairList, AddContainsRotate) {
    PointPairList l;
    ASSERT_EQ(l.Init(3), 1);
    EXPECT_EQ(l.Add(10, 0), 1);
    EXPECT_EQ(l.Add(-3, 0), 1);
    EXPECT_EQ(l.Add(10, 0), 1);  // a repeat is stored: callers test first
    EXPECT_EQ(l.Add(1, 1), 0);   // full
    EXPECT_EQ(l.Contains(-3, 0), 1);
    EXPECT_EQ(l.Contains(1, 1), 0);
    l.Rotate(90);
    EXPECT_EQ(l[0].x, 0);
    EXPECT_EQ(l[0].y, 10);
    PointPairList m;
    m.Init(1);
    m.Add(-3, 0);
    m.Rotate(0);
    EXPECT_EQ(m[0].x, -2);  // trunc(-3 + 0.5)
}

TEST(Ripple, LightTermDisplacementFillAndAlpha) {
    const int W = 21, H = 17;
    const double D = Diag(W, H);
    CDIBPtr src = Texture(W, H, 32);
    CRipple f;
    CRippleParams p;
    p.RippleHorizontally = 0;
    p.RippleVertically = 0;
    p.Amplitude = 20;
    p.Wavelength = 3;
    p.LightStrength = 60;
    CDIBPtr out = f.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    const double cx = 0.5 * W, cy = 0.5 * H, L = 3 * D * 0.0004;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double r = std::hypot(x - cx, y - cy);
            const int light = static_cast<int>(-60 * std::sin(r / L));
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(static_cast<int>(ft::Get(out, x, y, c)),
                          std::clamp(static_cast<int>(ft::Get(src, x, y, c)) + light, 0, 255));
            EXPECT_EQ(ft::Get(out, x, y, 3), ft::Get(src, x, y, 3));
        }
    // Without light the pixels only move: every one comes from the source at
    // the displaced place, or (with the fill) takes the colour with alpha 255.
    p.RippleHorizontally = p.RippleVertically = 1;
    p.LightStrength = 0;
    p.Amplitude = 100;
    p.UseOriginalColor = 0;
    p.Color = Colorref(1, 2, 3);
    out = f.Apply(src, p);
    const double A = 100 * D * 0.002;
    int filled = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
            const double r2 = r + std::sin(r / L) * A;
            const double sx = std::cos(a) * r2 + cx + 0.5, sy = std::sin(a) * r2 + cy + 0.5;
            if (sx < 0 || sx >= W || sy < 0 || sy >= H) {
                ++filled;
                EXPECT_EQ(ft::Get(out, x, y, 0), 3u);
                EXPECT_EQ(ft::Get(out, x, y, 2), 1u);
                EXPECT_EQ(ft::Get(out, x, y, 3), 255u);
            } else {
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(ft::Get(out, x, y, c), ft::Get(src, static_cast<int>(sx), static_cast<int>(sy), c));
            }
        }
    EXPECT_GT(filled, 0);
}

TEST(Swirl, StrengthDirectionAndRadius) {
    const int W = 40, H = 30;
    CDIBPtr src = Texture(W, H);
    CSwirl f;
    CSwirlParams p;
    p.Strength = 0;
    EXPECT_TRUE(ft::SamePixels(f.Apply(src, p), src));
    p.Strength = 150;
    p.Radius = 300;
    CDIBPtr out = f.Apply(src, p);
    const double R = Diag(W, H) * 0.3;
    const int cx = 20, cy = 15;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            int sx = x, sy = y;
            if (d < R) {
                const double f2 = std::pow(std::cos(d / R * 1.5707963249999999), 6);
                const double a = std::atan2(y - cy, x - cx) + f2 * (150 * 0.015707963705062868);
                const double fx = std::cos(a) * d + cx + 0.5, fy = std::sin(a) * d + cy + 0.5;
                sx = (fx >= 0 && fx < W) ? static_cast<int>(fx) : x;
                sy = (fy >= 0 && fy < H) ? static_cast<int>(fy) : y;
            }
            ASSERT_EQ(ft::Get(out, x, y, 1), ft::Get(src, sx, sy, 1)) << x << "," << y;
        }
    // The other direction on a picture mirrored top to bottom gives the mirror.
    CDIBPtr mirrored = ft::Make(W, 31, 24, [&](int x, int y, int c) { return ft::Get(Texture(W, 31), x, 30 - y, c); });
    CDIBPtr plain = Texture(W, 31);
    p.Strength = 150;
    CDIBPtr a = f.Apply(plain, p);
    p.Strength = -150;
    CDIBPtr b = f.Apply(mirrored, p);
    int differ = 0;
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < W; ++x) differ += ft::Get(a, x, y, 0) != ft::Get(b, x, 30 - y, 0);
    EXPECT_LT(differ, W * 31 / 50);  // equal up to rounding at the half-pixel
}

TEST(Blinds, StripePhaseAndOpacity) {
    const int W = 12, H = 20;
    CDIBPtr src = Texture(W, H);
    CBlinds f;
    CBlindsParams p;
    p.Angle = 0;
    p.Width = 300;  // stripe = trunc(0.3 x D) = 6
    p.Opacity = 50;
    p.Color = Colorref(200, 100, 50);
    CDIBPtr out = f.Apply(src, p);
    const int stripe = static_cast<int>(300 * 0.001f * static_cast<float>(Diag(W, H)));
    ASSERT_EQ(stripe, 6);
    const int first = static_cast<int>(-1.4142135636422786 * W);  // the first line's intercept
    const unsigned color[3] = {50, 100, 200};
    for (int y = 0; y < H; ++y) {
        const int u = (y - first) % (stripe + 1);
        const double t = static_cast<double>(u) / stripe;
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(ft::Get(out, 4, y, c),
                      static_cast<unsigned>(ft::Get(src, 4, y, c) * (1 - t) + color[c] * t)) << y;
    }
    // 30 and 210 degrees build the same line list.
    p.Angle = 30;
    CDIBPtr a = f.Apply(src, p);
    p.Angle = 210;
    EXPECT_TRUE(ft::SamePixels(a, f.Apply(src, p)));
}

TEST(Shift, OneGroupMovesEveryLineByTheFirstDraw) {
    const int W = 30, H = 8;
    CDIBPtr src = Texture(W, H);
    CShift f;
    CShiftParams p;
    p.Angle = 0;
    p.Width = 100000;  // one group
    p.Strength = 1000;
    p.RandomSeed = 5;
    p.Color = Colorref(9, 8, 7);
    CDIBPtr out = f.Apply(src, p);
    const double base = Diag(W, H) * 0.3;
    const int maxShift = static_cast<int>(1000 * 0.001f * base);
    ASSERT_EQ(maxShift, 9);
    crt::Rand r(5);
    const int shift = r() / (32767 / maxShift) - maxShift / 2;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int from = x + shift;
            if (from >= 0 && from < W)
                EXPECT_EQ(ft::Get(out, x, y, 2), ft::Get(src, from, y, 2));
            else
                EXPECT_EQ(ft::Get(out, x, y, 2), 9u);
        }
    EXPECT_TRUE(ft::SamePixels(out, f.Apply(src, p)));
}

TEST(Weave, StripsGapsAndShading) {
    CDIBPtr src = ft::MakeConst(100, 100, 24, 240);
    CWeave f;
    CWeaveParams p;
    p.BGColor = Colorref(1, 2, 3);
    CDIBPtr out = f.Apply(src, p);  // S = 10, G = 4, P = 14, u = 5
    EXPECT_EQ(ft::Get(out, 12, 12, 0), 3u);   // gap row and gap column
    EXPECT_EQ(ft::Get(out, 20, 5, 0), 240u);  // horizontal strip, nearest crossing edge 28: 8 away
    // Column 2 of a vertical strip of band 0 (set A: 14, 24, ...), row 13 is a
    // gap row, distance 1 to 14: darkened by trunc(-204 x 0.3^(4 - 0.8 x 4)).
    const int shade = static_cast<int>(-204 * std::pow(0.3, 4 - (1 - 1.0 / 5) * 4));
    EXPECT_EQ(static_cast<int>(ft::Get(out, 2, 13, 0)), 240 + shade);
    // An odd gap is widened by one: GapWidth 75 gives 3, so 4 (P = 14 again).
    p.GapWidth = 75;
    EXPECT_TRUE(ft::SamePixels(f.Apply(src, p), out));
    p.StripWidth = 5;  // S = 0: nothing but holes
    EXPECT_EQ(ft::MaxDiff(f.Apply(src, p), ft::Make(100, 100, 24, [](int, int, int c) { return 3u - c; })), 0u);
}

TEST(Pixelate, BlockMeansAndShortLastBlocks) {
    const int W = 23, H = 9;
    CDIBPtr src = Texture(W, H);
    CPixelate f;
    CPixelateParams p;
    p.HorizontalWidth = 100;  // bw = trunc(0.1 x D) = 2
    CDIBPtr out = f.Apply(src, p);
    const int bw = static_cast<int>(100 * Diag(W, H) * 0.001);
    ASSERT_EQ(bw, 2);
    for (int y0 = 0; y0 < H; y0 += bw)
        for (int x0 = 0; x0 < W; x0 += bw) {
            unsigned sum = 0, n = 0;
            for (int y = y0; y < std::min(H, y0 + bw); ++y)
                for (int x = x0; x < std::min(W, x0 + bw); ++x) sum += ft::Get(src, x, y, 1), ++n;
            EXPECT_EQ(ft::Get(out, x0, y0, 1), sum / n);
            EXPECT_EQ(ft::Get(out, std::min(W, x0 + bw) - 1, std::min(H, y0 + bw) - 1, 1), sum / n);
        }
    p.Square = 0;
    p.VerticalWidth = 1;  // blocks of trunc(0.001 x D) = 0 -> 1 row
    out = f.Apply(src, p);
    EXPECT_EQ(ft::Get(out, 0, 3, 0), (ft::Get(src, 0, 3, 0) + ft::Get(src, 1, 3, 0)) / 2);
}

TEST(ScatteredTiles, SeedsBordersAndTinyTiles) {
    CDIBPtr src = Texture(60, 40);
    CScatteredTiles f;
    CScatteredTilesParams p;
    p.BGColor = Colorref(5, 6, 7);
    p.ScatterAmount = 1000;  // s = trunc(1000 x D x 0.0003) = 21
    CDIBPtr a = f.Apply(src, p);
    EXPECT_TRUE(ft::SamePixels(a, f.Apply(src, p)));
    p.RandomSeed = 0;  // acts as 1
    EXPECT_TRUE(ft::SamePixels(a, f.Apply(src, p)));
    p.RandomSeed = 1000;
    CDIBPtr big = f.Apply(src, p);
    p.RandomSeed = 999;
    EXPECT_TRUE(ft::SamePixels(big, f.Apply(src, p)));
    EXPECT_FALSE(ft::SamePixels(a, big));
    // Tiles of two pixels are all border.
    p.HorizontalWidth = 2;  // trunc(2 x 72.1 x 0.0001) = 0 -> 1
    CDIBPtr flat = f.Apply(src, p);
    EXPECT_EQ(ft::MaxDiff(flat, ft::Make(60, 40, 24, [](int, int, int c) { return 7u - c; })), 0u);
}

TEST(Emboss, FlatSlopeWeightElevationAndFormats) {
    CEmboss f;
    CEmbossParams p;
    CDIBPtr flat = ft::MakeConst(6, 5, 8, 90);
    CDIBPtr out = f.Apply(flat, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetBitCount(), 8);  // Apply went through 24 bits and back to grey
    EXPECT_EQ(ft::Get(out, 3, 2, 0), 66u);  // trunc(sin 15 deg x 255.9)
    // A ramp rising to the right: Nx = -6 per step of 2, light from the right.
    CDIBPtr ramp = ft::Make(5, 5, 8, [](int x, int, int) { return static_cast<unsigned>(x * 2); });
    p.ConversionAllowed = 0;
    p.KeepOriginalFormat = 0;
    p.Azimuth = 180;
    p.Elevation = 30;
    out = f.Apply(ramp, p);
    ASSERT_EQ(out->GetBitCount(), 8);
    {
        const long long Lx = static_cast<long long>(std::cos(M_PI) * std::cos(M_PI / 6) * 255.9);
        const long long Lz = static_cast<long long>(std::sin(M_PI / 6) * 255.9);
        const long long Nx = -12, Nz = 1530 / 15;
        const long long dot = Nx * Lx + Nz * Lz;
        EXPECT_EQ(ft::Get(out, 2, 2), static_cast<unsigned>(dot / std::sqrt(double(Nx * Nx + Nz * Nz))));
        EXPECT_EQ(ft::Get(out, 0, 2), static_cast<unsigned>(Lz));
        EXPECT_EQ(ft::Get(out, 2, 0), static_cast<unsigned>(Lz));
    }
    // A weight of 0 or less acts as 1.
    p.Weight = 0;
    CDIBPtr w0 = f.Apply(ramp, p);
    p.Weight = 1;
    EXPECT_TRUE(ft::SamePixels(w0, f.Apply(ramp, p)));
    // Two rows: only the first and last are written, both Lz.
    p.Elevation = 90;
    CDIBPtr two = f.Apply(ft::Make(4, 2, 8, [](int x, int, int) { return x * 50u; }), p);
    EXPECT_EQ(ft::Get(two, 1, 1), 255u);
    // A colour source with KeepOriginalFormat 1 comes back 24-bit grey.
    p = CEmbossParams();
    CDIBPtr colour = f.Apply(Texture(8, 8), p);
    EXPECT_EQ(colour->GetBitCount(), 24);
    EXPECT_EQ(ft::Get(colour, 3, 3, 0), ft::Get(colour, 3, 3, 2));
}

TEST(Spread, SmallWindowsAndOneAxisFallback) {
    // Spreads of 1 on a small picture: windows of 1, offsets 0 unless a draw
    // returns 32767, which the seed below never does in the first draws.
    CDIBPtr src = Texture(20, 10);
    CSpread f;
    CSpreadParams p;
    p.HorizontalSpread = 1;
    p.VerticalSpread = 1;
    EXPECT_TRUE(ft::SamePixels(f.Apply(src, p), src));
    // Large windows still only move pixels within the picture, one axis
    // falling back to the pixel's own coordinate.
    p.HorizontalSpread = 1000;
    p.VerticalSpread = 1000;
    p.RandomSeed = 3;
    CDIBPtr out = f.Apply(src, p);
    EXPECT_TRUE(ft::SamePixels(out, f.Apply(src, p)));
    EXPECT_FALSE(ft::SamePixels(out, src));
}

TEST(StainedGlass, CellsBordersAndSeeds) {
    CDIBPtr flat = ft::MakeConst(40, 30, 24, 150);
    CStainedGlass f;
    ASSERT_FALSE(CStainedGlass::ApplyWithDefaults(f, flat).IsEmpty());  // cells of 3 x 3
    CStainedGlassParams big;
    big.ChunkSize = 300;  // cells of 12 x 9
    CDIBPtr out = f.Apply(flat, big);
    ASSERT_FALSE(out.IsEmpty());
    int black = 0, cell = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const unsigned v = ft::Get(out, x, y, 0);
            EXPECT_TRUE(v == 0 || v == 150) << v;
            (v == 0 ? black : cell)++;
        }
    EXPECT_GT(black, 0);
    EXPECT_GT(cell, black);
    CDIBPtr tex = Texture(40, 30);
    CStainedGlassParams p;
    p.RandomSeed = 7;
    CDIBPtr a = f.Apply(tex, p);
    EXPECT_TRUE(ft::SamePixels(a, f.Apply(tex, p)));
    p.RandomSeed = 8;
    EXPECT_FALSE(ft::SamePixels(a, f.Apply(tex, p)));
}

TEST(Dauber, FlatPicturesTinyPicturesAndFrequencyZero) {
    CDauber f;
    CDauberParams p;
    CDIBPtr flat = ft::MakeConst(30, 20, 24, 77);
    EXPECT_TRUE(ft::SamePixels(f.Apply(flat, p), flat));  // averages of a flat picture
    // Frequency 0 on a colour canvas: a dab needs a draw of exactly 0.
    p.UseOriginalColor = 0;
    p.Frequency = 0;
    p.Color = Colorref(10, 20, 30);
    CDIBPtr canvas = f.Apply(Texture(30, 20), p);
    int painted = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) painted += ft::Get(canvas, x, y, 0) != 30u;
    EXPECT_LT(painted, 30);
    // The same seed paints the same strokes.
    p = CDauberParams();
    p.Frequency = 2000;
    CDIBPtr tex = Texture(30, 20);
    CDIBPtr a = f.Apply(tex, p);
    EXPECT_TRUE(ft::SamePixels(a, f.Apply(tex, p)));
    EXPECT_FALSE(ft::SamePixels(a, tex));
    EXPECT_EQ(CDauber::StrokeLength(500, 36.0), 9);  // (0.5 x 36 + 1) / 2
    EXPECT_EQ(CDauber::StrokeLength(0, 36.0), 2);
}

TEST(FurryEdges, FlatCanvasAndStrandDirections) {
    CFurryEdges f;
    CFurryEdgesParams p;
    CDIBPtr flat = ft::MakeConst(30, 30, 24, 90);
    EXPECT_TRUE(ft::SamePixels(f.Apply(flat, p), flat));  // no edge above the threshold
    p.UseOriginalCanvasColor = 0;
    p.CanvasColor = Colorref(1, 2, 3);
    EXPECT_EQ(ft::MaxDiff(f.Apply(flat, p), ft::Make(30, 30, 24, [](int, int, int c) { return 3u - c; })), 0u);
    // A bright line across row 20 of a dark picture: strands grow from it
    // towards higher rows at angle 0 and towards lower rows at 180.
    CDIBPtr line = ft::Make(40, 60, 24, [](int, int y, int) { return y == 20 ? 250u : 10u; });
    p = CFurryEdgesParams();
    p.Frequency = 1000;
    p.Threshold = 20;
    p.Variance = 1;
    p.FurLength = 1000;  // strands of trunc(1000 x 72.1 x 0.0002) = 14
    p.UseOriginalColor = 0;
    p.Color = Colorref(200, 0, 0);
    for (int angle : {0, 180}) {
        p.Angle = angle;
        CDIBPtr out = f.Apply(line, p);
        ASSERT_FALSE(out.IsEmpty());
        int towards = 0, away = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 40; ++x)
                if (ft::Get(out, x, y, 2) != ft::Get(line, x, y, 2)) {
                    const bool beyond = angle == 0 ? y > 22 : y < 18;
                    const bool behind = angle == 0 ? y < 18 : y > 22;
                    towards += beyond;
                    away += behind;
                }
        EXPECT_GT(towards, 40) << angle;
        EXPECT_EQ(away, 0) << angle;
        EXPECT_TRUE(ft::SamePixels(out, f.Apply(line, p)));
    }
}

// Every filter of these families: the same picture on one thread and on
// many, and no picture when the progress callback says stop.
TEST(ArtisticFilters, ThreadCountsAndCancel) {
    using Runner = std::function<CDIBPtr(const CDIBPtr&, FilterProgressCallback, void*)>;
    auto through = [](auto makeParams, auto filterTag) {
        return Runner([=](const CDIBPtr& src, FilterProgressCallback cb, void* user) {
            typename decltype(filterTag)::type f;
            auto params = makeParams();
            params.ProgressCallback = cb;
            params.ProgressUserData = user;
            return f.Apply(src, params);
        });
    };
    struct Entry {
        const char* name;
        Runner run;
    };
    auto tag = [](auto* p) { return std::type_identity<std::remove_pointer_t<decltype(p)>>{}; };
    const Entry entries[] = {
        {"ripple", through([] { return CRippleParams(); }, tag((CRipple*)nullptr))},
        {"swirl", through([] { return CSwirlParams(); }, tag((CSwirl*)nullptr))},
        {"blinds", through([] { return CBlindsParams(); }, tag((CBlinds*)nullptr))},
        {"shift", through([] { return CShiftParams(); }, tag((CShift*)nullptr))},
        {"weave", through([] { return CWeaveParams(); }, tag((CWeave*)nullptr))},
        {"pixelate", through([] { return CPixelateParams(); }, tag((CPixelate*)nullptr))},
        {"scattered tiles", through([] { return CScatteredTilesParams(); }, tag((CScatteredTiles*)nullptr))},
        {"emboss", through([] { return CEmbossParams(); }, tag((CEmboss*)nullptr))},
        {"spread", through([] { CSpreadParams p; p.RandomSeed = 4; return p; }, tag((CSpread*)nullptr))},
        {"stained glass", through([] { return CStainedGlassParams(); }, tag((CStainedGlass*)nullptr))},
        {"dauber", through([] { CDauberParams p; p.Frequency = 3000; return p; }, tag((CDauber*)nullptr))},
        {"furry edges", through([] { CFurryEdgesParams p; p.Frequency = 900; p.Threshold = 5; return p; },
                                tag((CFurryEdges*)nullptr))},
    };
    CDIBPtr src = Texture(45, 70);
    for (const Entry& e : entries) {
        par::SetMaxThreads(1);
        CDIBPtr one = e.run(src, nullptr, nullptr);
        par::SetMaxThreads(6);
        CDIBPtr many = e.run(src, nullptr, nullptr);
        ASSERT_FALSE(one.IsEmpty()) << e.name;
        EXPECT_TRUE(ft::SamePixels(one, many)) << e.name;
        ft::ProgressLog log;
        log.cancelAfter = 0;
        EXPECT_TRUE(e.run(src, &ft::ProgressLog::Callback, &log).IsEmpty()) << e.name;
        EXPECT_FALSE(log.positions.empty()) << e.name;
    }
    par::SetMaxThreads(0);
}

}  // namespace
