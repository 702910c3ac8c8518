// DNG lens correction: a DNG file written here whose picture holds a straight
// line bent the way its WarpRectilinear opcode describes, corrected back to
// straight; the warp pass's planes, borders, cancel and refusals; the source
// rectangle of a region; and the mask blur.
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/blur/mask_blur.h"
#include "common/pimage/filters/lens/dng_lens_correction.h"
#include "platform/dng/dng_file.h"
#include "platform/dng/tests/dng_test_file.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

class LensCorrectionTest : public ::testing::Test {
protected:
    // The bitmap factory stays for the other filter tests of the program.
    void SetUp() override { CreateDIBFactory(); }
};

// Where the warp samples the source for destination pixel (x, y), plane 0,
// top-down, the way the DNG format defines it.
struct WarpMap {
    dng::dng_warp_params_rectilinear warp;
    double cx, cy, rMax;
    WarpMap(const dng::dng_warp_params_rectilinear& w, int width, int height) : warp(w) {
        cx = double(int(width * w.fCenter.h));
        cy = double(int(height * w.fCenter.v));
        const double dx = std::max(std::fabs(width - cx), cx), dy = std::max(std::fabs(height - cy), cy);
        rMax = std::sqrt(dx * dx + dy * dy);
    }
    void Source(double x, double y, double* sx, double* sy) const {
        const double nx = (x - cx) / rMax, ny = (y - cy) / rMax, r2 = std::min(nx * nx + ny * ny, 1.0);
        const double f = warp.EvaluateRatio(0, r2);
        const auto t = warp.EvaluateTangential(0, r2, {ny, nx}, {ny * ny, nx * nx});
        *sx = (f * nx + t.h) * rMax + cx;
        *sy = (f * ny + t.v) * rMax + cy;
    }
    // The destination pixel whose sample lands on (qx, qy).
    void Inverse(double qx, double qy, double* x, double* y) const {
        *x = qx;
        *y = qy;
        for (int i = 0; i < 60; ++i) {
            double sx, sy;
            Source(*x, *y, &sx, &sy);
            *x += qx - sx;
            *y += qy - sy;
        }
    }
};

constexpr int kW = 240, kH = 180;
// The straight line the corrected picture must show: y = a + b x.
constexpr double kA = 30.0, kB = 0.1;

// The line's darkness at a point: a soft stroke about a pixel and a half wide.
double LineInk(double x, double y) {
    const double d = std::fabs(y - (kA + kB * x)) / std::sqrt(1 + kB * kB);
    return std::exp(-d * d / 1.5);
}

// The row of the line's centre in column x of a 24-bit picture (memory rows
// bottom-up), from the darkness around where it is expected.
double LineRow(const CDIBPtr& dib, int x, double expected) {
    double sum = 0, weight = 0;
    for (int y = std::max(0, int(expected) - 8); y <= std::min(kH - 1, int(expected) + 8); ++y) {
        const double ink = 255.0 - dib->GetScanLine(kH - 1 - y)[x * 3 + 1];
        sum += ink * y;
        weight += ink;
    }
    return weight > 0 ? sum / weight : -1;
}

double WorstBend(const CDIBPtr& dib, double* lineShift = nullptr) {
    double worst = 0;
    for (int x = kW / 10; x < kW * 9 / 10; ++x) {
        const double row = LineRow(dib, x, kA + kB * x + (lineShift ? *lineShift : 0));
        worst = std::max(worst, std::fabs(row - (kA + kB * x)));
    }
    return worst;
}

TEST_F(LensCorrectionTest, ALineBentByTheFilesWarpComesOutStraight) {
    dng::dng_warp_params_rectilinear warp;
    warp.fPlanes = 1;
    warp.fRadParams[0][0] = 1.0;
    warp.fRadParams[0][1] = 0.3;  // barrel distortion to take out
    warp.fRadParams[0][2] = -0.05;
    warp.fTanParams[0][0] = 0.004;
    warp.fTanParams[0][1] = -0.003;
    warp.fCenter = {0.42, 0.47};  // v, h: off the middle, so up and down differ

    // The picture as the lens took it: each pixel shows what the corrected
    // picture has where the warp would put it.
    const WarpMap map(warp, kW, kH);
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double px, py;
            map.Inverse(x, y, &px, &py);
            const uint8_t v = uint8_t(std::lround(255.0 - 230.0 * LineInk(px, py)));
            for (int c = 0; c < 3; ++c) rgb[(size_t(y) * kW + x) * 3 + c] = v;
        }

    // Written as a DNG with the opcode in its third opcode list.
    const auto file = std::filesystem::temp_directory_path() / "tolvex_lens_line.dng";
    const auto list = dng::MakeWarpRectilinearOpcodeList(warp);
    ASSERT_TRUE(dng::testing::WriteRgbDng(file, kW, kH, rgb.data(), &list));

    // Read back: the pixels into a DIB, the warp from the file.
    CDIBPtr picture = GetDIBFactory()->GetDIB(kW, kH, 24);
    {
        TIFF* tif = TIFFOpen(file.c_str(), "r");
        ASSERT_TRUE(tif);
        std::vector<uint8_t> row(size_t(kW) * 3);
        for (int y = 0; y < kH; ++y) {
            ASSERT_EQ(TIFFReadScanline(tif, row.data(), uint32_t(y), 0), 1);
            uint8_t* d = picture->GetScanLine(kH - 1 - y);
            for (int x = 0; x < kW; ++x)  // RGB to BGR
                for (int c = 0; c < 3; ++c) d[x * 3 + c] = row[size_t(x) * 3 + 2 - c];
        }
        TIFFClose(tif);
    }
    CDNGLensCorrectionParams params;
    ASSERT_TRUE(dng::ReadWarpRectilinear(file, &params.Warp));
    std::filesystem::remove(file);

    EXPECT_GT(WorstBend(picture), 2.0);  // as taken, the line is bent
    CDNGLensCorrection filter;
    const CDIBPtr corrected = filter.Apply(picture, params);
    ASSERT_TRUE(corrected);
    EXPECT_LE(WorstBend(corrected), 0.5);
}

// A 24-bit or 64-bit picture of w x h, every pixel from f(x, y top-down, channel).
template <class F>
CDIBPtr Picture(int w, int h, int bits, F f) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, bits);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = dib->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            if (bits == 24) {
                for (int c = 0; c < 3; ++c) row[x * 3 + c] = uint8_t(f(x, y, c));
            } else {
                for (int c = 0; c < 4; ++c) reinterpret_cast<uint16_t*>(row)[x * 4 + c] = uint16_t(f(x, y, c));
            }
        }
    }
    return dib;
}

TEST_F(LensCorrectionTest, WarpPass) {
    const int w = 60, h = 40;
    // A horizontal ramp: a shift of the sampling shows as a change of value.
    const CDIBPtr ramp = Picture(w, h, 24, [](int x, int, int) { return 40 + 2 * x; });

    // Three planes: red and blue scaled apart, green left alone.
    CDNGLensCorrectionParams chroma;
    chroma.Warp.fPlanes = 3;
    chroma.Warp.fRadParams[0][0] = 1.2;  // red
    chroma.Warp.fRadParams[2][0] = 0.8;  // blue
    CDIBPtr out = GetDIBFactory()->GetDIB(w, h, 24);
    ASSERT_EQ(RunRectilinearWarp(out, ramp, chroma), 1);
    const uint8_t* px = out->GetScanLine(h - 1 - 20) + 45 * 3;  // right of the centre
    // Sampled at x = 30 + 15 k for scale k, the ramp's value 40 + 2x, rounded
    // down.
    EXPECT_NEAR(px[1], 40 + 2 * 45, 1);  // green where it was
    EXPECT_NEAR(px[2], 40 + 2 * 48, 1);  // red from farther out
    EXPECT_NEAR(px[0], 40 + 2 * 42, 1);  // blue from nearer in

    // Enlarging past the borders: corner pixels read from outside and turn
    // black; a 64-bit pixel keeps its alpha.
    CDNGLensCorrectionParams grow;
    grow.Warp.fRadParams[0][0] = 1.3;
    ASSERT_EQ(RunRectilinearWarp(out, ramp, grow), 1);
    EXPECT_EQ(out->GetScanLine(0)[0] + out->GetScanLine(0)[1] + out->GetScanLine(0)[2], 0);
    EXPECT_NE(out->GetScanLine(h / 2)[(w / 2) * 3], 0);
    const CDIBPtr deep = Picture(w, h, 64, [](int x, int, int c) { return c == 3 ? 50000 : 1000 + 100 * x; });
    CDIBPtr deepOut = GetDIBFactory()->GetDIB(w, h, 64);
    ASSERT_EQ(RunRectilinearWarp(deepOut, deep, grow), 1);
    const uint16_t* corner = reinterpret_cast<const uint16_t*>(deepOut->GetScanLine(0));
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
    EXPECT_EQ(corner[3], 50000);

    // A call-back answering 0 at the first row stops the pass.
    CDNGLensCorrectionParams stop = grow;
    stop.ProgressCallback = [](void*, int, int) { return 0; };
    EXPECT_EQ(RunRectilinearWarp(out, ramp, stop), 0);
    CDNGLensCorrection filter;
    EXPECT_FALSE(filter.Apply(ramp, stop));

    // Depths the pass does not take, and mismatched bitmaps, leave the
    // destination alone.
    const CDIBPtr rgba = Picture(w, h, 24, [](int, int, int) { return 7; });
    CDIBPtr wide = GetDIBFactory()->GetDIB(w, h, 32);
    EXPECT_EQ(RunRectilinearWarp(wide, ConvertDIBToFormat(rgba, kDIB_BGRA32), grow), 0);
    EXPECT_EQ(RunRectilinearWarp(GetDIBFactory()->GetDIB(w + 1, h, 24), ramp, grow), 0);
    EXPECT_EQ(RunRectilinearWarp(CDIBPtr{}, ramp, grow), 0);

    // A warp that changes nothing gives a copy, not the source itself.
    CDNGLensCorrectionParams nop;
    const CDIBPtr copy = filter.Apply(ramp, nop);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), ramp.Get());
    EXPECT_EQ(std::memcmp(copy->GetScanLine(5), ramp->GetScanLine(5), size_t(w) * 3), 0);
}

TEST_F(LensCorrectionTest, SourceRectangles) {
    CDNGLensCorrectionParams p;
    p.Warp.fRadParams[0][0] = 1.1;  // enlarging: the corners read from outside
    RECT src{};
    CalcLensCorrectionSourceRect(RECT{0, 0, 400, 300}, &src, p);
    EXPECT_EQ(src.left, 0);
    EXPECT_EQ(src.top, 0);
    EXPECT_EQ(src.right, 400);
    EXPECT_EQ(src.bottom, 300);
    // A region in the middle of a larger image needs a wider part of it.
    p.ReferenceWidth = 400;
    p.ReferenceHeight = 300;
    CalcLensCorrectionSourceRect(RECT{250, 180, 300, 220}, &src, p);
    EXPECT_LT(src.left, 250 - 5 + 1);
    EXPECT_GT(src.right, 300 + 5);
    EXPECT_GT(src.bottom, 220 + 5);
    EXPECT_LE(src.right, 400);
}

TEST_F(LensCorrectionTest, MaskBlur) {
    CDIBPtr mask = GetDIBFactory()->GetGrayDIB(30, 20);
    for (int y = 0; y < 20; ++y) std::memset(mask->GetScanLine(y), 0, 30);
    mask->GetScanLine(20 - 1 - 8)[12] = 255;  // one pixel at (12, 8)
    CMaskBlur blur;
    CMaskBlurParams p;
    p.radius = 3;
    const CDIBPtr out = blur.Apply(mask, p);
    ASSERT_TRUE(out);
    int nonZero = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const int v = out->GetScanLine(20 - 1 - y)[x];
            if (std::abs(x - 12) > 3 || std::abs(y - 8) > 3) {
                EXPECT_EQ(v, 0) << x << "," << y;
            }
            nonZero += v != 0;
        }
    EXPECT_GT(nonZero, 1);
    const int centre = out->GetScanLine(20 - 1 - 8)[12];
    EXPECT_GE(centre, out->GetScanLine(20 - 1 - 8)[14]);
    EXPECT_GE(centre, out->GetScanLine(20 - 1 - 10)[12]);
    EXPECT_EQ(out->GetScanLine(20 - 1 - 8)[10], out->GetScanLine(20 - 1 - 8)[14]);  // centred

    CDIBPtr empty = GetDIBFactory()->GetGrayDIB(10, 10);
    for (int y = 0; y < 10; ++y) std::memset(empty->GetScanLine(y), 0, 10);
    EXPECT_FALSE(blur.Apply(empty, p));
}

}  // namespace
