#include "platform/plugins/common/dib_buffer.h"

#include <cstring>

#include <sys/mman.h>
#include <utility>

namespace aplk {

bool SizeAllowed(std::int64_t w, std::int64_t h, std::int64_t bytesPerPixel) {
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    const std::int64_t stride = ((w * bytesPerPixel * 8 + 31) / 32) * 4;
    return stride * h <= kMaxPageBytes;
}

bool DataCanFill(std::int64_t units, std::int64_t dataBytes, std::int64_t perByte) {
    if (units <= kFreePixels) return true;
    return dataBytes > 0 && units / perByte <= dataBytes;
}

int BitsOf(DibFormat f) {
    switch (f) {
        case DibFormat::Grey8: return 8;
        case DibFormat::Bgr24: return 24;
        case DibFormat::Bgra32: return 32;
        case DibFormat::Grey16: return 16;
        case DibFormat::Rgba64: return 64;
    }
    return 24;
}

DibBuffer::~DibBuffer() { apl::FreeBlock(m_block); }

int DibBuffer::Create(int width, int height, DibFormat format) {
    apl::FreeBlock(m_block);
    m_block = nullptr;
    const int bits = BitsOf(format);
    if (!SizeAllowed(width, height, bits / 8)) return apl::kIdErrTooLarge;
    const int stride = ((width * bits + 31) / 32) * 4;
    const int colours = format == DibFormat::Grey8 ? 256 : 0;
    const std::size_t header = sizeof(sys::BITMAPINFOHEADER) + colours * sizeof(sys::RGBQUAD);
    const std::size_t total = header + static_cast<std::size_t>(stride) * height;
    void* block = apl::AllocBlock(total);
    if (!block) return apl::kIdErrNoMemory;
    if (total >= (std::size_t{8} << 20)) {
        // A large page is written once from end to end: huge pages spare most
        // of the page faults of touching fresh memory.
        const std::uintptr_t page = std::uintptr_t{2} << 20;
        const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(block) + total) & ~(page - 1);
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    auto* bih = static_cast<sys::BITMAPINFOHEADER*>(block);
    std::memset(bih, 0, sizeof(*bih));
    bih->biSize = sizeof(sys::BITMAPINFOHEADER);
    bih->biWidth = width;
    bih->biHeight = height;
    bih->biPlanes = 1;
    bih->biBitCount = static_cast<sys::WORD>(bits);
    bih->biCompression = format == DibFormat::Grey16   ? apl::kBiGray16
                         : format == DibFormat::Rgba64 ? apl::kBiDeep
                                                       : sys::BI_RGB;
    bih->biSizeImage = static_cast<sys::DWORD>(static_cast<std::size_t>(stride) * height);
    bih->biXPelsPerMeter = bih->biYPelsPerMeter = 2835;
    bih->biClrUsed = bih->biClrImportant = colours;
    auto* pal = reinterpret_cast<sys::RGBQUAD*>(bih + 1);
    for (int i = 0; i < colours; ++i) {
        pal[i].rgbBlue = pal[i].rgbGreen = pal[i].rgbRed = static_cast<sys::BYTE>(i);
        pal[i].rgbReserved = 0;
    }
    m_block = block;
    m_bits = static_cast<std::uint8_t*>(block) + header;
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_format = format;
    return 0;
}

std::uint8_t* DibBuffer::Row(int y) {
    return m_bits + static_cast<std::size_t>(m_height - 1 - y) * m_stride;
}

void DibBuffer::Swap(DibBuffer& o) noexcept {
    std::swap(m_block, o.m_block);
    std::swap(m_bits, o.m_bits);
    std::swap(m_width, o.m_width);
    std::swap(m_height, o.m_height);
    std::swap(m_stride, o.m_stride);
    std::swap(m_format, o.m_format);
}

sys::HGLOBAL DibBuffer::Release() {
    const std::size_t used = static_cast<std::size_t>(m_width) * BitsOf(m_format) / 8;
    if (m_block && used < static_cast<std::size_t>(m_stride))
        for (int y = 0; y < m_height; ++y)
            std::memset(m_bits + static_cast<std::size_t>(y) * m_stride + used, 0, m_stride - used);
    void* b = m_block;
    m_block = nullptr;
    m_bits = nullptr;
    return b;
}

bool HasAlpha(SrcFormat src) {
    return src == SrcFormat::GreyA8 || src == SrcFormat::Rgba8 || src == SrcFormat::GreyA16 || src == SrcFormat::Rgba16;
}

DibFormat DibFormatFor(SrcFormat src, bool keepAlpha) {
    switch (src) {
        case SrcFormat::Grey8: return DibFormat::Grey8;
        case SrcFormat::GreyA8: return keepAlpha ? DibFormat::Bgra32 : DibFormat::Grey8;
        case SrcFormat::Rgb8: return DibFormat::Bgr24;
        case SrcFormat::Rgba8: return keepAlpha ? DibFormat::Bgra32 : DibFormat::Bgr24;
        case SrcFormat::Grey16: return DibFormat::Grey16;
        case SrcFormat::GreyA16: return keepAlpha ? DibFormat::Rgba64 : DibFormat::Grey16;
        case SrcFormat::Rgb16: return DibFormat::Rgba64;
        case SrcFormat::Rgba16: return DibFormat::Rgba64;
    }
    return DibFormat::Bgr24;
}

namespace {

// Composites a sample over white.
inline std::uint8_t Over8(unsigned v, unsigned a) { return static_cast<std::uint8_t>((v * a + 255 * (255 - a) + 127) / 255); }
inline std::uint16_t Over16(unsigned v, unsigned a) {
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(v) * a + 65535ull * (65535 - a) + 32767) / 65535);
}

}  // namespace

void PutRow(DibBuffer& dib, int y, const void* srcv, SrcFormat format, int width) {
    std::uint8_t* d = dib.Row(y);
    const DibFormat out = dib.Format();
    const auto* s8 = static_cast<const std::uint8_t*>(srcv);
    const auto* s16 = static_cast<const std::uint16_t*>(srcv);
    auto* d16 = reinterpret_cast<std::uint16_t*>(d);
    for (int x = 0; x < width; ++x) {
        unsigned r, g, b, a;
        bool deep = false;
        switch (format) {
            case SrcFormat::Grey8: r = g = b = s8[x]; a = 255; break;
            case SrcFormat::GreyA8: r = g = b = s8[2 * x]; a = s8[2 * x + 1]; break;
            case SrcFormat::Rgb8: r = s8[3 * x]; g = s8[3 * x + 1]; b = s8[3 * x + 2]; a = 255; break;
            case SrcFormat::Rgba8: r = s8[4 * x]; g = s8[4 * x + 1]; b = s8[4 * x + 2]; a = s8[4 * x + 3]; break;
            case SrcFormat::Grey16: r = g = b = s16[x]; a = 65535; deep = true; break;
            case SrcFormat::GreyA16: r = g = b = s16[2 * x]; a = s16[2 * x + 1]; deep = true; break;
            case SrcFormat::Rgb16: r = s16[3 * x]; g = s16[3 * x + 1]; b = s16[3 * x + 2]; a = 65535; deep = true; break;
            default: r = s16[4 * x]; g = s16[4 * x + 1]; b = s16[4 * x + 2]; a = s16[4 * x + 3]; deep = true; break;
        }
        switch (out) {
            case DibFormat::Grey8:
                d[x] = deep ? static_cast<std::uint8_t>(r >> 8) : (a == 255 ? static_cast<std::uint8_t>(r) : Over8(r, a));
                break;
            case DibFormat::Bgr24:
                if (deep) { r >>= 8; g >>= 8; b >>= 8; a >>= 8; }
                if (a != 255) { r = Over8(r, a); g = Over8(g, a); b = Over8(b, a); }
                d[3 * x] = static_cast<std::uint8_t>(b);
                d[3 * x + 1] = static_cast<std::uint8_t>(g);
                d[3 * x + 2] = static_cast<std::uint8_t>(r);
                break;
            case DibFormat::Bgra32:
                if (deep) { r >>= 8; g >>= 8; b >>= 8; a >>= 8; }
                d[4 * x] = static_cast<std::uint8_t>(b);
                d[4 * x + 1] = static_cast<std::uint8_t>(g);
                d[4 * x + 2] = static_cast<std::uint8_t>(r);
                d[4 * x + 3] = static_cast<std::uint8_t>(a);
                break;
            case DibFormat::Grey16:
                if (!deep) { r *= 257; a *= 257; }
                d16[x] = a == 65535 ? static_cast<std::uint16_t>(r) : Over16(r, a);
                break;
            case DibFormat::Rgba64:
                // 64-bpp pixels carry their alpha word as it is.
                if (!deep) { r *= 257; g *= 257; b *= 257; a *= 257; }
                d16[4 * x] = static_cast<std::uint16_t>(r);
                d16[4 * x + 1] = static_cast<std::uint16_t>(g);
                d16[4 * x + 2] = static_cast<std::uint16_t>(b);
                d16[4 * x + 3] = static_cast<std::uint16_t>(a);
                break;
        }
    }
}

namespace {
thread_local int t_hostCallbacks = 0;
}  // namespace

bool ReportProgress(const apl::DecodeRequest* request, int done, int total) {
    if (!request || !request->progress) return true;
    ++t_hostCallbacks;
    const bool go_on = request->progress(request->progressContext, done, total) != 0;
    --t_hostCallbacks;
    return go_on;
}

bool InHostCallback() { return t_hostCallbacks > 0; }

}  // namespace aplk
