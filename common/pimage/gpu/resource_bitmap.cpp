#include "common/pimage/gpu/resource_bitmap.h"

#include <png.h>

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

}  // namespace pgpu
