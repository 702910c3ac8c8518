#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"

namespace pgpu {

// A bitmap of the resource library as 32-bit BGRA, premultiplied, rows top
// down with a stride of width * 4.
struct ResourceBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The resource library's folder: $TOLVEX_RESOURCES when set, else "resources"
// next to the program, else the library in the source tree.
std::filesystem::path ResourceLibraryFolder();

// Loads bitmap `id` (icons/<id>.png of the resource library) and converts it
// to premultiplied BGRA whatever its stored colour type. False, with `out`
// left empty, when the file is missing or not a readable PNG.
bool LoadResourceBitmap(unsigned id, ResourceBitmap& out);

// Loads the "JPEG" custom resource `id` (custom/JPEG/<id>.jpg of the resource
// library) as opaque BGRA, rows top down. False, with `out` left empty, when
// the file is missing, does not decode or is larger than 16384 pixels a side.
bool LoadResourceJpeg(unsigned id, ResourceBitmap& out);

// The bitmap as a 24-bit picture (bottom-up rows, alpha dropped); empty
// without a factory or pixels.
CDIBPtr ResourceBitmapToDIB24(const ResourceBitmap& bitmap);

}  // namespace pgpu
