// GDI bitmap objects without a window system: DIB sections (HBITMAP), memory
// device contexts they can be selected into, and the colour-table calls.
//
// Handles are opaque numbers from a process-wide table, never reused, so a
// deleted or made-up handle is refused by every call instead of being
// dereferenced. All calls are thread-safe.
//
// Section memory follows the device-independent row layout: rows of
// ((width x bpp + 31) / 32) x 4 bytes, the first row in memory being the
// bottom image row for positive heights (top row for negative heights), and a
// colour table of 2^bpp entries for 1, 4 and 8 bpp. The memory is zero-filled
// and stays at one address until the section is deleted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/system/wintypes.h"

namespace gdi {

using sys::BITMAPINFO;
using sys::BITMAPINFOHEADER;
using sys::BOOL;
using sys::DWORD;
using sys::HANDLE;
using sys::LONG;
using sys::RGBQUAD;
using sys::UINT;
using sys::WORD;

struct HBITMAP__;
struct HDC__;
using HBITMAP = HBITMAP__*;
using HDC = HDC__*;
struct HPALETTE__;
using HPALETTE = HPALETTE__*;
using HGDIOBJ = void*;

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_PAL = 5;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_MEMDC = 10;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

struct PALETTEENTRY {
    sys::BYTE peRed;
    sys::BYTE peGreen;
    sys::BYTE peBlue;
    sys::BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

static_assert(sizeof(PALETTEENTRY) == 4);
static_assert(sizeof(LOGPALETTE) == 8);
static_assert(offsetof(LOGPALETTE, palPalEntry) == 4);
static_assert(sizeof(BITMAP) == 32);
static_assert(offsetof(BITMAP, bmBits) == 24);
static_assert(sizeof(DIBSECTION) == 104);
static_assert(offsetof(DIBSECTION, dsBmih) == 32);
static_assert(offsetof(DIBSECTION, dsBitfields) == 72);
static_assert(offsetof(DIBSECTION, dshSection) == 88);
static_assert(offsetof(DIBSECTION, dsOffset) == 96);

// Largest width or height of a section; larger requests fail.
inline constexpr LONG kMaxSectionDimension = 1 << 20;

// A DIB section described by `info` (header and, for 1/4/8 bpp, biClrUsed
// entries or 2^bpp when biClrUsed is 0). `hdc` may be null or a device
// context; `usage` must be DIB_RGB_COLORS; file-mapping sections
// (`section` non-null) are not supported. Depths 1, 4, 8, 16, 24, 32 and the
// private 48 and 64; compressions BI_RGB, BI_BITFIELDS (16/32 bpp) and the
// private uncompressed values 1000..1002. On success *bits (when given)
// receives the pixel memory; on failure it becomes null and null is returned.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset);

// A logical palette of palNumEntries entries (version 0x300, at least one
// entry); null otherwise.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Copies entries start .. start + count - 1 (cut at the end); returns the
// number copied, or the palette's entry count when `entries` is null.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// Fills a DIBSECTION (size >= sizeof(DIBSECTION)) or a BITMAP
// (size >= sizeof(BITMAP)) for a bitmap and returns the bytes written; with a
// null buffer returns the size a DIBSECTION needs. 0 for a null, stale or
// non-bitmap handle or a too-small buffer. For a palette, writes its entry
// count as a WORD and returns 2.
int GetObject(HGDIOBJ object, int size, void* buffer);
DWORD GetObjectType(HGDIOBJ object);  // OBJ_BITMAP, OBJ_PAL, OBJ_DC, OBJ_MEMDC, or 0

// Deletes a bitmap or a palette. Fails (false) for a null or stale handle, the stock
// bitmap, and a bitmap still selected into a device context.
BOOL DeleteObject(HGDIOBJ object);

// The screen's device context: accepted wherever a DC to be compatible with
// is asked for; no bitmap can be selected into it and DeleteDC refuses it.
HDC GetScreenDC();

// Memory device contexts. `hdc` may be null (the screen) or another DC.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);  // deselects whatever bitmap it holds
// Selects a bitmap into a memory DC and returns the previous one (the stock
// 1x1 bitmap at first); null when either handle is invalid or the bitmap is
// selected into another DC.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// The bitmap currently selected into a memory DC (the stock one when none).
HBITMAP GetCurrentBitmap(HDC hdc);
// The stock 1x1 monochrome bitmap every memory DC starts with.
HBITMAP GetStockBitmap();

// Colour table of the DIB section selected into `hdc`: entries
// start .. start + count - 1, cut at the table's end. Returns the number of
// entries copied; 0 when the DC holds no section with a colour table.
UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors);

// The same colour table read straight from a section handle, selected or
// not (for callers that cannot select it because another DC holds it).
UINT GetBitmapColorTable(HBITMAP bitmap, UINT start, UINT count, RGBQUAD* colors);

// Pixel memory of a bitmap handle, with its row size and depth, for drawing
// layers that render into a section. False for an invalid handle.
struct SectionView {
    void* bits;
    LONG width;
    LONG height;  // as created: negative for top-down rows
    LONG stride;
    WORD bitCount;
};
bool GetSectionView(HBITMAP bitmap, SectionView* view);

// Number of live bitmaps and DCs (for leak checks in tests).
std::size_t LiveObjectCount();

}  // namespace gdi
