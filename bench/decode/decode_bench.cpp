// Decoding a 24-megapixel JPEG through the standard decoder plug-in, at full
// size and at 1/8, beside plain libjpeg-turbo doing the same work.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/plugins/abi/decoder_abi.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

const std::vector<std::uint8_t>& TestJpeg() {
    static const std::vector<std::uint8_t> bytes = [] {
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* mem = nullptr;
        unsigned long len = 0;
        jpeg_mem_dest(&c, &mem, &len);
        c.image_width = kWidth;
        c.image_height = kHeight;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        std::vector<std::uint8_t> row(kWidth * 3);
        while (c.next_scanline < c.image_height) {
            const unsigned y = c.next_scanline;
            for (int x = 0; x < kWidth; ++x) {
                row[3 * x] = static_cast<std::uint8_t>(x * 255 / kWidth);
                row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / kHeight);
                row[3 * x + 2] = static_cast<std::uint8_t>(((x / 37) ^ (y / 29)) * 13);
            }
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::vector<std::uint8_t> out(mem, mem + len);
        std::free(mem);
        return out;
    }();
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

void LibjpegDecode(benchmark::State& state, int denom) {
    const auto& bytes = TestJpeg();
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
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
            JSAMPROW row = image.data() + stride * c.output_scanline;
            jpeg_read_scanlines(&c, &row, 1);
        }
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
        benchmark::DoNotOptimize(image.data());
    }
}

void BM_PluginFull(benchmark::State& s) { PluginDecode(s, 0, 0); }
void BM_PluginEighth(benchmark::State& s) { PluginDecode(s, kWidth / 8, kHeight / 8); }
void BM_LibjpegFull(benchmark::State& s) { LibjpegDecode(s, 1); }
void BM_LibjpegEighth(benchmark::State& s) { LibjpegDecode(s, 8); }

}  // namespace

BENCHMARK(BM_PluginFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PluginEighth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegEighth)->Unit(benchmark::kMillisecond);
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
