// TIFF through libtiff, one directory per page, into memory. Pages keep
// their depth (8 or 16 bits a sample, grey, palette, bilevel) and their alpha
// when it matters; with the CMYK switch colour pages are written as ink
// separations (K = 1 - max(R, G, B), the complement formula readers without
// a profile apply).
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "platform/plugins/encoders/encoders.h"

namespace aple {
namespace {

// A growable file in memory behind libtiff's client procedures.
struct MemoryFile {
    Bytes data;
    std::size_t pos = 0;
};

tmsize_t Read(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), f->data.size() - std::min(f->pos, f->data.size()));
    if (n) std::memcpy(buf, f->data.data() + f->pos, n);
    f->pos += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t Write(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    const std::size_t n = static_cast<std::size_t>(size);
    if (f->pos + n > f->data.size()) f->data.resize(f->pos + n);
    std::memcpy(f->data.data() + f->pos, buf, n);
    f->pos += n;
    return size;
}
toff_t Seek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    std::uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->data.size();
    f->pos = static_cast<std::size_t>(base + off);
    return f->pos;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<MemoryFile*>(h)->data.size(); }
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

// libtiff reports through process-wide handlers; ours stay quiet.
void Quiet(const char*, const char*, va_list) {}

std::uint16_t CompressionOf(std::int32_t c) {
    switch (c) {
        case apl::kTiffCompressionLzw: return COMPRESSION_LZW;
        case apl::kTiffCompressionDeflate: return COMPRESSION_ADOBE_DEFLATE;
        case apl::kTiffCompressionPackBits: return COMPRESSION_PACKBITS;
        case apl::kTiffCompressionJpeg: return COMPRESSION_JPEG;
        default: return COMPRESSION_NONE;
    }
}

class TiffWriter final : public PageWriter {
public:
    explicit TiffWriter(bool multiPage) : m_multiPage(multiPage) {
        TIFFSetErrorHandler(Quiet);
        TIFFSetWarningHandler(Quiet);
        m_tif = TIFFClientOpen("page", "w", &m_file, Read, Write, Seek, Close, Size, Map, Unmap);
    }
    ~TiffWriter() override {
        if (m_tif) TIFFClose(m_tif);
    }

    int AddPage(const PageView& page, const void* rawParams, Progress& progress) override {
        if (!m_tif) return apl::kIeErrNoMemory;
        apl::TiffEncodeParams params{};
        params.compression = apl::kTiffCompressionLzw;
        if (rawParams) std::memcpy(&params, rawParams, sizeof params);
        const int w = page.Width(), h = page.Height();
        std::uint16_t photometric, spp, bps = 8;
        bool alpha = false, cmyk = false, palette = false;
        switch (page.Format()) {
            case kPfBgr24: case kPfBgra32: case kPfRgba64:
                alpha = page.AlphaMeaningful();
                cmyk = params.cmyk != 0;
                photometric = cmyk ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
                spp = static_cast<std::uint16_t>((cmyk ? 4 : 3) + (alpha ? 1 : 0));
                bps = page.Format() == kPfRgba64 ? 16 : 8;
                break;
            case kPfGrey16: photometric = PHOTOMETRIC_MINISBLACK; spp = 1; bps = 16; break;
            case kPfGrey8: case kPfGrey4: case kPfGrey1: case kPfPal8: case kPfPal4: case kPfPal1:
                palette = !IsRamp(page);
                photometric = palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK;
                spp = 1;
                bps = static_cast<std::uint16_t>(page.Bits());
                break;
            default: return apl::kIeErrPixelFormat;
        }
        std::uint16_t compression = CompressionOf(params.compression);
        // JPEG takes only 8-bit grey or colour without alpha.
        if (compression == COMPRESSION_JPEG && (bps != 8 || alpha || palette || cmyk)) compression = COMPRESSION_LZW;
        TIFFSetField(m_tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
        TIFFSetField(m_tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h));
        TIFFSetField(m_tif, TIFFTAG_BITSPERSAMPLE, bps);
        TIFFSetField(m_tif, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(m_tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(m_tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(m_tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(m_tif, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(m_tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(m_tif, TIFFTAG_XRESOLUTION, 72.0);
        TIFFSetField(m_tif, TIFFTAG_YRESOLUTION, 72.0);
        if (cmyk) TIFFSetField(m_tif, TIFFTAG_INKSET, INKSET_CMYK);
        if (alpha) {
            const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(m_tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (compression == COMPRESSION_JPEG) {
            TIFFSetField(m_tif, TIFFTAG_JPEGQUALITY, std::clamp(params.jpegQuality ? params.jpegQuality : 90, 1, 100));
        } else if (params.predictor && bps >= 8 && !palette &&
                   (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)) {
            TIFFSetField(m_tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        }
        std::vector<std::uint16_t> map;
        if (palette) {
            const int n = 1 << bps;
            map.assign(static_cast<std::size_t>(n) * 3, 0);
            for (int i = 0; i < page.PaletteSize() && i < n; ++i)
                for (int c = 0; c < 3; ++c)
                    map[static_cast<std::size_t>(c * n + i)] =
                        static_cast<std::uint16_t>(page.PaletteRgb()[static_cast<std::size_t>(i) * 3 + c] * 257u);
            TIFFSetField(m_tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
        }
        TIFFSetField(m_tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(m_tif, 0));
        if (m_multiPage) {
            TIFFSetField(m_tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(m_tif, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(m_pages), static_cast<std::uint16_t>(0));
        }
        const std::size_t rowBytes = (static_cast<std::size_t>(w) * spp * bps + 7) / 8;
        std::vector<std::uint8_t> row(rowBytes);
        std::vector<std::uint16_t> wide(static_cast<std::size_t>(w) * 4);
        for (int y = 0; y < h; ++y) {
            const void* src = page.Row(y);
            if (photometric == PHOTOMETRIC_RGB || cmyk) {
                if (bps == 16) {
                    page.RowRgb16(y, wide.data(), alpha);
                    auto* d = reinterpret_cast<std::uint16_t*>(row.data());
                    for (int x = 0; x < w; ++x) Put(d + static_cast<std::size_t>(x) * spp, wide.data() + x * (alpha ? 4 : 3), alpha, cmyk, 65535u);
                } else {
                    page.RowRgb8(y, reinterpret_cast<std::uint8_t*>(wide.data()), alpha);
                    const auto* s = reinterpret_cast<const std::uint8_t*>(wide.data());
                    for (int x = 0; x < w; ++x) Put(row.data() + static_cast<std::size_t>(x) * spp, s + x * (alpha ? 4 : 3), alpha, cmyk, 255u);
                }
                src = row.data();
            }
            if (TIFFWriteScanline(m_tif, const_cast<void*>(src), static_cast<std::uint32_t>(y), 0) < 0) return apl::kIeErrCodec;
            if ((y & 63) == 63 && !progress.Report(y + 1, h)) return apl::kIeErrCancelled;
        }
        if (!TIFFWriteDirectory(m_tif)) return apl::kIeErrCodec;
        ++m_pages;
        return 0;
    }

    int Finish(Bytes* out) override {
        if (!m_tif) return apl::kIeErrNoMemory;
        TIFFClose(m_tif);
        m_tif = nullptr;
        *out = std::move(m_file.data);
        return m_pages > 0 ? 0 : apl::kIeErrBadArgument;
    }

private:
    static bool IsRamp(const PageView& page) {
        if (!page.IsGreyPalette()) return false;
        const int n = 1 << page.Bits();
        for (int i = 0; i < page.PaletteSize(); ++i)
            if (page.PaletteRgb()[static_cast<std::size_t>(i) * 3] != i * 255 / (n - 1)) return false;
        return page.PaletteSize() == n;
    }

    // One pixel: R,G,B(,A) as they are, or as C,M,Y,K(,A).
    template <class T>
    static void Put(T* d, const T* rgb, bool alpha, bool cmyk, unsigned max) {
        if (!cmyk) {
            d[0] = rgb[0];
            d[1] = rgb[1];
            d[2] = rgb[2];
            if (alpha) d[3] = rgb[3];
            return;
        }
        const unsigned m = std::max({unsigned{rgb[0]}, unsigned{rgb[1]}, unsigned{rgb[2]}});
        d[3] = static_cast<T>(max - m);
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<T>(m == 0 ? 0 : max - (std::uint64_t{rgb[c]} * max + m / 2) / m);
        if (alpha) d[4] = rgb[3];
    }

    MemoryFile m_file;
    TIFF* m_tif = nullptr;
    int m_pages = 0;
    bool m_multiPage = false;
};

}  // namespace

std::unique_ptr<PageWriter> MakeTiffWriter(bool multiPage) { return std::make_unique<TiffWriter>(multiPage); }

}  // namespace aple
