// Small helpers shared by the layer and document tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/pimage/bitmap/dib_factory.h"

namespace layer_test {

// A bitmap whose every byte is a function of its position: byte i of the
// scan line r (storage order, bottom row first) holds (r * 31 + i * 7 + seed).
inline CDIBPtr Pattern(int w, int h, int bpp, int seed = 0) {
    auto f = GetDIBFactory();
    CDIBPtr dib = bpp == 8 ? f->GetGrayDIB(w, h) : f->GetDIB(w, h, bpp);
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = dib->GetScanLine(r);
        for (std::int64_t i = 0; i < dib->GetStride(); ++i) row[i] = static_cast<std::uint8_t>(r * 31 + i * 7 + seed);
    }
    return dib;
}

inline CDIBPtr Solid(int w, int h, int bpp, std::uint8_t value) {
    auto f = GetDIBFactory();
    CDIBPtr dib = bpp == 8 ? f->GetGrayDIB(w, h) : f->GetDIB(w, h, bpp);
    for (int r = 0; r < h; ++r) std::memset(dib->GetScanLine(r), value, static_cast<std::size_t>(dib->GetStride()));
    return dib;
}

// The byte of pixel (x, y), top-down, channel c.
inline int At(const CDIBPtr& dib, int x, int y, int c = 0) {
    return dib->GetScanLine(dib->GetHeight() - 1 - y)[x * dib->GetBytesPerPixel() + c];
}

inline std::filesystem::path MakeTempDir(const char* prefix) {
    const char* base = std::getenv("TOLVEX_TEST_TMP");
    std::filesystem::path root = base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string tmpl = (root / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

}  // namespace layer_test
