#include "platform/plugins/common/jpeg_codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/plugins/common/error_jump.h"

namespace aplk {
namespace {

constexpr long kMaxJpegMemory = 1L << 30;
constexpr int kMaxScans = 1000;

struct ErrorMgr {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool truncated = false;
    int code = 0;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

void OnOutput(j_common_ptr) {}

struct ScanLimit {
    jpeg_progress_mgr pub;
};

void OnProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) ERREXIT(cinfo, JERR_NOT_COMPILED);
    }
}

// Every 8 x 8 block of a Huffman-coded stream costs at least one bit in the
// first scan that carries its component, so a page of more than 512 pixels
// a byte of the file cannot be there whole. Arithmetic coding has no such
// floor.
constexpr std::int64_t kHuffmanPixelsPerByte = 512;

}  // namespace

// One libjpeg decompressor over a memory block, with the row the CMYK
// conversion uses.
class JpegRead {
public:
    JpegRead(const std::uint8_t* data, std::size_t size) : m_size(size) {
        std::memset(&m_cinfo, 0, sizeof(m_cinfo));
        m_cinfo.err = jpeg_std_error(&m_err.pub);
        m_err.pub.error_exit = OnError;
        m_err.pub.emit_message = OnMessage;
        m_err.pub.output_message = OnOutput;
        jpeg_create_decompress(&m_cinfo);
        m_created = true;
        m_cinfo.mem->max_memory_to_use = kMaxJpegMemory;
        m_progress.pub.progress_monitor = OnProgress;
        m_cinfo.progress = &m_progress.pub;
        jpeg_mem_src(&m_cinfo, data, static_cast<unsigned long>(size));
    }
    ~JpegRead() {
        if (m_created) jpeg_destroy_decompress(&m_cinfo);
    }
    int Failure() const { return m_err.truncated ? apl::kIdErrTruncated : apl::kIdErrCorrupt; }

    jpeg_decompress_struct m_cinfo;
    ErrorMgr m_err;
    ScanLimit m_progress;
    bool m_created = false;
    std::size_t m_size;
    std::vector<std::uint8_t> m_cmykRow;
};

void JpegReadDeleter::operator()(JpegRead* r) const { delete r; }

namespace {

// Runs `body` over the reader in `slot` with libjpeg's error jump armed.
template <class Body>
int Run(JpegReadPtr& slot, Body body) {
    const int rc = CallWithErrorJump(slot->m_err.jump, body);
    return rc == kLibraryJumped ? slot->Failure() : rc;
}

// The functions below run with libjpeg's error jump armed: none of their
// locals has a destructor, and what they change lives in the reader or the
// codec.

// Reads the header; 0 or a code.
int ReadHeader(JpegRead& r) {
    jpeg_decompress_struct& cinfo = r.m_cinfo;
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || r.m_err.truncated) return apl::kIdErrTruncated;
    if (!SizeAllowed(cinfo.image_width, cinfo.image_height, 4)) return apl::kIdErrTooLarge;
    // A progressive stream keeps every coefficient in memory.
    if (cinfo.progressive_mode &&
        static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height * cinfo.num_components * 2 > kMaxJpegMemory)
        return apl::kIdErrTooLarge;
    if (cinfo.num_components != 1 && cinfo.num_components != 3 && cinfo.num_components != 4)
        return apl::kIdErrUnsupported;
    return 0;
}

// Whether the file holds enough bytes for the size its header declares.
bool HoldsItsPage(const jpeg_decompress_struct& c, std::size_t size) {
    return c.arith_code || DataCanFill(static_cast<std::int64_t>(c.image_width) * c.image_height,
                                       static_cast<std::int64_t>(size), kHuffmanPixelsPerByte);
}

int PickDenominator(int w, int h, int reqW, int reqH) {
    if (reqW <= 0 || reqH <= 0) return 1;
    for (int d : {8, 4, 2}) {
        if ((w + d - 1) / d >= reqW && (h + d - 1) / d >= reqH) return d;
    }
    return 1;
}

bool IsCmyk(const jpeg_decompress_struct& c) {
    return c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
}

// Sets up output colour space and scale; the caller then starts decompression.
void Configure(jpeg_decompress_struct& c, int reqW, int reqH) {
    c.scale_num = 1;
    c.scale_denom = static_cast<unsigned>(PickDenominator(c.image_width, c.image_height, reqW, reqH));
    if (c.num_components == 1) c.out_color_space = JCS_GRAYSCALE;
    else if (IsCmyk(c)) c.out_color_space = JCS_CMYK;
    else c.out_color_space = JCS_EXT_BGR;
    c.dct_method = JDCT_ISLOW;
}

// Converts a CMYK row (Adobe writes it inverted) into B,G,R.
void CmykToBgr(const std::uint8_t* src, std::uint8_t* dst, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        unsigned c = src[4 * x], m = src[4 * x + 1], y = src[4 * x + 2], k = src[4 * x + 3];
        if (!inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
        // With inverted samples, each channel is (255 - ink); multiply by (255 - black).
        dst[3 * x] = static_cast<std::uint8_t>((y * k + 127) / 255);
        dst[3 * x + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        dst[3 * x + 2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

int DecodeRows(JpegRead& d, int reqW, int reqH, const apl::DecodeRequest* progress, DibBuffer& out, bool& scaled) {
    jpeg_decompress_struct& c = d.m_cinfo;
    int rc = ReadHeader(d);
    if (rc) return rc;
    if (!HoldsItsPage(c, d.m_size)) return apl::kIdErrTruncated;
    Configure(c, reqW, reqH);
    const bool inverted = c.saw_Adobe_marker;
    if (!jpeg_start_decompress(&c)) return apl::kIdErrCorrupt;
    scaled = c.scale_denom > 1;
    const bool grey = c.output_components == 1;
    const bool cmyk = c.out_color_space == JCS_CMYK;
    rc = out.Create(static_cast<int>(c.output_width), static_cast<int>(c.output_height),
                    grey ? DibFormat::Grey8 : DibFormat::Bgr24);
    if (rc) return rc;
    if (cmyk) d.m_cmykRow.resize(static_cast<std::size_t>(c.output_width) * 4);
    const int total = static_cast<int>(c.output_height);
    while (static_cast<int>(c.output_scanline) < total) {
        const int y = static_cast<int>(c.output_scanline);
        JSAMPROW row = cmyk ? d.m_cmykRow.data() : out.Row(y);
        if (jpeg_read_scanlines(&c, &row, 1) != 1) return apl::kIdErrCorrupt;
        // Past the end of the data libjpeg makes up grey rows: stop at once.
        if (d.m_err.truncated) return apl::kIdErrTruncated;
        if (cmyk) CmykToBgr(d.m_cmykRow.data(), out.Row(y), static_cast<int>(c.output_width), inverted);
        if ((y & 63) == 63 && !ReportProgress(progress, y + 1, total)) return apl::kIdErrCancelled;
    }
    jpeg_finish_decompress(&c);
    if (d.m_err.truncated) return apl::kIdErrTruncated;
    return 0;
}

class JpegCodec final : public SinglePageCodec {
public:
    JpegCodec(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    int Init() {
        m_work.reset(new JpegRead(m_data, m_size));
        const int rc = Run(m_work, [this] { return ReadInfo(*m_work); });
        m_work.reset();
        return rc;
    }

    std::uint32_t FormatId() const override { return apl::FourCC("JPG"); }

    int Prepare(int, const apl::DecodeRequest&, std::int64_t& bytes) override {
        if (!m_holdsPage) return apl::kIdErrTruncated;
        bytes = PageBytes(m_page);
        if (m_progressive) bytes += static_cast<std::int64_t>(m_page.width) * m_page.height * m_page.samplesPerPixel * 2;
        return 0;
    }

    int Decode(int, const apl::DecodeRequest& req, DibBuffer& out, std::uint32_t& flags) override {
        const bool keep = (req.flags & apl::kRequestKeepSize) != 0;
        bool scaled = false;
        int rc = DecodeJpeg(m_data, m_size, keep ? 0 : req.width, keep ? 0 : req.height, &req, out, scaled, m_work);
        if (rc == 0 && scaled) flags |= apl::kResultScaled;
        return rc;
    }

    int Start(int, const apl::DecodeRequest& req, apl::DecodeInfo& info) override {
        Stop();
        m_dec.reset(new JpegRead(m_data, m_size));
        const int rc = Run(m_dec, [&] { return StartRows(req, info); });
        if (rc) m_dec.reset();
        return rc;
    }

    int Step(apl::DecodeStep& step) override {
        if (!m_dec) return apl::kIdErrNotStarted;
        const int rc = Run(m_dec, [&] { return StepRows(step); });
        if (rc && rc != apl::kIdErrCancelled && rc != apl::kIdErrBadArgument) m_dec.reset();
        return rc;
    }

    void Stop() override {
        m_dec.reset();
        m_rows.clear();
        m_rows.shrink_to_fit();
    }

private:
    int ReadInfo(JpegRead& d) {
        jpeg_save_markers(&d.m_cinfo, JPEG_APP0 + 2, 0xFFFF);
        const int rc = ReadHeader(d);
        if (rc) return rc;
        m_page.width = static_cast<int>(d.m_cinfo.image_width);
        m_page.height = static_cast<int>(d.m_cinfo.image_height);
        m_page.bitsPerSample = 8;
        m_page.samplesPerPixel = d.m_cinfo.num_components;
        m_page.flags = d.m_cinfo.num_components == 1 ? apl::kPageGrey : 0;
        m_progressive = d.m_cinfo.progressive_mode != 0;
        m_holdsPage = HoldsItsPage(d.m_cinfo, m_size);
        JOCTET* icc = nullptr;
        unsigned int iccLen = 0;
        if (jpeg_read_icc_profile(&d.m_cinfo, &icc, &iccLen) && icc) {
            // Copied into the codec before the block is freed: nothing in
            // between calls back into libjpeg.
            m_icc.assign(icc, icc + iccLen);
            std::free(icc);
        }
        return 0;
    }

    int StartRows(const apl::DecodeRequest& req, apl::DecodeInfo& info) {
        jpeg_decompress_struct& c = m_dec->m_cinfo;
        int rc = ReadHeader(*m_dec);
        if (rc) return rc;
        if (!HoldsItsPage(c, m_size)) return apl::kIdErrTruncated;
        const bool keep = (req.flags & apl::kRequestKeepSize) != 0;
        Configure(c, keep ? 0 : req.width, keep ? 0 : req.height);
        m_inverted = c.saw_Adobe_marker;
        if (!jpeg_start_decompress(&c)) return apl::kIdErrCorrupt;
        m_grey = c.output_components == 1;
        m_cmyk = c.out_color_space == JCS_CMYK;
        info.flags = apl::kDecodeRowsTopDown | (c.scale_denom > 1 ? apl::kDecodeBitA : 0u);
        info.width = static_cast<int>(c.output_width);
        info.height = static_cast<int>(c.output_height);
        info.bitsPerPixel = m_grey ? 8 : 24;
        if (m_grey) {
            info.paletteCount = 256;
            for (int i = 0; i < 256; ++i) {
                info.palette[i].rgbBlue = info.palette[i].rgbGreen = info.palette[i].rgbRed = static_cast<sys::BYTE>(i);
            }
        }
        m_stride = ((info.width * info.bitsPerPixel + 31) / 32) * 4;
        m_rows.assign(static_cast<std::size_t>(m_stride) * apl::kStepRows, 0);
        if (m_cmyk) m_dec->m_cmykRow.assign(static_cast<std::size_t>(info.width) * 4, 0);
        m_request = req;
        return 0;
    }

    int StepRows(apl::DecodeStep& step) {
        jpeg_decompress_struct& c = m_dec->m_cinfo;
        const int first = static_cast<int>(c.output_scanline);
        const int total = static_cast<int>(c.output_height);
        if (first >= total) return apl::kIdErrBadArgument;
        int n = 0;
        while (n < apl::kStepRows && static_cast<int>(c.output_scanline) < total) {
            std::uint8_t* dst = m_rows.data() + static_cast<std::size_t>(n) * m_stride;
            JSAMPROW row = m_cmyk ? m_dec->m_cmykRow.data() : dst;
            if (jpeg_read_scanlines(&c, &row, 1) != 1) return apl::kIdErrCorrupt;
            if (m_dec->m_err.truncated) return apl::kIdErrTruncated;
            if (m_cmyk) CmykToBgr(m_dec->m_cmykRow.data(), dst, static_cast<int>(c.output_width), m_inverted);
            ++n;
        }
        const int done = first + n;
        step.rect = sys::RECT{0, first, static_cast<sys::LONG>(c.output_width), done};
        step.rows = m_rows.data();
        step.rowsDone = done;
        step.rowsTotal = total;
        step.overallDone = done;
        step.overallTotal = total;
        step.stride = m_stride;
        step.flags = done >= total ? apl::kStepLast : 0u;
        if (done >= total) jpeg_finish_decompress(&c);
        if (!ReportProgress(&m_request, done, total)) return apl::kIdErrCancelled;
        return 0;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    bool m_progressive = false;
    bool m_holdsPage = true;
    // the libjpeg state of the running one-piece call
    JpegReadPtr m_work;
    // progressive state
    JpegReadPtr m_dec;
    std::vector<std::uint8_t> m_rows;
    int m_stride = 0;
    bool m_grey = false, m_cmyk = false, m_inverted = false;
    apl::DecodeRequest m_request{};
};

}  // namespace

int DecodeJpeg(const std::uint8_t* data, std::size_t size, int reqW, int reqH, const apl::DecodeRequest* progress,
               DibBuffer& out, bool& scaled, JpegReadPtr& work) {
    work.reset(new JpegRead(data, size));
    const int rc = Run(work, [&] { return DecodeRows(*work, reqW, reqH, progress, out, scaled); });
    work.reset();
    return rc;
}

int ProbeJpeg(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out) {
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return apl::kIdErrNotRecognised;
    auto codec = std::make_unique<JpegCodec>(data, size);
    int rc = codec->Init();
    if (rc) return rc;
    out = std::move(codec);
    return 0;
}

}  // namespace aplk
