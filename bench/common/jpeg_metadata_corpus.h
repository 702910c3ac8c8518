// 2,000 generated JPEGs in a temporary folder, each with camera EXIF (with
// makers' note and GPS), IPTC caption and keyword, and XMP carrying the
// program's own rating, label and keywords. Removed with the object.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "metadata/model/qel_metadata.h"
#include "metadata/model/xmp_sync.h"

namespace bench_corpus {

namespace fs = std::filesystem;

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

// The one corpus of the program, made on first use.
inline Corpus& GetCorpus() {
    static Corpus corpus;
    return corpus;
}

}  // namespace bench_corpus
