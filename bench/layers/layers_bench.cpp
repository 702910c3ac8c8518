// A 20-layer 24-megapixel document (mixed blend modes, masks, two adjustment
// layers): composite, save and load. Peak memory is reported as a counter
// (maximum resident set size of the process, in MiB).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layerfile/document_file.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;  // 24 megapixels

double PeakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

CDIBPtr Pattern(int w, int h, int bpp, unsigned seed) {
    CDIBPtr dib = bpp == 8 ? GetDIBFactory()->GetGrayDIB(w, h) : GetDIBFactory()->GetDIB(w, h, bpp);
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = dib->GetScanLine(r);
        for (std::int64_t i = 0; i < dib->GetStride(); ++i)
            row[i] = static_cast<std::uint8_t>((i * 7 + r * 3 + seed * 31) & 0xFF);
    }
    return dib;
}

CEMMultiLayerManager& Document() {
    static std::unique_ptr<CEMMultiLayerManager> doc;
    if (doc) return *doc;
    CreateDIBFactory();
    doc = std::make_unique<CEMMultiLayerManager>();
    doc->SetSize(kWidth, kHeight);
    const int modes[] = {0, 1, 2, 5, 9, 10, 16, 19};
    for (int i = 0; i < 20; ++i) {
        auto layer = std::make_shared<CEMLayer>();
        if (i == 8 || i == 15) {
            if (i == 8) layer->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
            else {
                auto e = std::make_shared<CAdjustmentLayerExposureSettings>();
                e->Params["Exposure"] = "0.3";
                layer->SetAdjustmentSettings(e);
            }
            layer->SetMask(Pattern(kWidth, kHeight, 8, static_cast<unsigned>(i)));
        } else {
            layer->SetImage(Pattern(kWidth, kHeight, i == 0 ? 24 : 32, static_cast<unsigned>(i)));
            layer->SetBlendMode(modes[i % 8]);
            layer->SetOpacity(60 + i * 2);
            if (i % 3 == 1) layer->SetMask(Pattern(kWidth, kHeight, 8, static_cast<unsigned>(100 + i)));
        }
        doc->InsertLayer(layer, i);
    }
    return *doc;
}

std::filesystem::path BenchFile() {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp ? tmp : "/tmp") / "tolvex_layers_bench.qelc";
}

void BM_Composite(benchmark::State& state) {
    auto& doc = Document();
    for (auto _ : state) benchmark::DoNotOptimize(doc.RenderComposite());
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_Composite)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Save(benchmark::State& state) {
    auto& doc = Document();
    for (auto _ : state)
        if (!layerfile::SaveLayeredDocument(BenchFile(), doc, "bench", "1")) state.SkipWithError("save failed");
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(BenchFile())) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Load(benchmark::State& state) {
    for (auto _ : state) {
        CEMMultiLayerManager back;
        if (layerfile::LoadLayeredDocument(BenchFile(), &back) != 0) state.SkipWithError("load failed");
    }
    state.counters["peak_MiB"] = PeakMiB();
    std::error_code ec;
    std::filesystem::remove(BenchFile(), ec);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
