// Reads the metadata of 2,000 generated JPEGs (camera EXIF with GPS, IPTC,
// XMP with the program's own properties) through the model, and runs
// `exiftool -fast -j` over the same folder (its process start included). Both
// report files per second; the two run interleaved and the ratio of their
// times, ours / exiftool, is printed at the end.
#include "metadata/model/metadata_file.h"
#include "metadata/model/xmp_sync.h"

#include <benchmark/benchmark.h>

#include "bench/common/jpeg_metadata_corpus.h"
#include "bench/common/peer_ratio.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench_corpus::Corpus;
using bench_corpus::GetCorpus;
using bench_corpus::kFiles;

void BM_ExiftoolFastJson(benchmark::State& state) {
    Corpus& c = GetCorpus();
    if (std::system("exiftool -ver >/dev/null 2>&1") != 0) {
        state.SkipWithError("exiftool is not installed");
        return;
    }
    std::string cmd = "exiftool -fast -j -q '" + c.dir.string() + "' >/dev/null 2>&1";
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int rc = std::system(cmd.c_str());
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(rc);
        state.SetIterationTime(s);
        state.counters["files_per_second"] = kFiles / s;
    }
}
BENCHMARK(BM_ExiftoolFastJson)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ModelRead(benchmark::State& state) {
    Corpus& c = GetCorpus();
    double filesPerSecond = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::size_t items = 0;
        for (const auto& f : c.files) {
            CMetadataList* list = ReadMetadataFromFile(f);
            items += static_cast<std::size_t>(list->GetCount());
            list->Release();
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(items);
        state.SetIterationTime(s);
        filesPerSecond = kFiles / s;
    }
    state.counters["files_per_second"] = filesPerSecond;
}
BENCHMARK(BM_ModelRead)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_peer::Main(argc, argv,
                           {{"BM_ModelRead", "BM_ExiftoolFastJson",
                             "the same 2,000 files' metadata; exiftool -fast -j, process start included"}},
                           3);
}
