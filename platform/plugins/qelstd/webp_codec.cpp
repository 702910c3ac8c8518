#include <cstring>
#include <memory>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "platform/plugins/qelstd/codecs.h"

namespace aplk {
namespace {

constexpr int kMaxFrames = 100000;

int StatusCode(VP8StatusCode s) {
    switch (s) {
        case VP8_STATUS_OK: return 0;
        case VP8_STATUS_NOT_ENOUGH_DATA: return apl::kIdErrTruncated;
        case VP8_STATUS_OUT_OF_MEMORY: return apl::kIdErrNoMemory;
        case VP8_STATUS_UNSUPPORTED_FEATURE: return apl::kIdErrUnsupported;
        case VP8_STATUS_USER_ABORT: return apl::kIdErrCancelled;
        default: return apl::kIdErrCorrupt;
    }
}

class WebpCodec final : public Codec {
public:
    WebpCodec(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    ~WebpCodec() override {
        if (m_anim) WebPAnimDecoderDelete(m_anim);
    }

    int Init() {
        WebPBitstreamFeatures f;
        int rc = StatusCode(WebPGetFeatures(m_data, m_size, &f));
        if (rc) return rc;
        m_hasAlpha = f.has_alpha != 0;
        WebPData wd{m_data, m_size};
        WebPDemuxer* demux = WebPDemux(&wd);
        if (!demux) return apl::kIdErrTruncated;
        m_width = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
        m_height = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
        const int frames = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
        m_animated = f.has_animation != 0;
        if (!SizeAllowed(m_width, m_height, 4) || frames > kMaxFrames) {
            WebPDemuxDelete(demux);
            return apl::kIdErrTooLarge;
        }
        WebPIterator it;
        if (WebPDemuxGetFrame(demux, 1, &it)) {
            do {
                m_delays.push_back(it.duration);
                if (it.has_alpha) m_hasAlpha = true;
            } while (WebPDemuxNextFrame(&it));
            WebPDemuxReleaseIterator(&it);
        }
        WebPDemuxDelete(demux);
        if (m_delays.empty()) return apl::kIdErrCorrupt;
        if (!m_animated) m_delays.resize(1, 0);
        ICC();
        return 0;
    }

    std::uint32_t FormatId() const override { return apl::FourCC("WEBP"); }
    int PageCount() const override { return static_cast<int>(m_delays.size()); }
    std::uint32_t ImageFlags() const override { return m_delays.size() > 1 ? apl::kImageAnimated : 0u; }
    std::vector<std::uint8_t> IccProfile() override { return m_icc; }

    int GetPage(int index, PageDesc& out) override {
        if (index < 0 || index >= PageCount()) return apl::kIdErrBadPage;
        out = PageDesc{};
        out.width = m_width;
        out.height = m_height;
        out.bitsPerSample = 8;
        out.samplesPerPixel = m_hasAlpha ? 4 : 3;
        out.frameDelay = m_animated ? m_delays[index] : 0;
        return 0;
    }

    // Lossless WebP codes a pixel in as little as no bit at all: no size can
    // be refused for its file's length. The decode's memory counts the page,
    // the decoder's own picture and, with alpha or animation, a second one.
    int Prepare(int index, const apl::DecodeRequest&, std::int64_t& bytes) override {
        if (index < 0 || index >= PageCount()) return apl::kIdErrBadPage;
        bytes = static_cast<std::int64_t>(m_width) * m_height * 4 * 3;
        return 0;
    }

    int Decode(int index, const apl::DecodeRequest& req, DibBuffer& out, std::uint32_t& flags) override {
        const bool keepAlpha = (req.flags & apl::kRequestAlpha) != 0 && m_hasAlpha;
        if (m_animated) return DecodeFrame(index, keepAlpha, out, flags);
        // A smaller request is decoded straight to its size (the decoder's
        // rescaler averages the pixels it drops).
        int w = m_width, h = m_height;
        const bool keep = (req.flags & apl::kRequestKeepSize) != 0;
        if (!keep && req.width > 0 && req.height > 0 && req.width < m_width && req.height < m_height) {
            w = req.width;
            h = req.height;
        }
        WebPDecoderConfig cfg;
        if (!WebPInitDecoderConfig(&cfg)) return apl::kIdErrUnsupported;
        if (w != m_width || h != m_height) {
            cfg.options.use_scaling = 1;
            cfg.options.scaled_width = w;
            cfg.options.scaled_height = h;
        }
        int rc = out.Create(w, h, keepAlpha ? DibFormat::Bgra32 : DibFormat::Bgr24);
        if (rc) return rc;
        cfg.output.is_external_memory = 1;
        if (!m_hasAlpha) {
            // Straight into the DIB: B,G,R rows, flipped to bottom-up.
            cfg.options.flip = 1;
            cfg.output.colorspace = MODE_BGR;
            cfg.output.u.RGBA.rgba = out.Row(h - 1);
            cfg.output.u.RGBA.stride = out.Stride();
            cfg.output.u.RGBA.size = static_cast<std::size_t>(out.Stride()) * h;
        } else {
            // Not cleared: the decoder writes every pixel of a decode that succeeds.
            const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
            m_rgba.reset(new std::uint8_t[bytes]);
            cfg.output.colorspace = MODE_RGBA;
            cfg.output.u.RGBA.rgba = m_rgba.get();
            cfg.output.u.RGBA.stride = w * 4;
            cfg.output.u.RGBA.size = bytes;
        }
        rc = StatusCode(WebPDecode(m_data, m_size, &cfg));
        WebPFreeDecBuffer(&cfg.output);
        if (rc == 0 && m_hasAlpha) {
            for (int y = 0; y < h; ++y) PutRow(out, y, m_rgba.get() + static_cast<std::size_t>(y) * w * 4, SrcFormat::Rgba8, w);
            if (keepAlpha) flags |= apl::kResultAlpha;
        }
        m_rgba.reset();
        if (rc) return rc;
        if (w != m_width || h != m_height) flags |= apl::kResultScaled;
        return 0;
    }

private:
    void ICC() {
        WebPData wd{m_data, m_size};
        WebPDemuxer* demux = WebPDemux(&wd);
        if (!demux) return;
        WebPChunkIterator ci;
        if (WebPDemuxGetChunk(demux, "ICCP", 1, &ci)) {
            m_icc.assign(ci.chunk.bytes, ci.chunk.bytes + ci.chunk.size);
            WebPDemuxReleaseChunkIterator(&ci);
        }
        WebPDemuxDelete(demux);
    }

    // Animation frames come composed from the animation decoder, in order;
    // asking for an earlier frame starts it again.
    int DecodeFrame(int index, bool keepAlpha, DibBuffer& out, std::uint32_t& flags) {
        if (!m_anim || index < m_next) {
            if (m_anim) WebPAnimDecoderDelete(m_anim);
            WebPAnimDecoderOptions opt;
            if (!WebPAnimDecoderOptionsInit(&opt)) return apl::kIdErrUnsupported;
            opt.color_mode = MODE_RGBA;
            opt.use_threads = 0;
            WebPData wd{m_data, m_size};
            m_anim = WebPAnimDecoderNew(&wd, &opt);
            m_next = 0;
            if (!m_anim) return apl::kIdErrCorrupt;
        }
        std::uint8_t* buf = nullptr;
        int ts = 0;
        while (m_next <= index) {
            if (!WebPAnimDecoderHasMoreFrames(m_anim) || !WebPAnimDecoderGetNext(m_anim, &buf, &ts)) {
                WebPAnimDecoderDelete(m_anim);
                m_anim = nullptr;
                return apl::kIdErrCorrupt;
            }
            ++m_next;
        }
        int rc = out.Create(m_width, m_height, keepAlpha ? DibFormat::Bgra32 : DibFormat::Bgr24);
        if (rc) return rc;
        if (keepAlpha) flags |= apl::kResultAlpha;
        for (int y = 0; y < m_height; ++y)
            PutRow(out, y, buf + static_cast<std::size_t>(y) * m_width * 4, SrcFormat::Rgba8, m_width);
        return 0;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    int m_width = 0, m_height = 0;
    bool m_hasAlpha = false, m_animated = false;
    std::vector<int> m_delays;
    std::vector<std::uint8_t> m_icc;
    WebPAnimDecoder* m_anim = nullptr;
    int m_next = 0;   // index of the frame the animation decoder gives next
    std::unique_ptr<std::uint8_t[]> m_rgba;   // a still picture with alpha, while it decodes
};

}  // namespace

int ProbeWebp(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0)
        return apl::kIdErrNotRecognised;
    auto codec = std::make_unique<WebpCodec>(data, size);
    int rc = codec->Init();
    if (rc) return rc;
    out = std::move(codec);
    return 0;
}

}  // namespace aplk
