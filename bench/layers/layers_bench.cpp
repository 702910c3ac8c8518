// A 20-layer 24-megapixel document (mixed blend modes, masks, two adjustment
// layers): composite, save and load. Peak memory is reported as counters in
// MiB: peak_MiB, the maximum resident set size of the process so far; for the
// load, load_peak_MiB, the high-water mark of the load alone (the source
// document released first), against doc_MiB, the loaded layers' own pixels.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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

// The resident set high-water mark of the process (VmHWM), in MiB; -1 when
// unknown.
double HighWaterMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

// Restarts the high-water mark from the current resident set; false when the
// system does not allow it.
bool ResetHighWater() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}

double PixelMiB(const CDIBPtr& dib) { return dib ? static_cast<double>(dib->GetImageSize()) / (1024.0 * 1024.0) : 0; }

std::unique_ptr<CEMMultiLayerManager> doc;

CEMMultiLayerManager& Document() {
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
    if (!std::filesystem::exists(BenchFile()) && !layerfile::SaveLayeredDocument(BenchFile(), Document(), "bench", "1")) {
        state.SkipWithError("save failed");
        return;
    }
    // The load is the last step: the source document goes first, so the
    // load's own high-water mark can be seen.
    doc.reset();
    // Restarting the high-water mark also restarts the process maximum.
    const double before = PeakMiB();
    const bool reset = ResetHighWater();
    double docMiB = 0, loadPeak = -1;
    for (auto _ : state) {
        CEMMultiLayerManager back;
        if (layerfile::LoadLayeredDocument(BenchFile(), &back) != 0) state.SkipWithError("load failed");
        state.PauseTiming();
        if (reset) loadPeak = HighWaterMiB();
        docMiB = 0;
        for (int i = 0; i < back.GetLayerCount(); ++i)
            if (const CEMLayerPtr layer = back.GetLayer(i)) docMiB += PixelMiB(layer->GetImage()) + PixelMiB(layer->GetMask());
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = std::max(before, PeakMiB());
    state.counters["doc_MiB"] = docMiB;
    if (reset) state.counters["load_peak_MiB"] = loadPeak;
    std::error_code ec;
    std::filesystem::remove(BenchFile(), ec);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
