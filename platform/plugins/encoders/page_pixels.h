// The encoders' view of a page handed over by the host: its size, pixel
// format, palette and rows (top row first), and the conversions the codec
// libraries need (B,G,R to R,G,B, 16-bit words to the file's byte order,
// palette expansion), plus the shared progress and the byte sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plugins/abi/encoder_abi.h"

namespace aple {

// Pixel-format codes the encoders accept.
inline constexpr std::int32_t kPf555 = 0x25;
inline constexpr std::int32_t kPfBgr24 = 0x28;
inline constexpr std::int32_t kPfBgra32 = 0x128;
inline constexpr std::int32_t kPfRgba64 = 0x30;
inline constexpr std::int32_t kPfGrey16 = 0x50;
inline constexpr std::int32_t kPfGrey1 = 0x41;
inline constexpr std::int32_t kPfGrey4 = 0x44;
inline constexpr std::int32_t kPfGrey8 = 0x48;
inline constexpr std::int32_t kPfPal1 = 0x81;
inline constexpr std::int32_t kPfPal4 = 0x84;
inline constexpr std::int32_t kPfPal8 = 0x88;

// Size limits every encoder checks before it allocates.
inline constexpr std::int64_t kMaxSide = 65535;

class PageView {
public:
    // 0 or a code (kIeErrBadArgument, kIeErrPixelFormat, kIeErrTooLarge).
    int Init(const apl::IEP_PageInfoW* page);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::int32_t Format() const { return m_format; }
    int Bits() const { return m_bits; }
    bool HasAlpha() const { return m_format == kPfBgra32 || m_format == kPfRgba64; }
    // Alpha worth keeping (the host's answer; alpha formats only).
    bool AlphaMeaningful() const { return HasAlpha() && m_alphaMeaningful; }
    bool IsPalette() const { return m_bits <= 8; }
    bool IsGreyPalette() const;  // every entry grey (r = g = b)
    const std::vector<std::uint8_t>& PaletteRgb() const { return m_palette; }  // R,G,B per entry
    int PaletteSize() const { return static_cast<int>(m_palette.size() / 3); }
    // Row y counted from the top.
    const std::uint8_t* Row(int y) const;
    std::size_t RowBytes() const { return m_rowBytes; }
    void* Metadata() const { return m_metadata; }

    // Row y as 8-bit R,G,B (,A with `alpha`), whatever the format.
    void RowRgb8(int y, std::uint8_t* out, bool alpha) const;
    // Row y as 16-bit R,G,B (,A) words, native order.
    void RowRgb16(int y, std::uint16_t* out, bool alpha) const;

private:
    int m_width = 0, m_height = 0, m_bits = 0;
    std::int32_t m_format = 0;
    bool m_topDown = false;
    bool m_alphaMeaningful = false;
    const std::uint8_t* m_rows = nullptr;
    std::size_t m_rowBytes = 0;
    std::vector<std::uint8_t> m_palette;
    void* m_metadata = nullptr;
};

// The caller's progress, reported as rows done of the whole page.
class Progress {
public:
    explicit Progress(const apl::EncodeProgress* p) : m_p(p) {}
    // False when the caller asks to stop.
    bool Report(std::int64_t done, std::int64_t total);

private:
    const apl::EncodeProgress* m_p;
};

// Writes bytes to a file (the host hands the encoder the path it is to
// write; the host itself takes care of replacing a target safely).
int WriteBytesToFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes);
std::string PathToUtf8(const char16_t* path);

}  // namespace aple
