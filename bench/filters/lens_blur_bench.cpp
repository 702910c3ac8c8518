// The lens blur's bokeh pass and posterize on a 6000 x 4000 24-bit picture,
// side by side with OpenCV on the same pixels.
//
// How the work is matched: the bokeh pass runs at full size with the disc
// aperture 41 pixels wide (radius 20), no depth map and no reduction, so
// every output pixel is the mean of the source pixels under the disc; the
// peer is cv::filter2D with the very same disc (the filter's own kernel,
// each tap 1 / count). Both make a fresh output picture per run. The whole
// filter (which works on a copy reduced by its quality setting) is timed
// beside them for information only. Posterize is a 256-entry table on every
// channel against cv::LUT with the same table.
#include <benchmark/benchmark.h>

#include <random>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/effects/lens_blur.h"
#include "common/pimage/filters/tone/posterize.h"

namespace {

constexpr int kW = 6000, kH = 4000;
constexpr int kDiscType = 8;
constexpr int kDiscWidth = 41;

const CDIBPtr& Picture() {
    static CDIBPtr p = [] {
        CreateDIBFactory();
        CDIBPtr img = GetDIBFactory()->GetDIB(kW, kH, 24);
        std::mt19937 rng(5);
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* row = img->GetScanLine(y);
            for (int x = 0; x < kW; ++x)
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = static_cast<std::uint8_t>((x / 23 + y / 17 + 60 * c + (rng() & 63)) & 255);
        }
        return img;
    }();
    return p;
}

cv::Mat Mat() {
    const CDIBPtr& p = Picture();
    return cv::Mat(kH, kW, CV_8UC3, p->GetBits(), static_cast<std::size_t>(p->GetStride()));
}

// Size giving a kernel of exactly 41 pixels on the full picture.
double DiscSize() { return (kDiscWidth + 0.5) / (0.1 * Picture()->GetDiagonal()); }

void BM_LensBlurBokehDisc41(benchmark::State& state) {
    const CDIBPtr& src = Picture();
    CLensBlurParams p;
    p.Type = kDiscType;
    p.Size = DiscSize();
    if (CLensBlur::KernelWidth(src->GetDiagonal(), p.Size) != kDiscWidth) state.SkipWithError("kernel width");
    for (auto _ : state) {
        CDIBPtr out = GetDIBFactory()->GetDIB(kW, kH, 24);
        CLensBlur f;
        if (!f.BokehPass(out, src, p)) state.SkipWithError("bokeh pass failed");
        benchmark::DoNotOptimize(out.Get());
    }
}
BENCHMARK(BM_LensBlurBokehDisc41)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_Filter2DDisc41(benchmark::State& state) {
    const CDIBPtr shape = CLensBlur::LoadShape(kDiscType, kDiscWidth);
    if (shape.IsEmpty()) {
        state.SkipWithError("no aperture shape");
        return;
    }
    cv::Mat kernel(kDiscWidth, kDiscWidth, CV_32F);
    int count = 0;
    for (int y = 0; y < kDiscWidth; ++y)
        for (int x = 0; x < kDiscWidth; ++x) count += shape->GetScanLine(y)[x] ? 1 : 0;
    for (int y = 0; y < kDiscWidth; ++y)
        for (int x = 0; x < kDiscWidth; ++x) kernel.at<float>(y, x) = shape->GetScanLine(y)[x] ? 1.0f / count : 0.0f;
    const cv::Mat src = Mat();
    for (auto _ : state) {
        cv::Mat out;
        cv::filter2D(src, out, -1, kernel);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_Filter2DDisc41)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole filter at its default quality (a reduced copy, then enlarged).
void BM_LensBlurFilter(benchmark::State& state) {
    const CDIBPtr& src = Picture();
    for (auto _ : state) {
        CLensBlurParams p;
        CLensBlur f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_LensBlurFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Posterize(benchmark::State& state) {
    const CDIBPtr& src = Picture();
    CPosterizeParams p;
    p.NumLevels = 5;
    for (auto _ : state) {
        CPosterize f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_Posterize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_PosterizeLUT(benchmark::State& state) {
    const auto table = CPosterize::BuildTable(5);
    cv::Mat lut(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) lut.at<std::uint8_t>(0, i) = table[i];
    const cv::Mat src = Mat();
    for (auto _ : state) {
        cv::Mat out;
        cv::LUT(src, lut, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_PosterizeLUT)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
