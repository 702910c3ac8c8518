// Threshold, Sobel, the gradient map, the colour LUT and clarity on a
// 6000 x 4000 picture, side by side with the nearest OpenCV (and, in
// `make bench`, libvips) operations on the same pixels. Both sides make a
// fresh output per run; ours runs through CImageFilter::Apply.
//
// How the work is matched:
//   threshold      ours: the integer mean of the three channels against 128,
//                  black or white in all three. OpenCV: the grey of the
//                  picture (cvtColor, weighted), cv::threshold, and the grey
//                  spread back into three channels (cvtColor).
//   Sobel          ours: per channel the larger of |Gx| and |Gy| of the 3 x 3
//                  Sobel kernels, held to 255. OpenCV: cv::Sobel in x and in
//                  y (16-bit), both made absolute (convertScaleAbs) and the
//                  larger taken (cv::max).
//   gradient map   ours: the 0.3 / 0.59 / 0.11 luminance mixing two colours.
//                  cv::LUT: the grey (cvtColor), spread to three channels and
//                  mapped through a 256-entry three-channel table; also
//                  cv::transform, the same mix as one 3 x 4 matrix.
//   3D LUT         ours: a 33-point table over a 32-bit picture on the
//                  graphics layer (upload, trilinear lookup, read-back).
//                  OpenCV: the same table as its tiled float texture; per
//                  pixel the two blue slices around the colour are sampled
//                  bilinearly with cv::remap and mixed by the blue fraction
//                  (the maps made in one cv::parallel_for_ pass). libvips:
//                  maplut with a 256-entry table per channel (lighter work).
//   clarity        ours: amount 0.5, radius 2 % of the diagonal (144), blur
//                  included (a new filter per run: nothing kept). OpenCV:
//                  CLAHE on the L channel of Lab (8 x 8 tiles, clip 2), the
//                  nearest local-contrast operation it has.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#ifdef TOLVEX_BENCH_VIPS
#include <vips/vips.h>
#endif

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/color/color_lut.h"
#include "common/pimage/filters/edges/sobel.h"
#include "common/pimage/filters/edges/threshold.h"
#include "common/pimage/filters/tone/clarity.h"
#include "common/pimage/filters/tone/gradient_map.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/gpu/lut_bitmaps.h"
#include "platform/par/par.h"

namespace {

constexpr int kW = 6000, kH = 4000;
constexpr int kLutPoints = 33;

// A smooth scene with noise, in 24 and 32 bits (opaque).
const CDIBPtr& Picture(int bpp) {
    static CDIBPtr p24, p32;
    CDIBPtr& p = bpp == 32 ? p32 : p24;
    if (p.IsEmpty()) {
        CreateDIBFactory();
        p = GetDIBFactory()->GetDIB(kW, kH, bpp);
        std::mt19937 rng(11);
        const int step = bpp / 8;
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* row = p->GetScanLine(y);
            for (int x = 0; x < kW; ++x) {
                for (int c = 0; c < 3; ++c)
                    row[step * x + c] = static_cast<std::uint8_t>((x / 23 + y / 11 + 80 * c + (rng() & 15)) & 255);
                if (step == 4) row[4 * x + 3] = 255;
            }
        }
    }
    return p;
}

cv::Mat Mat(int bpp) {
    const CDIBPtr& p = Picture(bpp);
    return cv::Mat(kH, kW, bpp == 32 ? CV_8UC4 : CV_8UC3, p->GetBits(), static_cast<std::size_t>(p->GetStride()));
}

void BM_Threshold(benchmark::State& state) {
    const CDIBPtr& src = Picture(24);
    CThresholdParams p;
    for (auto _ : state) {
        CThreshold f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_Threshold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_Threshold(benchmark::State& state) {
    const cv::Mat src = Mat(24);
    for (auto _ : state) {
        cv::Mat grey, binary, out;
        cv::cvtColor(src, grey, cv::COLOR_BGR2GRAY);
        cv::threshold(grey, binary, 128, 255, cv::THRESH_BINARY);
        cv::cvtColor(binary, out, cv::COLOR_GRAY2BGR);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_Threshold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sobel(benchmark::State& state) {
    const CDIBPtr& src = Picture(24);
    CSobelParams p;
    for (auto _ : state) {
        CSobel f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_Sobel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_Sobel(benchmark::State& state) {
    const cv::Mat src = Mat(24);
    for (auto _ : state) {
        cv::Mat gx, gy, ax, ay, out;
        cv::Sobel(src, gx, CV_16S, 1, 0, 3);
        cv::Sobel(src, gy, CV_16S, 0, 1, 3);
        cv::convertScaleAbs(gx, ax);
        cv::convertScaleAbs(gy, ay);
        cv::max(ax, ay, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_Sobel)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr sys::COLORREF kDark = 0x402010, kBright = 0x40E0FF;

void BM_GradientMap(benchmark::State& state) {
    const CDIBPtr& src = Picture(24);
    CGradientMapParams p;
    p.Dark = kDark, p.Bright = kBright;
    for (auto _ : state) {
        CGradientMap f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_GradientMap)->Unit(benchmark::kMillisecond)->UseRealTime();

// The map's colour channel c (0 red) at luminance level i.
double Mixed(int c, double y) {
    const double d = (kDark >> (8 * c)) & 255, b = (kBright >> (8 * c)) & 255;
    return d * (1 - y) + b * y;
}

void BM_OpenCV_GradientMapLUT(benchmark::State& state) {
    cv::Mat lut(1, 256, CV_8UC3);
    for (int i = 0; i < 256; ++i)
        lut.at<cv::Vec3b>(0, i) = cv::Vec3b(static_cast<uchar>(Mixed(2, i / 255.0)), static_cast<uchar>(Mixed(1, i / 255.0)),
                                            static_cast<uchar>(Mixed(0, i / 255.0)));
    const cv::Mat src = Mat(24);
    for (auto _ : state) {
        cv::Mat grey, grey3, out;
        cv::cvtColor(src, grey, cv::COLOR_BGR2GRAY);
        cv::cvtColor(grey, grey3, cv::COLOR_GRAY2BGR);
        cv::LUT(grey3, lut, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_GradientMapLUT)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_GradientMapTransform(benchmark::State& state) {
    // Output channel (blue, green, red) = dark + (bright - dark) x luminance.
    cv::Matx34f m;
    const float weights[3] = {0.11f / 255, 0.59f / 255, 0.3f / 255};  // blue, green, red inputs
    for (int out = 0; out < 3; ++out) {
        const int c = 2 - out;
        const float d = static_cast<float>(Mixed(c, 0)), b = static_cast<float>(Mixed(c, 1));
        for (int k = 0; k < 3; ++k) m(out, k) = (b - d) * weights[k];
        m(out, 3) = d;
    }
    const cv::Mat src = Mat(24);
    for (auto _ : state) {
        cv::Mat out;
        cv::transform(src, out, m);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_GradientMapTransform)->Unit(benchmark::kMillisecond)->UseRealTime();

// A warming grade on a 33-point table: red up, blue down, a little contrast.
const std::vector<float>& Grade() {
    static const std::vector<float> table = [] {
        std::vector<float> t;
        const float s = 1.0f / (kLutPoints - 1);
        for (int r = 0; r < kLutPoints; ++r)
            for (int g = 0; g < kLutPoints; ++g)
                for (int b = 0; b < kLutPoints; ++b) {
                    const float v[3] = {r * s, g * s, b * s};
                    for (int c = 0; c < 3; ++c) {
                        const float curve = v[c] * v[c] * (3 - 2 * v[c]);
                        t.push_back(std::clamp(0.7f * v[c] + 0.3f * curve + (c == 0 ? 0.04f : c == 2 ? -0.04f : 0.0f),
                                               0.0f, 1.0f));
                    }
                }
        return t;
    }();
    return table;
}

void BM_ColorLUT33(benchmark::State& state) {
    static const bool gpu = pgpu::InitDirect2DManager();
    (void)gpu;
    const CDIBPtr& src = Picture(32);
    CColorLUTParams p;
    p.Extent0 = p.Extent1 = p.Extent2 = kLutPoints;
    p.Data = Grade();
    for (auto _ : state) {
        CColorLUT f;
        CDIBPtr out = f.Apply(src, p);
        if (out.IsEmpty()) return state.SkipWithError("no graphics layer");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ColorLUT33)->Unit(benchmark::kMillisecond)->UseRealTime();

// The table as its tiled texture (blue slices side by side, red along x and
// green along y inside a tile), three floats a texel.
cv::Mat TiledTable() {
    const pgpu::LUTTileLayout tiles = pgpu::GetLUTTileLayout(kLutPoints);
    cv::Mat texture(static_cast<int>(tiles.rows) * kLutPoints, static_cast<int>(tiles.columns) * kLutPoints, CV_32FC3,
                    cv::Scalar::all(0));
    const std::vector<float>& t = Grade();
    for (int r = 0; r < kLutPoints; ++r)
        for (int g = 0; g < kLutPoints; ++g)
            for (int b = 0; b < kLutPoints; ++b) {
                const float* e = t.data() + 3 * (b + kLutPoints * g + kLutPoints * kLutPoints * r);
                const int x = (b % static_cast<int>(tiles.columns)) * kLutPoints + r;
                const int y = (b / static_cast<int>(tiles.columns)) * kLutPoints + g;
                texture.at<cv::Vec3f>(y, x) = cv::Vec3f(e[2] * 255, e[1] * 255, e[0] * 255);  // blue, green, red
            }
    return texture;
}

void BM_OpenCV_LUT33Remap(benchmark::State& state) {
    const cv::Mat texture = TiledTable();
    const int columns = static_cast<int>(pgpu::GetLUTTileLayout(kLutPoints).columns);
    const cv::Mat src = Mat(32);
    for (auto _ : state) {
        cv::Mat lowX(kH, kW, CV_32F), lowY(kH, kW, CV_32F), highX(kH, kW, CV_32F), highY(kH, kW, CV_32F);
        cv::Mat fraction(kH, kW, CV_32FC3);
        cv::parallel_for_(cv::Range(0, kH), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const cv::Vec4b* s = src.ptr<cv::Vec4b>(y);
                float *lx = lowX.ptr<float>(y), *ly = lowY.ptr<float>(y), *hx = highX.ptr<float>(y), *hy = highY.ptr<float>(y);
                cv::Vec3f* f = fraction.ptr<cv::Vec3f>(y);
                for (int x = 0; x < kW; ++x) {
                    const float scale = (kLutPoints - 1) / 255.0f;
                    const float r = s[x][2] * scale, g = s[x][1] * scale, b = s[x][0] * scale;
                    const int b0 = std::min(static_cast<int>(b), kLutPoints - 2);
                    const float fb = b - b0;
                    lx[x] = static_cast<float>((b0 % columns) * kLutPoints) + r;
                    ly[x] = static_cast<float>((b0 / columns) * kLutPoints) + g;
                    hx[x] = static_cast<float>(((b0 + 1) % columns) * kLutPoints) + r;
                    hy[x] = static_cast<float>(((b0 + 1) / columns) * kLutPoints) + g;
                    f[x] = cv::Vec3f(fb, fb, fb);
                }
            }
        });
        cv::Mat low, high, mixed, out;
        cv::remap(texture, low, lowX, lowY, cv::INTER_LINEAR);
        cv::remap(texture, high, highX, highY, cv::INTER_LINEAR);
        cv::Mat weightLow = cv::Scalar::all(1.0) - fraction;
        mixed = low.mul(weightLow) + high.mul(fraction);
        mixed.convertTo(out, CV_8UC3);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_LUT33Remap)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef TOLVEX_BENCH_VIPS
void BM_Vips_MapLut(benchmark::State& state) {
    static const bool started = VIPS_INIT("bench_filters") == 0;
    if (!started) return state.SkipWithError("libvips did not start");
    // The grade's diagonal (each channel through its own curve) as a
    // 256-entry table per channel.
    std::uint8_t lut[256 * 3];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const float v = i / 255.0f, curve = v * v * (3 - 2 * v);
            const float graded = 0.7f * v + 0.3f * curve + (c == 0 ? 0.04f : c == 2 ? -0.04f : 0.0f);
            lut[3 * i + c] = static_cast<std::uint8_t>(std::lround(255 * std::clamp(graded, 0.0f, 1.0f)));
        }
    VipsImage* table = vips_image_new_from_memory_copy(lut, sizeof lut, 256, 1, 3, VIPS_FORMAT_UCHAR);
    vips_concurrency_set(par::GetMaxThreads());  // the thread count both sides are given
    const CDIBPtr& src = Picture(32);
    for (auto _ : state) {
        VipsImage* image = vips_image_new_from_memory(src->GetBits(), src->GetImageSize(), kW, kH, 4, VIPS_FORMAT_UCHAR);
        VipsImage* rgb = nullptr;
        VipsImage* mapped = nullptr;
        VipsImage* out = vips_image_new_memory();
        if (vips_extract_band(image, &rgb, 0, "n", 3, nullptr) == 0 && vips_maplut(rgb, &mapped, table, nullptr) == 0)
            vips_image_write(mapped, out);
        benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(out, 0, 0));
        g_object_unref(out);
        if (mapped) g_object_unref(mapped);
        if (rgb) g_object_unref(rgb);
        g_object_unref(image);
    }
    g_object_unref(table);
}
BENCHMARK(BM_Vips_MapLut)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_Clarity(benchmark::State& state) {
    const CDIBPtr& src = Picture(24);
    CClarityFilterParams p;
    p.Amount = 0.5;
    p.Radius = static_cast<int>(std::lround(std::max(1.0, 0.02 * src->GetDiagonal())));
    for (auto _ : state) {
        CClarity f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_Clarity)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_CLAHE(benchmark::State& state) {
    const cv::Mat src = Mat(24);
    cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(2.0, cv::Size(8, 8));
    for (auto _ : state) {
        cv::Mat lab, out;
        std::vector<cv::Mat> planes;
        cv::cvtColor(src, lab, cv::COLOR_BGR2Lab);
        cv::split(lab, planes);
        clahe->apply(planes[0], planes[0]);
        cv::merge(planes, lab);
        cv::cvtColor(lab, out, cv::COLOR_Lab2BGR);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_CLAHE)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
