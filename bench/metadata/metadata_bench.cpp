// Reads the metadata of 2,000 generated JPEGs (camera EXIF with GPS, IPTC,
// XMP with the program's own properties) through the model, and runs
// `exiftool -fast -j` over the same folder (its process start included). Both
// report files per second; the two run interleaved and the ratio of their
// times, ours / exiftool, is printed at the end.
#include "metadata/model/metadata_file.h"
#include "metadata/model/xmp_sync.h"

#include <benchmark/benchmark.h>

#include "bench/common/peer_ratio.h"
#include <exiv2/exiv2.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;

struct Corpus {
    fs::path dir;
    std::vector<fs::path> files;

    Corpus() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = (fs::path(base && *base ? base : "/tmp") / "tolvex-meta-bench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        dir = ::mkdtemp(name.data());
        QelMetadata own;
        own.Set(QelMetadataItem(QMK_RATING, "4"));
        own.Set(QelMetadataItem(QMK_LABEL, "Red"));
        QelMetadataItem kw(QMK_KEYWORDS);
        kw.SetValues({"beach", "sunset", "holiday"});
        own.Set(kw);
        std::string packet;
        WriteQelXmpProperties(own, &packet);
        for (int i = 0; i < kFiles; ++i) {
            fs::path p = dir / ("img" + std::to_string(i) + ".jpg");
            Exiv2::ExifData exif;
            exif["Exif.Image.Make"] = "Canon";
            exif["Exif.Image.Model"] = "Canon EOS 5D Mark III";
            exif["Exif.Image.Orientation"] = uint16_t(1 + i % 8);
            exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 60 + i);
            exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
            exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(100 * (1 + i % 16));
            exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
            exif["Exif.Canon.OwnerName"] = "Bench";
            exif["Exif.CanonCs.LensType"] = uint16_t(1);
            exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
            exif["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 2400/100";
            Exiv2::IptcData iptc;
            iptc["Iptc.Application2.Caption"] = "Caption " + std::to_string(i);
            iptc["Iptc.Application2.Keywords"] = "bench";
            auto image = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, p.string());
            image->setExifData(exif);
            image->setIptcData(iptc);
            image->setXmpPacket(packet);
            image->writeXmpFromPacket(true);
            image->writeMetadata();
            files.push_back(p);
        }
    }
    ~Corpus() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Corpus& GetCorpus() {
    static Corpus corpus;
    return corpus;
}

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
