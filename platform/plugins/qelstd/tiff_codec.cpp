#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <lcms2.h>
#include <tiffio.h>

#include "platform/plugins/qelstd/codecs.h"

namespace aplk {
namespace {

constexpr int kMaxPages = 65535;

// Memory-backed client I/O for libtiff.
struct MemFile {
    const std::uint8_t* data;
    std::size_t size;
    toff_t pos = 0;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemFile*>(h);
    if (n <= 0 || f->pos >= f->size) return 0;
    const tmsize_t k = static_cast<tmsize_t>(std::min<std::size_t>(static_cast<std::size_t>(n), f->size - f->pos));
    std::memcpy(buf, f->data + f->pos, static_cast<std::size_t>(k));
    f->pos += static_cast<toff_t>(k);
    return k;
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemFile*>(h);
    std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<std::int64_t>(f->pos)
                                                                    : static_cast<std::int64_t>(f->size);
    std::int64_t p = base + static_cast<std::int64_t>(off);
    if (p < 0) return static_cast<toff_t>(-1);
    f->pos = static_cast<toff_t>(p);
    return f->pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemFile*>(h)->size; }
int MapProc(thandle_t h, void** base, toff_t* size) {
    auto* f = static_cast<MemFile*>(h);
    *base = const_cast<std::uint8_t*>(f->data);
    *size = f->size;
    return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool IsCmyk(TIFF* tif, std::uint16_t photometric, std::uint16_t spp) {
    if (photometric != PHOTOMETRIC_SEPARATED || spp < 4) return false;
    std::uint16_t inkset = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
    return inkset == INKSET_CMYK;
}

class TiffCodec final : public Codec {
public:
    TiffCodec(const std::uint8_t* data, std::size_t size) : m_file{data, size} {}
    ~TiffCodec() override {
        if (m_tif) TIFFClose(m_tif);
    }

    int Init() {
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        if (!opts) return apl::kIdErrNoMemory;
        TIFFOpenOptionsSetErrorHandlerExtR(opts, QuietHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, QuietHandler, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxPageBytes));
        m_tif = TIFFClientOpenExt("memory", "rm", &m_file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                  UnmapProc, opts);
        TIFFOpenOptionsFree(opts);
        if (!m_tif) return m_file.size < 8 ? apl::kIdErrTruncated : apl::kIdErrCorrupt;
        int n = TIFFNumberOfDirectories(m_tif);
        if (n <= 0) return apl::kIdErrCorrupt;
        m_pageCount = std::min(n, kMaxPages);
        // Pages that cannot be read end the page list.
        PageDesc first;
        int rc = ReadPage(0, first);
        if (rc) return rc;
        std::uint32_t len = 0;
        void* prof = nullptr;
        if (TIFFGetField(m_tif, TIFFTAG_ICCPROFILE, &len, &prof) && prof && len) {
            auto* p = static_cast<const std::uint8_t*>(prof);
            m_icc.assign(p, p + len);
        }
        return 0;
    }

    std::uint32_t FormatId() const override { return apl::FourCC("TIFF"); }
    int PageCount() const override { return m_pageCount; }
    std::vector<std::uint8_t> IccProfile() override { return m_icc; }

    int GetPage(int index, PageDesc& out) override {
        if (index < 0 || index >= m_pageCount) return apl::kIdErrBadPage;
        return ReadPage(index, out);
    }

    int Prepare(int index, const apl::DecodeRequest& request, std::int64_t& bytes) override {
        PageDesc page;
        int rc = GetPage(index, page);
        if (rc) return rc;
        std::uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
        const std::int64_t pixels = static_cast<std::int64_t>(page.width) * page.height;
        const std::int64_t stored = (static_cast<std::int64_t>(page.width) * page.samplesPerPixel * page.bitsPerSample + 7) / 8 *
                                    page.height;
        const auto size = static_cast<std::int64_t>(m_file.size);
        // The codings whose expansion is bounded: a file too short for the
        // page it declares is refused before the page is allocated.
        bool fits = true;
        switch (compression) {
            case COMPRESSION_NONE: fits = DataCanFill(stored, size, 1); break;
            case COMPRESSION_PACKBITS: fits = DataCanFill(stored, size, 64); break;
            case COMPRESSION_LZW: fits = DataCanFill(stored, size, 4096); break;
            case COMPRESSION_ADOBE_DEFLATE:
            case COMPRESSION_DEFLATE: fits = DataCanFill(stored, size, 1032); break;
            case COMPRESSION_JPEG: fits = DataCanFill(pixels, size, 512); break;
            default: break;
        }
        if (!fits) return apl::kIdErrTruncated;
        rc = Codec::Prepare(index, request, bytes);
        bytes += std::max<std::int64_t>(pixels * 4, stored);  // the samples read before conversion
        return rc;
    }

    int Decode(int index, const apl::DecodeRequest& req, DibBuffer& out, std::uint32_t& flags) override {
        PageDesc page;
        int rc = GetPage(index, page);
        if (rc) return rc;
        std::uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG,
                      sampleFormat = SAMPLEFORMAT_UINT;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
        const bool keepAlpha = (req.flags & apl::kRequestAlpha) != 0;
        const bool contig = planar == PLANARCONFIG_CONTIG;
        if (contig && sampleFormat == SAMPLEFORMAT_UINT && IsCmyk(m_tif, photometric, spp) && (bps == 8 || bps == 16))
            return DecodeCmyk(page, bps, spp, out);
        if (contig && sampleFormat == SAMPLEFORMAT_UINT && bps == 16 &&
            (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
             photometric == PHOTOMETRIC_RGB))
            return Decode16(page, spp, photometric, keepAlpha, out, flags);
        // Unassociated alpha is read as it is stored: the RGBA interface below
        // would premultiply the colours.
        if (contig && sampleFormat == SAMPLEFORMAT_UINT && bps == 8 && photometric == PHOTOMETRIC_RGB && spp == 4 &&
            HasUnassociatedAlpha())
            return DecodeRgba8Unassociated(page, keepAlpha, out, flags);
        return DecodeRgba(page, keepAlpha, out, flags);
    }

private:
    int ReadPage(int index, PageDesc& out) {
        if (!TIFFSetDirectory(m_tif, static_cast<tdir_t>(index))) return apl::kIdErrCorrupt;
        std::uint32_t w = 0, h = 0;
        std::uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, extra = 0;
        std::uint16_t* extraTypes = nullptr;
        if (!TIFFGetField(m_tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(m_tif, TIFFTAG_IMAGELENGTH, &h))
            return apl::kIdErrCorrupt;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
        if (!SizeAllowed(w, h, bps > 8 ? 8 : 4)) return apl::kIdErrTooLarge;
        if (bps == 0 || bps > 32 || spp == 0 || spp > 16) return apl::kIdErrUnsupported;
        out = PageDesc{};
        out.width = static_cast<int>(w);
        out.height = static_cast<int>(h);
        out.bitsPerSample = bps;
        out.samplesPerPixel = spp;
        const bool grey = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
                          spp - extra == 1;
        out.flags = grey ? apl::kPageGrey : 0u;
        return 0;
    }

    // Reads the page's contiguous samples (strips or tiles) into m_samples,
    // row by row, `rowBytes` apart. The buffer is not cleared: the strips or
    // tiles cover every byte, and a read that fails ends the decode.
    int ReadContig(std::size_t rowBytes, int w, int h, int pixelBytes) {
        const std::int64_t total = static_cast<std::int64_t>(rowBytes) * h;
        if (total > kMaxPageBytes) return apl::kIdErrTooLarge;
        m_samples.reset(new std::uint8_t[static_cast<std::size_t>(total)]);
        std::uint8_t* buf = m_samples.get();
        if (TIFFIsTiled(m_tif)) {
            std::uint32_t tw = 0, th = 0;
            TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &tw);
            TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &th);
            const tmsize_t tileSize = TIFFTileSize(m_tif);
            if (tw == 0 || th == 0 || tileSize <= 0 || tileSize > kMaxPageBytes ||
                static_cast<std::int64_t>(tw) * th * pixelBytes > tileSize)
                return apl::kIdErrCorrupt;
            m_tile.resize(static_cast<std::size_t>(tileSize));
            for (std::uint32_t ty = 0; ty < static_cast<std::uint32_t>(h); ty += th)
                for (std::uint32_t tx = 0; tx < static_cast<std::uint32_t>(w); tx += tw) {
                    if (TIFFReadTile(m_tif, m_tile.data(), tx, ty, 0, 0) < 0) return apl::kIdErrCorrupt;
                    const std::uint32_t cw = std::min<std::uint32_t>(tw, w - tx), ch = std::min<std::uint32_t>(th, h - ty);
                    for (std::uint32_t y = 0; y < ch; ++y)
                        std::memcpy(buf + (ty + y) * rowBytes + static_cast<std::size_t>(tx) * pixelBytes,
                                    m_tile.data() + static_cast<std::size_t>(y) * tw * pixelBytes,
                                    static_cast<std::size_t>(cw) * pixelBytes);
                }
            return 0;
        }
        if (static_cast<std::size_t>(TIFFScanlineSize(m_tif)) != rowBytes) return apl::kIdErrCorrupt;
        for (int y = 0; y < h; ++y)
            if (TIFFReadScanline(m_tif, buf + rowBytes * y, static_cast<std::uint32_t>(y), 0) < 0)
                return apl::kIdErrCorrupt;
        return 0;
    }

    bool HasUnassociatedAlpha() {
        std::uint16_t extra = 0;
        std::uint16_t* types = nullptr;
        return TIFFGetFieldDefaulted(m_tif, TIFFTAG_EXTRASAMPLES, &extra, &types) && extra == 1 && types &&
               types[0] == EXTRASAMPLE_UNASSALPHA;
    }

    int DecodeRgba8Unassociated(const PageDesc& page, bool keepAlpha, DibBuffer& out, std::uint32_t& flags) {
        const int w = page.width, h = page.height;
        const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
        int rc = ReadContig(rowBytes, w, h, 4);
        if (rc) return rc;
        const std::uint8_t* buf = m_samples.get();
        rc = out.Create(w, h, DibFormatFor(SrcFormat::Rgba8, keepAlpha));
        if (rc) return rc;
        if (keepAlpha) flags |= apl::kResultAlpha;
        for (int y = 0; y < h; ++y) PutRow(out, y, buf + rowBytes * y, SrcFormat::Rgba8, w);
        return 0;
    }

    int Decode16(const PageDesc& page, int spp, std::uint16_t photometric, bool keepAlpha, DibBuffer& out,
                 std::uint32_t& flags) {
        const int w = page.width, h = page.height;
        const bool rgb = photometric == PHOTOMETRIC_RGB;
        if ((rgb && spp < 3) || spp > 4 + 4) return apl::kIdErrUnsupported;
        const int pixelBytes = spp * 2;
        const std::size_t rowBytes = static_cast<std::size_t>(w) * pixelBytes;
        int rc = ReadContig(rowBytes, w, h, pixelBytes);
        if (rc) return rc;
        const std::uint8_t* buf = m_samples.get();
        const bool alpha = rgb ? spp >= 4 : spp >= 2;
        const SrcFormat src = rgb ? (alpha ? SrcFormat::Rgba16 : SrcFormat::Rgb16)
                                  : (alpha ? SrcFormat::GreyA16 : SrcFormat::Grey16);
        const int used = rgb ? (alpha ? 4 : 3) : (alpha ? 2 : 1);
        rc = out.Create(w, h, DibFormatFor(src, keepAlpha));
        if (rc) return rc;
        if (alpha && keepAlpha) flags |= apl::kResultAlpha;
        std::vector<std::uint16_t>& row = m_row16;
        row.resize(static_cast<std::size_t>(w) * used);
        for (int y = 0; y < h; ++y) {
            const auto* s = reinterpret_cast<const std::uint16_t*>(buf + rowBytes * y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < used; ++c) {
                    std::uint16_t v = s[x * spp + c];
                    if (photometric == PHOTOMETRIC_MINISWHITE && c == 0) v = static_cast<std::uint16_t>(65535 - v);
                    row[static_cast<std::size_t>(x) * used + c] = v;
                }
            PutRow(out, y, row.data(), src, w);
        }
        return 0;
    }

    int DecodeCmyk(const PageDesc& page, int bps, int spp, DibBuffer& out) {
        const int w = page.width, h = page.height;
        const int bytes = bps / 8;
        const int pixelBytes = spp * bytes;
        const std::size_t rowBytes = static_cast<std::size_t>(w) * pixelBytes;
        int rc = ReadContig(rowBytes, w, h, pixelBytes);
        if (rc) return rc;
        const std::uint8_t* buf = m_samples.get();
        const bool deep = bps == 16;
        rc = out.Create(w, h, deep ? DibFormat::Rgba64 : DibFormat::Bgr24);
        if (rc) return rc;
        // With an embedded profile the inks go through Little CMS to sRGB;
        // without one, through the plain complement formula.
        cmsHTRANSFORM xf = nullptr;
        if (!m_icc.empty()) {
            cmsHPROFILE in = cmsOpenProfileFromMem(m_icc.data(), static_cast<cmsUInt32Number>(m_icc.size()));
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            if (in && srgb && cmsGetColorSpace(in) == cmsSigCmykData) {
                const cmsUInt32Number inFmt = deep ? TYPE_CMYK_16 : TYPE_CMYK_8;
                const cmsUInt32Number outFmt = deep ? TYPE_RGB_16 : TYPE_BGR_8;
                xf = cmsCreateTransform(in, inFmt | EXTRA_SH(spp - 4), srgb, outFmt, INTENT_PERCEPTUAL, 0);
            }
            if (in) cmsCloseProfile(in);
            if (srgb) cmsCloseProfile(srgb);
        }
        std::vector<std::uint16_t>& row16 = m_row16;
        row16.resize(static_cast<std::size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = buf + rowBytes * y;
            if (xf) {
                if (deep) {
                    cmsDoTransform(xf, s, row16.data(), static_cast<cmsUInt32Number>(w));
                    PutRow(out, y, row16.data(), SrcFormat::Rgb16, w);
                } else {
                    cmsDoTransform(xf, s, out.Row(y), static_cast<cmsUInt32Number>(w));
                }
                continue;
            }
            if (deep) {
                const auto* s16 = reinterpret_cast<const std::uint16_t*>(s);
                for (int x = 0; x < w; ++x) {
                    const std::uint64_t k = 65535u - s16[x * spp + 3];
                    for (int c = 0; c < 3; ++c)
                        row16[static_cast<std::size_t>(x) * 3 + c] =
                            static_cast<std::uint16_t>((65535u - s16[x * spp + c]) * k / 65535u);
                }
                PutRow(out, y, row16.data(), SrcFormat::Rgb16, w);
            } else {
                std::uint8_t* d = out.Row(y);
                for (int x = 0; x < w; ++x) {
                    const unsigned k = 255u - s[x * spp + 3];
                    d[3 * x + 2] = static_cast<std::uint8_t>(((255u - s[x * spp + 0]) * k + 127) / 255);
                    d[3 * x + 1] = static_cast<std::uint8_t>(((255u - s[x * spp + 1]) * k + 127) / 255);
                    d[3 * x + 0] = static_cast<std::uint8_t>(((255u - s[x * spp + 2]) * k + 127) / 255);
                }
            }
        }
        if (xf) cmsDeleteTransform(xf);
        return 0;
    }

    int DecodeRgba(const PageDesc& page, bool keepAlpha, DibBuffer& out, std::uint32_t& flags) {
        char emsg[1024] = "";
        if (!TIFFRGBAImageOK(m_tif, emsg)) return apl::kIdErrUnsupported;
        TIFFRGBAImage& img = m_rgbaImage;
        // Stops at the first strip or tile that cannot be read.
        if (!TIFFRGBAImageBegin(&img, m_tif, 1, emsg)) return apl::kIdErrCorrupt;
        const int w = page.width, h = page.height;
        // Rows as stored, first row on top: the file's orientation is left to the caller.
        img.req_orientation = ORIENTATION_TOPLEFT;
        img.orientation = ORIENTATION_TOPLEFT;
        const bool alpha = img.alpha != 0;
        if (static_cast<std::int64_t>(w) * h * 4 > kMaxPageBytes) {
            TIFFRGBAImageEnd(&img);
            return apl::kIdErrTooLarge;
        }
        // Not cleared: libtiff writes every pixel of a read that succeeds.
        m_samples.reset(new std::uint8_t[static_cast<std::size_t>(w) * h * 4]);
        auto* raster = reinterpret_cast<std::uint32_t*>(m_samples.get());
        const int ok = TIFFRGBAImageGet(&img, raster, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        TIFFRGBAImageEnd(&img);
        if (!ok) return apl::kIdErrCorrupt;
        const bool grey = (page.flags & apl::kPageGrey) != 0 && !alpha;
        const SrcFormat src = SrcFormat::Rgba8;
        int rc = out.Create(w, h, grey ? DibFormat::Grey8 : DibFormatFor(alpha ? SrcFormat::Rgba8 : SrcFormat::Rgb8, keepAlpha));
        if (rc) return rc;
        if (alpha && keepAlpha) flags |= apl::kResultAlpha;
        // The raster's pixels are R, G, B, A bytes in memory.
        for (int y = 0; y < h; ++y) PutRow(out, y, raster + static_cast<std::size_t>(y) * w, src, w);
        return 0;
    }

    MemFile m_file;
    TIFF* m_tif = nullptr;
    int m_pageCount = 0;
    std::vector<std::uint8_t> m_icc;
    // What the running decode reads into.
    std::unique_ptr<std::uint8_t[]> m_samples;
    std::vector<std::uint8_t> m_tile;
    std::vector<std::uint16_t> m_row16;
    TIFFRGBAImage m_rgbaImage{};
};

}  // namespace

int ProbeTiff(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out) {
    if (size < 4) return apl::kIdErrNotRecognised;
    const bool ii = data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
    const bool mm = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
    if (!ii && !mm) return apl::kIdErrNotRecognised;
    auto codec = std::make_unique<TiffCodec>(data, size);
    int rc = codec->Init();
    if (rc) return rc;
    out = std::move(codec);
    return 0;
}

}  // namespace aplk
