// What the filter fuzzers share: a reader of the fuzzer's input (values past
// its end are 0; integers are often small and sometimes extreme, NaN and
// infinities among the reals), a small picture whose size, depth and pixels
// come from the input, and a run of a filter through Apply that checks the
// output's size.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/framework/image_filter.h"

namespace fuzzin {

// Reads the input front to back; past its end every value is 0.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int Int() {
        // Often small, sometimes an extreme.
        switch (Byte() & 7) {
            case 0: return std::numeric_limits<int>::max();
            case 1: return std::numeric_limits<int>::min();
            case 2: {
                std::uint32_t v = 0;
                for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
                return static_cast<int>(v);
            }
            default: return static_cast<int>(static_cast<std::int8_t>(Byte())) * (1 + (Byte() & 3));
        }
    }
    double Real() {
        switch (Byte() & 7) {
            case 0: return std::numeric_limits<double>::quiet_NaN();
            case 1: return std::numeric_limits<double>::infinity();
            case 2: return -1e300;
            default: return (static_cast<int>(Byte()) - 128) / 16.0;
        }
    }
    bool Done() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

inline CDIBPtr Picture(Reader& in) {
    static const int kDepths[] = {8, 16, 24, 32, 64, 1, 4};
    const int bpp = kDepths[in.Byte() % 7];
    const int w = 1 + in.Byte() % 24, h = 1 + in.Byte() % 24;
    CDIBPtr img = GetDIBFactory()->GetDIB(w, h, bpp, 0, nullptr, nullptr, bpp == 16 && (in.Byte() & 1));
    if (img.IsEmpty()) return img;
    const std::size_t rowBytes = static_cast<std::size_t>(DIBPackedStride(w, bpp));
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img->GetScanLine(y);
        for (std::size_t i = 0; i < rowBytes; ++i) row[i] = in.Byte();
    }
    return img;
}

// Runs a filter through Apply, on threads or not as the input says; a
// result must have the source's size.
template <class TFilter, class TParams>
inline CDIBPtr Run(const CDIBPtr& src, TParams& p, Reader& in) {
    p.ThreadsAllowed = in.Byte() & 1;
    TFilter f;
    CDIBPtr out = f.Apply(src, p);
    if (!out.IsEmpty() && (out->GetWidth() != src->GetWidth() || out->GetHeight() != src->GetHeight()))
        __builtin_trap();
    return out;
}

// The start of every filter fuzzer: the bitmap factory (made once), the
// reader over the input and the picture read from it.
struct Input {
    Input(const std::uint8_t* data, std::size_t size) : in(data, size) {
        static const bool made = CreateDIBFactory() != 0 || true;
        (void)made;
        picture = Picture(in);
    }
    Reader in;
    CDIBPtr picture;
};

}  // namespace fuzzin
