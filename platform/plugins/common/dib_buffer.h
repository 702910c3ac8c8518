// A packed DIB under construction: BITMAPINFOHEADER, colour table and
// bottom-up rows in one block allocated the way blocks cross the plug-in
// boundary (apl::AllocBlock), handed to the host by Release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/plugins/abi/decoder_abi.h"

namespace aplk {

// Size limits every decoder enforces before it allocates pixels.
inline constexpr std::int64_t kMaxSide = 65535;                       // pixels a side
inline constexpr std::int64_t kMaxPageBytes = std::int64_t{1} << 30;  // 1 GiB of pixels a page

// True when a page of w x h pixels with `bytesPerPixel` bytes each stays
// within the limits (also rejects non-positive sizes).
bool SizeAllowed(std::int64_t w, std::int64_t h, std::int64_t bytesPerPixel);

// A decoder allocates only for what the data present can fill. Where a
// format's coding bounds how much one byte can expand to, the size a file
// declares is checked against the bytes it holds before anything is
// allocated. Pictures of up to kFreePixels are never refused on that ground.
inline constexpr std::int64_t kFreePixels = std::int64_t{1} << 20;

// True when `units` (pixels or bytes) can come out of `dataBytes` bytes of a
// stream that yields at most `perByte` units a byte.
bool DataCanFill(std::int64_t units, std::int64_t dataBytes, std::int64_t perByte);

// The pixel formats our decoders deliver.
enum class DibFormat {
    Grey8,    // 8 bpp, grey ramp
    Bgr24,    // 24 bpp
    Bgra32,   // 32 bpp with alpha
    Grey16,   // 16 bpp grey, biCompression 1000
    Rgba64,   // 64 bpp, 16-bit R,G,B,A words, biCompression 1001
};

int BitsOf(DibFormat f);

class DibBuffer {
public:
    DibBuffer() = default;
    ~DibBuffer();
    DibBuffer(const DibBuffer&) = delete;
    DibBuffer& operator=(const DibBuffer&) = delete;

    // Allocates the block; 0 or kIdErrTooLarge / kIdErrNoMemory. The rows
    // are not touched: memory is committed as the decoder writes them, so a
    // stream that ends early costs what it delivered, not the page.
    int Create(int width, int height, DibFormat format);

    // Row `y` counted from the top of the image.
    std::uint8_t* Row(int y);
    int Stride() const { return m_stride; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    DibFormat Format() const { return m_format; }
    bool Empty() const { return m_block == nullptr; }

    void Swap(DibBuffer& other) noexcept;

    // Gives the block to the caller (the host frees it with apl::FreeBlock),
    // every row written; the row padding is cleared so that all its bytes are
    // defined.
    sys::HGLOBAL Release();

private:
    void* m_block = nullptr;
    std::uint8_t* m_bits = nullptr;
    int m_width = 0, m_height = 0, m_stride = 0;
    DibFormat m_format = DibFormat::Bgr24;
};

// Source rows our codecs produce (8-bit or native-endian 16-bit samples).
enum class SrcFormat { Grey8, GreyA8, Rgb8, Rgba8, Grey16, GreyA16, Rgb16, Rgba16 };

// The DIB format a source format is delivered in; `keepAlpha` keeps an alpha
// channel, otherwise it is composited over white.
DibFormat DibFormatFor(SrcFormat src, bool keepAlpha);
bool HasAlpha(SrcFormat src);

// Converts one row of `width` source pixels into DIB row `y`.
void PutRow(DibBuffer& dib, int y, const void* src, SrcFormat format, int width);

// Calls the request's progress call-back; false when it asks to stop.
bool ReportProgress(const apl::DecodeRequest* request, int done, int total);
// True while the calling thread is inside a call-back to the host made by
// ReportProgress (a call into the plug-in from there is a nested one).
bool InHostCallback();

}  // namespace aplk
