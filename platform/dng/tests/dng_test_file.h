// Tests' DNG files: an 8-bit RGB picture written with libtiff, with a DNG
// version and, when given, an opcode list in the third opcode-list tag.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/dng/dng_file.h"

namespace dng::testing {

// `rgb` holds height rows of width x 3 bytes, top row first. False when the
// file cannot be written.
inline bool WriteRgbDng(const std::filesystem::path& path, int width, int height, const std::uint8_t* rgb,
                        const std::vector<std::uint8_t>* opcodeList3) {
    RegisterOpcodeListTags();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    if (opcodeList3)
        TIFFSetField(tif, kTagOpcodeList3, static_cast<std::uint32_t>(opcodeList3->size()), opcodeList3->data());
    bool ok = true;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height && ok; ++y) {
        std::copy_n(rgb + static_cast<std::size_t>(y) * row.size(), row.size(), row.begin());
        ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

}  // namespace dng::testing
