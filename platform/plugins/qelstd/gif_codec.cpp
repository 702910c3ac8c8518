#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "platform/plugins/qelstd/codecs.h"

namespace aplk {
namespace {

constexpr int kMaxFrames = 100000;

struct MemReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

int ReadFn(GifFileType* gif, GifByteType* buf, int n) {
    auto* r = static_cast<MemReader*>(gif->UserData);
    if (n <= 0) return 0;
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), r->size - r->pos);
    std::memcpy(buf, r->data + r->pos, k);
    r->pos += k;
    return static_cast<int>(k);
}

// One giflib reader over the memory block.
class GifRead {
public:
    GifRead(const std::uint8_t* data, std::size_t size) : m_reader{data, size} {
        int err = 0;
        m_gif = DGifOpen(&m_reader, ReadFn, &err);
    }
    ~GifRead() {
        int err = 0;
        if (m_gif) DGifCloseFile(m_gif, &err);
    }
    GifFileType* m_gif = nullptr;
    MemReader m_reader;
};

struct Frame {
    int left, top, width, height;
    bool interlaced;
    int disposal;
    int transparent;   // colour index or -1
    int delayMs;
};

// An LZW code of up to 12 bits stands for at most 4096 pixels: a frame
// cannot come out of fewer bytes of image data than its pixels need at that
// rate, nor a canvas out of a file that small.
constexpr std::int64_t kLzwPixelsPerByte = 4096;

// Skips the image data of the current frame without decoding it; adds the
// bytes of its data blocks to `bytes`.
bool SkipImage(GifFileType* gif, std::int64_t* bytes = nullptr) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
    while (block) {
        if (bytes) *bytes += block[0];
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

bool ReadGcb(GifFileType* gif, GifByteType* ext, GraphicsControlBlock& gcb) {
    // ext[0] is the block length; DGifExtensionToGCB expects the payload.
    return ext && ext[0] >= 4 && DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK && gif;
}

class GifCodec final : public Codec {
public:
    GifCodec(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // Walks the file's records once, noting every complete frame.
    int Init() {
        GifRead r(m_data, m_size);
        GifFileType* gif = r.m_gif;
        if (!gif) return m_size < 13 ? apl::kIdErrTruncated : apl::kIdErrCorrupt;
        m_width = gif->SWidth;
        m_height = gif->SHeight;
        if (!SizeAllowed(m_width, m_height, 4)) return apl::kIdErrTooLarge;
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        bool truncated = false;
        for (bool done = false; !done;) {
            GifRecordType type;
            if (DGifGetRecordType(gif, &type) == GIF_ERROR) { truncated = true; break; }
            switch (type) {
                case IMAGE_DESC_RECORD_TYPE: {
                    if (DGifGetImageDesc(gif) == GIF_ERROR) { truncated = true; done = true; break; }
                    Frame f{gif->Image.Left, gif->Image.Top, gif->Image.Width, gif->Image.Height,
                            gif->Image.Interlace, gcb.DisposalMode, gcb.TransparentColor, gcb.DelayTime * 10};
                    std::int64_t data = 0;
                    if (!SkipImage(gif, &data)) { truncated = true; done = true; break; }
                    if (!DataCanFill(static_cast<std::int64_t>(f.width) * f.height, data, kLzwPixelsPerByte)) {
                        truncated = true;  // too little data for the frame: it ends the frames
                        done = true;
                        break;
                    }
                    if (f.width > 0 && f.height > 0 && SizeAllowed(f.width, f.height, 1)) {
                        if (f.transparent >= 0) m_anyTransparent = true;
                        m_frames.push_back(f);
                    }
                    gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
                    if (static_cast<int>(m_frames.size()) >= kMaxFrames) done = true;
                    break;
                }
                case EXTENSION_RECORD_TYPE: {
                    int code = 0;
                    GifByteType* ext = nullptr;
                    if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) { truncated = true; done = true; break; }
                    if (code == GRAPHICS_EXT_FUNC_CODE) ReadGcb(gif, ext, gcb);
                    while (ext) {
                        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) { truncated = true; done = true; break; }
                    }
                    break;
                }
                case TERMINATE_RECORD_TYPE: done = true; break;
                default: done = true; break;
            }
        }
        // A file cut short keeps the frames that arrived whole.
        if (m_frames.empty()) return truncated ? apl::kIdErrTruncated : apl::kIdErrCorrupt;
        return 0;
    }

    std::uint32_t FormatId() const override { return apl::FourCC("GIF"); }
    int PageCount() const override { return static_cast<int>(m_frames.size()); }
    std::uint32_t ImageFlags() const override { return m_frames.size() > 1 ? apl::kImageAnimated : 0u; }

    int GetPage(int index, PageDesc& out) override {
        if (index < 0 || index >= PageCount()) return apl::kIdErrBadPage;
        out = PageDesc{};
        out.width = m_width;
        out.height = m_height;
        out.bitsPerSample = 8;
        out.samplesPerPixel = m_anyTransparent ? 4 : 3;
        out.frameDelay = m_frames[index].delayMs;
        return 0;
    }

    int Prepare(int index, const apl::DecodeRequest&, std::int64_t& bytes) override {
        if (index < 0 || index >= PageCount()) return apl::kIdErrBadPage;
        const std::int64_t pixels = static_cast<std::int64_t>(m_width) * m_height;
        if (!DataCanFill(pixels, static_cast<std::int64_t>(m_size), kLzwPixelsPerByte)) return apl::kIdErrTruncated;
        bytes = pixels * 4 * 3;  // the canvas, the canvas a frame restores, the page
        return 0;
    }

    int Decode(int index, const apl::DecodeRequest& req, DibBuffer& out, std::uint32_t& flags) override {
        int rc = Compose(index);
        if (rc) return rc;
        const bool keepAlpha = (req.flags & apl::kRequestAlpha) != 0 && m_anyTransparent;
        rc = out.Create(m_width, m_height, keepAlpha ? DibFormat::Bgra32 : DibFormat::Bgr24);
        if (rc) return rc;
        if (keepAlpha) flags |= apl::kResultAlpha;
        for (int y = 0; y < m_height; ++y)
            PutRow(out, y, m_canvas.data() + static_cast<std::size_t>(y) * m_width * 4, SrcFormat::Rgba8, m_width);
        return 0;
    }

private:
    // Brings m_canvas to the composed picture of frame `index`. Frames are
    // read in order by a reader kept open between calls, so decoding an
    // animation frame after frame reads the file once; going back starts over.
    int Compose(int index) {
        if (index == m_composed) return 0;
        if (m_reader && m_composed >= 0 && index == m_composed + 1) {
            Dispose(m_frames[m_composed]);
        } else {
            m_canvas.assign(static_cast<std::size_t>(m_width) * m_height * 4, 0);
            m_reader = std::make_unique<GifRead>(m_data, m_size);
            m_next = 0;
            if (!m_reader->m_gif) {
                m_reader.reset();
                return apl::kIdErrCorrupt;
            }
        }
        m_composed = -1;
        const int rc = DrawFrames(index);
        if (rc) {
            m_reader.reset();
            return rc;
        }
        m_composed = index;
        return 0;
    }

    // Reads and draws frames m_next .. index over the canvas.
    int DrawFrames(int index) {
        GifFileType* gif = m_reader->m_gif;
        std::vector<GifPixelType>& line = m_line;
        while (m_next <= index) {
            GifRecordType type;
            if (DGifGetRecordType(gif, &type) == GIF_ERROR) return apl::kIdErrTruncated;
            if (type == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* ext = nullptr;
                if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return apl::kIdErrTruncated;
                while (ext)
                    if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return apl::kIdErrTruncated;
                continue;
            }
            if (type != IMAGE_DESC_RECORD_TYPE) return apl::kIdErrCorrupt;
            if (DGifGetImageDesc(gif) == GIF_ERROR) return apl::kIdErrTruncated;
            if (gif->Image.Width <= 0 || gif->Image.Height <= 0 || !SizeAllowed(gif->Image.Width, gif->Image.Height, 1)) {
                if (!SkipImage(gif)) return apl::kIdErrTruncated;
                continue;   // frames left out at open are left out here too
            }
            const Frame& f = m_frames[m_next];
            if (f.disposal == DISPOSE_PREVIOUS) m_previous = m_canvas;
            const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
            line.assign(static_cast<std::size_t>(f.width), 0);
            static const int kOffsets[] = {0, 4, 2, 1}, kSteps[] = {8, 8, 4, 2};
            const int passes = f.interlaced ? 4 : 1;
            for (int p = 0; p < passes; ++p) {
                const int first = f.interlaced ? kOffsets[p] : 0, step = f.interlaced ? kSteps[p] : 1;
                for (int y = first; y < f.height; y += step) {
                    if (DGifGetLine(gif, line.data(), f.width) == GIF_ERROR) return apl::kIdErrTruncated;
                    DrawLine(f, map, y, line);
                }
            }
            // The disposal of a frame applies before the next one is drawn.
            if (m_next < index) Dispose(f);
            ++m_next;
        }
        return 0;
    }

    void DrawLine(const Frame& f, const ColorMapObject* map, int y, const std::vector<GifPixelType>& line) {
        const int cy = f.top + y;
        if (cy < 0 || cy >= m_height) return;
        std::uint8_t* row = m_canvas.data() + static_cast<std::size_t>(cy) * m_width * 4;
        for (int x = 0; x < f.width; ++x) {
            const int cx = f.left + x;
            if (cx < 0 || cx >= m_width) continue;
            const int idx = line[x];
            if (idx == f.transparent) continue;
            std::uint8_t* px = row + static_cast<std::size_t>(cx) * 4;
            if (map && idx < map->ColorCount) {
                px[0] = map->Colors[idx].Red;
                px[1] = map->Colors[idx].Green;
                px[2] = map->Colors[idx].Blue;
            } else {
                px[0] = px[1] = px[2] = 0;
            }
            px[3] = 255;
        }
    }

    // Applies the disposal of a drawn frame to the canvas.
    void Dispose(const Frame& f) {
        if (f.disposal == DISPOSE_BACKGROUND) {
            for (int y = std::max(0, f.top); y < std::min(m_height, f.top + f.height); ++y) {
                const int x0 = std::max(0, f.left), x1 = std::min(m_width, f.left + f.width);
                if (x1 > x0)
                    std::memset(m_canvas.data() + (static_cast<std::size_t>(y) * m_width + x0) * 4, 0,
                                static_cast<std::size_t>(x1 - x0) * 4);
            }
        } else if (f.disposal == DISPOSE_PREVIOUS && m_previous.size() == m_canvas.size()) {
            m_canvas = m_previous;
        }
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    int m_width = 0, m_height = 0;
    bool m_anyTransparent = false;
    std::vector<Frame> m_frames;
    std::vector<std::uint8_t> m_canvas, m_previous;
    int m_composed = -1;                  // frame the canvas shows, -1 none
    std::unique_ptr<GifRead> m_reader;    // positioned before frame m_next
    int m_next = 0;
    std::vector<GifPixelType> m_line;     // the frame row being drawn
};

}  // namespace

int ProbeGif(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out) {
    if (size < 6 || std::memcmp(data, "GIF8", 4) != 0) return apl::kIdErrNotRecognised;
    auto codec = std::make_unique<GifCodec>(data, size);
    int rc = codec->Init();
    if (rc) return rc;
    out = std::move(codec);
    return 0;
}

}  // namespace aplk
