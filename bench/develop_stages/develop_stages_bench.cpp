// The develop stages on a 6000 x 4000 RGGB mosaic of 14-bit samples
// (patches, gradients and noise). Demosaicing is timed side by side with
// OpenCV's 16-bit Bayer conversions on the same samples: OpenCV reads the
// one-channel mosaic and writes a new three-channel picture; ours works in
// place on the four-channel mosaic, so each of our runs starts from a fresh
// copy made outside the timing. The tone and colour pass has no peer here.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/develop/tone_color_pass.h"
#include "common/pimage/raw/demosaic.h"
#include "common/pimage/raw/nlm_denoise_plane.h"

namespace {

constexpr int kW = 6000, kH = 4000;
constexpr std::uint32_t kRGGB = 0x94949494;

// The samples, one per pixel, in memory rows.
const std::vector<std::uint16_t>& Samples() {
    static std::vector<std::uint16_t> s = [] {
        std::vector<std::uint16_t> v(static_cast<size_t>(kW) * kH);
        std::mt19937 rng(7);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int c = CDemosaik::PatternColor(kRGGB, y, x);
                const int patch = ((x / 500 + y / 500) % 5) * 2500;
                const int ramp = x * 6000 / kW;
                v[static_cast<size_t>(y) * kW + x] =
                    static_cast<std::uint16_t>(std::min(16383, patch + ramp + 700 * c + static_cast<int>(rng() % 200)));
            }
        return v;
    }();
    return s;
}

// The mosaic as our stages take it: each sample in its colour's channel.
const CDIBPtr& Mosaic() {
    static CDIBPtr m = [] {
        CreateDIBFactory();
        CDIBPtr img = GetDIBFactory()->GetDIB(kW, kH, 64);
        const auto& s = Samples();
        for (int y = 0; y < kH; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(img->GetScanLine(y));
            for (int x = 0; x < kW; ++x) {
                std::uint16_t* p = row + 4 * x;
                p[0] = p[1] = p[2] = p[3] = 0;
                p[CDemosaik::PatternColor(kRGGB, y, x)] = s[static_cast<size_t>(y) * kW + x];
            }
        }
        return img;
    }();
    return m;
}

void RunOurs(benchmark::State& state, int method, int quality) {
    const CDIBPtr& mosaic = Mosaic();
    CDIBPtr work = GetDIBFactory()->GetDIB(kW, kH, 64);
    CDemosaik filter;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work->GetBits(), mosaic->GetBits(), work->GetImageSize());
        state.ResumeTiming();
        CDemosaikParams p;
        p.Filters = kRGGB;
        p.Method = method;
        p.Quality = quality;
        p.WhiteBalance[0] = 2.1;
        p.WhiteBalance[2] = 1.6;
        benchmark::DoNotOptimize(filter.Apply(work, p));
    }
}

void BM_DemosaicFast(benchmark::State& state) { RunOurs(state, 0, 0); }
void BM_DemosaicFull(benchmark::State& state) { RunOurs(state, 0, 1); }
void BM_DemosaicFullBoxMedian(benchmark::State& state) { RunOurs(state, 0, 2); }
void BM_DemosaicGradient(benchmark::State& state) { RunOurs(state, 1, 1); }

void RunOpenCV(benchmark::State& state, int code) {
    cv::Mat bayer(kH, kW, CV_16UC1, const_cast<std::uint16_t*>(Samples().data()));
    for (auto _ : state) {
        cv::Mat out;
        cv::cvtColor(bayer, out, code);
        benchmark::DoNotOptimize(out.data);
    }
}

// OpenCV names Bayer patterns by the second row's first two samples.
void BM_OpenCVBilinear(benchmark::State& state) { RunOpenCV(state, cv::COLOR_BayerBG2RGB); }
void BM_OpenCVEdgeAware(benchmark::State& state) { RunOpenCV(state, cv::COLOR_BayerBG2RGB_EA); }

void BM_ToneAndColorPass(benchmark::State& state) {
    static CDIBPtr developed = [] {
        const CDIBPtr& mosaic = Mosaic();  // makes the bitmap factory too
        CDIBPtr work = GetDIBFactory()->GetDIB(kW, kH, 64);
        std::memcpy(work->GetBits(), mosaic->GetBits(), work->GetImageSize());
        CDemosaik filter;
        CDemosaikParams p;
        p.Filters = kRGGB;
        filter.Apply(work, p);
        return work;
    }();
    ToneColorPassSettings s;
    s.raw.whiteLevel = 16383;
    s.raw.isRaw = 1;
    s.color.exposureActive = 1;
    s.color.exposure = 0.3;
    s.color.contrast = 20;
    s.color.highlightRecovery = 0.2;
    s.takeHistogram = 1;
    SelectiveLists lists;
    CDevelopColorState colorState;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunToneAndColorPass(developed, RECT{0, 0, kW, kH}, s, lists, colorState, nullptr));
}

// Luma noise reduction of a 16-bit plane (a 2000 x 1500 cut of the samples,
// scaled to 16 bits) at luma amount 0.5: our pyramid non-local means with a
// 5 x 5 patch and a search disc of radius 2, against OpenCV's non-local
// means on the same plane with a 5 x 5 template and a 5 x 5 search window
// (one scale, L1 norm, the only one it takes for 16 bits).
constexpr int kPlaneW = 2000, kPlaneH = 1500;

const std::vector<std::uint16_t>& PlaneSamples() {
    static std::vector<std::uint16_t> p = [] {
        std::vector<std::uint16_t> v(static_cast<size_t>(kPlaneW) * kPlaneH);
        for (int y = 0; y < kPlaneH; ++y)
            for (int x = 0; x < kPlaneW; ++x)
                v[static_cast<size_t>(y) * kPlaneW + x] =
                    static_cast<std::uint16_t>(Samples()[static_cast<size_t>(y) * kW + x] * 4);
        return v;
    }();
    return p;
}

void BM_LumaDenoise(benchmark::State& state) {
    CreateDIBFactory();
    CDIBPtr plane = GetDIBFactory()->GetDIB(kPlaneW, kPlaneH, 16);
    for (int y = 0; y < kPlaneH; ++y)
        std::memcpy(plane->GetScanLine(y), PlaneSamples().data() + static_cast<size_t>(y) * kPlaneW, kPlaneW * 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DenoiseLumaPlane(plane, 0.25, 0.75, 0.0, true, false, nullptr, nullptr, 0, 1, false));
}

void BM_OpenCVNLMeans(benchmark::State& state) {
    cv::Mat plane(kPlaneH, kPlaneW, CV_16UC1, const_cast<std::uint16_t*>(PlaneSamples().data()));
    const std::vector<float> h = {800.0f};
    for (auto _ : state) {
        cv::Mat out;
        cv::fastNlMeansDenoising(plane, out, h, 5, 5, cv::NORM_L1);
        benchmark::DoNotOptimize(out.data);
    }
}

BENCHMARK(BM_DemosaicFast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemosaicFull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVEdgeAware)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemosaicFullBoxMedian)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemosaicGradient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToneAndColorPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LumaDenoise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVNLMeans)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
