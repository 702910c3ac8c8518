#pragma once

// Test and benchmark support: JPEG files made in memory with libjpeg, the
// rows supplied by the caller. Header-only; the user links libjpeg.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace aplk::test_support {

struct JpegLayout {
    int width = 0;
    int height = 0;
    int components = 3;                    // samples a pixel: 1, 3 or 4
    J_COLOR_SPACE colorSpace = JCS_RGB;    // of the rows handed in
    int quality = 90;
    bool progressive = false;
};

// Encodes |layout.height| rows; fillRow(y, row) writes row y, width *
// components samples, into |row| (which keeps what the previous call left).
template <class FillRow>
std::vector<std::uint8_t> EncodeJpeg(const JpegLayout& layout, FillRow&& fillRow) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long len = 0;
    jpeg_mem_dest(&c, &mem, &len);
    c.image_width = static_cast<JDIMENSION>(layout.width);
    c.image_height = static_cast<JDIMENSION>(layout.height);
    c.input_components = layout.components;
    c.in_color_space = layout.colorSpace;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, layout.quality, TRUE);
    if (layout.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.components));
    while (c.next_scanline < c.image_height) {
        fillRow(static_cast<int>(c.next_scanline), row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> out(mem, mem + len);
    std::free(mem);
    return out;
}

}  // namespace aplk::test_support
