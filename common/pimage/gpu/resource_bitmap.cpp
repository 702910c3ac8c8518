#include "common/pimage/gpu/resource_bitmap.h"

#include "common/pimage/bitmap/dib_factory.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace pgpu {

namespace fs = std::filesystem;

fs::path ResourceLibraryFolder() {
    if (const char* env = std::getenv("TOLVEX_RESOURCES"); env && *env) return env;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path next = ec ? fs::path("resources") : exe.parent_path() / "resources";
    if (fs::is_directory(next, ec)) return next;
#ifdef TOLVEX_RESOURCE_SOURCE_DIR
    return TOLVEX_RESOURCE_SOURCE_DIR;
#else
    return next;
#endif
}

bool LoadResourceBitmap(unsigned id, ResourceBitmap& out) {
    out = {};
    const fs::path path = ResourceLibraryFolder() / "icons" / (std::to_string(id) + ".png");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Refuse absurd sizes before allocating: textures are small.
    constexpr png_uint_32 kMaxSide = 16384;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> px(static_cast<size_t>(image.width) * image.height * 4);
    if (!png_image_finish_read(&image, nullptr, px.data(), static_cast<png_int_32>(image.width * 4), nullptr)) {
        png_image_free(&image);
        return false;
    }
    // PNG stores straight alpha; the brushes take premultiplied pixels.
    for (size_t i = 0; i < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>((px[i + c] * a + 127) / 255);
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels = std::move(px);
    return true;
}

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// The decode proper, with no objects that need destructors between the
// jump buffer and the library's calls: on an error the library jumps back
// here and the decompressor is destroyed.
bool DecodeJpegFile(std::FILE* file, std::vector<uint8_t>& rgb, int& width, int& height) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegFail;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    constexpr JDIMENSION kMaxSide = 16384;
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide || info.image_height > kMaxSide) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    rgb.resize(static_cast<size_t>(width) * height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

CDIBPtr ResourceBitmapToDIB24(const ResourceBitmap& bitmap) {
    auto factory = GetDIBFactory();
    if (!factory || bitmap.width <= 0 || bitmap.height <= 0) return {};
    CDIBPtr dib = factory->GetDIB(bitmap.width, bitmap.height, 24);
    if (dib.IsEmpty()) return {};
    for (int y = 0; y < bitmap.height; ++y) {
        const uint8_t* s = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width * 4;
        uint8_t* d = dib->GetScanLine(bitmap.height - 1 - y);
        for (int x = 0; x < bitmap.width; ++x) d[3 * x] = s[4 * x], d[3 * x + 1] = s[4 * x + 1], d[3 * x + 2] = s[4 * x + 2];
    }
    return dib;
}

bool LoadResourceJpeg(unsigned id, ResourceBitmap& out) {
    out = {};
    const fs::path path = ResourceLibraryFolder() / "custom" / "JPEG" / (std::to_string(id) + ".jpg");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    const bool ok = DecodeJpegFile(file, rgb, w, h);
    std::fclose(file);
    if (!ok) return false;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4) {
        out.pixels[j] = rgb[i + 2], out.pixels[j + 1] = rgb[i + 1], out.pixels[j + 2] = rgb[i];
        out.pixels[j + 3] = 255;
    }
    return true;
}

}  // namespace pgpu
