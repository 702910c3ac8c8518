// Writes the seed files of the bitmap fuzzers:
//   bitmap_fuzz_seeds record <folder>     bitmap records of every depth
//   bitmap_fuzz_seeds clipboard <folder>  packed bitmaps and a BMP file
#include <cereal/archives/binary.hpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"

namespace {

using Bytes = std::string;

void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A record: width, height, depth, stored row length, compression, then the rows.
Bytes Record(std::int32_t w, std::int32_t h, std::int32_t bpp, std::int32_t rowLength, std::int32_t compression) {
    std::ostringstream out(std::ios::binary);
    {
        cereal::BinaryOutputArchive ar(out);
        ar(w, h, bpp, rowLength, compression);
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < rowLength; ++i) {
                const auto b = static_cast<std::uint8_t>(r * 16 + i);
                ar(b);
            }
    }
    return out.str();
}

template <class T>
void Put(Bytes& b, T v) {
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A packed bitmap: header, `colours` grey entries (or three masks for
// bit fields), then rows of counting bytes.
Bytes Packed(int w, int h, int bpp, std::uint32_t compression, int colours) {
    Bytes b;
    const int stride = ((w * bpp + 31) / 32) * 4;
    Put<std::uint32_t>(b, 40);
    Put<std::int32_t>(b, w);
    Put<std::int32_t>(b, h);
    Put<std::uint16_t>(b, 1);
    Put<std::uint16_t>(b, static_cast<std::uint16_t>(bpp));
    Put<std::uint32_t>(b, compression);
    Put<std::uint32_t>(b, static_cast<std::uint32_t>(stride * (h < 0 ? -h : h)));
    Put<std::int32_t>(b, 2835);
    Put<std::int32_t>(b, 2835);
    Put<std::uint32_t>(b, static_cast<std::uint32_t>(colours));
    Put<std::uint32_t>(b, 0);
    if (compression == 3) {
        for (std::uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) Put(b, m);
    }
    for (int i = 0; i < colours; ++i) {
        const auto v = static_cast<std::uint8_t>(colours > 1 ? i * 255 / (colours - 1) : 0);
        b += static_cast<char>(v);
        b += static_cast<char>(v);
        b += static_cast<char>(v);
        b += '\0';
    }
    for (int i = 0; i < stride * (h < 0 ? -h : h); ++i) b += static_cast<char>(i * 37);
    return b;
}

Bytes BmpFile(const Bytes& packed, int colours) {
    Bytes b = "BM";
    Put<std::uint32_t>(b, static_cast<std::uint32_t>(14 + packed.size()));
    Put<std::uint32_t>(b, 0);
    Put<std::uint32_t>(b, static_cast<std::uint32_t>(14 + 40 + 4 * colours));
    return b + packed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s record|clipboard <folder>\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1], folder = std::string(argv[2]) + "/";
    if (kind == "record") {
        Write(folder + "rgb.rec", Record(3, 2, 24, 12, 0));
        Write(folder + "bgra.rec", Record(3, 2, 32, 16, static_cast<std::int32_t>(kDIBCompressionAligned32)));
        Write(folder + "grey.rec", Record(4, 1, 8, 4, 0));
        Write(folder + "grey16.rec", Record(4, 2, 16, 8, static_cast<std::int32_t>(kDIBCompressionGray16)));
        Write(folder + "deep.rec", Record(4, 3, 64, 32, static_cast<std::int32_t>(kDIBCompressionDeep)));
        return 0;
    }
    if (kind == "clipboard") {
        Write(folder + "rgb.dib", Packed(5, 3, 24, 0, 0));
        Write(folder + "bgra.dib", Packed(4, 3, 32, 0, 0));
        Write(folder + "bitfields.dib", Packed(4, 3, 32, 3, 0));
        Write(folder + "rgb555.dib", Packed(5, 3, 16, 0, 0));
        Write(folder + "grey.dib", Packed(5, 3, 8, 0, 256));
        Write(folder + "nibbles.dib", Packed(5, 3, 4, 0, 16));
        Write(folder + "mono.dib", Packed(9, 3, 1, 0, 2));
        Write(folder + "top-down.dib", Packed(5, -3, 24, 0, 0));
        Write(folder + "file.bmp", BmpFile(Packed(5, 3, 8, 0, 256), 256));
        return 0;
    }
    return 2;
}
