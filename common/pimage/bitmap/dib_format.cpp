#include "common/pimage/bitmap/dib_format.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/pimage/bitmap/dib_bits.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_quantize.h"

namespace {

bool IsDeep(DIBPixelFormat f) { return f == kDIB_RGBA64 || f == kDIB_Gray16 || f == kDIB_BGRA32; }

}  // namespace

CDIBPtr ConvertDIBToFormat(const CDIBPtr& src, DIBPixelFormat format, ProgressProc proc, void* userData,
                           const RGBQUAD* palette, int paletteCount) {
    if (src.IsEmpty()) return {};
    const DIBPixelFormat from = src->GetPixelFormat();
    if (from == format && (src->GetBitCount() > 8 || !palette)) return src;

    using Fn = CDIBPtr (*)(const CDIBPtr&, ProgressProc, void*);
    struct Pair {
        DIBPixelFormat from, to;
        Fn fn;
    };
    static const Pair direct[] = {
        {kDIB_BGR24, kDIB_BGRA32, Convert24To32},      {kDIB_BGRA32, kDIB_Gray8, Convert32ToGray8},
        {kDIB_Gray8, kDIB_BGRA32, ConvertGray8To32},   {kDIB_Gray16, kDIB_BGRA32, ConvertGray16To32},
        {kDIB_BGRA32, kDIB_BGR24, Convert32To24},      {kDIB_RGBA64, kDIB_BGRA32, Convert64To32},
        {kDIB_BGRA32, kDIB_RGBA64, Convert32To64},     {kDIB_RGBA64, kDIB_Gray16, Convert64ToGray16},
        {kDIB_Gray16, kDIB_RGBA64, ConvertGray16To64},
    };
    for (const Pair& p : direct)
        if (p.from == from && p.to == format) return p.fn(src, proc, userData);

    if (format == kDIB_RGBA64 || format == kDIB_Gray16 || format == kDIB_BGRA32) {
        const Fn last = format == kDIB_RGBA64 ? Convert24To64 : (format == kDIB_Gray16 ? Convert24ToGray16 : Convert24To32);
        if (from == kDIB_BGR24) return last(src, proc, userData);
        BITMAPINFO* header = nullptr;
        std::uint8_t* bits = nullptr;
        if (!src->GetBits() || !ConvertBitsToFormat(from, &src->GetInfo()->bmiHeader, src->GetBits(), kDIB_BGR24,
                                                    &header, &bits, proc, userData, palette, paletteCount))
            return {};
        auto factory = GetDIBFactory();
        CDIBPtr rgb;
        if (bits == src->GetBits())
            rgb = src;
        else if (factory && !(rgb = factory->GetDIBFromHeader(header, bits)))
            DIBFreeArray(bits);
        if (!rgb.IsEmpty()) return last(rgb, proc, userData);
    }

    if (!IsDeep(from)) return ConvertBitsToDIB(src, format, proc, userData, palette, paletteCount);
    CDIBPtr rgb = from == kDIB_RGBA64   ? Convert64To24(src, proc, userData)
                  : from == kDIB_Gray16 ? ConvertGray16To24(src, proc, userData)
                                        : Convert32To24(src, proc, userData);
    if (rgb.IsEmpty() || format == kDIB_BGR24) return rgb;
    return ConvertBitsToDIB(rgb, format, proc, userData, palette, paletteCount);
}

bool IsGrayPalette(const BITMAPINFOHEADER* header) {
    if (!header || header->biBitCount > 8) return false;
    const int entries = header->biClrUsed ? std::min<int>(header->biClrUsed, 256) : (1 << header->biBitCount);
    const auto* colors = reinterpret_cast<const BITMAPINFO*>(header)->bmiColors;
    for (int i = 0; i < entries; ++i)
        if (colors[i].rgbRed != colors[i].rgbGreen || colors[i].rgbGreen != colors[i].rgbBlue) return false;
    return true;
}

CDIBPtr ReduceDIBColors(const CDIBPtr& dib, int mode, int targetBits, int colorCount, const RGBQUAD* palette) {
    if (dib.IsEmpty() || (palette && mode != 2)) return {};
    auto factory = GetDIBFactory();
    if (!factory) return {};
    const int width = dib->GetWidth(), height = dib->GetHeight();
    const int srcBits = dib->GetBitCount();
    const bool optimal = targetBits == 8 && (mode == 3 || (mode == 2 && palette));
    // Only the dithering modes of the uniform quantizer read palette and
    // 16-bit rows as they are stored.
    const bool fixedReadsSource = targetBits == 8 && !optimal && (mode == 1 || mode == 2) &&
                                  (srcBits == 1 || srcBits == 4 || srcBits == 8 || srcBits == 16 || srcBits == 24) &&
                                  dib->GetPixelFormat() != kDIB_Gray16;
    if (targetBits == 16) {
        if (colorCount != 0) return {};
    } else if (targetBits == 8) {
        if (colorCount < 2 || colorCount > 256) return {};
    } else {
        return {};
    }
    // The readers that take B, G, R rows get the bitmap in 24 bits first.
    CDIBPtr source = dib;
    if (!fixedReadsSource && dib->GetPixelFormat() != kDIB_BGR24) source = ConvertDIBToFormat(dib, kDIB_BGR24);
    source = MakeContiguousDIB(source);
    if (source.IsEmpty()) return {};
    CDIBPtr out = targetBits == 16 ? factory->GetDIB(width, height, 16)
                                   : factory->GetDIB(width, height, 8, colorCount, nullptr);
    if (out.IsEmpty()) return {};

    if (targetBits == 16) {
        CFixedPaletteQuantizer q;
        q.Init(65536, mode == 1 ? 3 : 0, width, 24, nullptr);
        for (int y = 0; y < height; ++y) q.MapRow(source->GetScanLine(y), out->GetScanLine(y), y, 0, -1);
        q.Release();
        return out;
    }
    RGBQUAD colors[256] = {};
    int made = 0;
    if (optimal) {
        auto q = std::make_unique<COptimalPaletteQuantizer>();
        q->Init(236, 1, width, nullptr);
        if (palette) {
            q->SetPalette(palette);
        } else {
            for (int y = 0; y < height; ++y) q->AddRow(source->GetScanLine(y));
            q->BuildPalette();
        }
        for (int y = 0; y < height; ++y) q->MapRow(source->GetScanLine(y), out->GetScanLine(y), width);
        made = q->GetPalette(colors);
        q->Release();
    } else {
        RGBQUAD sourceColors[256] = {};
        std::copy_n(source->GetPalette(), source->GetPalette() ? source->GetPaletteSize() : 0, sourceColors);
        CFixedPaletteQuantizer q;
        q.Init(colorCount, mode, width, source->GetBitCount(), sourceColors);
        if (q.GetPaletteSize() == 0) return {};
        for (int y = 0; y < height; ++y) q.MapRow(source->GetScanLine(y), out->GetScanLine(y), y, 0, -1);
        made = q.GetPalette(colors);
        q.Release();
    }
    RGBQUAD* table = out->GetPalette();
    for (int i = 0; i < std::min(made, out->GetPaletteSize()); ++i) table[i] = colors[i];
    return out;
}

CDIBPtr AdaptDIBToDepth(const CDIBPtr& dib, int fixedPalette, int screenBits) {
    if (dib.IsEmpty()) return dib;
    const int bpp = dib->GetBitCount();
    if (screenBits == 8) {
        if (bpp > 8) return ReduceDIBColors(dib, fixedPalette ? 2 : 3, 8, 236, nullptr);
        if (fixedPalette) return ReduceDIBColors(dib, 2, 8, 240, nullptr);
    } else if (screenBits == 16 && bpp > 16) {
        return ReduceDIBColors(dib, 1, 16, 0, nullptr);
    }
    return dib;
}
