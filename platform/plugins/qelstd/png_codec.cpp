#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include "platform/plugins/common/error_jump.h"
#include "platform/plugins/qelstd/codecs.h"

namespace aplk {
namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    bool truncated = false;
};

void ReadFn(png_structp png, png_bytep out, png_size_t len) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (len > r->size - r->pos) {
        r->truncated = true;
        png_error(png, "truncated");
    }
    std::memcpy(out, r->data + r->pos, len);
    r->pos += len;
}

void ErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarnFn(png_structp, png_const_charp) {}

// Deflate turns one byte into at most 1032: the filtered rows of a page
// cannot come out of fewer bytes than that.
constexpr std::int64_t kDeflateMaxRatio = 1032;

// One libpng read over the memory block, header read and transforms set,
// with the buffers a decode fills beside it.
class PngRead {
public:
    PngRead(const std::uint8_t* data, std::size_t size) : m_reader{data, size} {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarnFn);
        if (m_png) m_info = png_create_info_struct(m_png);
        if (m_png && m_info) {
            png_set_read_fn(m_png, &m_reader, ReadFn);
            png_set_user_limits(m_png, static_cast<png_uint_32>(kMaxSide), static_cast<png_uint_32>(kMaxSide));
            png_set_chunk_malloc_max(m_png, 64u << 20);
            png_set_chunk_cache_max(m_png, 1000);
        }
    }
    ~PngRead() {
        if (m_png) png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
    }
    bool Ok() const { return m_png && m_info; }
    int Failure() const { return m_reader.truncated ? apl::kIdErrTruncated : apl::kIdErrCorrupt; }

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    Reader m_reader;
    std::unique_ptr<std::uint8_t[]> m_image;  // whole source image, interlaced files only
    std::vector<std::uint8_t> m_row;
};

class PngCodec final : public SinglePageCodec {
public:
    PngCodec(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    int Init() {
        return Run(m_work, [this] { return ReadHeader(*m_work); });
    }

    std::uint32_t FormatId() const override { return apl::FourCC("PNG"); }

    int Prepare(int, const apl::DecodeRequest&, std::int64_t& bytes) override {
        const std::int64_t pixels = static_cast<std::int64_t>(m_page.width) * m_page.height;
        if (!DataCanFill(pixels, static_cast<std::int64_t>(m_size), kDeflateMaxRatio * 8 / m_storedBits))
            return apl::kIdErrTruncated;
        bytes = PageBytes(m_page);
        if (m_interlaced) bytes += pixels * (m_page.bitsPerSample / 8) * 4;
        return 0;
    }

    int Decode(int, const apl::DecodeRequest& req, DibBuffer& out, std::uint32_t& flags) override {
        return Run(m_work, [&] { return DecodeRows(*m_work, req, out, flags); });
    }

    // Rows in steps, for files of 8 bits a sample stored without interlacing
    // (16-bit samples are decoded in one piece so that they stay 16-bit).
    int Start(int, const apl::DecodeRequest& req, apl::DecodeInfo& info) override {
        Stop();
        if (m_page.bitsPerSample > 8 || m_interlaced) return apl::kIdErrUnsupported;
        m_read = std::make_unique<PngRead>(m_data, m_size);
        if (!m_read->Ok()) return apl::kIdErrNoMemory;
        auto body = [&] { return StartRows(req, info); };
        const int rc = CallWithErrorJump(png_jmpbuf(m_read->m_png), body);
        return rc == kLibraryJumped ? m_read->Failure() : rc;
    }

    int Step(apl::DecodeStep& step) override {
        if (!m_read || m_rows.Empty()) return apl::kIdErrNotStarted;
        if (m_done >= m_page.height) return apl::kIdErrBadArgument;
        auto body = [&] { return StepRows(step); };
        const int rc = CallWithErrorJump(png_jmpbuf(m_read->m_png), body);
        if (rc != kLibraryJumped) return rc;
        const int failure = m_read->Failure();
        Stop();
        return failure;
    }

    void Stop() override {
        m_read.reset();
        DibBuffer none;
        m_rows.Swap(none);
    }

private:
    // Runs `body` over a fresh libpng read kept in `slot` for the call.
    template <class Body>
    int Run(std::unique_ptr<PngRead>& slot, Body body) {
        slot = std::make_unique<PngRead>(m_data, m_size);
        int rc = apl::kIdErrNoMemory;
        if (slot->Ok()) {
            rc = CallWithErrorJump(png_jmpbuf(slot->m_png), body);
            if (rc == kLibraryJumped) rc = slot->Failure();
        }
        slot.reset();
        return rc;
    }

    // The bodies below run with libpng's error jump armed: no local of theirs
    // has a destructor, and what they change lives in the codec.
    int ReadHeader(PngRead& r) {
        png_read_info(r.m_png, r.m_info);
        png_uint_32 w = 0, h = 0;
        int depth = 0, colour = 0, interlace = 0;
        png_get_IHDR(r.m_png, r.m_info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
        if (!SizeAllowed(w, h, depth > 8 ? 8 : 4)) return apl::kIdErrTooLarge;
        const bool trns = png_get_valid(r.m_png, r.m_info, PNG_INFO_tRNS) != 0;
        m_page.width = static_cast<int>(w);
        m_page.height = static_cast<int>(h);
        m_page.bitsPerSample = depth > 8 ? 16 : 8;
        m_storedBits = std::max(1, depth * png_get_channels(r.m_png, r.m_info));
        m_interlaced = interlace != PNG_INTERLACE_NONE;
        switch (colour) {
            case PNG_COLOR_TYPE_GRAY: m_page.samplesPerPixel = trns ? 2 : 1; break;
            case PNG_COLOR_TYPE_GRAY_ALPHA: m_page.samplesPerPixel = 2; break;
            case PNG_COLOR_TYPE_PALETTE:
            case PNG_COLOR_TYPE_RGB: m_page.samplesPerPixel = trns ? 4 : 3; break;
            default: m_page.samplesPerPixel = 4; break;
        }
        m_page.flags = (colour & PNG_COLOR_MASK_COLOR) ? 0u : apl::kPageGrey;
        png_charp name = nullptr;
        int comp = 0;
        png_bytep prof = nullptr;
        png_uint_32 len = 0;
        if (png_get_iCCP(r.m_png, r.m_info, &name, &comp, &prof, &len) && prof && len) m_icc.assign(prof, prof + len);
        return 0;
    }

    int DecodeRows(PngRead& r, const apl::DecodeRequest& req, DibBuffer& out, std::uint32_t& flags) {
        png_read_info(r.m_png, r.m_info);
        const int depth = png_get_bit_depth(r.m_png, r.m_info);
        png_set_expand(r.m_png);   // palette -> RGB, low-bit grey -> 8 bits, tRNS -> alpha
        if (depth == 16) png_set_swap(r.m_png);
        const int passes = png_set_interlace_handling(r.m_png);
        png_read_update_info(r.m_png, r.m_info);
        const int channels = png_get_channels(r.m_png, r.m_info);
        const bool deep = png_get_bit_depth(r.m_png, r.m_info) == 16;
        SrcFormat src;
        switch (channels) {
            case 1: src = deep ? SrcFormat::Grey16 : SrcFormat::Grey8; break;
            case 2: src = deep ? SrcFormat::GreyA16 : SrcFormat::GreyA8; break;
            case 3: src = deep ? SrcFormat::Rgb16 : SrcFormat::Rgb8; break;
            default: src = deep ? SrcFormat::Rgba16 : SrcFormat::Rgba8; break;
        }
        const bool keepAlpha = (req.flags & apl::kRequestAlpha) != 0;
        const int w = m_page.width, h = m_page.height;
        int rc = out.Create(w, h, DibFormatFor(src, keepAlpha));
        if (rc) return rc;
        if (HasAlpha(src) && keepAlpha) flags |= apl::kResultAlpha;
        const std::size_t rowBytes = png_get_rowbytes(r.m_png, r.m_info);
        if (passes > 1) {
            if (static_cast<std::int64_t>(rowBytes) * h > kMaxPageBytes) return apl::kIdErrTooLarge;
            // Every byte is written by one of the passes before it is read.
            r.m_image.reset(new std::uint8_t[rowBytes * h]);
            for (int p = 0; p < passes; ++p)
                for (int y = 0; y < h; ++y) png_read_row(r.m_png, r.m_image.get() + rowBytes * y, nullptr);
            for (int y = 0; y < h; ++y) PutRow(out, y, r.m_image.get() + rowBytes * y, src, w);
        } else {
            r.m_row.assign(rowBytes, 0);
            for (int y = 0; y < h; ++y) {
                png_read_row(r.m_png, r.m_row.data(), nullptr);
                PutRow(out, y, r.m_row.data(), src, w);
                if ((y & 63) == 63 && !ReportProgress(&req, y + 1, h)) return apl::kIdErrCancelled;
            }
        }
        png_read_end(r.m_png, nullptr);
        return 0;
    }

    int StartRows(const apl::DecodeRequest& req, apl::DecodeInfo& info) {
        png_read_info(m_read->m_png, m_read->m_info);
        png_set_expand(m_read->m_png);
        png_read_update_info(m_read->m_png, m_read->m_info);
        const int channels = png_get_channels(m_read->m_png, m_read->m_info);
        m_src = channels == 1 ? SrcFormat::Grey8 : channels == 2 ? SrcFormat::GreyA8 : channels == 3 ? SrcFormat::Rgb8
                                                                                                      : SrcFormat::Rgba8;
        // Alpha is composited over white, as in the one-piece decode without the alpha flag.
        const DibFormat out = DibFormatFor(m_src, false);
        info.flags = apl::kDecodeRowsTopDown;
        info.width = m_page.width;
        info.height = m_page.height;
        info.bitsPerPixel = BitsOf(out);
        if (out == DibFormat::Grey8) {
            info.paletteCount = 256;
            for (int i = 0; i < 256; ++i)
                info.palette[i].rgbBlue = info.palette[i].rgbGreen = info.palette[i].rgbRed = static_cast<sys::BYTE>(i);
        }
        const int rows = std::min(apl::kStepRows, m_page.height);
        const int rc = m_rows.Create(m_page.width, rows, out);
        if (rc) return rc;
        m_line.assign(png_get_rowbytes(m_read->m_png, m_read->m_info), 0);
        m_done = 0;
        m_request = req;
        return 0;
    }

    int StepRows(apl::DecodeStep& step) {
        const int n = std::min(m_rows.Height(), m_page.height - m_done);
        // The step buffer is a small DIB whose rows are handed out top-down:
        // its bottom row in memory holds the first delivered row.
        for (int i = 0; i < n; ++i) {
            png_read_row(m_read->m_png, m_line.data(), nullptr);
            PutRow(m_rows, m_rows.Height() - 1 - i, m_line.data(), m_src, m_page.width);
        }
        step.rect = sys::RECT{0, m_done, m_page.width, m_done + n};
        step.rows = m_rows.Row(m_rows.Height() - 1);
        step.stride = m_rows.Stride();
        m_done += n;
        step.rowsDone = m_done;
        step.rowsTotal = m_page.height;
        step.overallDone = m_done;
        step.overallTotal = m_page.height;
        step.flags = m_done >= m_page.height ? apl::kStepLast : 0u;
        if (!ReportProgress(&m_request, m_done, m_page.height)) return apl::kIdErrCancelled;
        return 0;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    int m_storedBits = 8;        // bits a pixel as stored (before expansion)
    bool m_interlaced = false;
    // the libpng read of the running one-piece call
    std::unique_ptr<PngRead> m_work;
    // progressive state
    std::unique_ptr<PngRead> m_read;
    DibBuffer m_rows;
    std::vector<std::uint8_t> m_line;
    SrcFormat m_src = SrcFormat::Rgb8;
    int m_done = 0;
    apl::DecodeRequest m_request{};
};

}  // namespace

int ProbePng(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return apl::kIdErrNotRecognised;
    auto codec = std::make_unique<PngCodec>(data, size);
    int rc = codec->Init();
    if (rc) return rc;
    out = std::move(codec);
    return 0;
}

}  // namespace aplk
