#include "platform/plugins/encoders/page_pixels.h"

#include <cstdio>
#include <cstring>

#include "platform/system/text.h"

namespace aple {

int PageView::Init(const apl::IEP_PageInfoW* page) {
    if (!page || !page->bitmapInfo || !page->bits) return apl::kIeErrBadArgument;
    const sys::BITMAPINFOHEADER& h = page->bitmapInfo->bmiHeader;
    m_format = page->pixelFormat;
    switch (m_format) {
        case kPf555: m_bits = 16; break;
        case kPfBgr24: m_bits = 24; break;
        case kPfBgra32: m_bits = 32; break;
        case kPfRgba64: m_bits = 64; break;
        case kPfGrey16: m_bits = 16; break;
        case kPfGrey1: case kPfPal1: m_bits = 1; break;
        case kPfGrey4: case kPfPal4: m_bits = 4; break;
        case kPfGrey8: case kPfPal8: m_bits = 8; break;
        default: return apl::kIeErrPixelFormat;
    }
    if (h.biBitCount != m_bits) return apl::kIeErrPixelFormat;
    const std::int64_t w = h.biWidth, hh = h.biHeight < 0 ? -std::int64_t{h.biHeight} : h.biHeight;
    if (w <= 0 || hh <= 0) return apl::kIeErrBadArgument;
    if (w > kMaxSide || hh > kMaxSide) return apl::kIeErrTooLarge;
    m_width = static_cast<int>(w);
    m_height = static_cast<int>(hh);
    m_topDown = h.biHeight < 0;
    m_rowBytes = static_cast<std::size_t>((w * m_bits + 31) / 32 * 4);
    m_rows = page->bits;
    m_alphaMeaningful = page->alphaMeaningful != 0;
    m_metadata = page->metadata;
    m_palette.clear();
    if (m_bits <= 8) {
        const int count = h.biClrUsed ? static_cast<int>(std::min<sys::DWORD>(h.biClrUsed, 1u << m_bits)) : 1 << m_bits;
        for (int i = 0; i < count; ++i) {
            const sys::RGBQUAD& q = page->bitmapInfo->bmiColors[i];
            m_palette.insert(m_palette.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
        }
    }
    return 0;
}

bool PageView::IsGreyPalette() const {
    for (std::size_t i = 0; i + 2 < m_palette.size(); i += 3)
        if (m_palette[i] != m_palette[i + 1] || m_palette[i] != m_palette[i + 2]) return false;
    return true;
}

const std::uint8_t* PageView::Row(int y) const {
    const int stored = m_topDown ? y : m_height - 1 - y;
    return m_rows + m_rowBytes * static_cast<std::size_t>(stored);
}

namespace {

int PaletteIndex(const std::uint8_t* row, int x, int bits) {
    switch (bits) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
        default: return row[x];
    }
}

}  // namespace

void PageView::RowRgb8(int y, std::uint8_t* out, bool alpha) const {
    const std::uint8_t* s = Row(y);
    const int n = alpha ? 4 : 3;
    for (int x = 0; x < m_width; ++x, out += n) {
        std::uint8_t a = 255;
        switch (m_format) {
            case kPfBgr24: out[0] = s[3 * x + 2]; out[1] = s[3 * x + 1]; out[2] = s[3 * x]; break;
            case kPfBgra32: out[0] = s[4 * x + 2]; out[1] = s[4 * x + 1]; out[2] = s[4 * x]; a = s[4 * x + 3]; break;
            case kPfRgba64: {
                const auto* w = reinterpret_cast<const std::uint16_t*>(s) + 4 * x;
                for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((w[c] + 128u) / 257u);
                a = static_cast<std::uint8_t>((w[3] + 128u) / 257u);
                break;
            }
            case kPfGrey16: {
                const auto v = static_cast<std::uint8_t>((reinterpret_cast<const std::uint16_t*>(s)[x] + 128u) / 257u);
                out[0] = out[1] = out[2] = v;
                break;
            }
            case kPf555: {
                const unsigned v = s[2 * x] | (s[2 * x + 1] << 8);
                const auto five = [](unsigned c) { return static_cast<std::uint8_t>((c << 3) | (c >> 2)); };
                out[0] = five((v >> 10) & 31);
                out[1] = five((v >> 5) & 31);
                out[2] = five(v & 31);
                break;
            }
            default: {
                const int i = PaletteIndex(s, x, m_bits);
                if (i < PaletteSize()) std::memcpy(out, &m_palette[static_cast<std::size_t>(i) * 3], 3);
                else out[0] = out[1] = out[2] = 0;
                break;
            }
        }
        if (alpha) out[3] = a;
    }
}

void PageView::RowRgb16(int y, std::uint16_t* out, bool alpha) const {
    const int n = alpha ? 4 : 3;
    if (m_format == kPfRgba64 || m_format == kPfGrey16) {
        const auto* s = reinterpret_cast<const std::uint16_t*>(Row(y));
        for (int x = 0; x < m_width; ++x, out += n) {
            if (m_format == kPfRgba64) {
                std::memcpy(out, s + 4 * x, 6);
                if (alpha) out[3] = s[4 * x + 3];
            } else {
                out[0] = out[1] = out[2] = s[x];
                if (alpha) out[3] = 65535;
            }
        }
        return;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(m_width) * 4);
    RowRgb8(y, row.data(), true);
    for (int x = 0; x < m_width; ++x, out += n)
        for (int c = 0; c < n; ++c) out[c] = static_cast<std::uint16_t>(row[static_cast<std::size_t>(x) * 4 + c] * 257u);
}

bool Progress::Report(std::int64_t done, std::int64_t total) {
    if (!m_p || !m_p->callback) return true;
    const auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(std::min<std::int64_t>(v, 0x7FFFFFFF)); };
    return m_p->callback(m_p->context, clamp(done), clamp(total)) != 0;
}

std::string PathToUtf8(const char16_t* s) { return s ? sys::Utf16ToUtf8(std::u16string_view(s)) : std::string(); }

int WriteBytesToFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string p = PathToUtf8(path.c_str());
    if (p.empty()) return apl::kIeErrBadArgument;
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return apl::kIeErrWrite;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    return ok && closed ? 0 : apl::kIeErrWrite;
}

}  // namespace aple
