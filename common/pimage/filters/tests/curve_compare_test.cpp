// Tone-curve presets, the curve visualizer, the explicit subtraction and the
// image difference.
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/compare/image_difference.h"
#include "common/pimage/filters/tone/curve_presets.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

class CurveCompareTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDIBFactory(); }
};

TEST_F(CurveCompareTest, Presets) {
    int t[256];
    ASSERT_EQ(MakeBlackLiftCurve(t, 16, 256), 1);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], int(16 + 0.9375 * i + 0.5)) << i;
    EXPECT_EQ(t[0], 16);
    EXPECT_EQ(t[255], 255);

    ASSERT_EQ(MakeFivePointCurve(t, 0, 0, 0, 0, 0, 256), 1);
    for (int x : {0, 64, 128, 192}) EXPECT_EQ(t[x], 1) << x;

    // Straight lines through the box's corners are the identity.
    struct Identity {
        const char* what;
        std::function<int(int*)> make;
    } identities[] = {
        {"midtone 0", [](int* tb) { return MakeMidtoneCurve(tb, 0, 256); }},
        {"brightness and contrast 0", [](int* tb) { return MakeBrightnessContrastCurve(tb, 0, 0, 256); }},
        {"contrast 0", [](int* tb) { return MakeContrastCurve(tb, 0, 256); }},
    };
    for (const auto& c : identities) {
        ASSERT_EQ(c.make(t), 1) << c.what;
        for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], i) << c.what << " " << i;
    }

    // The shadow curve leaves inputs below 64 + t alone, the highlight curve
    // those from 192 - t; t = trunc((100 - e) x 0.92).
    ASSERT_EQ(MakeShadowCurve(t, 20, 50, 256), 1);
    for (int i = 0; i < 64 + 46; ++i) EXPECT_EQ(t[i], i);
    EXPECT_NE(t[200], 200);
    ASSERT_EQ(MakeHighlightCurve(t, 20, 50, 256), 1);
    for (int i = 192 - 46; i < 256; ++i) EXPECT_EQ(t[i], i);
    EXPECT_NE(t[64], 64);

    ASSERT_EQ(MakeFadeCurve(t, 256), 1);
    EXPECT_EQ(t[0], 32);  // 256 - 224
    ASSERT_EQ(MakeMidtoneHumpCurve(t, 256), 1);
    EXPECT_EQ(t[128], 48);
    // Points out of order are refused.
    t[0] = -7;
    EXPECT_EQ(MakeShadowCurve(t, 0, -100, 256), 0);
    EXPECT_EQ(t[0], -7);
}

CDIBPtr Flat24(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = dib->GetScanLine(y) + x * 3;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return dib;
}

TEST_F(CurveCompareTest, CurveVisualizer) {
    CCurveVisualizer v;
    CCurveVisualizerParams p;
    p.curve.resize(256);
    for (int i = 0; i < 256; ++i) p.curve[size_t(i)] = i;
    CDIBPtr map = v.Apply(Flat24(4, 3, 10, 20, 30), p);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetBitCount(), 8);
    EXPECT_EQ(map->GetScanLine(1)[2], 0);  // identity: no change anywhere
    // A change of 8 at level 20 (the mean of 10, 20, 30), at most 16 elsewhere:
    // k = 128 / 16 = 8, the weight 8 x 8.
    p.curve[20] = 28;
    p.curve[200] = 184;
    map = v.Apply(Flat24(4, 3, 10, 20, 30), p);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetScanLine(0)[0], 64);
    p.curve.resize(100);
    EXPECT_FALSE(v.Apply(Flat24(4, 3, 10, 20, 30), p));
}

TEST_F(CurveCompareTest, Difference) {
    CDifference diff;
    CDifferenceFilterParams p;
    const CDIBPtr a = Flat24(5, 4, 100, 150, 200), b = Flat24(5, 4, 0, 160, 100);
    CDIBPtr out = diff.Run(a, a, p);
    ASSERT_TRUE(out);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(out->GetScanLine(2)[i], 0);
    p.scale = 4;
    p.green = 0;
    out = diff.Run(a, b, p);
    ASSERT_TRUE(out);
    const std::uint8_t* px = out->GetScanLine(3);
    EXPECT_EQ(px[0], 255);  // blue: 100 x 4 saturates
    EXPECT_EQ(px[1], 0);    // green not compared
    EXPECT_EQ(px[2], 255);  // red: 100 x 4

    // 16-bit grey saturates at 65535; 64-bit keeps A's alpha.
    CDIBPtr g1 = GetDIBFactory()->GetDIB(3, 2, 16, 0, nullptr, nullptr, true);
    CDIBPtr g2 = GetDIBFactory()->GetDIB(3, 2, 16, 0, nullptr, nullptr, true);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            reinterpret_cast<std::uint16_t*>(g1->GetScanLine(y))[x] = 60000;
            reinterpret_cast<std::uint16_t*>(g2->GetScanLine(y))[x] = 1000;
        }
    p.scale = 2;
    out = diff.Run(g1, g2, p);
    ASSERT_TRUE(out);
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(out->GetScanLine(1))[2], 65535);
    CDIBPtr d1 = GetDIBFactory()->GetDIB(2, 2, 64), d2 = GetDIBFactory()->GetDIB(2, 2, 64);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 8; ++i) {
            reinterpret_cast<std::uint16_t*>(d1->GetScanLine(y))[i] = std::uint16_t(i == 3 || i == 7 ? 40000 : 5000);
            reinterpret_cast<std::uint16_t*>(d2->GetScanLine(y))[i] = 3000;
        }
    p.scale = 1;
    p.green = 1;
    p.InPlace = 1;
    out = diff.Run(d1, d2, p);
    ASSERT_TRUE(out);
    EXPECT_EQ(out.Get(), d1.Get());  // written into the first image
    const auto* q = reinterpret_cast<const std::uint16_t*>(d1->GetScanLine(0));
    EXPECT_EQ(q[0], 2000);
    EXPECT_EQ(q[3], 40000);

    p.InPlace = 0;
    EXPECT_FALSE(diff.Run(GetDIBFactory()->GetDIB(3, 3, 32), GetDIBFactory()->GetDIB(3, 3, 32), p));
    EXPECT_FALSE(diff.Run(a, Flat24(6, 4, 0, 0, 0), p));
    p.ProgressCallback = [](void*, int, int) { return 0; };
    EXPECT_FALSE(diff.Run(a, b, p));
}

TEST_F(CurveCompareTest, SubtractExplicit) {
    pgpu::InitDirect2DManager();
    CDIBPtr img = GetDIBFactory()->GetDIB(6, 5, 32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            std::uint8_t* px = img->GetScanLine(y) + x * 4;
            px[0] = std::uint8_t(20 * x);
            px[1] = std::uint8_t(30 * y);
            px[2] = 90;
            px[3] = 255;
        }
    CSubtractExplicit sub;
    CSubtractExplicitParams p;
    p.subtrahend = img;
    const CDIBPtr out = sub.Apply(img, p);
    ASSERT_TRUE(out);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(out->GetScanLine(y)[x * 4 + c], 128, 1) << x << "," << y;
    CSubtractExplicitParams q = p;
    EXPECT_TRUE(q.Equals(p));
    q.subtrahend = GetDIBFactory()->CloneDIB(img);
    EXPECT_FALSE(q.Equals(p));
    p.subtrahend = CDIBPtr{};
    EXPECT_FALSE(sub.Apply(img, p));
}

}  // namespace
