// Raw camera files over LibRaw. Small requests are served from the embedded
// JPEG preview; full decodes are developed to 16 bits a channel. Ordinary
// TIFF files are refused from their first directory, without starting LibRaw.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <libraw/libraw.h>

#include "platform/plugins/abi/decoder_abi.h"
#include "platform/plugins/common/jpeg_codec.h"
#include "platform/plugins/dcraw/raw_codec.h"

namespace aplk {
namespace {

constexpr unsigned kMaxRawMemoryMb = 1024;

std::uint32_t Rd32(const std::uint8_t* p, bool le) {
    return le ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24))
              : ((static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}
std::uint16_t Rd16(const std::uint8_t* p, bool le) {
    return static_cast<std::uint16_t>(le ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]));
}

// For a file in the TIFF layout: whether its first directory names a camera
// (Make) or a DNG version; ordinary TIFF images have neither.
bool TiffLooksRaw(const std::uint8_t* d, std::size_t n) {
    const bool le = d[0] == 'I';
    const std::uint32_t ifd = Rd32(d + 4, le);
    if (ifd < 8 || static_cast<std::uint64_t>(ifd) + 2 > n) return false;
    const unsigned count = Rd16(d + ifd, le);
    if (static_cast<std::uint64_t>(ifd) + 2 + 12ull * count > n) return false;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t tag = Rd16(d + ifd + 2 + 12 * i, le);
        if (tag == 0x010F || tag == 0xC612) return true;
    }
    return false;
}

bool KnownNonRaw(const std::uint8_t* d, std::size_t n) {
    if (n < 12) return true;
    if (d[0] == 0xFF && d[1] == 0xD8) return true;                 // JPEG
    if (std::memcmp(d, "\x89PNG", 4) == 0) return true;
    if (std::memcmp(d, "GIF8", 4) == 0) return true;
    if (d[0] == 'B' && d[1] == 'M') return true;
    if (std::memcmp(d, "RIFF", 4) == 0) return true;
    if (std::memcmp(d + 4, "ftypheic", 8) == 0 || std::memcmp(d + 4, "ftypavif", 8) == 0 ||
        std::memcmp(d + 4, "ftypmif1", 8) == 0)
        return true;
    const bool tiff = (d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) ||
                      (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42);
    return tiff && !TiffLooksRaw(d, n);
}

int RawCode(int e) {
    switch (e) {
        case LIBRAW_SUCCESS: return 0;
        case LIBRAW_FILE_UNSUPPORTED: return apl::kIdErrNotRecognised;
        case LIBRAW_UNSUFFICIENT_MEMORY:
        case LIBRAW_MEMPOOL_OVERFLOW: return apl::kIdErrNoMemory;
        case LIBRAW_CANCELLED_BY_CALLBACK: return apl::kIdErrCancelled;
        case LIBRAW_TOO_BIG: return apl::kIdErrTooLarge;
        case LIBRAW_IO_ERROR: return apl::kIdErrTruncated;
        case LIBRAW_REQUEST_FOR_NONEXISTENT_IMAGE: return apl::kIdErrBadPage;
        default: return apl::kIdErrCorrupt;
    }
}

int OnProgress(void* data, LibRaw_progress, int, int) {
    const auto* req = static_cast<const apl::DecodeRequest*>(data);
    return ReportProgress(req, 0, 1) ? 0 : 1;
}

// Turns a 24-bit or grey preview by LibRaw's flip code (3: 180, 5: 90 left, 6: 90 right).
int Orient(DibBuffer& dib, int flip) {
    if (flip != 3 && flip != 5 && flip != 6) return 0;
    const int bpp = BitsOf(dib.Format()) / 8;
    const int w = dib.Width(), h = dib.Height();
    DibBuffer out;
    const int ow = flip == 3 ? w : h, oh = flip == 3 ? h : w;
    int rc = out.Create(ow, oh, dib.Format());
    if (rc) return rc;
    for (int y = 0; y < oh; ++y) {
        std::uint8_t* d = out.Row(y);
        for (int x = 0; x < ow; ++x) {
            int sx, sy;
            if (flip == 3) { sx = w - 1 - x; sy = h - 1 - y; }
            else if (flip == 6) { sx = y; sy = h - 1 - x; }
            else { sx = w - 1 - y; sy = x; }
            std::memcpy(d + x * bpp, dib.Row(sy) + sx * bpp, bpp);
        }
    }
    dib.Swap(out);
    return 0;
}

// Copies text into a fixed field, cut at a UTF-8 character boundary.
template <std::size_t N>
void PutText(char (&field)[N], const char* text) {
    std::size_t n = text ? std::strlen(text) : 0;
    if (n >= N) {
        n = N - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    if (n) std::memcpy(field, text, n);
    field[n] = 0;
}

// LibRaw's flip code as a clockwise turn and a row reversal done first.
void FlipToOrientation(int flip, std::int32_t& angle, std::int32_t& mirror) {
    angle = 0;
    mirror = 0;
    switch (flip) {
        case 3: angle = 180; break;
        case 5: angle = 270; break;
        case 6: angle = 90; break;
        case 1: mirror = 1; angle = 180; break;  // columns reversed: rows reversed, then a half turn
        case 2: mirror = 1; break;
        case 4: mirror = 1; angle = 90; break;
        case 7: mirror = 1; angle = 270; break;
        default: break;
    }
}

class RawCodec final : public SinglePageCodec {
public:
    RawCodec(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    ~RawCodec() override { DropInfo(); }

    void* TakeRawInfo() override {
        void* info = m_info;
        m_info = nullptr;
        return info;
    }

    int Init() {
        m_raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
        m_raw->imgdata.params.max_raw_memory_mb = kMaxRawMemoryMb;
        int rc = RawCode(m_raw->open_buffer(const_cast<std::uint8_t*>(m_data), m_size));
        if (rc) return rc;
        if (m_raw->imgdata.idata.raw_count == 0) return apl::kIdErrNotRecognised;
        const auto& s = m_raw->imgdata.sizes;
        m_flip = s.flip;
        int w = s.width, h = s.height;
        if (m_flip & 4) std::swap(w, h);
        if (!SizeAllowed(w, h, 8)) return apl::kIdErrTooLarge;
        m_page.width = w;
        m_page.height = h;
        m_page.bitsPerSample = 16;
        m_page.samplesPerPixel = 3;
        return 0;
    }

    std::uint32_t FormatId() const override { return apl::FourCC("RAW"); }

    // LibRaw holds the sensor data, its four-channel picture and the
    // developed picture; the page comes on top.
    int Prepare(int, const apl::DecodeRequest&, std::int64_t& bytes) override {
        bytes = static_cast<std::int64_t>(m_page.width) * m_page.height * 24;
        return 0;
    }
    int IsAutoRotated() override { return 0; }

    int Decode(int, const apl::DecodeRequest& req, DibBuffer& out, std::uint32_t& flags) override {
        DropInfo();
        if (req.flags & apl::kRequestSensorData) return DecodeSensor(req, out);
        const bool keep = (req.flags & apl::kRequestKeepSize) != 0;
        if (!keep && req.width > 0 && req.height > 0 && TryPreview(req, out)) {
            flags |= apl::kResultScaled;
            return 0;
        }
        return DecodeFull(req, keep, out, flags);
    }

private:
    // The embedded JPEG preview, when it covers the requested size.
    bool TryPreview(const apl::DecodeRequest& req, DibBuffer& out) {
        // Only a JPEG preview that lies wholly inside the file is read: the
        // library's other preview loaders trust sizes taken from the file.
        if (!m_raw->is_jpeg_thumb()) return false;
        const libraw_internal_data_t* internal = m_raw->get_internal_data_pointer();
        const INT64 offset = internal ? internal->internal_data.toffset : -1;
        const INT64 length = m_raw->imgdata.thumbnail.tlength;
        if (offset <= 0 || length <= 0 || offset + length > static_cast<INT64>(m_size)) return false;
        if (m_raw->unpack_thumb() != LIBRAW_SUCCESS) return false;
        const auto& t = m_raw->imgdata.thumbnail;
        if (t.tformat != LIBRAW_THUMBNAIL_JPEG || !t.thumb || t.tlength == 0) return false;
        const bool swap = m_flip == 5 || m_flip == 6;
        const int needW = swap ? req.height : req.width, needH = swap ? req.width : req.height;
        if (t.twidth && t.theight && (t.twidth < needW || t.theight < needH)) return false;
        bool scaled = false;
        DibBuffer dib;
        if (DecodeJpeg(reinterpret_cast<const std::uint8_t*>(t.thumb), t.tlength, needW, needH, nullptr, dib, scaled,
                       m_preview) != 0)
            return false;
        if (dib.Width() < needW || dib.Height() < needH) return false;
        if (Orient(dib, m_flip) != 0) return false;
        out.Swap(dib);
        return true;
    }

    int DecodeFull(const apl::DecodeRequest& req, bool keep, DibBuffer& out, std::uint32_t& flags) {
        auto& p = m_raw->imgdata.params;
        p.output_bps = 16;
        p.use_camera_wb = 1;
        // Half size is enough when the request fits in it.
        p.half_size = !keep && req.width > 0 && req.height > 0 && req.width * 2 <= m_page.width &&
                      req.height * 2 <= m_page.height;
        m_raw->set_progress_handler(OnProgress, const_cast<apl::DecodeRequest*>(&req));
        int rc = 0;
        if (!m_unpacked) {
            rc = RawCode(m_raw->unpack());
            m_unpacked = rc == 0;
        }
        if (rc == 0) rc = RawCode(m_raw->dcraw_process());
        libraw_processed_image_t* img = nullptr;
        if (rc == 0) {
            int err = 0;
            img = m_raw->dcraw_make_mem_image(&err);
            if (!img) rc = RawCode(err ? err : LIBRAW_UNSPECIFIED_ERROR);
        }
        m_raw->set_progress_handler(nullptr, nullptr);
        if (rc) return rc;
        if (img->type != LIBRAW_IMAGE_BITMAP || img->bits != 16 || (img->colors != 3 && img->colors != 1)) {
            LibRaw::dcraw_clear_mem(img);
            return apl::kIdErrUnsupported;
        }
        const int w = img->width, h = img->height;
        const SrcFormat src = img->colors == 3 ? SrcFormat::Rgb16 : SrcFormat::Grey16;
        rc = out.Create(w, h, DibFormatFor(src, false));
        if (rc == 0) {
            const std::size_t rowBytes = static_cast<std::size_t>(w) * img->colors * 2;
            for (int y = 0; y < h; ++y) PutRow(out, y, img->data + rowBytes * y, src, w);
            if (p.half_size) flags |= apl::kResultScaled;
        }
        LibRaw::dcraw_clear_mem(img);
        return rc;
    }

    void DropInfo() {
        if (m_info) apl::FreeBlock(m_info);
        m_info = nullptr;
    }

    // The visible sensor area, unrotated, each sample in the channel of its
    // filter colour with the black level taken off, and what the develop
    // pipeline needs to know about it.
    int DecodeSensor(const apl::DecodeRequest& req, DibBuffer& out) {
        m_raw->imgdata.params.half_size = 0;
        m_raw->set_progress_handler(OnProgress, const_cast<apl::DecodeRequest*>(&req));
        int rc = 0;
        if (!m_unpacked) {
            rc = RawCode(m_raw->unpack());
            m_unpacked = rc == 0;
        }
        if (rc == 0) rc = RawCode(m_raw->raw2image());
        m_raw->set_progress_handler(nullptr, nullptr);
        if (rc) return rc;
        const auto& S = m_raw->imgdata.sizes;
        const auto& C = m_raw->imgdata.color;
        const auto& I = m_raw->imgdata.idata;
        const int w = S.iwidth, h = S.iheight;
        if (w <= 0 || h <= 0 || w != S.width || h != S.height || !m_raw->imgdata.image) return apl::kIdErrUnsupported;
        if (I.filters == 0 || I.colors != 3) return apl::kIdErrUnsupported;  // not a colour-filter mosaic
        rc = out.Create(w, h, DibFormat::Rgba64);
        if (rc) return rc;
        // Green is green whichever of LibRaw's two greens (1 and 3) it is.
        auto colour = [&](int row, int col) {
            const int c = m_raw->COLOR(row, col);
            return c == 3 ? 1 : std::clamp(c, 0, 2);
        };
        unsigned black[4];
        for (int c = 0; c < 4; ++c) black[c] = C.black + C.cblack[c];
        for (int y = 0; y < h; ++y) {
            auto* px = reinterpret_cast<std::uint16_t*>(out.Row(y));
            const auto* src = m_raw->imgdata.image + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x, px += 4) {
                const int raw = m_raw->COLOR(y, x);
                const int c = raw == 3 ? 1 : std::clamp(raw, 0, 2);
                const unsigned v = src[x][std::clamp(raw, 0, 3)];
                const unsigned b = black[std::clamp(raw, 0, 3)];
                px[0] = px[1] = px[2] = px[3] = 0;
                px[c] = static_cast<std::uint16_t>(v > b ? v - b : 0);
            }
            if ((y & 127) == 0 && !ReportProgress(&req, y, h)) return apl::kIdErrCancelled;
        }
        auto* info = static_cast<apl::RawSensorInfo*>(apl::AllocBlock(sizeof(apl::RawSensorInfo)));
        if (!info) return apl::kIdErrNoMemory;
        std::memset(info, 0, sizeof *info);
        info->size = sizeof *info;
        info->version = 1;
        info->width = w;
        info->height = h;
        info->blackLevel = 0;
        info->whiteLevel = static_cast<std::int32_t>(C.maximum > black[0] ? C.maximum - black[0] : C.maximum);
        if (I.filters == 9) {
            info->filters = 9;
        } else {
            // The pattern word of the develop filters counts bitmap rows from
            // the bottom: memory row m is picture row h - 1 - m.
            std::uint32_t f = 0;
            for (int m = 0; m < 8; ++m) {
                int row = h - 1 - m;
                while (row < 0) row += 8;
                for (int col = 0; col < 2; ++col)
                    f |= static_cast<std::uint32_t>(colour(row, col)) << ((((m & 7) << 1) | col) << 1);
            }
            info->filters = f;
        }
        info->rowFactor = 1;
        info->secondaryFactor = 1;
        FlipToOrientation(S.flip, info->orientationAngle, info->orientationMirror);
        info->colorCount = 3;
        const double g = C.cam_mul[1] > 0 ? C.cam_mul[1] : 1.0;
        for (int c = 0; c < 4; ++c) {
            const double m = c == 3 && C.cam_mul[3] <= 0 ? C.cam_mul[1] : C.cam_mul[c];
            info->asShotMultipliers[c] = m > 0 ? m / g : 1.0;
        }
        info->baselineExposure = C.dng_levels.baseline_exposure;
        // The file's own matrices (DNG) or the library's for the camera (D65).
        const bool dngMatrices = C.dng_color[0].illuminant != 0 || C.dng_color[0].colormatrix[0][0] != 0;
        for (int k = 0; k < 2; ++k) {
            const auto& d = C.dng_color[k];
            double* cm = k == 0 ? info->colorMatrix1 : info->colorMatrix2;
            double* fm = k == 0 ? info->forwardMatrix1 : info->forwardMatrix2;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    cm[r * 3 + c] = dngMatrices ? d.colormatrix[r][c] : C.cam_xyz[r][c];
                    fm[r * 3 + c] = dngMatrices ? d.forwardmatrix[r][c] : 0.0;
                }
            (k == 0 ? info->illuminant1 : info->illuminant2) =
                dngMatrices && d.illuminant ? d.illuminant : 21u;
        }
        if (dngMatrices && C.dng_color[1].colormatrix[0][0] == 0 && C.dng_color[1].illuminant == 0) {
            std::memcpy(info->colorMatrix2, info->colorMatrix1, sizeof info->colorMatrix1);
            std::memcpy(info->forwardMatrix2, info->forwardMatrix1, sizeof info->forwardMatrix1);
            info->illuminant2 = info->illuminant1;
        }
        info->warpCenterH = 0.5;
        info->warpCenterV = 0.5;
        PutText(info->make, I.make);
        PutText(info->model, I.model);
        PutText(info->lens, m_raw->imgdata.lens.Lens);
        m_info = info;
        return 0;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    void* m_info = nullptr;    // the raw information of the last sensor-data decode, until taken
    std::unique_ptr<LibRaw> m_raw;
    JpegReadPtr m_preview;   // the embedded preview's decode while it runs
    int m_flip = 0;
    bool m_unpacked = false;   // the sensor data is read once; every decode develops it anew
};

}  // namespace

int ProbeRaw(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out) {
    if (KnownNonRaw(data, size)) return apl::kIdErrNotRecognised;
    auto codec = std::make_unique<RawCodec>(data, size);
    int rc = codec->Init();
    if (rc) return rc;
    out = std::move(codec);
    return 0;
}

}  // namespace aplk
