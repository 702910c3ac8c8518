// CDIB: the one in-memory image buffer of the system. A device-independent
// bitmap (BITMAPINFO header with its colour table, plus rows of pixels, stored
// bottom-up) extended with private pixel formats (16-bit grey, 32-bit with
// alpha and 16-byte aligned rows, 64-bit with 16 bits per channel), a striped
// layout for very large deep images, and the ability to live inside a DIB
// section (gdi::HBITMAP), inside a packed global-memory block or inside
// another bitmap's pixels.
//
// Bitmaps are made only by CDIBFactory (dib_factory.h), which catches the
// constructors' failures and registers the results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

#include "common/pimage/bitmap/dib_ptr.h"
#include "platform/system/wintypes.h"
#include "platform/ui/gdi/gdi.h"

using sys::BITMAPINFO;
using sys::BITMAPINFOHEADER;
using sys::HGLOBAL;
using sys::RECT;
using sys::RGBQUAD;

// The 32-bit pixel-format code of a bitmap.
using DIBPixelFormat = std::uint32_t;

namespace cereal {
class BinaryInputArchive;
}
inline constexpr DIBPixelFormat kDIB_RGB555 = 0x25;
inline constexpr DIBPixelFormat kDIB_BGR24 = 0x28;
inline constexpr DIBPixelFormat kDIB_BGRA32 = 0x128;
inline constexpr DIBPixelFormat kDIB_RGBA64 = 0x30;
inline constexpr DIBPixelFormat kDIB_Gray16 = 0x50;
inline constexpr DIBPixelFormat kDIB_Gray1 = 0x41;
inline constexpr DIBPixelFormat kDIB_Gray4 = 0x44;
inline constexpr DIBPixelFormat kDIB_Gray8 = 0x48;
inline constexpr DIBPixelFormat kDIB_Pal1 = 0x81;
inline constexpr DIBPixelFormat kDIB_Pal4 = 0x84;
inline constexpr DIBPixelFormat kDIB_Pal8 = 0x88;

// Private biCompression values.
inline constexpr std::uint32_t kDIBCompressionGray16 = 1000;
inline constexpr std::uint32_t kDIBCompressionDeep = 1001;
inline constexpr std::uint32_t kDIBCompressionAligned32 = 1002;

// Largest width or height a bitmap may have; larger requests fail cleanly.
inline constexpr std::int32_t kDIBMaxDimension = 1 << 20;

// One block of consecutive rows of a striped bitmap.
struct DIBStrip {
    std::int32_t rows;
    std::int32_t stride;
    std::int32_t size;
    std::uint8_t* bits;  // 16-byte aligned
};

// Memory rules shared with everyone who hands memory to a bitmap:
// header arrays and non-32-bpp pixels come from the plain array allocator,
// owned 32-bpp pixels from the 16-byte aligned allocator.
std::uint8_t* DIBAllocArray(std::size_t bytes);      // null on failure
void DIBFreeArray(void* p);
std::uint8_t* DIBAllocAligned(std::size_t bytes);    // 16-byte aligned, null on failure
void DIBFreeAligned(void* p);
// Blocks above this many bytes are refused by the pixel allocators (lets a
// caller cap memory per bitmap; SIZE_MAX = no cap). Process-wide.
void DIBSetAllocationLimit(std::size_t bytes);
std::size_t DIBGetAllocationLimit();

// Header helpers, also used on bare headers.
DIBPixelFormat GetPixelFormatOfHeader(const BITMAPINFOHEADER* header);
int GetPaletteSize(const BITMAPINFOHEADER* header);
// DWORD-aligned row size for a width and depth (the Windows rule).
std::int64_t DIBPackedStride(std::int64_t width, int bpp);
// Row size of a contiguous bitmap: 32 bpp rows 16-byte aligned, others DWORD.
std::int64_t DIBContiguousStride(std::int64_t width, int bpp);
// Row size of a striped bitmap: the DWORD rule rounded up to 16.
std::int64_t DIBStripedStride(std::int64_t width, int bpp);
// Reads the first |count| colour table entries of the section |bitmap| into
// |table|, selecting it into a memory device context, or straight from the
// section when another device context holds it.
void DIBReadSectionColorTable(gdi::HBITMAP bitmap, sys::UINT count, RGBQUAD* table);

class CDIB {
public:
    struct SubBitmapTag {};
    struct OverParentTag {};
    struct AdoptTag {};
    struct FromHGlobalTag {};
    struct FromHBitmapTag {};
    struct FromArchiveTag {};
    struct FromFileTag {};

    // 1. From parameters. `adoptBits` (or null) becomes the pixel memory.
    CDIB(int width, int height, int bpp, int paletteEntries, const RGBQUAD* palette,
         std::uint8_t* adoptBits, bool grey, bool stripsAllowed, std::int32_t flags);
    // 2. A view of `parent`'s pixels at a byte offset.
    CDIB(SubBitmapTag, int width, int height, int bpp, int paletteEntries, const RGBQUAD* palette,
         bool grey, const CDIBPtr& parent, std::size_t offset);
    // 3. Takes over a header array (DIBAllocArray) over the parent's pixels.
    CDIB(OverParentTag, BITMAPINFO* header, const CDIBPtr& parent);
    // 4. Takes over a header array and pixel memory.
    CDIB(AdoptTag, BITMAPINFO* header, std::uint8_t* bits);
    // 5. From a DIB section. A null or unreadable handle leaves the bitmap
    // empty (no header). 32 bpp: the pixels are copied into 16-byte aligned
    // rows and the section is deleted when `deleteAfterCopy` is set; other
    // depths use the section's memory in place and keep the handle, which the
    // destructor deletes while the bitmap owns its memory.
    CDIB(FromHBitmapTag, gdi::HBITMAP bitmap, bool deleteAfterCopy);
    // 6. From a packed bitmap in a global-memory block.
    CDIB(FromHGlobalTag, HGLOBAL block, bool freeAfterCopy, bool copy);
    // 7. One bitmap record read from a binary archive (see LoadFromArchive),
    // or from a file holding one.
    CDIB(FromArchiveTag, cereal::BinaryInputArchive& archive, bool stripsAllowed, bool forceStrips,
         std::uint64_t available = std::numeric_limits<std::uint64_t>::max());
    CDIB(FromFileTag, std::filesystem::path path, bool stripsAllowed, bool forceStrips);

    ~CDIB();
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    int GetWidth() const;
    int GetHeight() const;
    sys::SIZE GetSize() const;
    RECT GetRect() const;
    void GetRect(RECT* rect) const;
    double GetDiagonal() const;
    int GetBitCount() const;
    int GetBytesPerPixel() const;
    std::int64_t GetStride() const;
    std::size_t GetImageSize() const;
    std::size_t GetPackedImageSize() const;
    int GetPaletteSize() const;
    RGBQUAD* GetPalette() const;
    BITMAPINFO* GetInfo() const { return m_info; }
    std::uint8_t* GetBits() const { return m_bits; }
    DIBPixelFormat GetPixelFormat() const;
    bool HasAlpha() const;
    bool Is16BitPerChannel() const;
    bool IsGray() const;
    int GetChannelCount() const;
    bool SameSize(const CDIBPtr& other) const;
    void AddFlags(std::int32_t bits) { m_flags |= bits; }
    std::int32_t GetFlags() const { return m_flags; }
    void ReleaseOwnership() { m_ownsMemory = 0; }
    bool OwnsMemory() const { return m_ownsMemory != 0; }
    std::uint8_t* GetScanLine(int row) const;

    // ---- single pixels; y counts from the top image row ----
    // B, G, R of pixel (x, y) into out[0..2]; (0, 0, 0) outside the bitmap.
    // The raw 64-bit / 32-bit pixel goes to the optional outputs for those depths.
    std::uint8_t* GetPixel(std::uint8_t* out, int x, int y, std::uint64_t* raw64 = nullptr,
                           std::uint32_t* raw32 = nullptr) const;
    // B, G, R, A of pixel (x, y) into out[0..3].
    std::uint8_t* GetPixelColor(std::uint8_t* out, int x, int y) const;
    // Writes B, G, R at (x, y) of a contiguous 24-bpp bitmap; the caller keeps
    // (x, y) inside it.
    void SetPixel24(int x, int y, const std::uint8_t* bgr);

    // ---- Windows forms ----
    // A new DIB section holding a copy of the pixels, or null.
    gdi::HBITMAP CreateHBITMAP() const;
    // A new packed bitmap (header, colour table, DWORD-aligned rows) in a
    // fixed global block the caller owns, or null.
    HGLOBAL CreateHGLOBAL() const;
    // A logical palette of the colour table (1, 4, 8 bpp), each channel
    // mapped through a gamma table when gamma is not 1; null otherwise.
    gdi::HPALETTE CreatePalette(double gamma) const;
    // The pixels with DWORD-aligned rows in a new DIBAllocArray block the
    // caller owns (DIBFreeArray); null for a striped bitmap.
    std::uint8_t* CopyPackedBits() const;
    // The same packed copy into `dest` (GetPackedImageSize bytes); 0 for null.
    int CopyBitsTo(std::uint8_t* dest) const;

    bool IsStriped() const { return !m_strips.empty(); }
    const std::vector<DIBStrip*>& GetStrips() const { return m_strips; }
    bool RowsPadded() const { return m_rowsPadded != 0; }
    HGLOBAL GetHGlobal() const { return m_hGlobal; }
    gdi::HBITMAP GetHBitmap() const { return m_hBitmap; }
    const CDIBPtr& GetParent() const { return m_parent; }
    // The registry key of the bitmap's pixel buffer: m_bits, or the first strip.
    const void* GetBufferKey() const;

    // Reads one bitmap record: int32 width, height, bits per pixel (8, 16,
    // 24, 32 or 64), row length and biCompression, then height rows of row
    // length bytes, bottom row first, all little-endian. 0 for another depth
    // (nothing more is read); a record that does not describe itself
    // consistently, or announces more bytes than `available`, is refused
    // before anything is allocated (throws); a short read throws. 8-bit
    // records get the grey ramp.
    int LoadFromArchive(cereal::BinaryInputArchive& archive, int stripsAllowed, int forceStrips,
                        std::uint64_t available = std::numeric_limits<std::uint64_t>::max());

private:
    void BuildHeader(int width, int height, int bpp, int paletteEntries, const RGBQUAD* palette,
                     bool grey, bool allowAligned32);
    bool AllocateStrips();
    void FreeStrips();

    HGLOBAL m_hGlobal = nullptr;
    BITMAPINFO* m_info = nullptr;
    gdi::HBITMAP m_hBitmap = nullptr;
    std::uint8_t* m_bits = nullptr;
    CDIBPtr m_parent;
    std::int32_t m_ownsMemory = 1;
    std::int32_t m_flags = 0;
    std::vector<DIBStrip*> m_strips;
    std::int32_t m_rowsPadded = 0;
};

// A packed bitmap (40-byte header with BI_RGB, colour table, pixels) copied
// from a DIB section into a new fixed global block the caller owns; the
// section is left unchanged. Null for an unreadable handle or no memory.
HGLOBAL PackedDIBFromHBITMAP(gdi::HBITMAP bitmap);
