// Decoding a 24-megapixel JPEG at full size and at 1/8: through Image (the
// way the program decodes: plug-in scan, decoder choice, bitmap hand-over),
// through the standard decoder plug-in called directly, and with plain
// libjpeg-turbo doing the same work. The plain decode runs twice: into one
// buffer reused by every iteration, and into a fresh buffer per picture, as a
// decoder that hands its picture over must.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/common/peer_ratio.h"

#include "common/pimage/bitmap/dib_factory.h"
#include "platform/plugins/abi/decoder_abi.h"
#include "platform/plugins/testing/jpeg_writer.h"
#include "plugins/image.h"
#include "plugins/plugin_manager.h"
#include "bench/common/bench_host.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

const std::vector<std::uint8_t>& TestJpeg() {
    static const std::vector<std::uint8_t> bytes =
        aplk::test_support::EncodeJpeg({kWidth, kHeight, 3, JCS_RGB, 90, false}, [](int y, std::uint8_t* row) {
            for (int x = 0; x < kWidth; ++x) {
                row[3 * x] = static_cast<std::uint8_t>(x * 255 / kWidth);
                row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / kHeight);
                row[3 * x + 2] = static_cast<std::uint8_t>(((x / 37) ^ (y / 29)) * 13);
            }
        });
    return bytes;
}

struct Decoder {
    void* lib = nullptr;
    apl::PfnOpenImageW open = nullptr;
    apl::PfnCloseImage close = nullptr;
    apl::PfnPageDecode decode = nullptr;
    Decoder() {
        const char* dir = std::getenv("TOLVEX_PLUGIN_DIR");
        const std::string path = std::string(dir && *dir ? dir : TOLVEX_PLUGIN_DIR) + "/" + apl::kStandardDecoderFile;
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        open = reinterpret_cast<apl::PfnOpenImageW>(dlsym(lib, "IDP_OpenImageW"));
        close = reinterpret_cast<apl::PfnCloseImage>(dlsym(lib, "IDP_CloseImage"));
        decode = reinterpret_cast<apl::PfnPageDecode>(dlsym(lib, "IDP_PageDecode"));
        apl::HostInfo host{};
        auto init = reinterpret_cast<apl::PfnInitW>(dlsym(lib, "IDP_InitW"));
        if (init) init(&host);
    }
};

const Decoder& Plugin() {
    static Decoder d;
    return d;
}

void PluginDecode(benchmark::State& state, int reqW, int reqH) {
    const auto& bytes = TestJpeg();
    const Decoder& d = Plugin();
    if (!d.open) {
        state.SkipWithError("standard decoder plug-in not found");
        return;
    }
    apl::ImageSourceDesc src{};
    src.flags = apl::kSourceNotAFile;
    src.data = bytes.data();
    src.size = static_cast<std::int32_t>(bytes.size());
    for (auto _ : state) {
        apl::ImageHandle h = nullptr;
        if (d.open(&src, &h) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        apl::DecodeRequest req{};
        req.width = reqW;
        req.height = reqH;
        req.fitMode = 1;
        apl::DecodeResult res{};
        if (d.decode(h, &req, &res) != 0) state.SkipWithError("decode failed");
        apl::FreeBlock(res.dib);
        d.close(h);
    }
}

// The test picture as a file, and the plug-in manager started over the
// installed plug-ins with a registry of its own, both in a temporary folder.
const std::string& HostSetUp() {
    static const std::string file = []() -> std::string {
        const std::string pattern = benchhost::StartPlugInHost("bench-decode", TOLVEX_PLUGIN_DIR);
        if (pattern.empty()) return {};
        const std::string path = pattern + "/test.jpg";
        FILE* f = std::fopen(path.c_str(), "wb");
        const auto& bytes = TestJpeg();
        const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f) std::fclose(f);
        return ok ? path : std::string();
    }();
    return file;
}

void ImageDecode(benchmark::State& state, int boxW, int boxH) {
    const std::string& path = HostSetUp();
    if (path.empty()) {
        state.SkipWithError("cannot write the test picture");
        return;
    }
    for (auto _ : state) {
        Image image(path, 0);
        DecodeOptions options;
        options.targetWidth = boxW;
        options.targetHeight = boxH;
        if (image.Decode(options) != 1) {
            state.SkipWithError("decode through Image failed (is the standard decoder built?)");
            return;
        }
        CDIBPtr dib = image.GetDecodedDIB();
        benchmark::DoNotOptimize(dib->GetScanLine(0));
    }
}

void LibjpegDecode(benchmark::State& state, int denom, bool freshBuffer) {
    const auto& bytes = TestJpeg();
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        std::uint8_t* fresh = nullptr;
        if (freshBuffer) fresh = static_cast<std::uint8_t*>(std::malloc(image.size()));
        std::uint8_t* out = fresh ? fresh : image.data();
        jpeg_decompress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_decompress(&c);
        jpeg_mem_src(&c, bytes.data(), bytes.size());
        jpeg_read_header(&c, TRUE);
        c.scale_num = 1;
        c.scale_denom = static_cast<unsigned>(denom);
        c.out_color_space = JCS_EXT_BGR;
        c.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&c);
        const std::size_t stride = (c.output_width * 3 + 3) & ~3u;
        while (c.output_scanline < c.output_height) {
            JSAMPROW row = out + stride * c.output_scanline;
            jpeg_read_scanlines(&c, &row, 1);
        }
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
        benchmark::DoNotOptimize(out);
        std::free(fresh);
    }
}

void BM_PluginFull(benchmark::State& s) { PluginDecode(s, 0, 0); }
void BM_PluginEighth(benchmark::State& s) { PluginDecode(s, kWidth / 8, kHeight / 8); }
void BM_ImageFull(benchmark::State& s) { ImageDecode(s, 0, 0); }
void BM_ImageEighth(benchmark::State& s) { ImageDecode(s, kWidth / 8, kHeight / 8); }
void BM_LibjpegFull(benchmark::State& s) { LibjpegDecode(s, 1, false); }
void BM_LibjpegFullFreshBuffer(benchmark::State& s) { LibjpegDecode(s, 1, true); }
void BM_LibjpegEighth(benchmark::State& s) { LibjpegDecode(s, 8, false); }

}  // namespace

// The machine is often shared: with repetitions, the fastest run is the
// least disturbed measure of the work itself, so it is reported beside the
// median.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_ImageFull)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PluginFull)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_LibjpegFull)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_LibjpegFullFreshBuffer)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ImageEighth)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PluginEighth)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_LibjpegEighth)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
// `bench_decode --write-jpeg=PATH` writes the test picture for the peer script
// (compare_peers.sh) and exits; anything else runs the benchmarks.
int main(int argc, char** argv) {
    const std::string flag = "--write-jpeg=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) != 0) continue;
        FILE* f = std::fopen(arg.substr(flag.size()).c_str(), "wb");
        const auto& bytes = TestJpeg();
        const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f) std::fclose(f);
        return ok ? 0 : 1;
    }
    // Interleaved repetitions; the ratios to plain libjpeg-turbo on the same
    // file and scale follow the report.
    return bench_peer::Main(
        argc, argv,
        {{"BM_ImageFull", "BM_LibjpegFull", "full decode through Image; peer into one buffer reused"},
         {"BM_ImageFull", "BM_LibjpegFullFreshBuffer", "full decode through Image; peer into a fresh buffer"},
         {"BM_PluginFull", "BM_LibjpegFull", "full decode by the plug-in called directly; peer buffer reused"},
         {"BM_ImageEighth", "BM_LibjpegEighth", "1/8 decode through Image; peer at scale 1/8"}},
        9);
}
