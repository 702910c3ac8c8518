// Inpainting on a 6000 x 4000 24-bit picture: a disc covering 2 % of it is
// removed by our smart fill (exemplar patches and seamless cloning) and by
// OpenCV's Telea inpainting (radius 3) on the same pixels and the same mask.
// Both sides return a new filled picture of the whole photo per run. The
// algorithms differ (patches copied from the surroundings against a fast
// marching diffusion); the work matched is "fill this hole in this photo".
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/effects/inpaint.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"

namespace {

constexpr int kW = 6000, kH = 4000;

const CDIBPtr& Photo() {
    static CDIBPtr p = [] {
        CreateDIBFactory();
        pgpu::InitDirect2DManager();
        CDIBPtr img = GetDIBFactory()->GetDIB(kW, kH, 24);
        std::mt19937 rng(5);
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* row = img->GetScanLine(y);
            for (int x = 0; x < kW; ++x)
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = static_cast<std::uint8_t>(((x + y) / 40 % 2 ? 170 : 60) + 30 * c + (rng() & 15));
        }
        return img;
    }();
    return p;
}

// A disc of 2 % of the picture at its centre, 255 inside.
const CDIBPtr& Mask() {
    static CDIBPtr m = [] {
        const double r = std::sqrt(0.02 * kW * kH / M_PI);
        CDIBPtr mask = GetDIBFactory()->GetGrayDIB(kW, kH);
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* row = mask->GetScanLine(y);
            for (int x = 0; x < kW; ++x) row[x] = std::hypot(x - kW / 2.0, y - kH / 2.0) <= r ? 255 : 0;
        }
        return mask;
    }();
    return m;
}

cv::Mat AsMat(const CDIBPtr& p, int type) {
    return cv::Mat(kH, kW, type, p->GetBits(), static_cast<std::size_t>(p->GetStride()));
}

void BM_Inpaint(benchmark::State& state) {
    const CDIBPtr& photo = Photo();
    for (auto _ : state) {
        CInpaintD f;
        CInpaintDParams p;
        p.Mask = Mask();
        benchmark::DoNotOptimize(f.Apply(photo, p));
    }
}
BENCHMARK(BM_Inpaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_InpaintTelea(benchmark::State& state) {
    const cv::Mat src = AsMat(Photo(), CV_8UC3), mask = AsMat(Mask(), CV_8UC1);
    for (auto _ : state) {
        cv::Mat out;
        cv::inpaint(src, mask, out, 3.0, cv::INPAINT_TELEA);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_InpaintTelea)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
