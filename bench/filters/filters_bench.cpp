// Filters on a 6000 x 4000 picture: ours through CImageFilter::Apply, and the
// nearest OpenCV operations on the same pixels, run interleaved; the ratios
// ours / OpenCV are printed at the end.
//
// How the work is matched: the Gaussian blurs compare at equal spread, the
// standard deviation of our blur measured from its response to a thin line
// (about 0.306 x the radius) and given to OpenCV as sigma; the unsharp mask
// blurs at that sigma too. The rotations use bicubic sampling and a constant
// border on both sides, 24-bit pictures turned as 24-bit ones. Both sides get
// the same thread count (all cores, or TOLVEX_BENCH_THREADS).
//
// --sigma_of_radius=R prints the measured sigma of radius R and exits (the
// peers script reads it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/common/peer_ratio.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/blur/variable_blur.h"
#include "common/pimage/filters/sharpen/unsharp_mask.h"
#include "common/pimage/filters/transform/transform.h"
#include "platform/par/par.h"

namespace {

constexpr int kW = 6000, kH = 4000;

// TOLVEX_BENCH_THREADS=n limits our loops and OpenCV's to n threads (1
// compares the work per pixel on a busy machine); otherwise both use every
// core.
const bool kThreadsSet = [] {
    if (const char* t = std::getenv("TOLVEX_BENCH_THREADS")) par::SetMaxThreads(std::atoi(t));
    cv::setNumThreads(par::GetMaxThreads());
    return true;
}();

// The standard deviation of our Gaussian blur of a radius, measured: a
// vertical line of full 16-bit grey on black, blurred; the second moment of
// one row of the result about the line.
double MeasuredSigma(float radius) {
    static bool factory = CreateDIBFactory() != 0 || true;
    (void)factory;
    const int w = 401, h = 64, x0 = w / 2;
    CDIBPtr line = GetDIBFactory()->GetDIB(w, h, 16, 0, nullptr, nullptr, true);
    CDIBPtr out = GetDIBFactory()->GetDIB(w, h, 16, 0, nullptr, nullptr, true);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(line->GetScanLine(y));
        for (int x = 0; x < w; ++x) row[x] = x == x0 ? 65535 : 0;
    }
    CGaussianBlurParams p;
    p.Radius = radius;
    if (!CGaussianBlur::BlurFractionalRadius(out, line, p)) return 0.0;
    const auto* row = reinterpret_cast<const std::uint16_t*>(out->GetScanLine(h / 2));
    double mass = 0.0, moment = 0.0;
    for (int x = 0; x < w; ++x) {
        mass += row[x];
        moment += static_cast<double>(x - x0) * (x - x0) * row[x];
    }
    return mass > 0.0 ? std::sqrt(moment / mass) : 0.0;
}

// A smooth picture with noise, so that no filter meets a flat image.
CDIBPtr MakePicture(int bpp) {
    static bool factory = CreateDIBFactory() != 0 || true;
    (void)factory;
    CDIBPtr img = bpp == 8 ? GetDIBFactory()->GetGrayDIB(kW, kH)
                           : GetDIBFactory()->GetDIB(kW, kH, bpp, 0, nullptr, nullptr, bpp == 16);
    std::mt19937 rng(7);
    const int n = bpp / 8;
    for (int y = 0; y < kH; ++y) {
        std::uint8_t* row = img->GetScanLine(y);
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < n; ++c)
                row[x * n + c] = c == 3 ? 255 : static_cast<std::uint8_t>((x / 23 + y / 17 + 40 * c + (rng() & 15)) & 255);
    }
    return img;
}

cv::Mat AsMat(const CDIBPtr& img) {
    return cv::Mat(img->GetHeight(), img->GetWidth(), img->GetBitCount() == 32 ? CV_8UC4 : CV_8UC3, img->GetBits(),
                   static_cast<size_t>(img->GetStride()));
}

const CDIBPtr& Picture24() {
    static CDIBPtr p = MakePicture(24);
    return p;
}
const CDIBPtr& Picture32() {
    static CDIBPtr p = MakePicture(32);
    return p;
}

void BM_GaussianBlur(benchmark::State& state) {
    const CDIBPtr& src = Picture24();
    for (auto _ : state) {
        CGaussianBlur f;
        CGaussianBlurParams p;
        p.Radius = static_cast<float>(state.range(0));
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_GaussianBlur)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two processor passes alone, into a result made once: the blur's own
// work without the allocation and first touch of a fresh result.
// Arguments: radius, bits per pixel (8 and 16: grey; 64: the processor
// route of 16-bit colour).
void BM_GaussianBlurPasses(benchmark::State& state) {
    const int bpp = static_cast<int>(state.range(1));
    static CDIBPtr pictures[65];
    if (pictures[bpp].IsEmpty()) pictures[bpp] = bpp == 24 ? Picture24() : MakePicture(bpp);
    const CDIBPtr& src = pictures[bpp];
    CDIBPtr out = GetDIBFactory()->GetDIB(kW, kH, bpp, 0, nullptr, nullptr, bpp == 16);
    CGaussianBlurParams p;
    p.Radius = static_cast<float>(state.range(0));
    p.IntegerRadius = static_cast<int>(state.range(2));
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.IntegerRadius ? CGaussianBlur::BlurIntegerRadius(out, src, p)
                                                 : CGaussianBlur::BlurFractionalRadius(out, src, p));
    }
}
BENCHMARK(BM_GaussianBlurPasses)
    ->Args({10, 24, 0})
    ->Args({10, 8, 0})
    ->Args({10, 16, 0})
    ->Args({10, 64, 0})
    ->Args({10, 24, 1})
    ->ArgNames({"radius", "bpp", "integer"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OpenCV_GaussianBlur(benchmark::State& state) {
    cv::Mat m = AsMat(Picture24()), out;
    // The spread our blur of this radius has.
    const double sigma = MeasuredSigma(static_cast<float>(state.range(0)));
    state.counters["sigma"] = sigma;
    for (auto _ : state) {
        cv::GaussianBlur(m, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_GaussianBlur)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnsharpMask(benchmark::State& state) {
    const CDIBPtr& src = Picture24();
    for (auto _ : state) {
        CUnsharpMask f;  // a fresh filter: no cached planes
        CUnsharpMaskParams p;
        p.Radius = 4.0f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_UnsharpMask)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same sharpening (amount 200 %: the picture plus twice its difference
// from the blur) at the spread our radius 4 has; OpenCV sharpens every
// channel where ours sharpens the luma.
void BM_OpenCV_UnsharpMask(benchmark::State& state) {
    cv::Mat m = AsMat(Picture24()), blurred, out;
    const double sigma = MeasuredSigma(4.0f);
    state.counters["sigma"] = sigma;
    for (auto _ : state) {
        cv::GaussianBlur(m, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        cv::addWeighted(m, 3.0, blurred, -2.0, 0, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_UnsharpMask)->Unit(benchmark::kMillisecond)->UseRealTime();

CTransformParams Rotate7() {
    const float a = 7.0f * 3.14159265f / 180.0f;
    CTransformParams p;
    p.Matrix = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 300.0f, -200.0f};
    p.OutputSize = {kW, kH};
    p.quality = 2;
    p.RevertToNearestNeighborInterpolationIfAlphaIsZero = 1;
    return p;
}

// A turn of 7 degrees through the filter, of a 32- or 24-bit picture, by
// route: 0 as the filter chooses (the OpenCL pass first on a graphics
// device only), 1 the OpenCL pass first on any device, 2 the processor pass.
void BM_Rotate7(benchmark::State& state) {
    const CDIBPtr& src = state.range(0) == 24 ? Picture24() : Picture32();
    const int route = static_cast<int>(state.range(1));
    SetTransformOpenCLOnProcessors(route == 1);
    SetTransformOpenCLEnabled(route != 2);
    for (auto _ : state) {
        CTransform f;
        CTransformParams p = Rotate7();
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
    SetTransformOpenCLEnabled(true);
    SetTransformOpenCLOnProcessors(false);
}
BENCHMARK(BM_Rotate7)
    ->ArgsProduct({{32, 24}, {0, 1, 2}})
    ->ArgNames({"bits", "route"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same turn of a 16-bit-per-channel picture (processor pass, with and
// without its vector kernel).
void BM_Rotate7Deep(benchmark::State& state) {
    static CDIBPtr deep = ConvertDIBToFormat(Picture32(), kDIB_RGBA64);
    SetTransformOpenCLEnabled(false);
    SetTransformVectorKernelsEnabled(state.range(0) != 0);
    for (auto _ : state) {
        CTransform f;
        CTransformParams p = Rotate7();
        benchmark::DoNotOptimize(f.Apply(deep, p));
    }
    SetTransformVectorKernelsEnabled(true);
    SetTransformOpenCLEnabled(true);
}
BENCHMARK(BM_Rotate7Deep)->Arg(0)->Arg(1)->ArgNames({"vector"})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_Rotate7(benchmark::State& state) {
    cv::Mat m = AsMat(state.range(0) == 24 ? Picture24() : Picture32()), out;
    const CTransformParams p = Rotate7();
    cv::Mat fwd = (cv::Mat_<double>(2, 3) << p.Matrix.m11, p.Matrix.m21, p.Matrix.dx, p.Matrix.m12, p.Matrix.m22,
                   p.Matrix.dy);
    for (auto _ : state) {
        cv::warpAffine(m, out, fwd, cv::Size(kW, kH), cv::INTER_CUBIC, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_Rotate7)->Arg(32)->Arg(24)->ArgName("bits")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VariableBlur(benchmark::State& state) {
    const CDIBPtr& src = Picture24();
    static CDIBPtr map = [] {
        CDIBPtr m = GetDIBFactory()->GetGrayDIB(kW, kH);
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* row = m->GetScanLine(y);
            for (int x = 0; x < kW; ++x) row[x] = static_cast<std::uint8_t>(x * 255 / kW);
        }
        return m;
    }();
    for (auto _ : state) {
        CVariableBlur f;
        CVariableBlurParams p;
        p.RadiusMap = map;
        p.Radius = 30.0f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_VariableBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

// OpenCV has no per-pixel radius; two box blurs of the largest radius are
// the nearest fixed-cost operation.
void BM_OpenCV_BoxBlurTwice(benchmark::State& state) {
    cv::Mat m = AsMat(Picture24()), a, b;
    for (auto _ : state) {
        cv::blur(m, a, cv::Size(21, 21));
        cv::blur(a, b, cv::Size(21, 21));
        benchmark::DoNotOptimize(b.data);
    }
}
BENCHMARK(BM_OpenCV_BoxBlurTwice)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--sigma_of_radius=", 18) == 0) {
            std::printf("%.4f\n", MeasuredSigma(std::strtof(argv[i] + 18, nullptr)));
            return 0;
        }
    return bench_peer::Main(
        argc, argv,
        {{"BM_GaussianBlur/10", "BM_OpenCV_GaussianBlur/10", "Gaussian blur of a 24-bit picture at equal sigma"},
         {"BM_UnsharpMask", "BM_OpenCV_UnsharpMask", "amount 200 % at equal sigma (ours: luma; OpenCV: channels)"},
         {"BM_Rotate7/bits:32/route:0", "BM_OpenCV_Rotate7/bits:32", "bicubic turn of 7 degrees, constant border, 32-bit"},
         {"BM_Rotate7/bits:24/route:0", "BM_OpenCV_Rotate7/bits:24", "bicubic turn of 7 degrees, constant border, 24-bit"},
         {"BM_VariableBlur", "BM_OpenCV_BoxBlurTwice", "radius map up to 30 against two fixed box blurs of 21"},
         {"BM_Curves", "BM_OpenCV_LUT3", "three per-channel tables over a 24-bit picture, fresh output"},
         {"BM_Levels", "BM_OpenCV_LUT1", "one levels table for every channel, fresh output"},
         {"BM_ChannelMixer", "BM_OpenCV_Transform", "weighted grey into three channels plus an offset"},
         {"BM_Median3x3", "BM_OpenCV_MedianBlur/3", "3 x 3 median per channel (ours has no 5 x 5 window)"},
         {"BM_Convolve5x5", "BM_OpenCV_Filter2D", "Gauss 5 x 5 kernel divided by its sum, edges replicated"},
         {"BM_Inpaint", "BM_OpenCV_InpaintTelea",
          "fill a centred disc of 2 % of the photo (smart fill against Telea, radius 3)"},
         {"BM_LensBlurBokehDisc41", "BM_OpenCV_Filter2DDisc41",
          "mean under the same 41-pixel disc (radius 20) at full size, fresh output"},
         {"BM_Posterize", "BM_OpenCV_PosterizeLUT", "five levels: one 256-entry table on every channel"},
         {"BM_Threshold", "BM_OpenCV_Threshold", "channel mean against 128, black or white (OpenCV: grey, threshold, back to 3 channels)"},
         {"BM_Sobel", "BM_OpenCV_Sobel", "per channel max(|Gx|, |Gy|) of the 3 x 3 kernels (OpenCV: two Sobels, abs, max)"},
         {"BM_GradientMap", "BM_OpenCV_GradientMapLUT", "luminance between two colours (OpenCV: grey, 3 channels, cv::LUT)"},
         {"BM_GradientMap", "BM_OpenCV_GradientMapTransform", "luminance between two colours (OpenCV: the same mix as cv::transform)"},
         {"BM_ColorLUT33", "BM_OpenCV_LUT33Remap", "33-point 3D table, trilinear, 32-bit (OpenCV: maps, two bilinear remaps of the tiled table, blend)"},
         {"BM_ColorLUT33", "BM_Vips_MapLut", "33-point 3D table vs libvips maplut, one 256-entry table per channel (lighter work)"},
         {"BM_Clarity", "BM_OpenCV_CLAHE", "clarity 0.5, radius 144 with its blur vs CLAHE on L of Lab: the nearest peer, not the same operator"}});
}
