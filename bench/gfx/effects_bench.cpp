// The picture editor's effects beside their nearest peers on one 6000 x 4000
// picture (a smooth scene with fine noise, so that the denoise and the tone
// map have work of the usual kind). Each pair runs in the interleaved run of
// gfx_bench.cpp; how the work was matched is printed with each ratio.
//
//   local tone map   ours: radius 64, four levels, luminance mode, 8-bit in
//                    and out. Peers: OpenCV's Reinhard (global with light
//                    adaptation) and Mantiuk (contrast-domain pyramid) on
//                    the same picture already in float; neither is the
//                    same operator, they are the nearest of their kind.
//   denoise          ours: the high-quality path, three pyramid levels of
//                    3 x 3 patches searched over 5 x 5. Peer: OpenCV's
//                    fastNlMeansDenoisingColored with template 3 and search
//                    5 (the same radius class) on the 8-bit colour picture.
//   3D LUT           ours: a 33-point table, trilinear, 8-bit in and out.
//                    Peer: libvips' maplut, a 256-entry table per channel:
//                    a lighter operation (one lookup per channel against
//                    eight interpolated texels), the nearest libvips has.
#include "bench/gfx/effects_bench.h"

#include "common/pimage/gpu/d2d_denoise.h"
#include "common/pimage/gpu/d2d_local_tone_map.h"
#include "common/pimage/gpu/d2d_single_shader_effects.h"
#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/gpu/lut_bitmaps.h"
#include "platform/gfx/fx/device_context.h"
#include "platform/par/par.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#ifdef TOLVEX_BENCH_VIPS
#include <vips/vips.h>
#endif

#include <cmath>
#include <random>

namespace {

constexpr uint32_t kW = 6000, kH = 4000;

struct Scene {
    std::shared_ptr<pgpu::CDirect2DContextWrapper> wrapper;
    gfx::BitmapPtr src, dst;
    cv::Mat bgr, bgrOut, hdr, hdrOut;
    Scene() {
        auto factory = gfx::Factory::Create();
        wrapper = std::make_shared<pgpu::CDirect2DContextWrapper>(factory, std::make_shared<gfx::DeviceContext>(factory));
        const gfx::PixelFormat props{gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied};
        src = gfx::Bitmap::Create({kW, kH}, props);
        dst = gfx::Bitmap::Create({kW, kH}, props);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> noise(-6, 6);
        for (uint32_t y = 0; y < kH; ++y) {
            uint8_t* p = src->Data() + y * src->Stride();
            for (uint32_t x = 0; x < kW; ++x, p += 4) {
                const double u = double(x) / kW, v = double(y) / kH;
                const double light = 0.5 + 0.45 * std::sin(6.0 * u + 2.0 * v) * std::cos(4.0 * v);
                const int base[3] = {int(255 * light * (0.6 + 0.4 * v)), int(255 * light), int(255 * light * (1 - 0.3 * u))};
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(base[c] + noise(rng), 0, 255));
                p[3] = 255;
            }
        }
        const cv::Mat bgra(int(kH), int(kW), CV_8UC4, src->Data(), size_t(src->Stride()));
        cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
        bgr.convertTo(hdr, CV_32FC3, 1.0 / 255);
    }
};

Scene& Data() {
    static Scene scene;
    return scene;
}

gfx::DeviceContext& Context() { return *Data().wrapper->GetDeviceContext(); }

void Draw(const gfx::ImagePtr& img) {
    gfx::DeviceContext& dc = Context();
    dc.SetTarget(Data().dst);
    dc.BeginDraw();
    dc.DrawImage(img, nullptr, nullptr, gfx::InterpolationMode::Linear, gfx::CompositeMode::SourceCopy);
    dc.EndDraw();
}

template <class E>
gfx::EffectPtr Create() {
    E::Register(Context().GetFactory().get());
    gfx::EffectPtr e = Context().CreateEffect(E::kClsid);
    if (e) e->SetInput(0, Data().src);
    return e;
}

void SetF(gfx::Effect& e, uint32_t index, float v) { e.SetValue(index, gfx::PropertyType::Unknown, &v, 4); }

void CvThreads(int64_t n) { cv::setNumThreads(n == 0 ? -1 : int(n)); }

void Finish(benchmark::State& state) {
    par::SetMaxThreads(0);
    CvThreads(0);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

void EffectLocalToneMap(benchmark::State& state) {
    auto e = Create<pgpu::CD2DEffectLocalToneMap>();
    if (!e) return state.SkipWithError("no effect");
    SetF(*e, pgpu::CD2DEffectLocalToneMap::kRadius, 64.0f);
    par::SetMaxThreads(int(state.range(0)));
    for (auto _ : state) Draw(e);
    Finish(state);
}

void CvReinhard(benchmark::State& state) {
    auto op = cv::createTonemapReinhard(1.0f, 0.0f, 1.0f, 0.0f);
    CvThreads(state.range(0));
    for (auto _ : state) op->process(Data().hdr, Data().hdrOut);
    Finish(state);
}

void CvMantiuk(benchmark::State& state) {
    auto op = cv::createTonemapMantiuk(1.0f, 0.7f, 1.0f);
    CvThreads(state.range(0));
    for (auto _ : state) op->process(Data().hdr, Data().hdrOut);
    Finish(state);
}

void EffectDenoise(benchmark::State& state) {
    auto e = Create<pgpu::CD2DEffectDenoise>();
    if (!e) return state.SkipWithError("no effect");
    SetF(*e, pgpu::CD2DEffectDenoise::kLumaAmount, 0.5f);
    SetF(*e, pgpu::CD2DEffectDenoise::kColorAmount, 0.5f);
    SetF(*e, pgpu::CD2DEffectDenoise::kScale, 1.0f);
    e->SetValue(pgpu::CD2DEffectDenoise::kQualityLevel, uint32_t(1));
    const float size[2] = {float(kW), float(kH)};
    e->SetValue(pgpu::CD2DEffectDenoise::kImageSize, gfx::PropertyType::Unknown, size, 8);
    par::SetMaxThreads(int(state.range(0)));
    for (auto _ : state) Draw(e);
    Finish(state);
}

void CvDenoise(benchmark::State& state) {
    CvThreads(state.range(0));
    for (auto _ : state) cv::fastNlMeansDenoisingColored(Data().bgr, Data().bgrOut, 6, 6, 3, 5);
    Finish(state);
}

constexpr uint32_t kLutPoints = 33;

void EffectLut3D(benchmark::State& state) {
    auto e = Create<pgpu::CD2DEffect3DLUT>();
    if (!e) return state.SkipWithError("no effect");
    // A warming grade: red up, blue down, a little contrast.
    std::vector<float> table(size_t(3) * kLutPoints * kLutPoints * kLutPoints);
    for (uint32_t r = 0, i = 0; r < kLutPoints; ++r)
        for (uint32_t g = 0; g < kLutPoints; ++g)
            for (uint32_t b = 0; b < kLutPoints; ++b, i += 3) {
                const float v[3] = {float(r) / (kLutPoints - 1), float(g) / (kLutPoints - 1), float(b) / (kLutPoints - 1)};
                for (int c = 0; c < 3; ++c) {
                    const float s = v[c] * v[c] * (3 - 2 * v[c]);
                    table[i + size_t(c)] = std::clamp(0.7f * v[c] + 0.3f * s + (c == 0 ? 0.04f : c == 2 ? -0.04f : 0.0f), 0.0f, 1.0f);
                }
            }
    const pgpu::LUTTileLayout layout = pgpu::GetLUTTileLayout(kLutPoints);
    e->SetInput(1, pgpu::CreateLUTBitmap(Data().wrapper.get(), table.data(), kLutPoints, layout));
    const float dims[2] = {float(layout.columns), float(layout.rows)};
    e->SetValue(0, gfx::PropertyType::Unknown, dims, 8);
    SetF(*e, 1, float(kLutPoints));
    par::SetMaxThreads(int(state.range(0)));
    for (auto _ : state) Draw(e);
    Finish(state);
}

#ifdef TOLVEX_BENCH_VIPS
void VipsMapLut(benchmark::State& state) {
    static const bool started = VIPS_INIT("bench") == 0;
    if (!started) return state.SkipWithError("libvips did not start");
    vips_concurrency_set(state.range(0) == 0 ? 0 : int(state.range(0)));
    // The same grade as a 256-entry table per channel.
    uint8_t lut[256 * 3];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const float v = float(i) / 255, s = v * v * (3 - 2 * v);
            lut[i * 3 + c] = uint8_t(std::lround(255 * std::clamp(0.7f * v + 0.3f * s + (c == 0 ? 0.04f : c == 2 ? -0.04f : 0.0f), 0.0f, 1.0f)));
        }
    VipsImage* table = vips_image_new_from_memory_copy(lut, sizeof lut, 256, 1, 3, VIPS_FORMAT_UCHAR);
    const cv::Mat& in = Data().bgr;
    for (auto _ : state) {
        VipsImage* image = vips_image_new_from_memory(in.data, in.total() * in.elemSize(), int(kW), int(kH), 3,
                                                      VIPS_FORMAT_UCHAR);
        VipsImage* mapped = nullptr;
        VipsImage* out = vips_image_new_memory();
        if (vips_maplut(image, &mapped, table, nullptr) == 0) vips_image_write(mapped, out);
        benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(out, 0, 0));
        g_object_unref(out);
        if (mapped) g_object_unref(mapped);
        g_object_unref(image);
    }
    g_object_unref(table);
    vips_concurrency_set(0);
    Finish(state);
}
#endif

}  // namespace

BENCHMARK(EffectLocalToneMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CvReinhard)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CvMantiuk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EffectDenoise)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CvDenoise)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EffectLut3D)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TOLVEX_BENCH_VIPS
BENCHMARK(VipsMapLut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

std::vector<bench_peer::Pair> EffectPairs() {
    std::vector<bench_peer::Pair> pairs;
    for (const char* t : {"0", "1"}) {
        const std::string threads = std::string("/") + t;
        pairs.push_back({"EffectLocalToneMap" + threads, "CvReinhard" + threads,
                         "local tone map (radius 64, 4 levels, 8-bit) vs Reinhard on float; not the same operator (threads: 0 all)"});
        pairs.push_back({"EffectLocalToneMap" + threads, "CvMantiuk" + threads,
                         "local tone map (radius 64, 4 levels, 8-bit) vs Mantiuk on float; not the same operator"});
        pairs.push_back({"EffectDenoise" + threads, "CvDenoise" + threads,
                         "non-local means, 3x3 patches searched 5x5 (ours over a 3-level pyramid, 1.31x the pixels)"});
#ifdef TOLVEX_BENCH_VIPS
        pairs.push_back({"EffectLut3D" + threads, "VipsMapLut" + threads,
                         "33-point 3D table, trilinear vs 256-entry table per channel: lighter peer work"});
#endif
    }
    return pairs;
}
