// Lens distortion correction: the radius solver, the point routines, the
// per-pixel pass at every depth and quality, chromatic aberration, the lens
// object and defringing.
#include <gtest/gtest.h>

#include <cmath>

#include "common/pimage/filters/color/hsl_model.h"
#include "common/pimage/filters/lens/distortion_correction.h"
#include "common/pimage/filters/tests/test_images.h"
#include "platform/par/par.h"

namespace {

// Every channel of column x holds 10 x. 64-bit samples are 257 times that.
CDIBPtr Columns(int w, int h, int bpp) {
    return ft::Make(w, h, bpp, [bpp](int x, int, int c) {
        if ((bpp == 32 || bpp == 64) && c == 3) return bpp == 64 ? 65535u : 255u;
        return static_cast<unsigned>(10 * x) * (bpp == 64 ? 257u : 1u);
    });
}

CDIBPtr Correct(const CDIBPtr& src, CDistortionCorrectionParams& p) {
    CDistortionCorrection f;
    return f.Apply(src, p);
}

TEST(DistortionSolveRadius, Roots) {
    struct Case {
        double k, r, t;
    };
    const Case cases[] = {
        {-1.0, 0.0, 0.0}, {0.3, 0.0, 0.0}, {-1.0, 0.2, 0.2091}, {-1.0, 0.5, -1.1915}, {0.0, 0.4, 0.4},
    };
    for (const Case& c : cases) EXPECT_NEAR(DistortionSolveRadius(c.k, c.r), c.t, 1e-4) << c.k << " " << c.r;
    // Whatever branch, the answer is a root of k t^3 + t = r.
    for (double k : {-2.0, -0.5, -0.01, 0.05, 0.5, 3.0})
        for (double r : {0.05, 0.3, 0.7, 1.0}) {
            const double t = DistortionSolveRadius(k, r);
            EXPECT_NEAR(k * t * t * t + t, r, 1e-9) << k << " " << r;
        }
}

TEST(DistortionPoints, ManualModelBothWaysAndTheLensObject) {
    const sys::SIZE full{400, 300};
    // No object and no strength: the points stay.
    sys::POINT same[] = {{10, 20}, {399, 0}};
    DistortionMapPointsToSource(full, 0, 0, 100, same, 2, nullptr);
    EXPECT_EQ(same[1].x, 399);
    EXPECT_EQ(same[0].y, 20);
    // Radial types 0 and 1 move a point off the centre in opposite
    // directions; from-source undoes to-source within a pixel.
    for (int type : {0, 1, 2}) {
        sys::POINT p[] = {{350, 260}};
        DistortionMapPointsToSource(full, 20, type, 100, p, 1, nullptr);
        const double moved = std::hypot(p[0].x - 200.0, p[0].y - 150.0), was = std::hypot(150.0, 110.0);
        if (type == 1)
            EXPECT_GT(moved, was);
        else
            EXPECT_LT(moved, was);
        DistortionMapPointsFromSource(full, 20, type, 100, p, 1, nullptr);
        EXPECT_NEAR(p[0].x, 350, 1) << type;
        EXPECT_NEAR(p[0].y, 260, 1) << type;
    }
    // A full size that is not positive leaves the points alone.
    sys::POINT q[] = {{5, 5}};
    DistortionMapPointsToSource({0, 0}, 50, 0, 100, q, 1, nullptr);
    EXPECT_EQ(q[0].x, 5);
}

// A lens object that moves every position 2 columns right (per channel:
// red 1, green 2, blue 3), optionally refusing to be prepared.
class ShiftLens : public CLensFunModWrapper {
public:
    explicit ShiftLens(bool perChannel, bool usable = true) : m_perChannel(perChannel), m_usable(usable) {}
    int Prepare(int, int) override { return m_usable ? 1 : 0; }
    void MapRow(float x0, float y0, int count, int rows, float* out) override {
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < count; ++i) {
                const float x = x0 + i, y = y0 + r;
                if (m_perChannel) {
                    for (int c = 0; c < 3; ++c) {
                        *out++ = x + 1 + c;
                        *out++ = y;
                    }
                } else {
                    *out++ = x + 2;
                    *out++ = y;
                }
            }
    }
    int IsPerChannel() const override { return m_perChannel ? 1 : 0; }
    void SetPerChannel(int on) override { m_perChannel = m_perChannel && on; }

private:
    bool m_perChannel;
    bool m_usable;
};

TEST(DistortionPoints, LensObjectRoundsOneWayAndTruncatesTheOther) {
    ShiftLens lens(true);
    sys::POINT p[] = {{10, 7}};
    DistortionMapPointsToSource({100, 100}, 0, 0, 100, p, 1, &lens);
    EXPECT_EQ(p[0].x, 12);  // the green pair
    DistortionMapPointsFromSource({100, 100}, 0, 0, 100, p, 1, &lens);
    EXPECT_EQ(p[0].x, 14);
    EXPECT_EQ(p[0].y, 7);
}

TEST(DistortionCorrection, NothingToCorrectGivesACopy) {
    CDIBPtr src = Columns(9, 5, 24);
    CDistortionCorrectionParams p;
    p.IsAutoTCACorrectionEnabled = 1;  // alone it counts for nothing
    p.Scale = 50;                      // nor does the zoom
    CDIBPtr out = Correct(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_NE(out.Get(), src.Get());
    EXPECT_TRUE(ft::SamePixels(out, src));
}

TEST(DistortionCorrection, ZoomAndRedChannelOnAGradient) {
    // 20 x 20, centre (10, 10); Scale 50 doubles the offsets. Pixel 12 reads
    // green and blue at column 14 and red at 10 + 0.99992 x 4, floored to 13;
    // pixel 16 reaches column 22, outside: the fill.
    CDIBPtr src = Columns(20, 20, 24);
    CDistortionCorrectionParams p;
    p.RedCyan = 1;
    p.Scale = 50;
    p.Quality = 0;
    p.Color = 0x00FF00;  // green fill
    CDIBPtr out = Correct(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::RgbAt(out, 10), (ft::Rgb{0, 255, 0}));  // row 0 lies outside (y offset -20)
    struct Case {
        int x;
        ft::Rgb expect;
    };
    for (const Case& c : {Case{10, {100, 100, 100}}, Case{12, {130, 140, 140}}, Case{16, {0, 255, 0}},
                          Case{4, {0, 255, 0}}}) {
        EXPECT_EQ((ft::Rgb{ft::Get(out, c.x, 10, 2), ft::Get(out, c.x, 10, 1), ft::Get(out, c.x, 10, 0)}), c.expect)
            << c.x;
    }
    // With UseOriginalColor no pixel takes the fill: the outside axis keeps
    // the pixel's own position.
    p.UseOriginalColor = 1;
    CDIBPtr own = Correct(src, p);
    EXPECT_EQ(ft::Get(own, 16, 10, 1), 160u);
    EXPECT_EQ(ft::Get(own, 16, 0, 1), 160u);
}

TEST(DistortionCorrection, RadialTypesBendOppositeWays) {
    CDIBPtr src = Columns(24, 24, 24);
    CDistortionCorrectionParams p;
    p.Strength = 100;
    p.Quality = 0;
    p.UseOriginalColor = 1;
    p.DistortionType = 0;
    CDIBPtr in = Correct(src, p);
    p.DistortionType = 1;
    CDIBPtr out = Correct(src, p);
    ASSERT_FALSE(in.IsEmpty());
    ASSERT_FALSE(out.IsEmpty());
    // Right of the centre: type 0 reads nearer the centre (about 21.2),
    // type 1 farther out (about 23.0).
    EXPECT_EQ(ft::Get(in, 22, 12, 1), 210u);
    EXPECT_EQ(ft::Get(out, 22, 12, 1), 230u);
    EXPECT_EQ(ft::Get(in, 12, 12, 1), 120u);  // the centre maps onto itself
    EXPECT_EQ(ft::Get(out, 12, 12, 1), 120u);
}

TEST(DistortionCorrection, EveryDepthAndQualityKeepsTheCentre) {
    for (int bpp : {8, 24, 32, 64})
        for (int quality : {0, 1, 2})
            for (int aa : {0, 1}) {
                CDIBPtr src = ft::Make(16, 12, bpp, [](int x, int y, int c) { return static_cast<unsigned>(x * 11 + y * 5 + c * 3); });
                CDistortionCorrectionParams p;
                p.Strength = 25;
                p.BlueYellow = 40;
                p.Quality = quality;
                p.AntialiasBorder = aa;
                p.UseTransparentBg = 1;
                CDIBPtr out = Correct(src, p);
                ASSERT_FALSE(out.IsEmpty()) << bpp << " " << quality;
                ASSERT_EQ(out->GetBitCount(), bpp);
                for (int c = 0; c < ft::Samples(src); ++c)
                    EXPECT_EQ(ft::Get(out, 8, 6, c), ft::Get(src, 8, 6, c)) << bpp << " q" << quality << " c" << c;
            }
}

TEST(DistortionCorrection, FillPixelsByDepth) {
    // Strongly negative radial k with a zoom pushes the corners outside.
    struct Case {
        int bpp;
        int transparent;
        std::vector<unsigned> fill;  // the corner pixel, in memory order
    };
    const Case cases[] = {
        {24, 0, {0x30, 0x20, 0x10}},
        {32, 0, {0x30, 0x20, 0x10, 255}},
        {32, 1, {0x30, 0x20, 0x10, 0}},
        {64, 0, {0x10 * 256, 0x20 * 256, 0x30 * 256, 65535}},
        {64, 1, {0x10 * 256, 0x20 * 256, 0x30 * 256, 0}},
        {8, 0, {(0x10 + 0x20 + 0x30) / 3}},
    };
    for (const Case& c : cases) {
        CDistortionCorrectionParams p;
        p.Scale = 40;
        p.BlueYellow = 1;
        p.Quality = 2;
        p.Color = 0x302010;
        p.UseTransparentBg = c.transparent;
        CDIBPtr out = Correct(ft::MakeConst(10, 10, c.bpp, 77), p);
        ASSERT_FALSE(out.IsEmpty());
        for (size_t k = 0; k < c.fill.size(); ++k) EXPECT_EQ(ft::Get(out, 0, 0, static_cast<int>(k)), c.fill[k]) << c.bpp;
    }
}

TEST(DistortionCorrection, GreySourcesIgnoreChannelsAndDefringe) {
    CDIBPtr grey = ft::Make(12, 9, 8, [](int x, int y, int) { return static_cast<unsigned>(x * 20 + y); });
    CDistortionCorrectionParams p;
    p.RedCyan = 3000;
    p.BlueYellow = -2000;
    p.DefringeStrength = 100;
    p.IsAutoTCACorrectionEnabled = 1;
    p.Quality = 1;
    EXPECT_TRUE(ft::SamePixels(Correct(grey, p), grey));
}

TEST(DistortionCorrection, LensObjectGeometryAndChannels) {
    CDIBPtr src = Columns(12, 4, 24);
    CDistortionCorrectionParams p;
    p.IsAutoLensCorrectionEnabled = 1;
    p.Quality = 0;
    p.UseOriginalColor = 1;
    p.LensModWrapper.Reset(std::make_unique<ShiftLens>(false));
    CDIBPtr out = Correct(src, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(ft::Get(out, 3, 1, 1), 50u);  // column 3 reads column 5
    // Per channel: red from +1, green from +2, blue from +3.
    p.IsAutoTCACorrectionEnabled = 1;
    p.LensModWrapper.Reset(std::make_unique<ShiftLens>(true));
    out = Correct(src, p);
    EXPECT_EQ((ft::Rgb{ft::Get(out, 3, 1, 2), ft::Get(out, 3, 1, 1), ft::Get(out, 3, 1, 0)}), (ft::Rgb{40, 50, 60}));
    // Without channels the green pair serves all three.
    p.IsAutoTCACorrectionEnabled = 0;
    out = Correct(src, p);
    EXPECT_EQ((ft::Rgb{ft::Get(out, 3, 1, 2), ft::Get(out, 3, 1, 1), ft::Get(out, 3, 1, 0)}), (ft::Rgb{50, 50, 50}));
    // An object that refuses to be prepared switches the geometry off.
    p.LensModWrapper.Reset(std::make_unique<ShiftLens>(false, false));
    EXPECT_TRUE(ft::SamePixels(Correct(src, p), src));
    // Copies of the parameters never carry the object.
    auto copy = p.Clone();
    EXPECT_EQ(static_cast<CDistortionCorrectionParams&>(*copy).LensModWrapper.Get(), nullptr);
    EXPECT_TRUE(copy->Equals(p));
}

TEST(DistortionCorrection, DefringeDesaturatesTheTargetHueBesideEdges) {
    // Black left, white right; a purple and a green pixel sit on the edge,
    // and a purple block lies in the black, its middle far from any edge.
    const ft::Rgb purple{200, 40, 200}, green{40, 200, 40};
    CDIBPtr src = ft::Make(24, 24, 24, [&](int x, int y, int c) {
        if (x == 11 && y == 6) return purple[2 - c];
        if (x == 11 && y == 16) return green[2 - c];
        if (x <= 10 && y >= 14) return purple[2 - c];
        return x < 12 ? 0u : 255u;
    });
    CDistortionCorrectionParams p;
    p.DefringeStrength = 100;
    p.DefringeRadius = 2;
    p.Quality = 0;
    CDistortionCorrection f;
    CDIBPtr out = f.Apply(src, p);
    ASSERT_FALSE(out.IsEmpty());
    auto saturation = [](const CDIBPtr& img, int x, int y) {
        float h, s, l;
        RgbToHsl(static_cast<int>(ft::Get(img, x, y, 2)), static_cast<int>(ft::Get(img, x, y, 1)),
                 static_cast<int>(ft::Get(img, x, y, 0)), &h, &s, &l);
        return s;
    };
    EXPECT_LT(saturation(out, 11, 6), saturation(src, 11, 6) - 0.2f);
    EXPECT_FLOAT_EQ(saturation(out, 11, 16), saturation(src, 11, 16));
    EXPECT_TRUE(ft::RgbAt(out, 0) == ft::RgbAt(src, 0));
    EXPECT_EQ(ft::Get(out, 4, 19, 2), 200u);  // mask 0 far from the edges
    EXPECT_EQ(ft::Get(out, 4, 19, 1), 40u);
    EXPECT_EQ(ft::Get(out, 5, 5, 0), 0u);     // grey stays
    EXPECT_EQ(ft::Get(out, 20, 5, 0), 255u);
    // The edge mask is kept for the next run with the same key.
    const CDIB* mask = f.GetEdgeMask().Get();
    ASSERT_NE(mask, nullptr);
    f.Apply(src, p);
    EXPECT_EQ(f.GetEdgeMask().Get(), mask);
    // A kept mask of another size is never read for a new picture.
    p.UseRegions = 1;
    p.FullSize = {40, 40};
    p.SourceRegion = {0, 0, 24, 24};
    f.Apply(src, p);
    CDIBPtr bigger = ft::MakeConst(30, 30, 24, 128);
    p.SourceRegion = {0, 0, 24, 24};
    CDIBPtr again = f.Apply(bigger, p);
    ASSERT_FALSE(again.IsEmpty());
    EXPECT_EQ(f.GetEdgeMask()->GetWidth(), 30);
}

TEST(DistortionCorrection, RefusalsCancelAndThreads) {
    CDistortionCorrectionParams p;
    p.Strength = 10;
    CDistortionCorrection f;
    // 16-bit grey is not a depth of the pass.
    EXPECT_TRUE(f.Run(ft::MakeConst(6, 6, 16, 9), p).IsEmpty());
    // Regions need a full size.
    p.UseRegions = 1;
    EXPECT_TRUE(f.Apply(ft::MakeConst(6, 6, 24, 9), p).IsEmpty());
    p.UseRegions = 0;
    // A destination of another size is refused.
    p.Destination = ft::MakeConst(5, 6, 24, 0);
    EXPECT_TRUE(f.Apply(ft::MakeConst(6, 6, 24, 9), p).IsEmpty());
    p.Destination.Release();
    ft::ProgressLog log;
    log.cancelAfter = 0;
    p.ProgressCallback = &ft::ProgressLog::Callback;
    p.ProgressUserData = &log;
    EXPECT_TRUE(f.Apply(Columns(30, 30, 24), p).IsEmpty());
    p.ProgressCallback = nullptr;
    CDIBPtr src = ft::Make(40, 33, 32, [](int x, int y, int c) { return static_cast<unsigned>(x * 5 + y * 3 + c * 50) % 256; });
    p.RedCyan = 300;
    p.Quality = 2;
    par::SetMaxThreads(1);
    CDIBPtr one = f.Apply(src, p);
    par::SetMaxThreads(0);
    EXPECT_TRUE(ft::SamePixels(one, f.Apply(src, p)));
}

}  // namespace
