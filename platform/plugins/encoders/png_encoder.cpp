// PNG through libpng. 8-bit B,G,R(,A) rows go in as they are (png_set_bgr),
// 16-bit words are swapped to the file's byte order by the library, grey and
// palette pages keep their depth; an alpha channel the host marks as not
// meaningful is left out (png_set_filler strips it).
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <memory>

#include "platform/plugins/encoders/encoders.h"

namespace aple {
namespace {

struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Bytes* out = nullptr;
    int result = 0;
    ~PngState() { png_destroy_write_struct(&png, &info); }
};

void Write(png_structp png, png_bytep data, png_size_t size) {
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    s->out->insert(s->out->end(), data, data + size);
}
void Flush(png_structp) {}
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

int Run(PngState& s, const PageView& page, const apl::PngEncodeParams& params, Progress& progress) {
    if (setjmp(png_jmpbuf(s.png))) return s.result ? s.result : apl::kIeErrCodec;
    png_set_write_fn(s.png, &s, Write, Flush);
    int colour, depth = 8;
    bool strip = false;
    switch (page.Format()) {
        case kPfBgr24: colour = PNG_COLOR_TYPE_RGB; break;
        case kPfBgra32:
            colour = page.AlphaMeaningful() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
            strip = !page.AlphaMeaningful();
            break;
        case kPfRgba64:
            colour = page.AlphaMeaningful() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
            strip = !page.AlphaMeaningful();
            depth = 16;
            break;
        case kPfGrey16: colour = PNG_COLOR_TYPE_GRAY; depth = 16; break;
        case kPfGrey8: case kPfGrey4: case kPfGrey1:
            colour = page.IsGreyPalette() ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
            depth = page.Bits();
            break;
        case kPfPal8: case kPfPal4: case kPfPal1: colour = PNG_COLOR_TYPE_PALETTE; depth = page.Bits(); break;
        default: return apl::kIeErrPixelFormat;
    }
    // A grey palette writes as grey only when it is the plain ramp.
    if (colour == PNG_COLOR_TYPE_GRAY && depth <= 8) {
        const int n = 1 << depth;
        for (int i = 0; i < page.PaletteSize() && colour == PNG_COLOR_TYPE_GRAY; ++i)
            if (page.PaletteRgb()[static_cast<std::size_t>(i) * 3] != i * 255 / (n - 1)) colour = PNG_COLOR_TYPE_PALETTE;
    }
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(page.Width()), static_cast<png_uint_32>(page.Height()), depth,
                 colour, params.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(s.png, std::clamp(params.compression, 0, 9));
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(static_cast<std::size_t>(std::max(1, page.PaletteSize())));
        for (int i = 0; i < page.PaletteSize(); ++i) {
            const auto* p = &page.PaletteRgb()[static_cast<std::size_t>(i) * 3];
            palette[static_cast<std::size_t>(i)] = png_color{p[0], p[1], p[2]};
        }
        png_set_PLTE(s.png, s.info, palette.data(), static_cast<int>(palette.size()));
    }
    png_write_info(s.png, s.info);
    if (depth == 8 && (page.Format() == kPfBgr24 || page.Format() == kPfBgra32)) png_set_bgr(s.png);
    if (depth == 16) png_set_swap(s.png);  // words are little-endian in memory
    if (strip) png_set_filler(s.png, 0, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(s.png);
    const int height = page.Height();
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            png_write_row(s.png, const_cast<png_bytep>(page.Row(y)));
            if ((y & 63) == 63 && !progress.Report(std::int64_t{pass} * height + y + 1, std::int64_t{passes} * height)) {
                s.result = apl::kIeErrCancelled;
                png_longjmp(s.png, 1);
            }
        }
    }
    png_write_end(s.png, s.info);
    return 0;
}

}  // namespace

int EncodePng(const PageView& page, const apl::PngEncodeParams& params, Progress& progress, Bytes* out) {
    auto s = std::make_unique<PngState>();
    s->out = out;
    out->clear();
    s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!s->png) return apl::kIeErrNoMemory;
    s->info = png_create_info_struct(s->png);
    if (!s->info) return apl::kIeErrNoMemory;
    return Run(*s, page, params, progress);
}

}  // namespace aple
