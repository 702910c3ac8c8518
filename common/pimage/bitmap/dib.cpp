#include "common/pimage/bitmap/dib.h"

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

std::atomic<std::size_t> g_allocationLimit{std::numeric_limits<std::size_t>::max()};

constexpr std::size_t kStripBytes = 4194304;  // 4 MiB of rows per strip

bool ValidDepth(int bpp) {
    switch (bpp) {
        case 1: case 2: case 4: case 8: case 16: case 24: case 32: case 48: case 64:
            return true;
        default:
            return false;
    }
}

int Abs32(std::int32_t v) { return v < 0 ? -v : v; }

}  // namespace

std::uint8_t* DIBAllocArray(std::size_t bytes) {
    if (bytes > g_allocationLimit.load()) return nullptr;
    return new (std::nothrow) std::uint8_t[bytes == 0 ? 1 : bytes];
}

void DIBFreeArray(void* p) { delete[] static_cast<std::uint8_t*>(p); }

std::uint8_t* DIBAllocAligned(std::size_t bytes) {
    if (bytes > g_allocationLimit.load()) return nullptr;
    std::size_t rounded = (bytes + 15) & ~static_cast<std::size_t>(15);
    if (rounded == 0) rounded = 16;
    return static_cast<std::uint8_t*>(std::aligned_alloc(16, rounded));
}

void DIBFreeAligned(void* p) { std::free(p); }

void DIBSetAllocationLimit(std::size_t bytes) { g_allocationLimit.store(bytes); }
std::size_t DIBGetAllocationLimit() { return g_allocationLimit.load(); }

std::int64_t DIBPackedStride(std::int64_t width, int bpp) {
    return ((width * bpp + 31) >> 3) & ~std::int64_t{3};
}

std::int64_t DIBContiguousStride(std::int64_t width, int bpp) {
    if (bpp == 32) return (width * 4 + 15) & ~std::int64_t{15};
    return DIBPackedStride(width, bpp);
}

std::int64_t DIBStripedStride(std::int64_t width, int bpp) {
    return (DIBPackedStride(width, bpp) + 15) & ~std::int64_t{15};
}

void DIBReadSectionColorTable(gdi::HBITMAP bitmap, sys::UINT count, RGBQUAD* table) {
    gdi::HDC dc = gdi::CreateCompatibleDC(nullptr);
    gdi::HGDIOBJ old = dc ? gdi::SelectObject(dc, bitmap) : nullptr;
    if (old) {
        gdi::GetDIBColorTable(dc, 0, count, table);
        gdi::SelectObject(dc, old);
    } else {
        // Another device context holds the section: read its table directly.
        gdi::GetBitmapColorTable(bitmap, 0, count, table);
    }
    if (dc) gdi::DeleteDC(dc);
}

int GetPaletteSize(const BITMAPINFOHEADER* h) {
    if (!h) return 0;
    if (h->biClrUsed != 0) return h->biClrUsed > 256 ? 256 : static_cast<int>(h->biClrUsed);
    if (h->biBitCount <= 8) return 1 << h->biBitCount;
    return 0;
}

DIBPixelFormat GetPixelFormatOfHeader(const BITMAPINFOHEADER* h) {
    if (!h) return 0;
    // The grey code describes 16-bit samples only: another depth under it
    // would have the 16-bit converters read past the rows.
    if (h->biCompression == kDIBCompressionGray16) return h->biBitCount == 16 ? kDIB_Gray16 : 0;
    switch (h->biBitCount) {
        case 1: case 4: case 8: {
            const auto* pal = reinterpret_cast<const RGBQUAD*>(
                reinterpret_cast<const std::uint8_t*>(h) + sizeof(BITMAPINFOHEADER));
            int n = GetPaletteSize(h);
            bool grey = true;
            for (int i = 0; i < n; ++i) {
                if (pal[i].rgbBlue != pal[i].rgbGreen || pal[i].rgbGreen != pal[i].rgbRed) {
                    grey = false;
                    break;
                }
            }
            DIBPixelFormat base = grey ? 0x40 : 0x80;
            return base | h->biBitCount;
        }
        case 16: return kDIB_RGB555;
        case 24: return kDIB_BGR24;
        case 32: return kDIB_BGRA32;
        case 64: return kDIB_RGBA64;
        default: return 0;
    }
}

// ---- construction ----------------------------------------------------------

void CDIB::BuildHeader(int width, int height, int bpp, int paletteEntries, const RGBQUAD* palette,
                       bool grey, bool allowAligned32) {
    if (width <= 0 || height <= 0 || width > kDIBMaxDimension || height > kDIBMaxDimension ||
        !ValidDepth(bpp) || paletteEntries < 0 || paletteEntries > 256)
        throw std::bad_alloc();
    if (bpp <= 8 && palette == nullptr && paletteEntries == 0) paletteEntries = 1 << bpp;
    std::size_t bytes = sizeof(BITMAPINFOHEADER) + 4u * static_cast<std::size_t>(paletteEntries);
    std::uint8_t* array = new (std::nothrow) std::uint8_t[bytes];
    if (!array) throw std::bad_alloc();
    std::memset(array, 0, bytes);
    m_info = reinterpret_cast<BITMAPINFO*>(array);
    BITMAPINFOHEADER& h = m_info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<sys::WORD>(bpp);
    h.biCompression = 0;
    // The grey flag asks for 16-bit grey; at the palette depths the grey ramp
    // below already makes the bitmap grey.
    if (grey && bpp == 16) h.biCompression = kDIBCompressionGray16;
    if (bpp == 48 || bpp == 64) h.biCompression = kDIBCompressionDeep;
    if (bpp == 32 && allowAligned32) h.biCompression = kDIBCompressionAligned32;
    h.biClrUsed = h.biClrImportant = static_cast<sys::DWORD>(paletteEntries);
    auto* table = reinterpret_cast<RGBQUAD*>(array + sizeof(BITMAPINFOHEADER));
    if (palette) {
        std::memcpy(table, palette, 4u * static_cast<std::size_t>(paletteEntries));
    } else if (paletteEntries > 1) {
        for (int i = 0; i < paletteEntries; ++i) {
            auto v = static_cast<sys::BYTE>(sys::MulDiv(i, 255, paletteEntries - 1));
            table[i] = RGBQUAD{v, v, v, 0};
        }
    }
}

CDIB::CDIB(int width, int height, int bpp, int paletteEntries, const RGBQUAD* palette,
           std::uint8_t* adoptBits, bool grey, bool stripsAllowed, std::int32_t flags) {
    BuildHeader(width, height, bpp, paletteEntries, palette, grey, true);
    m_flags = flags;
    if (adoptBits) {
        m_bits = adoptBits;
        return;
    }
    std::int64_t stride = DIBContiguousStride(width, bpp);
    std::uint64_t bytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
    if (bpp == 32) {
        m_bits = DIBAllocAligned(bytes);
        if (m_bits) m_rowsPadded = stride != static_cast<std::int64_t>(width) * 4 ? 1 : 0;
    } else {
        m_bits = DIBAllocArray(bytes);
    }
    if (m_bits) return;
    if (stripsAllowed && bpp >= 48 && AllocateStrips()) return;
    DIBFreeArray(m_info);
    m_info = nullptr;
    throw std::bad_alloc();
}

CDIB::CDIB(SubBitmapTag, int width, int height, int bpp, int paletteEntries, const RGBQUAD* palette,
           bool grey, const CDIBPtr& parent, std::size_t offset) {
    if (parent.IsEmpty() || parent->GetBits() == nullptr) throw std::bad_alloc();
    BuildHeader(width, height, bpp, paletteEntries, palette, grey, false);
    m_bits = parent->GetBits() + offset;
    m_parent = parent;
}

CDIB::CDIB(OverParentTag, BITMAPINFO* header, const CDIBPtr& parent) {
    if (!header || parent.IsEmpty()) throw std::bad_alloc();
    m_info = header;
    m_bits = parent->GetBits();
    m_parent = parent;
    m_rowsPadded = parent->m_rowsPadded;
}

CDIB::CDIB(AdoptTag, BITMAPINFO* header, std::uint8_t* bits) {
    if (!header || !bits) throw std::bad_alloc();
    m_info = header;
    m_bits = bits;
    if (header->bmiHeader.biBitCount == 32 && Abs32(header->bmiHeader.biWidth) % 4 != 0)
        m_rowsPadded = 1;
}

CDIB::CDIB(FromHGlobalTag, HGLOBAL block, bool freeAfterCopy, bool copy) {
    // Global-memory blocks are malloc'ed and locking is the identity.
    if (!block) throw std::bad_alloc();
    auto* base = static_cast<std::uint8_t*>(block);
    const std::size_t blockSize = malloc_usable_size(block);
    if (blockSize < sizeof(BITMAPINFOHEADER)) throw std::bad_alloc();
    const auto& src = *reinterpret_cast<const BITMAPINFOHEADER*>(base);
    const int width = Abs32(src.biWidth);
    const int height = Abs32(src.biHeight);
    const int bpp = src.biBitCount;
    // The block comes from a plug-in: check it describes itself consistently.
    if (src.biSize < sizeof(BITMAPINFOHEADER) || src.biSize > blockSize || width <= 0 ||
        height <= 0 || width > kDIBMaxDimension || height > kDIBMaxDimension || !ValidDepth(bpp))
        throw std::bad_alloc();
    const int palEntries = ::GetPaletteSize(&src);
    const std::size_t palBytes = static_cast<std::size_t>(palEntries) * (bpp >= 48 ? 8u : 4u);
    const std::size_t pixelOffset = src.biSize + palBytes;
    const std::int64_t packedStride = DIBPackedStride(width, bpp);
    // 32-bpp rows in a packed block are tightly packed (width x 4, which is
    // the DWORD rule as well).
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(packedStride) * height;
    if (pixelOffset > blockSize || pixelBytes > blockSize - pixelOffset) throw std::bad_alloc();

    if (copy || bpp == 32) {
        // The copied header is normalised to 40 bytes so that the colour table
        // sits right behind it.
        const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + palBytes;
        std::uint8_t* array = new (std::nothrow) std::uint8_t[headerBytes];
        if (!array) throw std::bad_alloc();
        std::memcpy(array, base, sizeof(BITMAPINFOHEADER));
        std::memcpy(array + sizeof(BITMAPINFOHEADER), base + src.biSize, palBytes);
        m_info = reinterpret_cast<BITMAPINFO*>(array);
        m_info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        const std::uint8_t* pixels = base + pixelOffset;
        if (bpp == 32) {
            m_info->bmiHeader.biCompression = kDIBCompressionAligned32;
            const std::int64_t stride = DIBContiguousStride(width, 32);
            m_bits = DIBAllocAligned(static_cast<std::size_t>(stride) * height);
            if (!m_bits) {
                DIBFreeArray(m_info);
                m_info = nullptr;
                throw std::bad_alloc();
            }
            m_rowsPadded = stride != static_cast<std::int64_t>(width) * 4 ? 1 : 0;
            for (int y = 0; y < height; ++y)
                std::memcpy(m_bits + y * stride, pixels + static_cast<std::size_t>(y) * width * 4,
                            static_cast<std::size_t>(width) * 4);
        } else {
            const std::int64_t stride = DIBContiguousStride(width, bpp);
            m_bits = DIBAllocArray(static_cast<std::size_t>(stride) * height);
            if (!m_bits) {
                DIBFreeArray(m_info);
                m_info = nullptr;
                throw std::bad_alloc();
            }
            std::memcpy(m_bits, pixels, static_cast<std::size_t>(stride) * height);
        }
        if (freeAfterCopy && !copy) std::free(block);
        return;
    }
    m_hGlobal = block;
    m_info = reinterpret_cast<BITMAPINFO*>(base);
    m_bits = base + pixelOffset;
}

CDIB::CDIB(FromHBitmapTag, gdi::HBITMAP bitmap, bool deleteAfterCopy) {
    if (!bitmap) return;
    gdi::DIBSECTION ds{};
    if (gdi::GetObject(bitmap, sizeof(ds), &ds) != static_cast<int>(sizeof(ds)) || !ds.dsBm.bmBits)
        return;
    const BITMAPINFOHEADER& sh = ds.dsBmih;
    const int width = Abs32(sh.biWidth);
    const int height = Abs32(sh.biHeight);
    const int bpp = sh.biBitCount;
    if (width <= 0 || height <= 0 || width > kDIBMaxDimension || height > kDIBMaxDimension ||
        !ValidDepth(bpp))
        return;
    // Room for the full colour table of the depth whatever biClrUsed says.
    const std::size_t entries = bpp <= 8 ? (std::size_t{1} << bpp) : 0;
    const std::size_t headerBytes = sizeof(BITMAPINFO) + 4 * entries;
    std::uint8_t* array = new (std::nothrow) std::uint8_t[headerBytes];
    if (!array) throw std::bad_alloc();
    std::memset(array, 0, headerBytes);
    std::memcpy(array, &sh, sizeof(BITMAPINFOHEADER));
    m_info = reinterpret_cast<BITMAPINFO*>(array);
    if (entries) {
        auto* table = reinterpret_cast<RGBQUAD*>(array + sizeof(BITMAPINFOHEADER));
        DIBReadSectionColorTable(bitmap, static_cast<sys::UINT>(entries), table);
    }
    if (bpp == 32) {
        m_info->bmiHeader.biCompression = kDIBCompressionAligned32;
        const std::int64_t stride = DIBContiguousStride(width, 32);
        m_bits = DIBAllocAligned(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
        if (!m_bits) {
            DIBFreeArray(m_info);
            m_info = nullptr;
            throw std::bad_alloc();
        }
        m_rowsPadded = stride != static_cast<std::int64_t>(width) * 4 ? 1 : 0;
        const auto* src = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
        const std::size_t srcStride = static_cast<std::size_t>(ds.dsBm.bmWidthBytes);
        for (int y = 0; y < height; ++y)
            std::memcpy(m_bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                        src + static_cast<std::size_t>(y) * srcStride, static_cast<std::size_t>(width) * 4);
        if (deleteAfterCopy) gdi::DeleteObject(bitmap);
        return;
    }
    m_bits = static_cast<std::uint8_t*>(ds.dsBm.bmBits);
    m_hBitmap = bitmap;
}

CDIB::~CDIB() {
    if (!m_parent.IsEmpty()) {
        DIBFreeArray(m_info);
    } else if (m_hGlobal) {
        if (m_ownsMemory) std::free(m_hGlobal);
    } else {
        if (m_hBitmap) {
            // The section owns the pixels.
            if (m_ownsMemory) gdi::DeleteObject(m_hBitmap);
        } else if (m_bits) {
            if (m_ownsMemory) {
                if (m_info && m_info->bmiHeader.biBitCount == 32)
                    DIBFreeAligned(m_bits);
                else
                    DIBFreeArray(m_bits);
            }
        } else if (!m_strips.empty()) {
            FreeStrips();
        }
        DIBFreeArray(m_info);
    }
    m_info = nullptr;
    m_bits = nullptr;
    m_strips.clear();
    m_strips.shrink_to_fit();
    m_parent.Release();
}

bool CDIB::AllocateStrips() {
    const int width = GetWidth();
    const int height = GetHeight();
    const std::int64_t stride = DIBStripedStride(width, GetBitCount());
    if (stride <= 0 || static_cast<std::size_t>(stride) > kStripBytes) return false;
    const int rowsPerStrip = static_cast<int>(kStripBytes / static_cast<std::size_t>(stride));
    const int count = height / rowsPerStrip + (height % rowsPerStrip ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const int rows = (i == count - 1 && height % rowsPerStrip) ? height % rowsPerStrip : rowsPerStrip;
        auto* strip = new (std::nothrow) DIBStrip{rows, static_cast<std::int32_t>(stride),
                                                  static_cast<std::int32_t>(rows * stride), nullptr};
        if (strip) strip->bits = DIBAllocAligned(static_cast<std::size_t>(strip->size));
        if (!strip || !strip->bits) {
            delete strip;
            FreeStrips();
            return false;
        }
        m_strips.push_back(strip);
    }
    return true;
}

void CDIB::FreeStrips() {
    for (DIBStrip* s : m_strips) {
        DIBFreeAligned(s->bits);
        delete s;
    }
    m_strips.clear();
}

// ---- queries -------------------------------------------------------------------

int CDIB::GetWidth() const { return m_info ? Abs32(m_info->bmiHeader.biWidth) : 0; }
int CDIB::GetHeight() const { return m_info ? Abs32(m_info->bmiHeader.biHeight) : 0; }
sys::SIZE CDIB::GetSize() const { return sys::SIZE{GetWidth(), GetHeight()}; }
RECT CDIB::GetRect() const { return RECT{0, 0, GetWidth(), GetHeight()}; }
void CDIB::GetRect(RECT* rect) const {
    if (rect) *rect = GetRect();
}
double CDIB::GetDiagonal() const {
    const double w = GetWidth(), h = GetHeight();
    return std::sqrt(w * w + h * h);
}
int CDIB::GetBitCount() const { return m_info ? m_info->bmiHeader.biBitCount : 0; }
int CDIB::GetBytesPerPixel() const { return GetBitCount() / 8; }

std::int64_t CDIB::GetStride() const {
    if (!m_info) return 0;
    if (!m_strips.empty()) return DIBStripedStride(GetWidth(), GetBitCount());
    return DIBContiguousStride(GetWidth(), GetBitCount());
}

std::size_t CDIB::GetImageSize() const {
    return static_cast<std::size_t>(GetHeight()) * static_cast<std::size_t>(GetStride());
}

std::size_t CDIB::GetPackedImageSize() const {
    return static_cast<std::size_t>(GetHeight()) *
           static_cast<std::size_t>(DIBPackedStride(GetWidth(), GetBitCount()));
}

int CDIB::GetPaletteSize() const { return m_info ? ::GetPaletteSize(&m_info->bmiHeader) : 0; }

RGBQUAD* CDIB::GetPalette() const {
    if (!m_info || GetPaletteSize() == 0) return nullptr;
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(m_info) + sizeof(BITMAPINFOHEADER));
}

DIBPixelFormat CDIB::GetPixelFormat() const {
    return m_info ? GetPixelFormatOfHeader(&m_info->bmiHeader) : 0;
}

bool CDIB::HasAlpha() const {
    const auto f = GetPixelFormat();
    return f == kDIB_BGRA32 || f == kDIB_RGBA64;
}

bool CDIB::Is16BitPerChannel() const {
    const auto f = GetPixelFormat();
    return f == kDIB_RGBA64 || f == kDIB_Gray16;
}

bool CDIB::IsGray() const {
    if (!m_info) return false;
    if (m_info->bmiHeader.biCompression == kDIBCompressionGray16) return true;
    if (GetBitCount() > 8) return false;
    const RGBQUAD* pal = GetPalette();
    for (int i = 0, n = GetPaletteSize(); i < n; ++i)
        if (pal[i].rgbBlue != pal[i].rgbGreen || pal[i].rgbGreen != pal[i].rgbRed) return false;
    return true;
}

int CDIB::GetChannelCount() const {
    switch (GetPixelFormat()) {
        case kDIB_BGRA32: case kDIB_RGBA64: return 4;
        case kDIB_Gray1: case kDIB_Gray4: case kDIB_Gray8: case kDIB_Gray16:
        case kDIB_Pal1: case kDIB_Pal4: case kDIB_Pal8: return 1;
        default: return 3;
    }
}

bool CDIB::SameSize(const CDIBPtr& other) const {
    if (other.IsEmpty()) return false;
    return other->GetWidth() == GetWidth() && other->GetHeight() == GetHeight();
}

std::uint8_t* CDIB::GetScanLine(int row) const {
    if (!m_info || row < 0 || row >= GetHeight()) return nullptr;
    if (!m_strips.empty()) {
        const int perStrip = m_strips[0]->rows;
        const DIBStrip* s = m_strips[static_cast<std::size_t>(row / perStrip)];
        return s->bits + static_cast<std::size_t>(row % perStrip) * static_cast<std::size_t>(s->stride);
    }
    if (!m_bits) return nullptr;
    return m_bits + static_cast<std::size_t>(row) * static_cast<std::size_t>(GetStride());
}

const void* CDIB::GetBufferKey() const {
    if (m_bits) return m_bits;
    if (!m_strips.empty()) return m_strips[0]->bits;
    return nullptr;
}
