// A whole raw development of a 6000 x 4000 14-bit RGGB DNG (patches,
// gradients and noise, written with libtiff): the raw decoder plug-in's
// develop request, the develop processor's full render (as shot, exposure
// +0.3, contrast 20, highlight recovery 0.2, noise reduction on) and a 16-bit
// TIFF write of the result. Prints the median time of each stage over the
// runs and the peak memory.
//   bench_develop [--write-dng=PATH] [--runs=N] [--out=PATH] [--no-denoise]
// With --write-dng only the test file is written (for compare_peers.sh).
#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <tiffio.h>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/develop/develop_processor.h"
#include "common/pimage/develop/develop_tone_stages.h"
#include "common/pimage/develop/raw_sensor_info.h"
#include "common/pimage/filters/develop/develop_params.h"
#include "platform/plugins/abi/decoder_abi.h"
#include "platform/plugins/abi/plugin_abi.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kWhite = 16383;

// The test picture: a 6 x 4 grid of colour patches over a horizontal grey
// ramp in the lower third, with sensor noise, as a 14-bit RGGB mosaic.
bool WriteDng(const std::string& path) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    const std::uint8_t version[4] = {1, 4, 0, 0};
    // XYZ to camera: a camera with linear sRGB channels.
    const float matrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f};
    const float neutral[3] = {0.5f, 1.0f, 0.7f};
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(t, TIFFTAG_MAKE, "Tolvex");
    TIFFSetField(t, TIFFTAG_MODEL, "Bench Camera");
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Tolvex Bench Camera");
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    const std::uint32_t white = kWhite;
    TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, &white);
    const std::uint16_t dim[2] = {2, 2};
    const std::uint8_t pattern[4] = {0, 1, 1, 2};
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 40.0f);
    std::vector<std::uint16_t> row(kWidth);
    bool ok = true;
    for (int y = 0; y < kHeight && ok; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int c = (y & 1) ? ((x & 1) ? 2 : 1) : ((x & 1) ? 1 : 0);
            float v;
            if (y > kHeight * 2 / 3) {
                v = 200.0f + 12000.0f * x / kWidth;  // grey ramp
            } else {
                const int patch = (x * 6 / kWidth) + 6 * (y * 4 / kHeight);
                const float rgb[3] = {1000.0f + 600.0f * (patch % 7), 1500.0f + 500.0f * (patch % 5),
                                      800.0f + 700.0f * (patch % 4)};
                v = rgb[c];
            }
            // As-shot neutral 0.5, 1, 0.7: the sensor sees grey tinted so.
            v *= c == 0 ? 0.5f : (c == 2 ? 0.7f : 1.0f);
            row[static_cast<std::size_t>(x)] =
                static_cast<std::uint16_t>(std::clamp(v + noise(rng), 0.0f, static_cast<float>(kWhite)));
        }
        ok = TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    TIFFClose(t);
    return ok;
}

// A 16-bit RGB TIFF of a 64-bit picture.
bool WriteTiff16(const CDIBPtr& image, const std::string& path) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    const int w = image->GetWidth(), h = image->GetHeight();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
    std::vector<std::uint16_t> row(static_cast<std::size_t>(w) * 3);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        const auto* px = reinterpret_cast<const std::uint16_t*>(image->GetScanLine(h - 1 - y));
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) row[static_cast<std::size_t>(3 * x + k)] = px[4 * x + k];
        ok = TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    TIFFClose(t);
    return ok;
}

struct RawPlugin {
    void* lib = nullptr;
    apl::PfnOpenImageW open = nullptr;
    apl::PfnCloseImage close = nullptr;
    apl::PfnPageDecode decode = nullptr;
    RawPlugin() {
        const char* dir = std::getenv("TOLVEX_PLUGIN_DIR");
        const std::string path = std::string(dir && *dir ? dir : TOLVEX_PLUGIN_DIR) + "/" + apl::kRawDecoderFile;
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        open = reinterpret_cast<apl::PfnOpenImageW>(dlsym(lib, "IDP_OpenImageW"));
        close = reinterpret_cast<apl::PfnCloseImage>(dlsym(lib, "IDP_CloseImage"));
        decode = reinterpret_cast<apl::PfnPageDecode>(dlsym(lib, "IDP_PageDecode"));
        apl::HostInfo host{};
        if (auto init = reinterpret_cast<apl::PfnInitW>(dlsym(lib, "IDP_InitW"))) init(&host);
    }
    bool Ready() const { return open && close && decode; }
};

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string dngOnly, out;
    int runs = 3;
    bool denoise = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--write-dng=", 0) == 0) dngOnly = a.substr(12);
        else if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(a.c_str() + 7));
        else if (a.rfind("--out=", 0) == 0) out = a.substr(6);
        else if (a == "--no-denoise") denoise = false;
    }
    if (!dngOnly.empty()) return WriteDng(dngOnly) ? 0 : 1;

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tolvex_bench_develop";
    std::filesystem::create_directories(dir);
    const std::string dng = (dir / "bench.dng").string();
    if (out.empty()) out = (dir / "ours.tif").string();
    if (!WriteDng(dng)) {
        std::fprintf(stderr, "cannot write %s\n", dng.c_str());
        return 1;
    }
    std::FILE* f = std::fopen(dng.c_str(), "rb");
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(dng));
    const bool read = f && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) std::fclose(f);
    RawPlugin raw;
    if (!read || !raw.Ready()) {
        std::fprintf(stderr, "no raw decoder plug-in (set TOLVEX_PLUGIN_DIR)\n");
        return 1;
    }
    CreateDIBFactory();
    RegisterDevelopLibrary();

    CDevelopParams settings(1);
    settings.Exposure.Active = 1;
    settings.Exposure.Exposure = 0.3;
    settings.Exposure.Contrast = 20;
    settings.Exposure.HighlightRecovery = 0.2;
    settings.NoiseReduction.Active = denoise ? 1 : 0;
    settings.NoiseReduction.Luma = 0.2;
    settings.NoiseReduction.Color = 0.3;

    std::vector<double> decodeMs, renderMs, writeMs;
    for (int run = 0; run < runs; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        apl::ImageSourceDesc src{};
        src.flags = 1;
        src.data = bytes.data();
        src.size = static_cast<std::int32_t>(bytes.size());
        apl::ImageHandle h = nullptr;
        if (raw.open(&src, &h) != 0) return 1;
        apl::DecodeRequest req{};
        req.flags = apl::kRequestSensorData;
        apl::DecodeResult res{};
        if (raw.decode(h, &req, &res) != 0 || !res.rawInfo) return 1;
        raw.close(h);
        RawRenderSettings info;
        const bool infoOk = RawRenderSettingsFromSensorInfo(*static_cast<const apl::RawSensorInfo*>(res.rawInfo), info);
        apl::FreeBlock(res.rawInfo);
        CDIBPtr mosaic = GetDIBFactory()->GetDIBFromHGLOBAL(res.dib, false);
        if (!infoOk || mosaic.IsEmpty()) return 1;
        const auto t1 = std::chrono::steady_clock::now();

        CDevelopProcessor p;
        CDevelopRenderSettings r;
        r.Mode = kDevelopRenderFull;
        r.FinalRender = 1;
        r.IsRaw = 1;
        r.DemosaicRequired = 1;
        r.RawInfo = info;
        r.FullImage = mosaic;
        p.SetRenderSettings(r);
        CDevelopParams s(settings);
        s.InPlace = 1;
        const CDIBPtr developed = p.Apply(mosaic, s);
        if (developed.IsEmpty()) return 1;
        const auto t2 = std::chrono::steady_clock::now();
        if (!WriteTiff16(developed, out)) return 1;
        const auto t3 = std::chrono::steady_clock::now();
        decodeMs.push_back(Ms(t0, t1));
        renderMs.push_back(Ms(t1, t2));
        writeMs.push_back(Ms(t2, t3));
    }
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const double d = Median(decodeMs), rr = Median(renderMs), w = Median(writeMs);
    std::printf("develop %dx%d 14-bit RGGB, noise reduction %s, median of %d runs\n", kWidth, kHeight,
                denoise ? "on" : "off", runs);
    std::printf("  decode (sensor data)  %8.0f ms\n", d);
    std::printf("  full render           %8.0f ms\n", rr);
    std::printf("  16-bit TIFF write     %8.0f ms\n", w);
    std::printf("  total                 %8.0f ms\n", d + rr + w);
    std::printf("  peak memory           %8.0f MB\n", use.ru_maxrss / 1024.0);
    std::printf("  output %s\n", out.c_str());
    return 0;
}
