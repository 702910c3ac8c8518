#include "common/pimage/bitmap/dib_bits.h"

#include <cstring>
#include <memory>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_quantize.h"
#include "common/pimage/bitmap/dib_rows.h"

namespace {

bool IsPaletteFormat(DIBPixelFormat f) {
    return f == kDIB_Gray1 || f == kDIB_Gray4 || f == kDIB_Gray8 || f == kDIB_Pal1 || f == kDIB_Pal4 || f == kDIB_Pal8;
}

int BitsOf(DIBPixelFormat f) {
    switch (f) {
        case kDIB_Gray1:
        case kDIB_Pal1: return 1;
        case kDIB_Gray4:
        case kDIB_Pal4: return 4;
        case kDIB_Gray8:
        case kDIB_Pal8: return 8;
        case kDIB_RGB555:
        case kDIB_Gray16: return 16;
        case kDIB_BGR24: return 24;
        case kDIB_BGRA32: return 32;
        case kDIB_RGBA64: return 64;
        default: return 0;
    }
}

std::int64_t RowBytes(std::int64_t width, int bpp) { return ((width * bpp + 7) / 8 + 3) & ~3LL; }

// One conversion: the source, the output being built and the progress.
struct Job {
    DIBPixelFormat from;
    const BITMAPINFOHEADER* header;
    const std::uint8_t* bits;
    int width, height;
    std::int64_t srcStride;
    const RGBQUAD* colors;  // source colour table (palette formats)
    int colorEntries;
    ProgressProc proc;
    void* user;

    BITMAPINFO* outHeader = nullptr;
    std::uint8_t* outBits = nullptr;
    std::int64_t dstStride = 0;

    const std::uint8_t* SrcRow(int y) const { return bits + y * srcStride; }
    std::uint8_t* DstRow(int y) const { return outBits + y * dstStride; }

    // Makes the output header and pixels for `bpp` bits and `entries` colours.
    bool Allocate(int bpp, int entries) {
        const std::size_t headerBytes = 40 + 4 * static_cast<std::size_t>(entries);
        outHeader = reinterpret_cast<BITMAPINFO*>(DIBAllocArray(headerBytes));
        dstStride = RowBytes(width, bpp);
        outBits = DIBAllocArray(static_cast<std::size_t>(dstStride) * height);
        if (!outHeader || !outBits) return Fail();
        std::memset(outHeader, 0, headerBytes);
        BITMAPINFOHEADER& h = outHeader->bmiHeader;
        h.biSize = 40;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<sys::WORD>(bpp);
        SetEntries(entries);
        std::memset(outBits, 0, static_cast<std::size_t>(dstStride) * height);
        return true;
    }
    void SetEntries(int entries) {
        outHeader->bmiHeader.biClrUsed = outHeader->bmiHeader.biClrImportant = static_cast<sys::DWORD>(entries);
    }
    RGBQUAD* OutColors() const { return outHeader->bmiColors; }
    bool Fail() {
        DIBFreeArray(outHeader);
        DIBFreeArray(outBits);
        outHeader = nullptr;
        outBits = nullptr;
        return false;
    }
    bool Report(int done, int total) {
        if (proc && proc(user, static_cast<unsigned>(done), static_cast<unsigned>(total)) == 0) return Fail();
        return true;
    }

    // Row y as B, G, R; false for a format that has no such reading.
    bool Expand(int y, std::uint8_t* out) const {
        const std::uint8_t* s = SrcRow(y);
        switch (from) {
            case kDIB_RGB555: ExpandRow555To24(s, out, width); return true;
            case kDIB_BGR24: std::memcpy(out, s, static_cast<std::size_t>(width) * 3); return true;
            case kDIB_BGRA32: ExpandRow32To24(s, out, width); return true;
            case kDIB_Gray1:
            case kDIB_Pal1: ExpandRow1To24(s, out, width, colors); return true;
            case kDIB_Gray4:
            case kDIB_Pal4: ExpandRow4To24(s, out, width, colors); return true;
            case kDIB_Gray8:
            case kDIB_Pal8: ExpandRow8To24(s, out, width, colors); return true;
            default: return false;
        }
    }
    bool CanExpand() const { return from == kDIB_RGB555 || from == kDIB_BGR24 || from == kDIB_BGRA32 || IsPaletteFormat(from); }
};

// Maps every expanded row through `q` into index bytes, stored by `store`
// (row, index bytes); progress (base + row, total).
template <class Store>
bool MapRows(Job& j, COptimalPaletteQuantizer& q, int base, int total, Store store) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(j.width) * 3), idx(j.width);
    for (int y = 0; y < j.height; ++y) {
        j.Expand(y, rgb.data());
        q.MapRow(rgb.data(), idx.data(), j.width);
        store(y, idx.data());
        if (!j.Report(base + y, total)) return false;
    }
    return true;
}

// The two-pass quantizing: histogram, palette, mapping.
template <class Store>
bool TwoPass(Job& j, int colors, Store store) {
    auto q = std::make_unique<COptimalPaletteQuantizer>();
    q->Init(colors, 1, j.width, nullptr);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(j.width) * 3);
    for (int y = 0; y < j.height; ++y) {
        j.Expand(y, rgb.data());
        q->AddRow(rgb.data());
        if (!j.Report(y, 2 * j.height)) return false;
    }
    q->BuildPalette();
    j.SetEntries(q->GetPalette(j.OutColors()));
    const bool ok = MapRows(j, *q, j.height, 2 * j.height, store);
    q->Release();
    return ok;
}

// Maps to a given palette of `colors` entries.
template <class Store>
bool ToPalette(Job& j, const RGBQUAD* palette, int colors, Store store) {
    auto q = std::make_unique<COptimalPaletteQuantizer>();
    q->Init(colors, 1, j.width, nullptr);
    q->SetPalette(palette);
    j.SetEntries(q->GetPalette(j.OutColors()));
    const bool ok = MapRows(j, *q, j.height, 2 * j.height, store);
    q->Release();
    return ok;
}

auto Pack4(Job& j) {
    return [&j](int y, const std::uint8_t* idx) { PackRow8To4(idx, j.DstRow(y), j.width); };
}
auto Store8(Job& j) {
    return [&j](int y, const std::uint8_t* idx) { std::memcpy(j.DstRow(y), idx, j.width); };
}

// Copies the source's palette (its entries) and pixels unchanged.
bool CopyAsIs(Job& j, int bpp) {
    if (!j.Allocate(bpp, j.colorEntries)) return false;
    std::memcpy(j.OutColors(), j.colors, 4 * static_cast<std::size_t>(j.colorEntries));
    for (int y = 0; y < j.height; ++y) std::memcpy(j.DstRow(y), j.SrcRow(y), static_cast<std::size_t>(j.dstStride));
    return true;
}

// 1-bit pixels as nibbles (0 or 1) with the two source entries.
bool OneBitToNibbles(Job& j) {
    if (!j.Allocate(4, 2)) return false;
    std::memcpy(j.OutColors(), j.colors, 8);
    std::vector<std::uint8_t> idx(j.width);
    for (int y = 0; y < j.height; ++y) {
        ExpandRow1To8(j.SrcRow(y), idx.data(), j.width, 0, 1);
        PackRow8To4(idx.data(), j.DstRow(y), j.width);
        if (!j.Report(y, j.height)) return false;
    }
    return true;
}

bool To555(Job& j) {
    if (j.from == kDIB_RGB555) {
        if (!j.Allocate(16, 0)) return false;
        std::memcpy(j.outBits, j.bits, static_cast<std::size_t>(j.srcStride) * j.height);
        return true;
    }
    if (j.from != kDIB_BGR24 && !IsPaletteFormat(j.from)) return false;
    if (!j.Allocate(16, 0)) return false;
    CFixedPaletteQuantizer q;
    q.Init(65536, 3, j.width, 24, nullptr);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(j.width) * 3);
    for (int y = 0; y < j.height; ++y) {
        j.Expand(y, rgb.data());
        q.MapRow(rgb.data(), j.DstRow(y), y, 0, -1);
        if (!j.Report(y, j.height)) return false;
    }
    q.Release();
    return true;
}

bool To24(Job& j, bool everyRow) {
    if (!j.CanExpand()) return false;
    if (!j.Allocate(24, 0)) return false;
    for (int y = 0; y < j.height; ++y) {
        j.Expand(y, j.DstRow(y));
        if ((everyRow || y % 10 == 0) && !j.Report(y, j.height)) return false;
    }
    return true;
}

bool ToGray8(Job& j) {
    const bool palette = IsPaletteFormat(j.from);
    if (!palette && j.from != kDIB_RGB555 && j.from != kDIB_BGR24) return false;
    if (!j.Allocate(8, 256)) return false;
    for (int i = 0; i < 256; ++i) j.OutColors()[i] = RGBQUAD{static_cast<sys::BYTE>(i), static_cast<sys::BYTE>(i), static_cast<sys::BYTE>(i), 0};
    std::uint8_t grey[256] = {};
    for (int i = 0; palette && i < j.colorEntries; ++i)
        grey[i] = static_cast<std::uint8_t>((601u * j.colors[i].rgbGreen + 306u * j.colors[i].rgbRed + 117u * j.colors[i].rgbBlue) >> 10);
    std::vector<std::uint8_t> idx(j.width);
    for (int y = 0; y < j.height; ++y) {
        const std::uint8_t* s = j.SrcRow(y);
        std::uint8_t* d = j.DstRow(y);
        if (j.from == kDIB_RGB555) {
            for (int x = 0; x < j.width; ++x) {
                const unsigned v = s[2 * x] | (s[2 * x + 1] << 8);
                const unsigned b5 = v & 0x1F, g5 = (v >> 5) & 0x1F, r5 = (v >> 10) & 0x1F;
                d[x] = static_cast<std::uint8_t>((601u * 8 * g5 + 306u * 8 * r5 + 117u * 8 * b5) >> 10);
            }
        } else if (j.from == kDIB_BGR24) {
            for (int x = 0; x < j.width; ++x, s += 3) d[x] = static_cast<std::uint8_t>((601u * s[1] + 306u * s[2] + 117u * s[0]) >> 10);
        } else {
            const int bpp = BitsOf(j.from);
            if (bpp == 1)
                ExpandRow1To8(s, idx.data(), j.width, 0, 1);
            else if (bpp == 4)
                ExpandRow4To8(s, idx.data(), j.width);
            else
                std::memcpy(idx.data(), s, j.width);
            for (int x = 0; x < j.width; ++x) d[x] = grey[idx[x]];
        }
        if (!j.Report(y, j.height)) return false;
    }
    return true;
}

bool ToGray1(Job& j) {
    if (!j.CanExpand() || !j.Allocate(1, 2)) return false;
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    auto q = std::make_unique<COptimalPaletteQuantizer>();
    q->Init(2, 1, j.width, nullptr);
    q->SetPalette(bw);
    j.SetEntries(q->GetPalette(j.OutColors()));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(j.width) * 3), idx(j.width);
    for (int y = 0; y < j.height; ++y) {
        j.Expand(y, rgb.data());
        q->MapRow(rgb.data(), idx.data(), j.width);
        PackRow8To1(idx.data(), j.DstRow(y), j.width);
        if (y % 10 == 0 && !j.Report(y, j.height)) return false;
    }
    q->Release();
    return true;
}

bool ToGray4(Job& j) {
    if (j.from == kDIB_Gray1) return OneBitToNibbles(j);
    if (j.from == kDIB_Gray4) return CopyAsIs(j, 4);
    if (j.from != kDIB_RGB555 && j.from != kDIB_BGR24 && j.from != kDIB_Gray8 && j.from != kDIB_Pal1 &&
        j.from != kDIB_Pal4 && j.from != kDIB_Pal8)
        return false;
    if (!j.Allocate(4, 16)) return false;
    RGBQUAD greys[16];
    for (int i = 0; i < 16; ++i) {
        const auto v = static_cast<sys::BYTE>(i * 17);
        greys[i] = RGBQUAD{v, v, v, 0};
    }
    auto q = std::make_unique<COptimalPaletteQuantizer>();
    q->Init(16, 1, j.width, nullptr);
    q->SetPalette(greys);
    j.SetEntries(q->GetPalette(j.OutColors()));
    const bool ok = MapRows(j, *q, 0, j.height, Pack4(j));
    q->Release();
    return ok;
}

bool ToColor1(Job& j) {
    if (j.from == kDIB_Pal1) {
        if (!j.Allocate(1, 2)) return false;
        std::memcpy(j.OutColors(), j.colors, 8);
        for (int y = 0; y < j.height; ++y) std::memcpy(j.DstRow(y), j.SrcRow(y), static_cast<std::size_t>(j.dstStride));
        return true;
    }
    return ToGray1(j);
}

bool ToColor4(Job& j, const RGBQUAD* palette, int count) {
    if (palette) {
        if (!j.CanExpand() || !j.Allocate(4, 16)) return false;
        return ToPalette(j, palette, count ? count : 16, Pack4(j));
    }
    if (j.from == kDIB_RGB555 || j.from == kDIB_BGR24) return j.Allocate(4, 16) && TwoPass(j, 16, Pack4(j));
    if (j.from == kDIB_Gray8 || j.from == kDIB_Pal8) return j.Allocate(4, 16) && TwoPass(j, count ? count : 16, Pack4(j));
    if (j.from == kDIB_Gray1 || j.from == kDIB_Pal1) return OneBitToNibbles(j);
    if (j.from == kDIB_Gray4 || j.from == kDIB_Pal4) return CopyAsIs(j, 4);
    return false;
}

bool ToColor8(Job& j, const RGBQUAD* palette, int count) {
    if (palette) {
        if (!j.CanExpand() || !j.Allocate(8, 256)) return false;
        return ToPalette(j, palette, count ? count : 256, Store8(j));
    }
    if (j.from == kDIB_RGB555 || j.from == kDIB_BGR24) return j.Allocate(8, 256) && TwoPass(j, count ? count : 256, Store8(j));
    if (j.from == kDIB_Gray1 || j.from == kDIB_Pal1 || j.from == kDIB_Gray4 || j.from == kDIB_Pal4) {
        if (!j.Allocate(8, j.colorEntries)) return false;
        std::memcpy(j.OutColors(), j.colors, 4 * static_cast<std::size_t>(j.colorEntries));
        const int bpp = BitsOf(j.from);
        for (int y = 0; y < j.height; ++y) {
            if (bpp == 1)
                ExpandRow1To8(j.SrcRow(y), j.DstRow(y), j.width, 0, 1);
            else
                ExpandRow4To8(j.SrcRow(y), j.DstRow(y), j.width);
            if (!j.Report(y, j.height)) return false;
        }
        return true;
    }
    if (j.from == kDIB_Gray8 || j.from == kDIB_Pal8) return CopyAsIs(j, 8);
    return false;
}

}  // namespace

int ConvertBitsToFormat(DIBPixelFormat sourceFormat, const BITMAPINFOHEADER* sourceHeader,
                        const std::uint8_t* sourceBits, DIBPixelFormat targetFormat, BITMAPINFO** outHeader,
                        std::uint8_t** outBits, ProgressProc proc, void* userData, const RGBQUAD* palette,
                        int colorCount) {
    if (!outHeader || !outBits) return 0;
    *outHeader = nullptr;
    *outBits = nullptr;
    if (!sourceHeader || !sourceBits) return 0;
    const int bpp = sourceHeader->biBitCount;
    if (sourceFormat == targetFormat && (bpp > 8 || !palette)) {
        *outHeader = const_cast<BITMAPINFO*>(reinterpret_cast<const BITMAPINFO*>(sourceHeader));
        *outBits = const_cast<std::uint8_t*>(sourceBits);
        return 1;
    }
    const int width = std::abs(sourceHeader->biWidth), height = std::abs(sourceHeader->biHeight);
    if (width == 0 || height == 0 || width > kDIBMaxDimension || height > kDIBMaxDimension) return 0;
    Job j{sourceFormat,
          sourceHeader,
          sourceBits,
          width,
          height,
          (sourceFormat == kDIB_BGRA32) ? DIBContiguousStride(width, 32) : RowBytes(width, bpp),
          reinterpret_cast<const BITMAPINFO*>(sourceHeader)->bmiColors,
          GetPaletteSize(sourceHeader),
          proc,
          userData};
    if (colorCount < 0 || colorCount > 256) return 0;
    bool ok = false;
    switch (targetFormat) {
        case kDIB_RGB555: ok = To555(j); break;
        case kDIB_BGR24: ok = To24(j, false); break;
        case kDIB_RGBA64: ok = sourceFormat != kDIB_BGRA32 && To24(j, true); break;
        case kDIB_Gray1: ok = ToGray1(j); break;
        case kDIB_Gray4: ok = ToGray4(j); break;
        case kDIB_Gray8: ok = ToGray8(j); break;
        case kDIB_Pal1: ok = ToColor1(j); break;
        case kDIB_Pal4: ok = ToColor4(j, palette, colorCount); break;
        case kDIB_Pal8: ok = ToColor8(j, palette, colorCount); break;
        default: ok = false;
    }
    if (!ok) {
        j.Fail();
        return 0;
    }
    *outHeader = j.outHeader;
    *outBits = j.outBits;
    return 1;
}

CDIBPtr ConvertBitsToDIB(const CDIBPtr& source, DIBPixelFormat targetFormat, ProgressProc proc, void* userData,
                         const RGBQUAD* palette, int colorCount) {
    if (source.IsEmpty() || !source->GetBits() || !source->GetInfo()) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    BITMAPINFO* header = nullptr;
    std::uint8_t* bits = nullptr;
    if (!ConvertBitsToFormat(source->GetPixelFormat(), &source->GetInfo()->bmiHeader, source->GetBits(), targetFormat,
                             &header, &bits, proc, userData, palette, colorCount))
        return {};
    if (bits == source->GetBits()) return source;
    CDIBPtr out = factory->GetDIBFromHeader(header, bits);
    if (out.IsEmpty()) DIBFreeArray(bits);
    return out;
}
