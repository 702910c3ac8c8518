#include "fixtures.h"

#include "platform/plugins/testing/jpeg_writer.h"
#include "platform/system/testing/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace fixtures {

std::uint8_t PatternR(int x, int w) { return static_cast<std::uint8_t>(w > 1 ? x * 255 / (w - 1) : 0); }
std::uint8_t PatternG(int y, int h) { return static_cast<std::uint8_t>(h > 1 ? y * 255 / (h - 1) : 0); }
std::uint8_t PatternB(int x, int y) { return static_cast<std::uint8_t>((x + y) & 255); }

static std::uint16_t Sample16(int x, int y, int c) { return static_cast<std::uint16_t>((x * 1000 + y * 10 + c) & 0xFFFF); }

Bytes Jpeg(int w, int h, int quality, bool grey, bool progressive) {
    const aplk::test_support::JpegLayout layout{w, h, grey ? 1 : 3, grey ? JCS_GRAYSCALE : JCS_RGB, quality, progressive};
    return aplk::test_support::EncodeJpeg(layout, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < w; ++x) {
            if (grey) row[x] = PatternR(x, w);
            else {
                row[3 * x] = PatternR(x, w);
                row[3 * x + 1] = PatternG(y, h);
                row[3 * x + 2] = PatternB(x, y);
            }
        }
    });
}

Bytes JpegCmyk(int w, int h, std::uint8_t cc, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
    return aplk::test_support::EncodeJpeg({w, h, 4, JCS_CMYK, 100, false}, [&](int, std::uint8_t* row) {
        for (int x = 0; x < w; ++x) {
            row[4 * x] = cc;
            row[4 * x + 1] = m;
            row[4 * x + 2] = y;
            row[4 * x + 3] = k;
        }
    });
}

static void PngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
static void PngFlush(png_structp) {}

Bytes Png(int w, int h, bool sixteen, bool alpha, const Bytes& icc) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, w, h, sixteen ? 16 : 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!icc.empty()) png_set_iCCP(png, info, "test", 0, icc.data(), static_cast<png_uint_32>(icc.size()));
    png_write_info(png, info);
    const int ch = alpha ? 4 : 3;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * ch * (sixteen ? 2 : 1));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c) {
                if (sixteen) {
                    const std::uint16_t v = Sample16(x, y, c);
                    row[(x * ch + c) * 2] = static_cast<std::uint8_t>(v >> 8);   // PNG is big-endian
                    row[(x * ch + c) * 2 + 1] = static_cast<std::uint8_t>(v & 255);
                } else {
                    const std::uint8_t v = c == 0 ? PatternR(x, w) : c == 1 ? PatternG(y, h) : c == 2 ? PatternB(x, y)
                                                                                              : static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
                    row[x * ch + c] = v;
                }
            }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

static Bytes ReadFile(const std::string& path) {
    Bytes out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

Bytes Tiff16(const std::vector<std::pair<int, int>>& sizes) {
    const sys::testing::TempDir dir("aplfix");
    const std::string path = (dir / "multi.tif").string();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    for (std::size_t p = 0; p < sizes.size(); ++p) {
        const int w = sizes[p].first, h = sizes[p].second;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<int>(p), static_cast<int>(sizes.size()));
        std::vector<std::uint16_t> row(static_cast<std::size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<std::uint16_t>(Sample16(x, y, c) + p * 7);
            TIFFWriteScanline(t, row.data(), y, 0);
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    Bytes out = ReadFile(path);
    return out;
}

Bytes Tiff16Tiled(int w, int h) {
    const sys::testing::TempDir dir("aplfix");
    const std::string path = (dir / "tiled.tif").string();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    std::vector<std::uint16_t> tile(16 * 16 * 3);
    for (int ty = 0; ty < h; ty += 16)
        for (int tx = 0; tx < w; tx += 16) {
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    for (int c = 0; c < 3; ++c) tile[(y * 16 + x) * 3 + c] = Sample16(tx + x, ty + y, c);
            TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
        }
    TIFFClose(t);
    Bytes out = ReadFile(path);
    return out;
}

static Bytes Tiff8Generic(int w, int h, int spp, int photometric, const std::uint8_t* pixel) {
    const sys::testing::TempDir dir("aplfix");
    const std::string path = (dir / "img.tif").string();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * spp);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (pixel) std::memcpy(&row[x * spp], pixel, spp);
            else {
                row[x * 3] = PatternR(x, w);
                row[x * 3 + 1] = PatternG(y, h);
                row[x * 3 + 2] = PatternB(x, y);
            }
        }
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
    Bytes out = ReadFile(path);
    return out;
}

Bytes TiffCmyk(int w, int h, std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
    const std::uint8_t px[4] = {c, m, y, k};
    return Tiff8Generic(w, h, 4, PHOTOMETRIC_SEPARATED, px);
}

Bytes Tiff8(int w, int h) { return Tiff8Generic(w, h, 3, PHOTOMETRIC_RGB, nullptr); }

static int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

Bytes Gif(int w, int h, const std::vector<GifFrame>& frames) {
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &err);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 2, 0, map);
    if (frames.size() > 1) {
        unsigned char loop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        unsigned char sub[] = {1, 0, 0};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, sizeof(loop), loop);
        EGifPutExtensionBlock(gif, sizeof(sub), sub);
        EGifPutExtensionTrailer(gif);
    }
    for (const GifFrame& f : frames) {
        GraphicsControlBlock gcb{f.disposal, false, f.delayCs, f.transparent < 0 ? NO_TRANSPARENT_COLOR : f.transparent};
        GifByteType ext[4];
        const std::size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr);
        std::vector<GifPixelType> line(static_cast<std::size_t>(f.width), static_cast<GifPixelType>(f.colour));
        for (int y = 0; y < f.height; ++y) EGifPutLine(gif, line.data(), f.width);
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

static void Le16(Bytes& b, std::uint16_t v) { b.push_back(v & 255); b.push_back(v >> 8); }
static void Le32(Bytes& b, std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 255); }

static Bytes BmpHeader(int w, int h, int bpp, int colours, std::uint32_t pixelBytes) {
    Bytes b;
    const std::uint32_t off = 14 + 40 + colours * 4;
    b.push_back('B'); b.push_back('M');
    Le32(b, off + pixelBytes); Le16(b, 0); Le16(b, 0); Le32(b, off);
    Le32(b, 40); Le32(b, w); Le32(b, h); Le16(b, 1); Le16(b, bpp); Le32(b, 0); Le32(b, pixelBytes);
    Le32(b, 2835); Le32(b, 2835); Le32(b, colours); Le32(b, 0);
    return b;
}

Bytes Bmp24(int w, int h) {
    const int stride = (w * 3 + 3) & ~3;
    Bytes b = BmpHeader(w, h, 24, 0, stride * h);
    for (int row = 0; row < h; ++row) {
        const int y = h - 1 - row;
        for (int x = 0; x < w; ++x) {
            b.push_back(PatternB(x, y)); b.push_back(PatternG(y, h)); b.push_back(PatternR(x, w));
        }
        for (int p = w * 3; p < stride; ++p) b.push_back(0);
    }
    return b;
}

Bytes Bmp8Grey(int w, int h) {
    const int stride = (w + 3) & ~3;
    Bytes b = BmpHeader(w, h, 8, 256, stride * h);
    for (int i = 0; i < 256; ++i) { b.push_back(i); b.push_back(i); b.push_back(i); b.push_back(0); }
    for (int row = 0; row < h; ++row) {
        const int y = h - 1 - row;
        for (int x = 0; x < w; ++x) b.push_back((x + y) & 255);
        for (int p = w; p < stride; ++p) b.push_back(0);
    }
    return b;
}

Bytes WebpLossless(int w, int h) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rgb[(y * w + x) * 3] = PatternR(x, w);
            rgb[(y * w + x) * 3 + 1] = PatternG(y, h);
            rgb[(y * w + x) * 3 + 2] = PatternB(x, y);
        }
    std::uint8_t* out = nullptr;
    const std::size_t n = WebPEncodeLosslessRGB(rgb.data(), w, h, w * 3, &out);
    Bytes b(out, out + n);
    WebPFree(out);
    return b;
}

Bytes WebpAnimated(int w, int h, const std::vector<std::uint32_t>& colours, const std::vector<int>& delays) {
    WebPAnimEncoderOptions opt;
    WebPAnimEncoderOptionsInit(&opt);
    WebPAnimEncoder* enc = WebPAnimEncoderNew(w, h, &opt);
    WebPConfig cfg;
    WebPConfigInit(&cfg);
    cfg.lossless = 1;
    int ts = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        WebPPicture pic;
        WebPPictureInit(&pic);
        pic.width = w;
        pic.height = h;
        pic.use_argb = 1;
        WebPPictureAlloc(&pic);
        for (int k = 0; k < w * h; ++k) pic.argb[k] = 0xFF000000u | colours[i];
        WebPAnimEncoderAdd(enc, &pic, ts, &cfg);
        WebPPictureFree(&pic);
        ts += delays[i];
    }
    WebPAnimEncoderAdd(enc, nullptr, ts, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(enc, &data);
    Bytes b(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return b;
}

Bytes Dng(int w, int h, int pw, int ph) {
    const sys::testing::TempDir dir("aplfix");
    const std::string path = (dir / "raw.dng").string();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    const std::uint8_t version[4] = {1, 4, 0, 0};
    const float matrix[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const float neutral[3] = {1.0f, 1.0f, 1.0f};
    // First directory: the preview, stored as one complete JPEG stream.
    const bool preview = pw > 0 && ph > 0;
    const Bytes jpeg = preview ? Jpeg(pw, ph, 90) : Jpeg(8, 8, 90);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, preview ? pw : 8);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, preview ? ph : 8);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, preview ? ph : 8);
    TIFFSetField(t, TIFFTAG_MAKE, "Tolvex");
    TIFFSetField(t, TIFFTAG_MODEL, "Test Camera");
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Tolvex Test Camera");
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    toff_t sub = 0;
    TIFFSetField(t, TIFFTAG_SUBIFD, 1, &sub);
    TIFFWriteRawStrip(t, 0, const_cast<std::uint8_t*>(jpeg.data()), static_cast<tmsize_t>(jpeg.size()));
    TIFFWriteDirectory(t);
    // The sensor image: RGGB, bright red on the left half, green on the right.
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    const std::uint16_t dim[2] = {2, 2};
    const std::uint8_t pattern[4] = {0, 1, 1, 2};
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    std::vector<std::uint16_t> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int colour = (y & 1) ? ((x & 1) ? 2 : 1) : ((x & 1) ? 1 : 0);
            const bool left = x < w / 2;
            row[x] = static_cast<std::uint16_t>((left ? colour == 0 : colour == 1) ? 60000 : 2000);
        }
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFWriteDirectory(t);
    TIFFClose(t);
    Bytes out = ReadFile(path);
    return out;
}

Bytes SrgbProfile() {
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    Bytes out(n);
    if (!cmsSaveProfileToMem(p, out.data(), &n)) out.clear();
    cmsCloseProfile(p);
    return out;
}

static heif_error HeifWrite(heif_context*, const void* data, size_t size, void* user) {
    auto* out = static_cast<Bytes*>(user);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

Bytes Heif(int w, int h, bool avif, int thumbBox) {
    const heif_compression_format fmt = avif ? heif_compression_AV1 : heif_compression_HEVC;
    if (!heif_have_encoder_for_format(fmt)) return {};
    heif_context* ctx = heif_context_alloc();
    heif_encoder* enc = nullptr;
    if (heif_context_get_encoder_for_format(ctx, fmt, &enc).code != heif_error_Ok) {
        heif_context_free(ctx);
        return {};
    }
    heif_encoder_set_lossy_quality(enc, 95);
    heif_image* img = nullptr;
    heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
    heif_image_add_plane(img, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    std::uint8_t* p = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            p[y * stride + 3 * x] = PatternR(x, w);
            p[y * stride + 3 * x + 1] = PatternG(y, h);
            p[y * stride + 3 * x + 2] = 128;
        }
    Bytes out;
    heif_image_handle* handle = nullptr;
    if (heif_context_encode_image(ctx, img, enc, nullptr, &handle).code == heif_error_Ok) {
        if (thumbBox > 0) {
            heif_image_handle* thumb = nullptr;
            heif_context_encode_thumbnail(ctx, img, handle, enc, nullptr, thumbBox, &thumb);
            if (thumb) heif_image_handle_release(thumb);
        }
        heif_image_handle_release(handle);
        heif_writer writer{1, HeifWrite};
        if (heif_context_write(ctx, &writer, &out).code != heif_error_Ok) out.clear();
    }
    heif_image_release(img);
    heif_encoder_release(enc);
    heif_context_free(ctx);
    return out;
}

void PutBe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t PngCrc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

Bytes BmpRle8Claiming(int w, int h) {
    const std::uint8_t codes[] = {5, 1, 0, 0, 3, 1, 0, 1};   // five pixels, row end, three pixels, bitmap end
    Bytes b = BmpHeader(w, h, 8, 2, sizeof codes);
    b[30] = 1;   // biCompression: RLE8
    for (int i = 0; i < 2; ++i) { b.push_back(0); b.push_back(static_cast<std::uint8_t>(200 * i)); b.push_back(0); b.push_back(0); }
    b.insert(b.end(), std::begin(codes), std::end(codes));
    return b;
}

Bytes PngClaiming(int w, int h) {
    Bytes b = Png(8, 8, false, false);
    PutBe32(b, 16, static_cast<std::uint32_t>(w));
    PutBe32(b, 20, static_cast<std::uint32_t>(h));
    PutBe32(b, 29, PngCrc(b.data() + 12, 17));
    return b;
}

Bytes JpegClaiming(int w, int h) {
    Bytes b = Jpeg(16, 16, 80);
    for (std::size_t i = 2; i + 8 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
            b[i + 5] = static_cast<std::uint8_t>(h >> 8); b[i + 6] = static_cast<std::uint8_t>(h);
            b[i + 7] = static_cast<std::uint8_t>(w >> 8); b[i + 8] = static_cast<std::uint8_t>(w);
            break;
        }
    return b;
}

Bytes GifClaiming(int w, int h) {
    Bytes b = Gif(4, 4, {{0, 0, 4, 4, 1, 0, 0, -1}});
    b[6] = static_cast<std::uint8_t>(w); b[7] = static_cast<std::uint8_t>(w >> 8);
    b[8] = static_cast<std::uint8_t>(h); b[9] = static_cast<std::uint8_t>(h >> 8);
    return b;
}

Bytes TiffClaiming(int w, int h) {
    Bytes b = {'I', 'I', 42, 0};
    Le32(b, 8);
    struct Entry { std::uint16_t tag, type; std::uint32_t value; };
    const Entry entries[] = {
        {256, 4, static_cast<std::uint32_t>(w)}, {257, 4, static_cast<std::uint32_t>(h)},
        {258, 3, 8}, {259, 3, 1}, {262, 3, 1}, {273, 4, 0},   // strip offset filled in below
        {277, 3, 1}, {278, 4, static_cast<std::uint32_t>(h)},
        {279, 4, static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h)},
    };
    const std::uint32_t dataAt = 8 + 2 + 12 * static_cast<std::uint32_t>(std::size(entries)) + 4;
    Le16(b, static_cast<std::uint16_t>(std::size(entries)));
    for (const Entry& e : entries) {
        Le16(b, e.tag); Le16(b, e.type); Le32(b, 1);
        Le32(b, e.tag == 273 ? dataAt : e.value);
    }
    Le32(b, 0);   // no next directory
    for (int i = 0; i < 16; ++i) b.push_back(static_cast<std::uint8_t>(i * 16));
    return b;
}

}  // namespace fixtures
