// Test fixtures: a private temporary folder per test and small images made
// through exiv2 in the test itself.
#pragma once

#include <exiv2/exiv2.hpp>

#include "platform/system/testing/temp_dir.h"

#include <filesystem>
#include <string>

namespace mdtest {

// A fresh folder under $TOLVEX_TEST_TMP (or the system temp), removed at the end.
class TempDir : public sys::testing::TempDir {
public:
    TempDir() : sys::testing::TempDir("meta") {}
};

// A small valid JPEG (exiv2's blank image) carrying the given metadata.
void MakeJpeg(const std::filesystem::path& path, const Exiv2::ExifData& exif = {}, const Exiv2::IptcData& iptc = {},
              const std::string& xmpPacket = {});
// A 1x1 24-bit BMP (a format exiv2 reads but cannot write metadata into).
void MakeBmp(const std::filesystem::path& path);
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// A typical camera EXIF set: make, model, exposure, dates, GPS, orientation.
Exiv2::ExifData CameraExif();

}  // namespace mdtest
