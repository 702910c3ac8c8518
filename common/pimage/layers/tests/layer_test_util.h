// Small helpers shared by the layer and document tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/tests/dib_factory_fixture.h"
#include "platform/system/testing/temp_dir.h"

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

// Fills every byte of |dib| (stride padding included) from a generator seeded
// with |seed|, and hands the bitmap back.
inline CDIBPtr FillRandom(CDIBPtr dib, unsigned seed) {
    std::mt19937 rng(seed);
    for (int r = 0; r < dib->GetHeight(); ++r) {
        std::uint8_t* row = dib->GetScanLine(r);
        for (std::int64_t i = 0; i < dib->GetStride(); ++i) row[i] = static_cast<std::uint8_t>(rng());
    }
    return dib;
}

// True when both bitmaps exist and have the same size, format and pixel bytes
// (stride padding is not compared).
inline bool SamePixels(const CDIBPtr& a, const CDIBPtr& b) {
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetPixelFormat() != b->GetPixelFormat())
        return false;
    const std::size_t bytes = static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() / 8;
    for (int r = 0; r < a->GetHeight(); ++r)
        if (std::memcmp(a->GetScanLine(r), b->GetScanLine(r), bytes) != 0) return false;
    return true;
}

using dib_test::FactoryTest;

// A FactoryTest that also owns a fresh scratch folder, |dir|, removed with
// everything in it when the test ends.
class ScratchFolderTest : public FactoryTest {
protected:
    sys::testing::TempDir scratch{"pimage-test"};
    const std::filesystem::path dir = scratch.path();
};

}  // namespace layer_test
