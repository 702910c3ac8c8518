// Filters on a 6000 x 4000 picture: ours through CImageFilter::Apply, and the
// nearest OpenCV operations on the same pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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
// compares the work per pixel on a busy machine).
const bool kThreadsSet = [] {
    if (const char* t = std::getenv("TOLVEX_BENCH_THREADS")) {
        par::SetMaxThreads(std::atoi(t));
        if (std::atoi(t) > 0) cv::setNumThreads(std::atoi(t));
    }
    return true;
}();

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
    return cv::Mat(kH, kW, img->GetBitCount() == 32 ? CV_8UC4 : CV_8UC3, img->GetBits(),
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
    // Our radius r is a triangle pass pair with variance about 0.1875 r^2.
    const double sigma = std::sqrt(0.1875) * static_cast<double>(state.range(0));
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

void BM_OpenCV_UnsharpMask(benchmark::State& state) {
    cv::Mat m = AsMat(Picture24()), blurred, out;
    const double sigma = std::sqrt(0.1875) * 4.0;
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

void BM_Rotate7(benchmark::State& state) {
    const CDIBPtr& src = Picture32();
    SetTransformOpenCLEnabled(state.range(0) != 0);
    for (auto _ : state) {
        CTransform f;
        CTransformParams p = Rotate7();
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
    SetTransformOpenCLEnabled(true);
}
BENCHMARK(BM_Rotate7)->Arg(0)->Arg(1)->ArgNames({"opencl"})->Unit(benchmark::kMillisecond)->UseRealTime();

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
    cv::Mat m = AsMat(Picture32()), out;
    const CTransformParams p = Rotate7();
    cv::Mat fwd = (cv::Mat_<double>(2, 3) << p.Matrix.m11, p.Matrix.m21, p.Matrix.dx, p.Matrix.m12, p.Matrix.m22,
                   p.Matrix.dy);
    for (auto _ : state) {
        cv::warpAffine(m, out, fwd, cv::Size(kW, kH), cv::INTER_CUBIC, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_Rotate7)->Unit(benchmark::kMillisecond)->UseRealTime();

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

BENCHMARK_MAIN();
