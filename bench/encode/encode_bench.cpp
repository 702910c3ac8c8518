// Writing a 24-megapixel picture as JPEG (quality 90, 4:2:0) and as PNG
// (compression level 6) the way the program saves: CImageFileWriter picks
// the standard encoder plug-in, hands it the page and puts the file in
// place. Beside it the same work done plainly: libjpeg-turbo and libpng
// writing the same pixels with the same settings straight into a file, and
// libjpeg-turbo's own `cjpeg` program compressing the same pixels from a
// PPM file (process start and reading the PPM included).
//
// Run the cases interleaved and compare medians of one run:
//   bench_encode --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// or bench/encode/compare.sh, which prints the ratios.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "common/pimage/bitmap/dib_factory.h"
#include "plugins/encode_params.h"
#include "plugins/image_file_writer.h"
#include "plugins/plugin_manager.h"
#include "bench/common/bench_host.h"

extern char** environ;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kQuality = 90, kPngLevel = 6;

// A photo-like picture: smooth gradients, edges and a little noise, so that
// neither compressor gets an easy ride.
void FillRow(int y, std::uint8_t* bgr) {
    std::uint32_t seed = 2654435761u * static_cast<std::uint32_t>(y + 1);
    for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>((seed >> 24) & 7) - 3;
        const int r = x * 255 / kWidth + noise, g = y * 255 / kHeight + noise;
        const int b = (((x / 37) ^ (y / 29)) * 13 & 0xFF) + noise;
        bgr[3 * x] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
        bgr[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
        bgr[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
    }
}

struct Setup {
    std::string folder;
    CDIBPtr picture;                 // 24-bit, memory rows bottom-up
    std::vector<std::uint8_t> rows;  // the same pixels, top row first (B, G, R)
    std::string ppm;                 // the same pixels for cjpeg (R, G, B)
    bool ok = false;
};

const Setup& Shared() {
    static const Setup s = [] {
        Setup out;
        const std::string pattern = benchhost::StartPlugInHost("bench-encode", TOLVEX_PLUGIN_DIR);
        if (pattern.empty()) return out;
        out.folder = pattern;
        // The folder (and the 72 MB picture in it) goes when the program ends.
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });

        out.picture = GetDIBFactory()->GetDIB(kWidth, kHeight, 24);
        if (out.picture.IsEmpty()) return out;
        const std::size_t stride = static_cast<std::size_t>(kWidth) * 3;
        out.rows.resize(stride * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            FillRow(y, out.rows.data() + stride * y);
            std::memcpy(out.picture->GetScanLine(kHeight - 1 - y), out.rows.data() + stride * y, stride);
        }
        out.ppm = pattern + "/picture.ppm";
        FILE* f = std::fopen(out.ppm.c_str(), "wb");
        if (!f) return out;
        std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
        std::vector<std::uint8_t> rgb(stride);
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* bgr = out.rows.data() + stride * y;
            for (int x = 0; x < kWidth; ++x) {
                rgb[3 * x] = bgr[3 * x + 2];
                rgb[3 * x + 1] = bgr[3 * x + 1];
                rgb[3 * x + 2] = bgr[3 * x];
            }
            std::fwrite(rgb.data(), 1, stride, f);
        }
        out.ok = std::fclose(f) == 0;
        return out;
    }();
    return s;
}

// ---- the program's way ----------------------------------------------------------------------

void WriterSave(benchmark::State& state, const char* format, const char* name) {
    const Setup& s = Shared();
    if (!s.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    const std::uint32_t id = apl::FourCC(format);
    EncodeParams params = GetDefaultEncodeParams(id);
    if (params.empty()) {
        state.SkipWithError("the standard encoder plug-in is not installed");
        return;
    }
    if (id == apl::FourCC("JPG")) {
        auto* p = reinterpret_cast<apl::JpegEncodeParams*>(params.data());
        p->quality = kQuality;
        p->subsampling = 0;
        p->optimizeCoding = 0;
        p->progressive = 0;
    } else {
        reinterpret_cast<apl::PngEncodeParams*>(params.data())->compression = kPngLevel;
    }
    const std::string target = s.folder + "/" + name;
    for (auto _ : state) {
        CImageFileWriter writer;
        apl::IEP_PageInfoW page{};
        page.bitmapInfo = s.picture->GetInfo();
        page.bits = s.picture->GetBits();
        page.pixelFormat = static_cast<std::int32_t>(s.picture->GetPixelFormat());
        if (writer.Open(id, target) != 0 || writer.WritePageDIB(0, 1, &page, params.data(), nullptr, nullptr) != 0 ||
            writer.Finish(nullptr, nullptr, false) != 0) {
            state.SkipWithError("saving through the writer failed");
            return;
        }
    }
}

void BM_WriterJpeg(benchmark::State& state) { WriterSave(state, "JPG", "writer.jpg"); }
void BM_WriterPng(benchmark::State& state) { WriterSave(state, "PNG", "writer.png"); }

// ---- the same work done plainly -------------------------------------------------------------

void BM_PlainLibjpeg(benchmark::State& state) {
    const Setup& s = Shared();
    const std::string target = s.folder + "/plain.jpg";
    for (auto _ : state) {
        FILE* f = std::fopen(target.c_str(), "wb");
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, f);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, kQuality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(s.rows.data() + static_cast<std::size_t>(cinfo.next_scanline) * kWidth * 3);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::fclose(f);
    }
}

void BM_Cjpeg(benchmark::State& state) {
    const Setup& s = Shared();
    const std::string target = s.folder + "/cjpeg.jpg";
    std::vector<std::string> args = {"cjpeg", "-quality", std::to_string(kQuality), "-sample", "2x2",
                                     "-outfile", target, s.ppm};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "cjpeg", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cjpeg did not run (libjpeg-turbo-progs)");
            return;
        }
    }
}

void BM_PlainLibpng(benchmark::State& state) {
    const Setup& s = Shared();
    const std::string target = s.folder + "/plain.png";
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(s.rows.data() + static_cast<std::size_t>(y) * kWidth * 3);
    for (auto _ : state) {
        FILE* f = std::fopen(target.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            std::fclose(f);
            state.SkipWithError("libpng failed");
            return;
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, kPngLevel);
        png_write_info(png, info);
        png_set_bgr(png);
        png_write_image(png, rows.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
}

double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_WriterJpeg)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PlainLibjpeg)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Cjpeg)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_WriterPng)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PlainLibpng)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

BENCHMARK_MAIN();
