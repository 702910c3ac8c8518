// Effect graph against OpenCV, same operations, same 6000 x 4000 BGRA image
// (the picture editor's effects and their peers are in effects_bench.cpp):
// Gaussian blur at three deviations (the 8-bit route and the float one), a
// chain of five per-pixel effects, a bicubic affine transform. Figures are pixels per second of output. The
// last argument is the thread count (0 = all) on both sides, so per-core
// speed can be read on a busy machine. The two sides run interleaved and the
// ratios ours / OpenCV are printed at the end.
#include "platform/gfx/fx/builtin/builtin.h"
#include "platform/gfx/fx/device_context.h"
#include "platform/par/par.h"

#include <benchmark/benchmark.h>

#include "bench/common/peer_ratio.h"
#include "bench/gfx/effects_bench.h"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

constexpr uint32_t kW = 6000, kH = 4000;

struct Images {
    gfx::BitmapPtr src, dst;
    cv::Mat cvSrc, cvDst;
    Images() {
        src = gfx::Bitmap::Create({kW, kH}, {gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied});
        dst = gfx::Bitmap::Create({kW, kH}, {gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied});
        std::mt19937 rng(1);
        for (uint32_t y = 0; y < kH; ++y) {
            uint8_t* p = src->Data() + y * src->Stride();
            for (uint32_t x = 0; x < kW; ++x, p += 4) {
                p[0] = uint8_t(rng());
                p[1] = uint8_t(rng());
                p[2] = uint8_t(rng());
                p[3] = 255;
            }
        }
        cvSrc = cv::Mat(int(kH), int(kW), CV_8UC4, src->Data(), size_t(src->Stride())).clone();
        cvDst.create(int(kH), int(kW), CV_8UC4);
    }
};

Images& Data() {
    static Images images;
    return images;
}

void Draw(const gfx::ImagePtr& img, gfx::CompositeMode mode = gfx::CompositeMode::SourceCopy) {
    static gfx::DeviceContext dc(gfx::Factory::Create());
    dc.SetTarget(Data().dst);
    dc.BeginDraw();
    dc.DrawImage(img, nullptr, nullptr, gfx::InterpolationMode::Linear, mode);
    dc.EndDraw();
}

void GfxBlur(benchmark::State& state) {
    auto e = gfx::CreateBuiltinEffect(gfx::CLSID_GaussianBlur);
    e->SetInput(0, Data().src);
    e->SetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, float(state.range(0)));
    par::SetMaxThreads(int(state.range(1)));
    for (auto _ : state) Draw(e);
    par::SetMaxThreads(0);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

// The same blur drawn source-over: a blending draw takes the float tiles
// (8-bit to float, passes in float, composite, back to 8-bit), where the
// copy above runs the passes on the 8-bit pixels in integers.
void GfxBlurFloatRoute(benchmark::State& state) {
    auto e = gfx::CreateBuiltinEffect(gfx::CLSID_GaussianBlur);
    e->SetInput(0, Data().src);
    e->SetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, float(state.range(0)));
    par::SetMaxThreads(int(state.range(1)));
    for (auto _ : state) Draw(e, gfx::CompositeMode::SourceOver);
    par::SetMaxThreads(0);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

// OpenCV's thread count: 0 = its default (all), else that many.
void CvThreads(int64_t n) { cv::setNumThreads(n == 0 ? -1 : int(n)); }

void CvBlur(benchmark::State& state) {
    const double s = double(state.range(0));
    CvThreads(state.range(1));
    for (auto _ : state) cv::GaussianBlur(Data().cvSrc, Data().cvDst, cv::Size(0, 0), s, s, cv::BORDER_CONSTANT);
    CvThreads(0);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

void GfxChain(benchmark::State& state) {
    gfx::ImagePtr cur = Data().src;
    auto add = [&](const gfx::GUID& id) {
        auto e = gfx::CreateBuiltinEffect(id);
        e->SetInput(0, cur);
        cur = e;
        return e;
    };
    add(gfx::CLSID_UnPremultiply);
    add(gfx::CLSID_Saturation)->SetValue(gfx::SATURATION_PROP_SATURATION, 0.7f);
    gfx::Matrix5x4F m;
    m.m[0][0] = 0.9f;
    m.m[4][2] = 0.05f;
    add(gfx::CLSID_ColorMatrix)->SetValue(gfx::COLORMATRIX_PROP_COLOR_MATRIX, m);
    add(gfx::CLSID_Saturation)->SetValue(gfx::SATURATION_PROP_SATURATION, 0.9f);
    add(gfx::CLSID_Premultiply);
    par::SetMaxThreads(int(state.range(0)));
    for (auto _ : state) Draw(cur);
    par::SetMaxThreads(0);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

// The same five steps with OpenCV: to float, three 4x4 colour transforms
// (saturation, matrix, saturation), back to 8 bits.
void CvChain(benchmark::State& state) {
    cv::Mat f;
    auto sat = [](float s) {
        return cv::Matx44f(0.072f + 0.928f * s, 0.715f - 0.715f * s, 0.213f - 0.213f * s, 0,
                           0.072f - 0.072f * s, 0.715f + 0.285f * s, 0.213f - 0.213f * s, 0,
                           0.072f - 0.072f * s, 0.715f - 0.715f * s, 0.213f + 0.787f * s, 0, 0, 0, 0, 1);
    };
    const cv::Matx44f mat(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.9f, 0, 0, 0, 0, 1);
    for (auto _ : state) {
        Data().cvSrc.convertTo(f, CV_32FC4, 1.0 / 255);
        cv::transform(f, f, sat(0.7f));
        cv::transform(f, f, mat);
        cv::transform(f, f, sat(0.9f));
        f.convertTo(Data().cvDst, CV_8UC4, 255);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

const gfx::Matrix3x2F kAffine = gfx::Matrix3x2F::Rotation(7, {3000, 2000}) * gfx::Matrix3x2F::Scale(1.05f, 1.05f);

void GfxAffine(benchmark::State& state) {
    auto e = gfx::CreateBuiltinEffect(gfx::CLSID_2DAffineTransform);
    e->SetInput(0, Data().src);
    e->SetValue(gfx::AFFINE_PROP_TRANSFORM_MATRIX, kAffine);
    e->SetValue(gfx::AFFINE_PROP_INTERPOLATION_MODE, uint32_t(gfx::InterpolationMode::Cubic));
    par::SetMaxThreads(int(state.range(0)));
    for (auto _ : state) Draw(e);
    par::SetMaxThreads(0);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

void CvAffine(benchmark::State& state) {
    const cv::Matx23f m(kAffine._11, kAffine._21, kAffine._31, kAffine._12, kAffine._22, kAffine._32);
    CvThreads(state.range(0));
    for (auto _ : state) cv::warpAffine(Data().cvSrc, Data().cvDst, m, Data().cvDst.size(), cv::INTER_CUBIC);
    CvThreads(0);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

}  // namespace

BENCHMARK(GfxBlur)->Args({2, 0})->Args({10, 0})->Args({50, 0})->Args({2, 1})->Args({10, 1})->Args({50, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GfxBlurFloatRoute)->Args({2, 0})->Args({10, 0})->Args({50, 0})->Args({2, 1})->Args({10, 1})->Args({50, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CvBlur)->Args({2, 0})->Args({10, 0})->Args({50, 0})->Args({2, 1})->Args({10, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GfxChain)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CvChain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GfxAffine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CvAffine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    std::vector<bench_peer::Pair> pairs;
    for (const char* args : {"2/0", "10/0", "50/0", "2/1", "10/1"})
        pairs.push_back({std::string("GfxBlur/") + args, std::string("CvBlur/") + args,
                         "Gaussian blur at the same deviation (deviation/threads), 8-bit route"});
    pairs.push_back({"GfxChain/0", "CvChain", "five per-pixel colour steps through float, all threads"});
    for (const char* args : {"0", "1"})
        pairs.push_back({std::string("GfxAffine/") + args, std::string("CvAffine/") + args,
                         "bicubic affine transform (threads: 0 all)"});
    for (bench_peer::Pair& p : EffectPairs()) pairs.push_back(std::move(p));
    return bench_peer::Main(argc, argv, pairs);
}
