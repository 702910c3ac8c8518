// Writes the seed files of one decoder fuzzer: small, valid files of the
// format in its variants (depths, alpha, pages, frames, compressions), so
// that fuzzing starts past the signature and header checks.
//
//   fuzz_decode_seeds <format> <folder>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gif_lib.h>
#include <png.h>

#include "platform/plugins/fuzz/seed_files.h"
#include "platform/plugins/tests/fixtures.h"

namespace {

using fixtures::Bytes;
using seedfiles::Seeds;

[[noreturn]] void PngFailed(png_structp, png_const_charp message) {
    std::fprintf(stderr, "libpng: %s\n", message);
    std::exit(1);
}

// An Adam7-interlaced 8-bit RGB picture (the fixtures write plain rows).
Bytes InterlacedPng(int w, int h) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* b = static_cast<Bytes*>(png_get_io_ptr(p));
            b->insert(b->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h * 3);
    std::vector<png_bytep> pointers(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w * 3; ++x) rows[static_cast<std::size_t>(y) * w * 3 + x] = static_cast<std::uint8_t>(x * 7 + y * 13);
        pointers[static_cast<std::size_t>(y)] = rows.data() + static_cast<std::size_t>(y) * w * 3;
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void Le(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A BMP with a header of `headerSize` bytes (12: the OS/2 form, 40, 108 or
// 124), the given depth and coding, `masks` (red, green, blue, alpha) in the
// header or behind a 40-byte one, a grey palette for the palette depths and
// the given pixel bytes.
Bytes Bmp(int w, int h, int bpp, int compression, int headerSize, const std::vector<std::uint32_t>& masks,
          const Bytes& pixels) {
    const int colours = bpp <= 8 ? 1 << bpp : 0;
    const int entry = headerSize == 12 ? 3 : 4;
    const int extraMasks = headerSize == 40 && compression == 3 ? 12 : 0;
    const std::uint32_t offset = 14 + headerSize + extraMasks + colours * entry;
    Bytes b = {'B', 'M'};
    Le(b, offset + static_cast<std::uint32_t>(pixels.size()), 4);
    Le(b, 0, 4);
    Le(b, offset, 4);
    Le(b, static_cast<std::uint32_t>(headerSize), 4);
    if (headerSize == 12) {
        Le(b, static_cast<std::uint32_t>(w), 2);
        Le(b, static_cast<std::uint32_t>(h), 2);
        Le(b, 1, 2);
        Le(b, static_cast<std::uint32_t>(bpp), 2);
    } else {
        Le(b, static_cast<std::uint32_t>(w), 4);
        Le(b, static_cast<std::uint32_t>(h), 4);
        Le(b, 1, 2);
        Le(b, static_cast<std::uint32_t>(bpp), 2);
        Le(b, static_cast<std::uint32_t>(compression), 4);
        Le(b, static_cast<std::uint32_t>(pixels.size()), 4);
        Le(b, 2835, 4);
        Le(b, 2835, 4);
        Le(b, static_cast<std::uint32_t>(colours), 4);
        Le(b, 0, 4);
        for (int i = 40; i < headerSize; i += 4) {
            const std::size_t m = static_cast<std::size_t>((i - 40) / 4);
            Le(b, m < masks.size() ? masks[m] : 0, 4);
        }
        if (extraMasks)
            for (int m = 0; m < 3; ++m) Le(b, masks[static_cast<std::size_t>(m)], 4);
    }
    for (int i = 0; i < colours; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 255 / (colours - 1));
        b.push_back(v);
        b.push_back(static_cast<std::uint8_t>(255 - v));
        b.push_back(v);
        if (entry == 4) b.push_back(0);
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Rows of `stride` bytes whose bytes count up.
Bytes Rows(int stride, int h) {
    Bytes b(static_cast<std::size_t>(stride) * h);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 37);
    return b;
}

// A GIF of one interlaced frame with its own colour table over a screen
// with a global one, behind a comment and a loop extension.
Bytes InterlacedGif(int w, int h) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* data, int n) {
        auto* b = static_cast<Bytes*>(g->UserData);
        b->insert(b->end(), data, data + n);
        return n;
    }, &error);
    if (!gif) return {};
    GifColorType global[4] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
    GifColorType local[8];
    for (int i = 0; i < 8; ++i) local[i] = {static_cast<GifByteType>(i * 32), static_cast<GifByteType>(255 - i * 32), 128};
    ColorMapObject* globalMap = GifMakeMapObject(4, global);
    ColorMapObject* localMap = GifMakeMapObject(8, local);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 2, 1, globalMap);
    EGifPutComment(gif, "seed");
    EGifPutImageDesc(gif, 1, 1, w - 2, h - 2, true, localMap);
    std::vector<GifPixelType> line(static_cast<std::size_t>(w - 2));
    for (int y = 0; y < h - 2; ++y) {
        for (int x = 0; x < w - 2; ++x) line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((x + y) & 7);
        EGifPutLine(gif, line.data(), w - 2);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(globalMap);
    GifFreeMapObject(localMap);
    return out;
}

Seeds BmpSeeds() {
    using fixtures::Bmp24;
    using fixtures::Bmp8Grey;
    const std::vector<std::uint32_t> none;
    const std::vector<std::uint32_t> rgb565 = {0xF800, 0x07E0, 0x001F};
    const std::vector<std::uint32_t> argb = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    return {{"rgb.bmp", [] { return Bmp24(12, 9); }},
            {"grey.bmp", [] { return Bmp8Grey(12, 9); }},
            {"rle8.bmp", [] { return fixtures::BmpRle8Claiming(12, 3); }},
            {"rle8-absolute-delta.bmp", [none] {
                 return Bmp(12, 4, 8, 1, 40, none, {3, 7, 0, 5, 1, 2, 3, 4, 5, 0, 0, 2, 2, 1, 4, 9, 0, 0, 0, 1});
             }},
            {"rle4.bmp", [none] { return Bmp(12, 3, 4, 2, 40, none, {6, 0x1F, 0, 0, 0, 4, 0x12, 0x34, 0, 0, 0, 1}); }},
            {"mono.bmp", [none] { return Bmp(13, 5, 1, 0, 40, none, Rows(4, 5)); }},
            {"nibbles.bmp", [none] { return Bmp(7, 5, 4, 0, 40, none, Rows(4, 5)); }},
            {"rgb555.bmp", [none] { return Bmp(5, 4, 16, 0, 40, none, Rows(12, 4)); }},
            {"rgb565.bmp", [rgb565] { return Bmp(5, 4, 16, 3, 40, rgb565, Rows(12, 4)); }},
            {"argb-v5.bmp", [argb] { return Bmp(5, 4, 32, 3, 124, argb, Rows(20, 4)); }},
            {"rgb32-v4.bmp", [argb] { return Bmp(5, 4, 32, 0, 108, argb, Rows(20, 4)); }},
            {"os2.bmp", [none] { return Bmp(5, 4, 24, 0, 12, none, Rows(16, 4)); }},
            {"top-down.bmp", [none] { return Bmp(5, -4, 24, 0, 40, none, Rows(16, 4)); }},
            {"declares-large.bmp", [] { return fixtures::BmpRle8Claiming(28000, 9000); }}};
}

Seeds SeedsOf(const std::string& format) {
    using namespace fixtures;
    if (format == "jpeg")
        return {{"baseline.jpg", [] { return Jpeg(24, 16, 80); }},
                {"grey.jpg", [] { return Jpeg(16, 16, 60, true); }},
                {"progressive.jpg", [] { return Jpeg(24, 16, 85, false, true); }},
                {"cmyk.jpg", [] { return JpegCmyk(8, 8, 10, 20, 30, 40); }},
                {"declares-large.jpg", [] { return JpegClaiming(15999, 15999); }}};
    if (format == "png")
        return {{"rgb.png", [] { return Png(16, 12, false, false); }},
                {"rgba.png", [] { return Png(16, 12, false, true); }},
                {"deep.png", [] { return Png(8, 6, true, false); }},
                {"profile.png", [] { return Png(8, 6, false, false, SrgbProfile()); }},
                {"interlaced.png", [] { return InterlacedPng(16, 16); }},
                {"declares-large.png", [] { return PngClaiming(15999, 15999); }}};
    if (format == "tiff")
        return {{"deep.tif", [] { return Tiff16({{8, 6}}); }},
                {"pages.tif", [] { return Tiff16({{8, 6}, {4, 4}}); }},
                {"tiled.tif", [] { return Tiff16Tiled(20, 18); }},
                {"cmyk.tif", [] { return TiffCmyk(8, 6, 10, 20, 30, 40); }},
                {"rgb.tif", [] { return Tiff8(12, 9); }},
                {"declares-large.tif", [] { return TiffClaiming(15999, 15999); }}};
    if (format == "gif")
        return {{"still.gif", [] { return Gif(12, 8, {{0, 0, 12, 8, 1, 0, 0, -1}}); }},
                {"animated.gif", [] {
                     return Gif(12, 8, {{0, 0, 12, 8, 1, 5, 1, -1}, {2, 2, 6, 4, 2, 5, 2, 0}, {4, 0, 4, 8, 3, 5, 3, 2}});
                 }},
                {"interlaced.gif", [] { return InterlacedGif(12, 10); }},
                {"declares-large.gif", [] { return GifClaiming(15999, 15999); }}};
    if (format == "bmp") return BmpSeeds();
    if (format == "webp")
        return {{"lossless.webp", [] { return WebpLossless(16, 12); }},
                {"animated.webp", [] { return WebpAnimated(8, 6, {0xFF0000, 0x00FF00}, {30, 60}); }}};
    if (format == "heif")
        return {{"hevc.heic", [] { return Heif(16, 12, false); }},
                {"thumb.heic", [] { return Heif(64, 48, false, 16); }},
                {"av1.avif", [] { return Heif(16, 12, true); }}};
    if (format == "raw")   // LibRaw takes sensors of 22 pixels a side and more
        return {{"sensor.dng", [] { return Dng(64, 48, 0, 0); }},
                {"preview.dng", [] { return Dng(64, 48, 32, 24); }}};
    return {};
}

}  // namespace

int main(int argc, char** argv) { return seedfiles::Main(argc, argv, SeedsOf); }
