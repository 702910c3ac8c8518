// Sampling kernels, geometry helpers and the shared pixel routines.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/pimage/bitmap/dib_geometry.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/bitmap/dib_sample.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"

namespace {

using dib_test::FactoryTest;
using sys::RGB;

// A 10 x 10 grey image whose pixel (x, y) is 10 x + y.
std::vector<std::uint8_t> Ramp() {
    std::vector<std::uint8_t> v(100);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) v[y * 10 + x] = static_cast<std::uint8_t>(10 * x + y);
    return v;
}

TEST(Sampling, BilinearKernels) {
    const auto img = Ramp();
    std::uint8_t out;
    SampleBilinearQuarter8(img.data(), 10, 10, 10, 5.5, 3.0, &out);
    EXPECT_EQ(out, (53 + 63) / 2);
    SampleBilinearQuarter8(img.data(), 10, 10, 10, 5.2, 3.0, &out);  // quarter 0: copied
    EXPECT_EQ(out, 53);
    SampleBilinearQuarter8(img.data(), 10, 10, 10, 9.75, 9.75, &out);  // the last pixel reuses itself
    EXPECT_EQ(out, 99);
    // 24-bit with the ramp in every channel.
    std::vector<std::uint8_t> rgb(300);
    for (int i = 0; i < 100; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = img[i];
    std::uint8_t px[3];
    SampleBilinear24(rgb.data(), 30, 10, 10, 2.25, 4.5, px);
    EXPECT_EQ(px[1], static_cast<std::uint8_t>(22.5 + 4.5));
    SampleBilinear24(rgb.data(), 30, 10, 10, 9.5, 9.0, px);
    EXPECT_EQ(px[0], 99);
}

TEST(Sampling, BicubicInteriorBorderAndRejection) {
    const auto img = Ramp();
    std::uint8_t out;
    SampleBicubic8(img.data(), 10, 10, 10, 4.0, 3.0, &out, kSampleClamp, 0);
    EXPECT_EQ(out, 43);  // an integer position is the pixel itself
    // A hard edge rings: past 255 is held at 255, below 0 at 0.
    std::vector<std::uint8_t> edge(100);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) edge[y * 10 + x] = x < 5 ? 0 : 255;
    SampleBicubic8(edge.data(), 10, 10, 10, 5.3, 4.0, &out, kSampleClamp, 0);
    EXPECT_EQ(out, 255);
    SampleBicubic8(edge.data(), 10, 10, 10, 3.7, 4.0, &out, kSampleClamp, 0);
    EXPECT_EQ(out, 0);
    // Just outside the left edge in fill mode the fill mixes in.
    std::uint8_t inside, outside;
    SampleBicubic8(img.data(), 10, 10, 10, -0.5, 5.0, &inside, kSampleClamp, 200);
    SampleBicubic8(img.data(), 10, 10, 10, -0.5, 5.0, &outside, kSampleFill, 200);
    EXPECT_GT(outside, inside);

    // 32-bit: an interior sample near a transparent pixel is refused; the
    // same at the border is not.
    std::vector<std::uint8_t> bgra(10 * 10 * 4, 255);
    bgra[(5 * 10 + 5) * 4 + 3] = 0;
    const std::uint8_t* rows[4];
    auto rowsAt = [&](int iy) {
        for (int k = 0; k < 4; ++k) rows[k] = bgra.data() + std::clamp(iy - 1 + k, 0, 9) * 40;
    };
    std::uint8_t px[4] = {1, 1, 1, 1};
    rowsAt(5);
    EXPECT_FALSE(SampleBicubic32(rows, 10, 10, 4.5, 5.5, 5, px, kSampleClamp, 0, true));
    EXPECT_EQ(px[0], 1);
    EXPECT_TRUE(SampleBicubic32(rows, 10, 10, 4.5, 5.5, 5, px, kSampleClamp, 0, false));
    bgra[(9 * 10 + 1) * 4 + 3] = 0;
    rowsAt(8);
    EXPECT_TRUE(SampleBicubic32(rows, 10, 10, 1.5, 8.5, 8, px, kSampleClamp, 0, true));
}

TEST(Sampling, PerChannelKernelsTakeEachChannelAtItsOwnPosition) {
    std::vector<std::uint8_t> rgb(300);
    const auto img = Ramp();
    for (int i = 0; i < 100; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = img[i];
    std::vector<const std::uint8_t*> rows(10);
    for (int y = 0; y < 10; ++y) rows[y] = rgb.data() + 30 * y;
    const int saved = std::fegetround();
    std::fesetround(FE_DOWNWARD);
    std::uint8_t px[3];
    // red at (2, 2), blue at (6, 3), green at (4, 5): B, G, R = 63, 45, 22
    SampleBilinearPerChannel24(rows.data(), 10, 10, 2.0, 2.0, 6.0, 3.0, 4.0, 5.0, px);
    EXPECT_EQ(px[0], 63);
    EXPECT_EQ(px[1], 45);
    EXPECT_EQ(px[2], 22);
    SampleBicubicPerChannel24(rgb.data(), 30, 10, 10, 4.0, 5.0, 2.0, 2.0, 6.0, 3.0, px, kSampleClamp, 0);
    EXPECT_EQ(px[0], 63);
    EXPECT_EQ(px[1], 45);
    EXPECT_EQ(px[2], 22);
    std::fesetround(saved);
}

TEST(Geometry, PointsRectanglesAndColours) {
    EXPECT_FALSE(IsCPUFeatureSupported(13));
    EXPECT_FALSE(IsCPUFeatureSupported(-1));
    EXPECT_TRUE(IsCPUFeatureSupported(2));  // every x86-64 processor has SSE2
    EXPECT_FALSE(IsPointWithinRadius({0, 0}, {3, 4}, 5));
    EXPECT_TRUE(IsPointWithinRadius({0, 0}, {3, 4}, 6));
    const RECT r{10, 10, 20, 20};
    EXPECT_TRUE(IsPointNearRect({15, 15}, r, 1));
    EXPECT_FALSE(IsPointNearRect({15, 15}, r, 0));
    EXPECT_TRUE(IsPointNearRect({22, 15}, r, 3));
    EXPECT_FALSE(IsPointNearRect({22, 15}, r, 2));

    std::vector<sys::POINT> line{{0, 0}, {3, 0}};
    DensifyPolyline(line);
    EXPECT_EQ(line.size(), 5u);
    EXPECT_EQ(line[2].x, 2);
    EXPECT_EQ(line[4].x, 3);
    std::vector<sys::POINT> diagonal{{0, 0}, {1, 1}};
    DensifyPolyline(diagonal);
    EXPECT_EQ(diagonal.size(), 2u);

    EXPECT_EQ(OffsetColour(RGB(250, 10, 128), 10), RGB(255, 20, 138));
    EXPECT_EQ(OffsetColour(RGB(250, 10, 128), -20), RGB(230, 0, 108));
    int a = 255, b = 255, c = 100;
    BlendTowardClipColour(a, b, c, 255, 0, 255);
    EXPECT_EQ(a, 255);
    EXPECT_EQ(b, 85);
    EXPECT_EQ(c, 33);
}

TEST(Geometry, RegionOfAPartialRender) {
    VignetteRegion io;
    io.q = 50;
    io.s = 80;
    // The render covers columns 10..50 and rows 20..40 of a 100 x 60 source.
    MapVignetteRegion(RECT{0, 0, 0, 0}, RECT{10, 20, 50, 40}, RECT{0, 0, 100, 60}, {80, 50}, {100, 60}, 200,
                      {400, 240}, false, io);
    EXPECT_EQ(io.u, 10);
    EXPECT_EQ(io.t, 20);
    EXPECT_EQ(io.s, 40);
    EXPECT_EQ(io.q, 20);
    EXPECT_DOUBLE_EQ(io.k, 2.0);
    EXPECT_EQ(io.x0, 0);
    EXPECT_EQ(io.y0, 240 - 120);
    VignetteRegion masked;
    MapVignetteRegion(RECT{5, 6, 500, 30}, RECT{0, 0, 0, 0}, RECT{0, 0, 100, 60}, {1, 1}, {1, 1}, 200, {400, 240},
                      true, masked);
    EXPECT_EQ(masked.x0, 5);
    EXPECT_EQ(masked.y0, 240 - 30 - 1);
}

TEST(PixelRoutines, SmallGeometry) {
    sys::POINT p{};
    EXPECT_EQ(IntersectLines({0, 0}, {10, 0}, {0, 5}, {10, 5}, &p), 0);  // parallel
    EXPECT_EQ(IntersectLines({0, 0}, {10, 10}, {0, 0}, {10, -10}, &p), 0);  // meeting at a
    EXPECT_EQ(IntersectLines({0, 0}, {10, 10}, {0, 10}, {10, 0}, &p), 1);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 5);
    EXPECT_EQ(ScaledDiagonal(3, 4, 0.3), 1);
    EXPECT_EQ(ScaledDiagonal(3, 4, 2), 10);
    const sys::POINT q = RotatePoint({10, 0}, {0, 0}, M_PI / 2);
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 10);
    const RECT b = BoundsOfQuad({3, 9}, {-1, 2}, {7, 4}, {0, 0});
    EXPECT_EQ(b.left, -1);
    EXPECT_EQ(b.bottom, 9);
    const sys::POINT path[4] = {{0, 0}, {0, 5}, {3, 5}, {3, 0}};
    EXPECT_EQ(IsRectilinearPath(path, 4), 1);
    const sys::POINT bent[2] = {{0, 0}, {1, 1}};
    EXPECT_EQ(IsRectilinearPath(bent, 2), 0);
    EXPECT_EQ(MapStrengthThroughCurve(1.0, 80), 80);
    EXPECT_EQ(MapStrengthThroughCurve(0.25, 80), 20);
    float g[3];
    FillGaussianCurve(1, 0.5f, 2, 1, g, 3);
    EXPECT_FLOAT_EQ(g[1], 2.5f);
}

TEST_F(FactoryTest, CompositingAlphaAndBounds) {
    CDIBPtr bgra = factory->GetDIB(4, 3, 32);
    std::memset(bgra->GetBits(), 0, bgra->GetImageSize());
    const CDIBPtr over = CompositeDIBOverColor(bgra, 0x00336699);
    ASSERT_FALSE(over.IsEmpty());
    EXPECT_EQ(over->GetScanLine(0)[0], 0x33);
    EXPECT_EQ(over->GetScanLine(0)[1], 0x66);
    EXPECT_EQ(over->GetScanLine(0)[2], 0x99);
    EXPECT_TRUE(CompositeDIBOverColor(factory->GetDIB(4, 3, 24), 0).IsEmpty());

    const RECT none = GetOpaqueBounds(bgra);
    EXPECT_EQ(none.left, 4);
    EXPECT_EQ(none.right, 0);
    bgra->GetScanLine(0)[4 * 2 + 3] = 9;  // column 2 of the bottom row
    bgra->GetScanLine(2)[4 * 1 + 3] = 9;  // column 1 of the top row
    const RECT set = GetOpaqueBounds(bgra);
    EXPECT_EQ(set.left, 1);
    EXPECT_EQ(set.top, 0);
    EXPECT_EQ(set.right, 2);
    EXPECT_EQ(set.bottom, 2);
    const RECT all = GetOpaqueBounds(factory->GetDIB(4, 3, 24));
    EXPECT_EQ(all.right, 4);

    // Premultiplied and back; a zero alpha gives colour 0, a deep colour above alpha the maximum.
    CDIBPtr deep = factory->GetDIB(1, 1, 64);
    const std::uint16_t px[4] = {40000, 100, 0, 30000};
    std::memcpy(deep->GetBits(), px, 8);
    const CDIBPtr un = UnpremultiplyAlpha(deep);
    std::uint16_t back[4];
    std::memcpy(back, un->GetBits(), 8);
    EXPECT_EQ(back[0], 65535);
    EXPECT_EQ(back[3], 30000);
    const CDIBPtr pre = PremultiplyAlpha(bgra);
    EXPECT_EQ(pre->GetScanLine(1)[0], 0);
    EXPECT_TRUE(SetDIBAlpha(bgra, 0.5f));
    EXPECT_EQ(bgra->GetScanLine(1)[3], 127);
    EXPECT_FALSE(SetDIBAlpha(factory->GetDIB(1, 1, 24), 1.0f));
}

TEST_F(FactoryTest, MasksFromThresholdsKeysAndLifting) {
    const CDIBPtr grey = factory->GetGrayDIB(4, 3);
    std::memset(grey->GetBits(), 0, grey->GetImageSize());
    grey->GetScanLine(0)[1] = 200;  // bottom row, column 1
    int count = 0;
    RECT r{};
    const CDIBPtr mask = MakeThresholdMask(grey, 100, &count, &r);
    ASSERT_FALSE(mask.IsEmpty());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mask->GetScanLine(0)[1], 255);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 3);  // height - memory row
    const RECT bounds = GetThresholdBounds(grey, 100);
    EXPECT_EQ(bounds.top, 2);
    EXPECT_EQ(bounds.bottom, 3);
    EXPECT_EQ(CountNonZero8(grey), 1);
    EXPECT_EQ(CountNonZero8(factory->GetDIB(2, 2, 24)), -1);
    EXPECT_EQ(GetUniformGreyValue(grey), 0xFFFFFFFFu);
    EXPECT_TRUE(InvertGreyDIB(grey));
    EXPECT_EQ(grey->GetScanLine(0)[1], 55);

    const CDIBPtr rgb = factory->GetDIB(2, 1, 24);
    const std::uint8_t two[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(rgb->GetBits(), two, 6);
    const CDIBPtr key = MakeColorKeyMask(rgb, RGB(3, 2, 1));
    EXPECT_EQ(key->GetScanLine(0)[0], 0);
    EXPECT_EQ(key->GetScanLine(0)[1], 255);

    CDIBPtr bgra = factory->GetDIB(2, 1, 32);
    const std::uint8_t px[8] = {1, 2, 3, 200, 4, 5, 6, 100};
    std::memcpy(bgra->GetBits(), px, 8);
    const CDIBPtr full = factory->GetGrayDIB(2, 1);
    full->GetScanLine(0)[0] = 255;
    full->GetScanLine(0)[1] = 0;
    const CDIBPtr lifted = LiftByMask(bgra, full);
    ASSERT_FALSE(lifted.IsEmpty());
    EXPECT_EQ(lifted->GetScanLine(0)[3], 200);
    EXPECT_EQ(bgra->GetScanLine(0)[3], 0);    // moved out of the source
    EXPECT_EQ(lifted->GetScanLine(0)[7], 0);
    EXPECT_EQ(bgra->GetScanLine(0)[7], 100);  // not under the mask
    EXPECT_TRUE(SetAlphaFromMask(full, bgra));
    EXPECT_EQ(bgra->GetScanLine(0)[3], 255);
}

TEST(PixelRoutines, GuideLinesStayInsideTheBuffer) {
    std::vector<std::uint8_t> buf(6 * 5 * 3, 100);
    DrawGuideLine(-3, 1, 9, 4, buf.data(), 18, 5, 6, true, false);
    DrawGuideLine(2, -4, 3, 12, buf.data(), 18, 5, 6, false, true);
    DrawGuideLine(0, 2, 6, 2, buf.data(), 18, 5, 6, true, false);  // straight: black with a light row above
    EXPECT_EQ(buf[2 * 18 + 3 * 4], 0);
    EXPECT_EQ(buf[3 * 18 + 3 * 4], 254);
}

}  // namespace

#include "common/pimage/bitmap/raw_render_params.h"

namespace {

TEST(RawRenderParams, EqualityCoversProfileValuesAndOutputName) {
    CRAWRenderParams a, b;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.m_cameraProfile.calibrationIlluminant1, 17u);
    b.m_outputProfile = u"AdobeRGB1998.icc";
    EXPECT_FALSE(a == b);
    b = a;
    b.m_cameraProfile.colorMatrix1[4] = 1.0;
    EXPECT_FALSE(a == b);
    b = a;
    b.m_lensWarp.planes = 3;  // the warp is not compared
    EXPECT_TRUE(a == b);
}

}  // namespace
