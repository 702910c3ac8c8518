// Image files written in memory with the codec libraries themselves, for the
// decoder plug-in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

// A test picture: R = x * 255 / (w - 1), G = y * 255 / (h - 1), B = (x + y) & 255.
std::uint8_t PatternR(int x, int w);
std::uint8_t PatternG(int y, int h);
std::uint8_t PatternB(int x, int y);

Bytes Jpeg(int w, int h, int quality, bool grey = false, bool progressive = false);
// A CMYK JPEG whose every pixel has the given stored samples (libjpeg marks
// it with an Adobe segment).
Bytes JpegCmyk(int w, int h, std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k);
// 8-bit RGB (or RGBA when alpha), or 16-bit RGB with samples value(x, y, c) = (x * 1000 + y * 10 + c) & 0xFFFF.
Bytes Png(int w, int h, bool sixteen, bool alpha, const Bytes& icc = {});
// A TIFF file with one page per entry of `sizes`, 16-bit RGB, sample value as Png's 16-bit one plus page * 7.
Bytes Tiff16(const std::vector<std::pair<int, int>>& sizes);
// One 16-bit RGB page stored in 16 x 16 tiles, samples as Tiff16's page 0.
Bytes Tiff16Tiled(int w, int h);
// An 8-bit CMYK TIFF whose every pixel is (c, m, y, k).
Bytes TiffCmyk(int w, int h, std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k);
// An 8-bit RGB TIFF (strips, no compression).
Bytes Tiff8(int w, int h);

// One frame of a GIF animation: a rectangle filled with colour index `colour`.
struct GifFrame {
    int left, top, width, height;
    int colour;
    int delayCs;        // hundredths of a second
    int disposal;       // 0..3
    int transparent;    // -1 or a colour index
};
// Palette: 0 black, 1 red, 2 green, 3 blue.
Bytes Gif(int w, int h, const std::vector<GifFrame>& frames);

// A 24-bit bottom-up BMP of the pattern.
Bytes Bmp24(int w, int h);
// An 8-bit palette BMP with a grey palette, value = (x + y) & 255.
Bytes Bmp8Grey(int w, int h);

Bytes WebpLossless(int w, int h);
// Frames of a solid colour each (RGB), with their durations in ms.
Bytes WebpAnimated(int w, int h, const std::vector<std::uint32_t>& colours, const std::vector<int>& delays);

// A minimal DNG: a 16-bit RGGB sensor image of w x h in a sub-directory and,
// in the first directory, a JPEG preview of pw x ph (pw, ph 0: no preview).
Bytes Dng(int w, int h, int pw, int ph);

// A valid ICC profile (Little CMS's sRGB).
Bytes SrgbProfile();

// Tiny files whose headers declare a w x h page (within every size limit)
// that the data they hold cannot fill.
Bytes BmpRle8Claiming(int w, int h);   // a few run codes, then the end of the bitmap
Bytes PngClaiming(int w, int h);       // the image data of an 8 x 8 picture
Bytes JpegClaiming(int w, int h);      // the scan of a 16 x 16 picture
Bytes GifClaiming(int w, int h);       // one 4 x 4 frame on a w x h screen
Bytes TiffClaiming(int w, int h);      // one uncompressed strip the file does not hold

// Writes v big-endian at `at`; the CRC of n bytes as PNG chunks carry it.
void PutBe32(Bytes& b, std::size_t at, std::uint32_t v);
std::uint32_t PngCrc(const std::uint8_t* p, std::size_t n);

// A HEIF (HEVC) or AVIF file of the pattern, when an encoder exists; empty otherwise.
// With thumbBox > 0 a thumbnail fitting that square is stored too.
Bytes Heif(int w, int h, bool avif, int thumbBox = 0);

}  // namespace fixtures
