#include "platform/ui/gdi/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gdi {

namespace {

struct Bitmap {
    BITMAPINFOHEADER header{};
    DWORD bitfields[3] = {0, 0, 0};
    std::vector<RGBQUAD> colors;  // 2^bpp entries for 1/4/8 bpp
    std::uint8_t* bits = nullptr;
    LONG stride = 0;
    std::uintptr_t selectedInto = 0;  // DC id, 0 when free
    bool stock = false;
    ~Bitmap() { std::free(bits); }
};

struct MemoryDC {
    std::uintptr_t bitmap = 0;  // selected bitmap id
};

struct Table {
    std::mutex lock;
    // Ids are never reused; bit 0 tells DCs (1) from bitmaps (0).
    std::uintptr_t next = 0x10000;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Bitmap>> bitmaps;
    std::unordered_map<std::uintptr_t, MemoryDC> dcs;
    std::unordered_map<std::uintptr_t, std::vector<PALETTEENTRY>> palettes;
    std::uintptr_t stockBitmap = 0;
    std::uintptr_t screenDC = 0;

    Table() {
        auto stock = std::make_unique<Bitmap>();
        stock->header.biSize = sizeof(BITMAPINFOHEADER);
        stock->header.biWidth = 1;
        stock->header.biHeight = 1;
        stock->header.biPlanes = 1;
        stock->header.biBitCount = 1;
        stock->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        stock->stride = 4;
        stock->bits = static_cast<std::uint8_t*>(std::calloc(1, 4));
        stock->stock = true;
        stockBitmap = NewId(false);
        bitmaps.emplace(stockBitmap, std::move(stock));
        screenDC = NewId(true);
    }
    std::uintptr_t NewId(bool dc) {
        next += 2;
        return next | (dc ? 1u : 0u);
    }
    Bitmap* FindBitmap(const void* handle) {
        auto it = bitmaps.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == bitmaps.end() ? nullptr : it->second.get();
    }
    bool IsScreen(const void* handle) const { return reinterpret_cast<std::uintptr_t>(handle) == screenDC; }
    bool KnownDC(const void* handle) { return IsScreen(handle) || FindDC(handle); }
    MemoryDC* FindDC(const void* handle) {
        auto it = dcs.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == dcs.end() ? nullptr : &it->second;
    }
};

Table& Objects() {
    static Table* table = new Table();  // lives to the end of the process
    return *table;
}

bool SupportedFormat(int bpp, DWORD compression) {
    switch (bpp) {
        case 1: case 4: case 8: case 16: case 24: case 32: case 48: case 64: break;
        default: return false;
    }
    if (compression == sys::BI_RGB || (compression >= 1000 && compression <= 1002)) return true;
    return compression == sys::BI_BITFIELDS && (bpp == 16 || bpp == 32);
}

}  // namespace

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset) {
    (void)offset;
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section != nullptr) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > kMaxSectionDimension ||
        h.biHeight < -kMaxSectionDimension || h.biHeight > kMaxSectionDimension)
        return nullptr;
    if (h.biPlanes != 1 || !SupportedFormat(h.biBitCount, h.biCompression)) return nullptr;

    const std::uint64_t stride = ((static_cast<std::uint64_t>(h.biWidth) * h.biBitCount + 31) >> 5) * 4;
    const std::uint64_t rows = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    const std::uint64_t bytes = stride * rows;
    if (stride > static_cast<std::uint64_t>(std::numeric_limits<LONG>::max()) ||
        bytes > static_cast<std::uint64_t>(std::numeric_limits<DWORD>::max()))
        return nullptr;

    auto bitmap = std::make_unique<Bitmap>();
    bitmap->header = h;
    bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    bitmap->header.biSizeImage = static_cast<DWORD>(bytes);
    bitmap->stride = static_cast<LONG>(stride);
    const auto* afterHeader = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
    if (h.biBitCount <= 8) {
        const DWORD full = 1u << h.biBitCount;
        const DWORD given = (h.biClrUsed == 0 || h.biClrUsed > full) ? full : h.biClrUsed;
        bitmap->colors.assign(full, RGBQUAD{0, 0, 0, 0});
        std::memcpy(bitmap->colors.data(), afterHeader, given * sizeof(RGBQUAD));
    } else if (h.biCompression == sys::BI_BITFIELDS) {
        std::memcpy(bitmap->bitfields, afterHeader, sizeof(bitmap->bitfields));
    }
    bitmap->bits = static_cast<std::uint8_t*>(std::calloc(1, bytes == 0 ? 1 : bytes));
    if (!bitmap->bits) return nullptr;

    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    if (hdc && !t.KnownDC(hdc)) return nullptr;
    const std::uintptr_t id = t.NewId(false);
    void* pixels = bitmap->bits;
    t.bitmaps.emplace(id, std::move(bitmap));
    if (bits) *bits = pixels;
    return reinterpret_cast<HBITMAP>(id);
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return nullptr;
    std::vector<PALETTEENTRY> entries(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    const std::uintptr_t id = t.NewId(false);
    t.palettes.emplace(id, std::move(entries));
    return reinterpret_cast<HPALETTE>(id);
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    auto it = t.palettes.find(reinterpret_cast<std::uintptr_t>(palette));
    if (it == t.palettes.end()) return 0;
    const auto& all = it->second;
    if (!entries) return static_cast<UINT>(all.size());
    if (start >= all.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(all.size()) - start);
    std::memcpy(entries, all.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    if (auto it = t.palettes.find(reinterpret_cast<std::uintptr_t>(object)); it != t.palettes.end()) {
        if (!buffer) return 2;
        if (size < 2) return 0;
        const auto n = static_cast<WORD>(it->second.size());
        std::memcpy(buffer, &n, 2);
        return 2;
    }
    Bitmap* b = t.FindBitmap(object);
    if (!b) return 0;
    if (!buffer) return static_cast<int>(sizeof(DIBSECTION));
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = b->header.biWidth;
    bm.bmHeight = b->header.biHeight < 0 ? -b->header.biHeight : b->header.biHeight;
    bm.bmWidthBytes = b->stride;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = b->header.biBitCount;
    bm.bmBits = b->bits;
    if (size < static_cast<int>(sizeof(DIBSECTION))) {
        std::memcpy(buffer, &bm, sizeof(bm));
        return static_cast<int>(sizeof(BITMAP));
    }
    DIBSECTION ds{};
    ds.dsBm = bm;
    ds.dsBmih = b->header;
    std::memcpy(ds.dsBitfields, b->bitfields, sizeof(ds.dsBitfields));
    ds.dshSection = nullptr;
    ds.dsOffset = 0;
    std::memcpy(buffer, &ds, sizeof(ds));
    return static_cast<int>(sizeof(DIBSECTION));
}

DWORD GetObjectType(HGDIOBJ object) {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    if (t.FindBitmap(object)) return OBJ_BITMAP;
    if (t.palettes.count(reinterpret_cast<std::uintptr_t>(object))) return OBJ_PAL;
    if (t.FindDC(object)) return OBJ_MEMDC;
    if (t.IsScreen(object)) return OBJ_DC;
    return 0;
}

BOOL DeleteObject(HGDIOBJ object) {
    std::unique_ptr<Bitmap> doomed;  // freed outside the lock
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    if (t.palettes.erase(reinterpret_cast<std::uintptr_t>(object))) return 1;
    auto it = t.bitmaps.find(reinterpret_cast<std::uintptr_t>(object));
    if (it == t.bitmaps.end() || it->second->stock || it->second->selectedInto != 0) return 0;
    doomed = std::move(it->second);
    t.bitmaps.erase(it);
    return 1;
}

HDC CreateCompatibleDC(HDC hdc) {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    if (hdc && !t.KnownDC(hdc)) return nullptr;
    const std::uintptr_t id = t.NewId(true);
    t.dcs.emplace(id, MemoryDC{t.stockBitmap});
    return reinterpret_cast<HDC>(id);
}

BOOL DeleteDC(HDC hdc) {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    auto it = t.dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
    if (it == t.dcs.end()) return 0;
    if (Bitmap* b = t.FindBitmap(reinterpret_cast<void*>(it->second.bitmap)); b && !b->stock)
        b->selectedInto = 0;
    t.dcs.erase(it);
    return 1;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    const auto dcId = reinterpret_cast<std::uintptr_t>(hdc);
    MemoryDC* dc = t.FindDC(hdc);
    Bitmap* b = t.FindBitmap(object);
    if (!dc || !b) return nullptr;
    if (!b->stock && b->selectedInto != 0 && b->selectedInto != dcId) return nullptr;
    const std::uintptr_t previous = dc->bitmap;
    if (Bitmap* old = t.FindBitmap(reinterpret_cast<void*>(previous)); old && !old->stock)
        old->selectedInto = 0;
    if (!b->stock) b->selectedInto = dcId;
    dc->bitmap = reinterpret_cast<std::uintptr_t>(object);
    return reinterpret_cast<HGDIOBJ>(previous);
}

HBITMAP GetCurrentBitmap(HDC hdc) {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    MemoryDC* dc = t.FindDC(hdc);
    return dc ? reinterpret_cast<HBITMAP>(dc->bitmap) : nullptr;
}

HDC GetScreenDC() {
    Table& t = Objects();
    return reinterpret_cast<HDC>(t.screenDC);
}

HBITMAP GetStockBitmap() {
    Table& t = Objects();
    return reinterpret_cast<HBITMAP>(t.stockBitmap);
}

namespace {

// The colour table of the section selected into `hdc`, or null.
Bitmap* SelectedSection(Table& t, HDC hdc) {
    MemoryDC* dc = t.FindDC(hdc);
    if (!dc) return nullptr;
    Bitmap* b = t.FindBitmap(reinterpret_cast<void*>(dc->bitmap));
    if (!b || b->stock || b->colors.empty()) return nullptr;
    return b;
}

}  // namespace

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    Bitmap* b = SelectedSection(t, hdc);
    if (!b || !colors || start >= b->colors.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    std::memcpy(colors, b->colors.data() + start, n * sizeof(RGBQUAD));
    return n;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    Bitmap* b = SelectedSection(t, hdc);
    if (!b || !colors || start >= b->colors.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    std::memcpy(b->colors.data() + start, colors, n * sizeof(RGBQUAD));
    return n;
}

UINT GetBitmapColorTable(HBITMAP bitmap, UINT start, UINT count, RGBQUAD* colors) {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    Bitmap* b = t.FindBitmap(bitmap);
    if (!b || b->stock || !colors || start >= b->colors.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    std::memcpy(colors, b->colors.data() + start, n * sizeof(RGBQUAD));
    return n;
}

bool GetSectionView(HBITMAP bitmap, SectionView* view) {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    Bitmap* b = t.FindBitmap(bitmap);
    if (!b || !view) return false;
    *view = SectionView{b->bits, b->header.biWidth, b->header.biHeight, b->stride, b->header.biBitCount};
    return true;
}

std::size_t LiveObjectCount() {
    Table& t = Objects();
    std::lock_guard<std::mutex> lk(t.lock);
    return t.bitmaps.size() - 1 + t.dcs.size() + t.palettes.size();
}

}  // namespace gdi
