#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/plugins/qelstd/codecs.h"

namespace aplk {
namespace {

std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Extracts a masked channel scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    void Set(std::uint32_t m) {
        mask = m;
        shift = 0;
        bits = 0;
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    std::uint8_t Get(std::uint32_t v) const {
        if (!mask) return 255;
        const std::uint32_t c = (v & mask) >> shift;
        if (bits >= 8) return static_cast<std::uint8_t>(c >> (bits - 8));
        const std::uint32_t max = (1u << bits) - 1;
        return static_cast<std::uint8_t>((c * 255 + max / 2) / max);
    }
};

class BmpCodec final : public Codec {
public:
    BmpCodec(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    int Init() {
        if (m_size < 14 + 12) return apl::kIdErrTruncated;
        const std::uint32_t offBits = U32(m_data + 10);
        const std::uint32_t hsize = U32(m_data + 14);
        if (hsize != 12 && hsize != 40 && hsize != 52 && hsize != 56 && hsize != 64 && hsize != 108 && hsize != 124)
            return apl::kIdErrUnsupported;
        if (m_size < 14 + hsize) return apl::kIdErrTruncated;
        const std::uint8_t* h = m_data + 14;
        std::int64_t w, ht;
        if (hsize == 12) {
            w = U16(h + 4);
            ht = static_cast<std::int16_t>(U16(h + 6));
            m_bpp = U16(h + 10);
            m_compression = 0;
        } else {
            w = static_cast<std::int32_t>(U32(h + 4));
            ht = static_cast<std::int32_t>(U32(h + 8));
            m_bpp = U16(h + 14);
            m_compression = U32(h + 16);
            m_colours = U32(h + 32);
        }
        m_topDown = ht < 0;
        if (ht < 0) ht = -ht;
        if (!SizeAllowed(w, ht, 4)) return apl::kIdErrTooLarge;
        m_width = static_cast<int>(w);
        m_height = static_cast<int>(ht);
        const bool bitfields = m_compression == 3 || m_compression == 6;
        if (m_compression == 1 && m_bpp != 8) return apl::kIdErrCorrupt;
        if (m_compression == 2 && m_bpp != 4) return apl::kIdErrCorrupt;
        if (m_compression > 3 && m_compression != 6) return apl::kIdErrUnsupported;
        if (bitfields && m_bpp != 16 && m_bpp != 32) return apl::kIdErrCorrupt;
        if (m_bpp != 1 && m_bpp != 4 && m_bpp != 8 && m_bpp != 16 && m_bpp != 24 && m_bpp != 32)
            return apl::kIdErrUnsupported;
        // Colour masks: in the header (V2 and later), or right behind a 40-byte header.
        if (bitfields) {
            const std::uint8_t* masks = hsize >= 52 ? h + 40 : h + hsize;
            const int count = m_compression == 6 ? 4 : 3;
            if (static_cast<std::size_t>(masks - m_data) + 4 * count > m_size) return apl::kIdErrTruncated;
            m_r.Set(U32(masks));
            m_g.Set(U32(masks + 4));
            m_b.Set(U32(masks + 8));
            if (count == 4 || hsize >= 56) m_a.Set(U32(masks + 12));
        } else if (m_bpp == 16) {
            m_r.Set(0x7C00);
            m_g.Set(0x03E0);
            m_b.Set(0x001F);
        } else if (m_bpp == 32) {
            m_r.Set(0x00FF0000);
            m_g.Set(0x0000FF00);
            m_b.Set(0x000000FF);
            if (hsize >= 56) m_a.Set(U32(h + 52));
        }
        if (m_bpp <= 8) {
            const std::uint32_t maxColours = 1u << m_bpp;
            std::uint32_t n = m_colours ? std::min(m_colours, maxColours) : maxColours;
            const std::size_t entry = hsize == 12 ? 3 : 4;
            const std::size_t palOff = 14 + hsize + (m_compression == 3 && hsize == 40 ? 12 : 0);
            if (palOff > m_size) return apl::kIdErrTruncated;
            n = static_cast<std::uint32_t>(std::min<std::size_t>(n, (m_size - palOff) / entry));
            m_palette.assign(maxColours, {0, 0, 0});
            m_grey = true;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint8_t* e = m_data + palOff + i * entry;
                m_palette[i] = {e[2], e[1], e[0]};
                if (e[0] != e[1] || e[1] != e[2]) m_grey = false;
            }
        }
        if (offBits >= m_size) return apl::kIdErrTruncated;
        m_offBits = offBits;
        m_hasAlpha = m_a.mask != 0;
        return 0;
    }

    std::uint32_t FormatId() const override { return apl::FourCC("BMP"); }
    int PageCount() const override { return 1; }
    int GetPage(int index, PageDesc& out) override {
        if (index != 0) return apl::kIdErrBadPage;
        out = PageDesc{};
        out.width = m_width;
        out.height = m_height;
        out.bitsPerSample = m_bpp <= 8 ? m_bpp : 8;
        out.samplesPerPixel = m_bpp <= 8 ? 1 : (m_hasAlpha ? 4 : 3);
        out.flags = m_bpp <= 8 && m_grey ? apl::kPageGrey : 0u;
        return 0;
    }

    int Prepare(int index, const apl::DecodeRequest& request, std::int64_t& bytes) override {
        const std::int64_t data = static_cast<std::int64_t>(m_size) - m_offBits;
        if (Rle()) {
            // A run code of two bytes gives at most 255 pixels; skips give
            // more, so the bound is generous, but a tiny stream cannot
            // declare a huge bitmap.
            if (!DataCanFill(static_cast<std::int64_t>(m_width) * m_height, data, kRlePixelsPerByte))
                return apl::kIdErrTruncated;
        } else if (Stride() * m_height > static_cast<std::uint64_t>(data)) {
            return apl::kIdErrTruncated;  // every row is stored whole
        }
        return Codec::Prepare(index, request, bytes);
    }

    int Decode(int, const apl::DecodeRequest& req, DibBuffer& out, std::uint32_t& flags) override {
        const bool keepAlpha = (req.flags & apl::kRequestAlpha) != 0 && m_hasAlpha;
        const bool grey = m_bpp <= 8 && m_grey;
        int rc = out.Create(m_width, m_height, grey ? DibFormat::Grey8 : keepAlpha ? DibFormat::Bgra32 : DibFormat::Bgr24);
        if (rc) return rc;
        if (keepAlpha) flags |= apl::kResultAlpha;
        m_rgba.assign(static_cast<std::size_t>(m_width) * 4, 0);
        if (Rle()) return DecodeRle(out);
        const std::size_t stride = Stride();
        // An alpha mask that is zero everywhere means "no alpha" in practice.
        bool alphaSeen = false;
        for (int row = 0; row < m_height; ++row) {
            const std::size_t off = m_offBits + stride * row;
            if (off + stride > m_size) return apl::kIdErrTruncated;
            const std::uint8_t* s = m_data + off;
            const int y = m_topDown ? row : m_height - 1 - row;
            for (int x = 0; x < m_width; ++x) {
                std::uint8_t* p = m_rgba.data() + 4 * x;
                if (m_bpp <= 8) {
                    const int perByte = 8 / m_bpp;
                    const int shift = 8 - m_bpp * (x % perByte + 1);
                    const unsigned idx = (s[x / perByte] >> shift) & ((1u << m_bpp) - 1);
                    p[0] = m_palette[idx][0];
                    p[1] = m_palette[idx][1];
                    p[2] = m_palette[idx][2];
                    p[3] = 255;
                } else if (m_bpp == 24) {
                    p[0] = s[3 * x + 2];
                    p[1] = s[3 * x + 1];
                    p[2] = s[3 * x];
                    p[3] = 255;
                } else {
                    const std::uint32_t v = m_bpp == 16 ? U16(s + 2 * x) : U32(s + 4 * x);
                    p[0] = m_r.Get(v);
                    p[1] = m_g.Get(v);
                    p[2] = m_b.Get(v);
                    p[3] = m_a.Get(v);
                    if (m_a.mask && p[3]) alphaSeen = true;
                }
            }
            PutRow(out, y, m_rgba.data(), SrcFormat::Rgba8, m_width);
        }
        if (m_hasAlpha && !alphaSeen) {
            // Every alpha sample was 0: show the colours opaque.
            m_hasAlpha = false;
            m_a.Set(0);
            return Decode(0, req, out, flags = 0);
        }
        return 0;
    }

private:
    // Run codes of two bytes give at most 255 pixels; skips more.
    static constexpr std::int64_t kRlePixelsPerByte = 1024;

    bool Rle() const { return m_compression == 1 || m_compression == 2; }
    std::uint64_t Stride() const { return ((static_cast<std::uint64_t>(m_width) * m_bpp + 31) / 32) * 4; }

    // Palette indices of one row into the page; rows are stored bottom-up
    // unless the height was negative.
    void PutIndexRow(DibBuffer& out, int row, const std::uint8_t* idx) {
        const int y = m_topDown ? row : m_height - 1 - row;
        for (int i = 0; i < m_width; ++i) {
            const auto& e = m_palette[idx[i] % m_palette.size()];
            m_rgba[4 * i] = e[0];
            m_rgba[4 * i + 1] = e[1];
            m_rgba[4 * i + 2] = e[2];
            m_rgba[4 * i + 3] = 255;
        }
        PutRow(out, y, m_rgba.data(), SrcFormat::Rgba8, m_width);
    }

    // Decodes the run codes row by row into the page: only the row being
    // filled is held. Pixels the codes skip (deltas, row and bitmap ends)
    // stay the first palette colour.
    int DecodeRle(DibBuffer& out) {
        std::vector<std::uint8_t>& idx = m_indices;
        idx.assign(static_cast<std::size_t>(m_width), 0);
        std::size_t pos = m_offBits;
        int x = 0, row = 0;
        // Ends the current row and moves down `rows` rows (the skipped ones background).
        auto advance = [&](int rows) {
            for (int i = 0; i < rows && row < m_height; ++i) {
                PutIndexRow(out, row++, idx.data());
                std::fill(idx.begin(), idx.end(), 0);
            }
        };
        auto put = [&](unsigned v) {
            if (x < m_width && row < m_height) idx[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v);
            ++x;
        };
        for (;;) {
            if (pos + 2 > m_size) return apl::kIdErrTruncated;
            const unsigned n = m_data[pos], c = m_data[pos + 1];
            pos += 2;
            if (n > 0) {
                for (unsigned i = 0; i < n; ++i) put(m_bpp == 8 ? c : (i & 1 ? c & 15 : c >> 4));
            } else if (c == 0) {
                if (row >= m_height) return apl::kIdErrCorrupt;
                x = 0;
                advance(1);
            } else if (c == 1) {
                break;
            } else if (c == 2) {
                if (pos + 2 > m_size) return apl::kIdErrTruncated;
                const int dx = m_data[pos], dy = m_data[pos + 1];
                pos += 2;
                if (row + dy > m_height) return apl::kIdErrCorrupt;
                advance(dy);
                x += dx;
            } else {
                const std::size_t bytes = m_bpp == 8 ? c : (c + 1) / 2;
                const std::size_t padded = (bytes + 1) & ~std::size_t{1};
                if (pos + padded > m_size) return apl::kIdErrTruncated;
                for (unsigned i = 0; i < c; ++i) {
                    const unsigned b = m_data[pos + (m_bpp == 8 ? i : i / 2)];
                    put(m_bpp == 8 ? b : (i & 1 ? b & 15 : b >> 4));
                }
                pos += padded;
            }
        }
        advance(m_height - row);  // the end of the bitmap: the rest is background
        return 0;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    int m_width = 0, m_height = 0, m_bpp = 0;
    std::uint32_t m_compression = 0, m_colours = 0, m_offBits = 0;
    bool m_topDown = false, m_grey = false, m_hasAlpha = false;
    Channel m_r, m_g, m_b, m_a;
    std::vector<std::array<std::uint8_t, 3>> m_palette;
    std::vector<std::uint8_t> m_rgba, m_indices;   // one row of the running decode
};

}  // namespace

int ProbeBmp(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return apl::kIdErrNotRecognised;
    auto codec = std::make_unique<BmpCodec>(data, size);
    int rc = codec->Init();
    if (rc) return rc;
    out = std::move(codec);
    return 0;
}

}  // namespace aplk
