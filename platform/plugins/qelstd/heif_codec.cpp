#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <libheif/heif.h>

#include "platform/plugins/qelstd/codecs.h"

namespace aplk {
namespace {

int HeifCode(const heif_error& e) {
    switch (e.code) {
        case heif_error_Ok: return 0;
        case heif_error_Invalid_input:
            return e.subcode == heif_suberror_End_of_data ? apl::kIdErrTruncated : apl::kIdErrCorrupt;
        case heif_error_Unsupported_filetype:
        case heif_error_Unsupported_feature:
        case heif_error_Decoder_plugin_error: return apl::kIdErrUnsupported;
        case heif_error_Memory_allocation_error: return apl::kIdErrNoMemory;
        default: return apl::kIdErrCorrupt;
    }
}

// libheif's own size limit, applied to every image item of a file (grid
// tiles included), not only to the picture we are asked for: the largest
// picture any level of HEVC or AV1 codes is 16888 or 16384 pixels a side.
constexpr int kHeifMaxSide = 16384;

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

// libheif registers its codecs (starting libde265, which allocates its
// tables) when it is loaded, and never undoes that when it is unloaded: going
// with this plug-in, it would strand them at every unload. So the library
// this plug-in brought in stays for the life of the process.
bool KeepHeifLoaded() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&heif_get_version), &info) || !info.dli_fname) return false;
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
[[maybe_unused]] const bool g_heifKept = KeepHeifLoaded();

class HeifCodec final : public Codec {
public:
    HeifCodec(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    ~HeifCodec() override {
        if (m_handle) heif_image_handle_release(m_handle);
        if (m_ctx) heif_context_free(m_ctx);
    }

    int Init() {
        InitOnce();
        const heif_brand2 brand = heif_read_main_brand(m_data, static_cast<int>(std::min<std::size_t>(m_size, 64)));
        m_avif = brand == heif_fourcc('a', 'v', 'i', 'f') || brand == heif_fourcc('a', 'v', 'i', 's');
        m_ctx = heif_context_alloc();
        if (!m_ctx) return apl::kIdErrNoMemory;
        heif_context_set_maximum_image_size_limit(m_ctx, kHeifMaxSide);
        int rc = HeifCode(heif_context_read_from_memory_without_copy(m_ctx, m_data, m_size, nullptr));
        if (rc) return rc;
        rc = HeifCode(heif_context_get_primary_image_handle(m_ctx, &m_handle));
        if (rc) return rc;
        m_width = heif_image_handle_get_width(m_handle);
        m_height = heif_image_handle_get_height(m_handle);
        m_alpha = heif_image_handle_has_alpha_channel(m_handle) != 0;
        m_bits = heif_image_handle_get_luma_bits_per_pixel(m_handle);
        if (!SizeAllowed(m_width, m_height, m_bits > 8 ? 8 : 4)) return apl::kIdErrTooLarge;
        const std::size_t n = heif_image_handle_get_raw_color_profile_size(m_handle);
        if (n > 0 && n < (64u << 20)) {
            m_icc.resize(n);
            if (heif_image_handle_get_raw_color_profile(m_handle, m_icc.data()).code != heif_error_Ok) m_icc.clear();
        }
        return 0;
    }

    std::uint32_t FormatId() const override { return apl::FourCC(m_avif ? "AVIF" : "HEIF"); }
    int PageCount() const override { return 1; }
    std::vector<std::uint8_t> IccProfile() override { return m_icc; }
    // libheif applies the file's rotation and mirroring while decoding.
    int IsAutoRotated() override { return 0; }

    // A coded picture of a few hundred bytes can stand for millions of pixels
    // (one flat colour), so no size is refused for its file's length. The
    // decode holds the decoded planes, libheif's RGB picture and the page.
    int Prepare(int index, const apl::DecodeRequest&, std::int64_t& bytes) override {
        if (index != 0) return apl::kIdErrBadPage;
        bytes = static_cast<std::int64_t>(m_width) * m_height * (m_bits > 8 ? 22 : 11);
        return 0;
    }

    int GetPage(int index, PageDesc& out) override {
        if (index != 0) return apl::kIdErrBadPage;
        out = PageDesc{};
        out.width = m_width;
        out.height = m_height;
        out.bitsPerSample = m_bits > 8 ? 16 : 8;
        out.samplesPerPixel = m_alpha ? 4 : 3;
        return 0;
    }

    int Decode(int, const apl::DecodeRequest& req, DibBuffer& out, std::uint32_t& flags) override {
        const bool keep = (req.flags & apl::kRequestKeepSize) != 0;
        if (!keep && req.width > 0 && req.height > 0) {
            // A small request is served by the smallest stored thumbnail that covers it.
            heif_image_handle* thumb = SmallestThumbnailCovering(req.width, req.height);
            if (thumb) {
                const int rc = DecodeHandle(thumb, req, out, flags);
                heif_image_handle_release(thumb);
                if (rc == 0) {
                    flags |= apl::kResultScaled;
                    return 0;
                }
            }
        }
        return DecodeHandle(m_handle, req, out, flags);
    }

private:
    heif_image_handle* SmallestThumbnailCovering(int w, int h) {
        const int n = heif_image_handle_get_number_of_thumbnails(m_handle);
        if (n <= 0 || n > 64) return nullptr;
        std::vector<heif_item_id> ids(static_cast<std::size_t>(n));
        const int got = heif_image_handle_get_list_of_thumbnail_IDs(m_handle, ids.data(), n);
        heif_image_handle* best = nullptr;
        std::int64_t bestArea = 0;
        for (int i = 0; i < got; ++i) {
            heif_image_handle* t = nullptr;
            if (heif_image_handle_get_thumbnail(m_handle, ids[i], &t).code != heif_error_Ok || !t) continue;
            const int tw = heif_image_handle_get_width(t), th = heif_image_handle_get_height(t);
            const std::int64_t area = static_cast<std::int64_t>(tw) * th;
            // The thumbnail must keep the picture's shape and alpha to stand in for it.
            const bool fits = tw >= w && th >= h && SizeAllowed(tw, th, 8) &&
                              std::abs(static_cast<std::int64_t>(tw) * m_height - static_cast<std::int64_t>(th) * m_width) <=
                                  std::max(m_width, m_height) &&
                              (heif_image_handle_has_alpha_channel(t) != 0) == m_alpha;
            if (fits && (!best || area < bestArea)) {
                if (best) heif_image_handle_release(best);
                best = t;
                bestArea = area;
            } else {
                heif_image_handle_release(t);
            }
        }
        return best;
    }

    int DecodeHandle(heif_image_handle* handle, const apl::DecodeRequest& req, DibBuffer& out, std::uint32_t& flags) {
        const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
        const heif_chroma chroma = deep ? (m_alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                        : (m_alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
        heif_image* img = nullptr;
        int rc = HeifCode(heif_decode_image(handle, &img, heif_colorspace_RGB, chroma, nullptr));
        if (rc) return rc;
        int stride = 0;
        const std::uint8_t* p = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
        const int w = heif_image_get_width(img, heif_channel_interleaved);
        const int h = heif_image_get_height(img, heif_channel_interleaved);
        const int planeBits = heif_image_get_bits_per_pixel_range(img, heif_channel_interleaved);
        if (!p || !SizeAllowed(w, h, deep ? 8 : 4)) {
            heif_image_release(img);
            return apl::kIdErrCorrupt;
        }
        const SrcFormat src = deep ? (m_alpha ? SrcFormat::Rgba16 : SrcFormat::Rgb16)
                                   : (m_alpha ? SrcFormat::Rgba8 : SrcFormat::Rgb8);
        const bool keepAlpha = (req.flags & apl::kRequestAlpha) != 0;
        rc = out.Create(w, h, DibFormatFor(src, keepAlpha));
        if (rc == 0) {
            if (m_alpha && keepAlpha) flags |= apl::kResultAlpha;
            std::vector<std::uint16_t>& row = m_row;
            const int channels = m_alpha ? 4 : 3;
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* s = p + static_cast<std::size_t>(y) * stride;
                if (deep && planeBits > 0 && planeBits < 16) {
                    // Samples of 10 or 12 bits are spread over the 16-bit range.
                    row.resize(static_cast<std::size_t>(w) * channels);
                    const auto* s16 = reinterpret_cast<const std::uint16_t*>(s);
                    const unsigned max = (1u << planeBits) - 1;
                    for (std::size_t i = 0; i < row.size(); ++i)
                        row[i] = static_cast<std::uint16_t>((std::min<unsigned>(s16[i], max) * 65535u + max / 2) / max);
                    PutRow(out, y, row.data(), src, w);
                } else {
                    PutRow(out, y, s, src, w);
                }
            }
        }
        heif_image_release(img);
        return rc;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    heif_context* m_ctx = nullptr;
    heif_image_handle* m_handle = nullptr;
    int m_width = 0, m_height = 0, m_bits = 8;
    bool m_alpha = false, m_avif = false;
    std::vector<std::uint8_t> m_icc;
    std::vector<std::uint16_t> m_row;   // a row of the running decode, spread to 16 bits
};

}  // namespace

int ProbeHeif(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out) {
    if (size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0) return apl::kIdErrNotRecognised;
    const heif_filetype_result t = heif_check_filetype(data, static_cast<int>(std::min<std::size_t>(size, 64)));
    if (t == heif_filetype_no || t == heif_filetype_yes_unsupported) return apl::kIdErrNotRecognised;
    auto codec = std::make_unique<HeifCodec>(data, size);
    int rc = codec->Init();
    if (rc) return rc;
    out = std::move(codec);
    return 0;
}

}  // namespace aplk
