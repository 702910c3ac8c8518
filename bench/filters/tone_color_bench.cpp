// The per-pixel and neighbourhood filters on a 6000 x 4000 24-bit picture,
// side by side with the nearest OpenCV operation on the same pixels. Both
// sides make a fresh output picture per run (ours through CImageFilter::Apply
// returns a new bitmap; the OpenCV side writes into a new cv::Mat), so the
// first touch of the output's pages is counted on both.
#include <benchmark/benchmark.h>

#include <numeric>
#include <random>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/color/channel_mixer.h"
#include "common/pimage/filters/convolution/convolution_presets.h"
#include "common/pimage/filters/convolution/convolve.h"
#include "common/pimage/filters/median/median.h"
#include "common/pimage/filters/tone/curves.h"
#include "common/pimage/filters/levels/levels.h"

namespace {

constexpr int kW = 6000, kH = 4000;

const CDIBPtr& Picture() {
    static CDIBPtr p = [] {
        CreateDIBFactory();
        CDIBPtr img = GetDIBFactory()->GetDIB(kW, kH, 24);
        std::mt19937 rng(3);
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* row = img->GetScanLine(y);
            for (int x = 0; x < kW; ++x)
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = static_cast<std::uint8_t>((x / 19 + y / 13 + 70 * c + (rng() & 31)) & 255);
        }
        return img;
    }();
    return p;
}

cv::Mat Mat() {
    const CDIBPtr& p = Picture();
    return cv::Mat(kH, kW, CV_8UC3, p->GetBits(), static_cast<std::size_t>(p->GetStride()));
}

// An S-curve per channel (blue, green, red), the same for both sides.
std::vector<int> Curve(int shift) {
    std::vector<int> t(256);
    for (int i = 0; i < 256; ++i) t[i] = std::clamp(static_cast<int>(128 + 127 * std::tanh((i - 128 + shift) / 60.0)), 0, 255);
    return t;
}

void BM_Curves(benchmark::State& state) {
    CCurvesParams p;
    p.RGBCurve.resize(256);
    std::iota(p.RGBCurve.begin(), p.RGBCurve.end(), 0);
    p.RedCurve = Curve(10), p.GreenCurve = Curve(0), p.BlueCurve = Curve(-10);
    const CDIBPtr& src = Picture();  // made before the timing
    for (auto _ : state) {
        CCurves f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_Curves)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_LUT3(benchmark::State& state) {
    cv::Mat lut(1, 256, CV_8UC3);
    const auto r = Curve(10), g = Curve(0), b = Curve(-10);
    for (int i = 0; i < 256; ++i) lut.at<cv::Vec3b>(0, i) = cv::Vec3b(b[i], g[i], r[i]);
    const cv::Mat src = Mat();
    for (auto _ : state) {
        cv::Mat out;
        cv::LUT(src, lut, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_LUT3)->Unit(benchmark::kMillisecond)->UseRealTime();

LevelsSettings Levels() {
    LevelsSettings s;
    s.BlackPoint = 12;
    s.WhitePoint = 240;
    s.Gamma = 1.3;
    s.Contrast = 10;
    return s;
}

// The levels kernel into a fresh result per run.
CDIBPtr ApplyLevels(const CDIBPtr& src, const LevelsSettings& s) {
    CDIBPtr out = GetDIBFactory()->GetDIB(src->GetWidth(), src->GetHeight(), src->GetBitCount());
    return ApplyToneLevels(src, out, s, nullptr, nullptr, 0) ? out : CDIBPtr();
}

void BM_Levels(benchmark::State& state) {
    const LevelsSettings s = Levels();
    const CDIBPtr& src = Picture();
    for (auto _ : state) benchmark::DoNotOptimize(ApplyLevels(src, s));
}
BENCHMARK(BM_Levels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_LUT1(benchmark::State& state) {
    // The levels curve as one table for all three channels.
    CDIBPtr ramp = GetDIBFactory()->GetDIB(256, 1, 8);
    for (int i = 0; i < 256; ++i) ramp->GetScanLine(0)[i] = static_cast<std::uint8_t>(i);
    CDIBPtr mapped = ApplyLevels(ramp, Levels());
    cv::Mat lut(1, 256, CV_8U, mapped->GetScanLine(0));
    const cv::Mat src = Mat();
    for (auto _ : state) {
        cv::Mat out;
        cv::LUT(src, lut, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_LUT1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChannelMixer(benchmark::State& state) {
    CChannelMixerParams p;
    p.Red = 40, p.Green = 45, p.Blue = 15, p.Brightness = 5;
    const CDIBPtr& src = Picture();
    for (auto _ : state) {
        CChannelMixer f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_ChannelMixer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_Transform(benchmark::State& state) {
    // The same weighted grey into all three channels (pixels are blue,
    // green, red), plus the offset.
    const float w[3] = {0.15f, 0.45f, 0.40f};
    cv::Mat m = (cv::Mat_<float>(3, 4) << w[0], w[1], w[2], 5, w[0], w[1], w[2], 5, w[0], w[1], w[2], 5);
    const cv::Mat src = Mat();
    for (auto _ : state) {
        cv::Mat out;
        cv::transform(src, out, m);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_Transform)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Median3x3(benchmark::State& state) {
    CMedianParams p;
    p.MedianType = 0;
    const CDIBPtr& src = Picture();
    for (auto _ : state) {
        CMedian f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_Median3x3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_MedianBlur(benchmark::State& state) {
    const cv::Mat src = Mat();
    const int k = static_cast<int>(state.range(0));
    for (auto _ : state) {
        cv::Mat out;
        cv::medianBlur(src, out, k);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_MedianBlur)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Convolve5x5(benchmark::State& state) {
    ConvolutionKernel k{};
    GetConvolutionPreset(&k, 23);  // "Gauss 5x5"
    CConvolveParams p;
    p.Matrix.assign(k.Matrix, k.Matrix + 25);
    const CDIBPtr& src = Picture();
    for (auto _ : state) {
        CConvolve f;
        benchmark::DoNotOptimize(f.Apply(src, p));
    }
}
BENCHMARK(BM_Convolve5x5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_Filter2D(benchmark::State& state) {
    ConvolutionKernel k{};
    GetConvolutionPreset(&k, 23);
    cv::Mat kernel(5, 5, CV_32F);
    float sum = 0;
    for (int i = 0; i < 25; ++i) sum += static_cast<float>(k.Matrix[i]);
    for (int i = 0; i < 25; ++i) kernel.at<float>(i / 5, i % 5) = static_cast<float>(k.Matrix[i]) / sum;
    const cv::Mat src = Mat();
    for (auto _ : state) {
        cv::Mat out;
        cv::filter2D(src, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_Filter2D)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
