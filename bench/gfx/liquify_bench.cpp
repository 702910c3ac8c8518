// One liquify brush dab against a full-image remap, on the same 6000 x 4000
// BGRA picture. Ours: a forward-warp dab at the brush's default pressure and
// feathering, 100 and 300 pixels wide (the effect drawn over the map tiles
// the brush reaches, the mesh vertices there re-read, and the changed part of
// the warped picture redrawn), in strokes of 20 dabs 15 pixels apart that
// wander from random starting points, so the warp keeps building up over the
// run. The peer: cv::remap of the whole picture through a float map with
// bilinear sampling, the step a warp tool without partial updates takes per
// dab. Both use every thread.
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/layers/liquify_renderer.h"

#include <benchmark/benchmark.h>

#include "bench/common/peer_ratio.h"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kW = 6000, kH = 4000;

CDIBPtr Picture() {
    CreateDIBFactory();
    CDIBPtr dib = GetDIBFactory()->GetDIB(kW, kH, 32);
    std::mt19937 rng(1);
    for (int y = 0; y < kH; ++y) {
        std::uint8_t* row = dib->GetScanLine(y);
        for (int x = 0; x < kW; ++x) {
            row[x * 4] = std::uint8_t(rng());
            row[x * 4 + 1] = std::uint8_t(rng());
            row[x * 4 + 2] = std::uint8_t(rng());
            row[x * 4 + 3] = 255;
        }
    }
    return dib;
}

CDIBPtr& Image() {
    static CDIBPtr image = Picture();
    return image;
}

void LiquifyDab(benchmark::State& state) {
    pgpu::InitDirect2DManager();
    CLiquifyRenderer renderer(Image(), nullptr, nullptr);
    if (!renderer.valid) {
        state.SkipWithError("no renderer");
        return;
    }
    renderer.Render();
    renderer.radius = float(state.range(0)) / kW;  // brush width; the rest the brush's defaults
    // Strokes of 20 dabs, 15 pixels apart, each from its own starting point.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> start(0.1f, 0.9f), turn(-0.3f, 0.3f);
    float x = 0, y = 0, dx = 0, dy = 0;
    long long dab = 0;
    for (auto _ : state) {
        if (dab++ % 20 == 0) {
            x = start(rng);
            y = start(rng);
            const float a = start(rng) * 8;
            dx = 15.0f / kW * std::cos(a);
            dy = 15.0f / kH * std::sin(a);
        }
        const float a = turn(rng);
        const float ndx = dx * std::cos(a) - dy * float(kH) / kW * std::sin(a);
        const float ndy = dy * std::cos(a) + dx * float(kW) / kH * std::sin(a);
        dx = ndx;
        dy = ndy;
        renderer.AddDispMapSegment({x, y}, {x + dx, y + dy});
        renderer.Render();
        x += dx;
        y += dy;
    }
    state.SetItemsProcessed(state.iterations());
}

void CvRemapFull(benchmark::State& state) {
    cv::Mat src(kH, kW, CV_8UC4, Image()->GetBits(), size_t(Image()->GetStride()));
    cv::Mat dst(kH, kW, CV_8UC4), mapXY(kH, kW, CV_32FC2);
    for (int y = 0; y < kH; ++y) {
        auto* m = mapXY.ptr<cv::Vec2f>(y);
        for (int x = 0; x < kW; ++x) m[x] = cv::Vec2f(float(x) + 0.3f * std::sin(y * 0.01f), float(y) + 0.2f);
    }
    for (auto _ : state) cv::remap(src, dst, mapXY, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(LiquifyDab)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CvRemapFull)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    std::vector<bench_peer::Pair> pairs;
    for (const char* brush : {"100", "300"})
        pairs.push_back({std::string("LiquifyDab/") + brush, "CvRemapFull",
                         std::string("one forward-warp dab (") + brush +
                             "-pixel brush) with its redraw vs a whole-picture bilinear remap, 6000 x 4000, all "
                             "threads; goal 0.05x"});
    return bench_peer::Main(argc, argv, pairs);
}
