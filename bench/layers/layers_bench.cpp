// A 20-layer 24-megapixel document (mixed blend modes, masks, two adjustment
// layers): composite, save and load. Peak memory is reported as counters in
// MiB: peak_MiB, the maximum resident set size of the process so far; for the
// load, load_peak_MiB, the high-water mark of the load alone (the source
// document released first), against doc_MiB, the loaded layers' own pixels.
//
// The composite's peer is the memory-bandwidth bound of the same work: the
// bytes the composite must touch (every layer's pixels and mask read once,
// the canvas written once), moved as fast as this machine moves them, band
// by band on the same threads. The composite and the bound run interleaved
// and their ratio is printed; save and load follow, once each, in order.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/peer_ratio.h"
#include "bench/layers/big_document.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layerfile/document_file.h"
#include "platform/par/par.h"

namespace {

using bench_layers::kHeight;
using bench_layers::kWidth;

// TOLVEX_BENCH_THREADS=n runs the composite and its bound on n threads (the
// ratio on a machine busy with other work).
const bool kThreadsSet = [] {
    if (const char* t = std::getenv("TOLVEX_BENCH_THREADS")) par::SetMaxThreads(std::atoi(t));
    return true;
}();

double PeakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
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

std::shared_ptr<CEMMultiLayerManager> doc;

CEMMultiLayerManager& Document() {
    if (doc) return *doc;
    CreateDIBFactory();
    doc = bench_layers::MakeBigDocument();
    return *doc;
}

std::filesystem::path BenchFile() {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp ? tmp : "/tmp") / "tolvex_layers_bench.qelc";
}

// A 32-bit check value of a bitmap's pixels (FNV-1a), so that two builds can
// be seen to composite the same pixels.
double Checksum(const CDIBPtr& dib) {
    std::uint32_t h = 2166136261u;
    const std::size_t row = static_cast<std::size_t>(dib->GetWidth()) * dib->GetBitCount() / 8;
    for (int r = 0; r < dib->GetHeight(); ++r) {
        const std::uint8_t* p = dib->GetScanLine(r);
        for (std::size_t i = 0; i < row; ++i) h = (h ^ p[i]) * 16777619u;
    }
    return static_cast<double>(h);
}

void BM_Composite(benchmark::State& state) {
    auto& doc = Document();
    CDIBPtr last;
    for (auto _ : state) {
        last = doc.RenderComposite();
        benchmark::DoNotOptimize(last);
    }
    state.counters["peak_MiB"] = PeakMiB();
    if (last) state.counters["checksum"] = Checksum(last);
}
BENCHMARK(BM_Composite)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CompositeBound(benchmark::State& state) {
    auto& doc = Document();
    std::vector<CDIBPtr> reads;
    for (int i = 0; i < doc.GetLayerCount(); ++i) {
        const CEMLayerPtr layer = doc.GetLayer(i);
        if (!layer) continue;
        if (CDIBPtr image = layer->GetImage(); image && !layer->IsAdjustmentLayer()) reads.push_back(image);
        if (CDIBPtr mask = layer->GetMask()) reads.push_back(mask);
    }
    CDIBPtr canvas = GetDIBFactory()->GetDIB(kWidth, kHeight, 32);
    double bytes = static_cast<double>(canvas->GetImageSize());
    std::size_t widest = static_cast<std::size_t>(canvas->GetStride());
    for (const CDIBPtr& b : reads) {
        bytes += static_cast<double>(b->GetImageSize());
        widest = std::max(widest, static_cast<std::size_t>(b->GetStride()));
    }
    for (auto _ : state) {
        par::For(kHeight, 16, [&](par::BlockContext& block) {
            std::byte* scratch = block.ScratchBuffer(widest);
            for (long long r = block.begin(); r < block.end(); ++r) {
                for (const CDIBPtr& b : reads)
                    std::memcpy(scratch, b->GetScanLine(static_cast<int>(r)), static_cast<std::size_t>(b->GetStride()));
                std::memset(canvas->GetScanLine(static_cast<int>(r)), 0, static_cast<std::size_t>(canvas->GetStride()));
            }
            benchmark::DoNotOptimize(scratch);
        });
    }
    state.counters["GB"] = bytes / 1e9;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_CompositeBound)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Save(benchmark::State& state) {
    auto& doc = Document();
    for (auto _ : state)
        if (!layerfile::SaveLayeredDocument(BenchFile(), doc, "bench", "1")) state.SkipWithError("save failed");
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(BenchFile())) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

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
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

}  // namespace

int main(int argc, char** argv) {
    return bench_peer::Main(argc, argv,
                           {{"BM_Composite", "BM_CompositeBound",
                             "the composite against moving the bytes it must touch once (each layer's pixels and "
                             "mask read, the canvas written), band by band on as many threads"}},
                           5, {"^BM_Save(/|$)", "^BM_Load(/|$)"});
}
