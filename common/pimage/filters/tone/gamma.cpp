#include "common/pimage/filters/tone/gamma.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/par/par.h"
#include "platform/system/eventlog.h"

CGammaTable::CGammaTable() { SetGamma(1.0); }

void CGammaTable::SetGamma(double g) {
    if (g == 0) g = 1.0;
    if (g == m_gamma) return;
    m_gamma = g;
    const double e = 1.0 / g;
    for (int i = 0; i < 256; ++i)
        channelTable[i] = static_cast<std::uint8_t>(255.0 * std::pow(i * 0.00392156862745098, e));
    for (int i = 0; i < 32; ++i)
        fiveBitTable[i] = static_cast<std::uint16_t>(31.0 * std::pow(i / 31.0, e));
}

void CGammaTable::ApplyToBGRA(std::uint8_t* pixels, int count) const {
    for (int i = 0; i < count; ++i, pixels += 4) {
        pixels[0] = channelTable[pixels[0]];
        pixels[1] = channelTable[pixels[1]];
        pixels[2] = channelTable[pixels[2]];
    }
}

void CGammaTable::ApplyToBGR(std::uint8_t* pixels, int count) const {
    for (int i = 0; i < count * 3; ++i) pixels[i] = channelTable[pixels[i]];
}

void CGammaTable::CopyBGR(const std::uint8_t* src, std::uint8_t* dst, int count) const {
    for (int i = 0; i < count * 3; ++i) dst[i] = channelTable[src[i]];
}

void CGammaTable::ApplyTo555(const std::uint16_t* src, std::uint16_t* dst, int count) const {
    for (int i = 0; i < count; ++i) {
        const unsigned v = src[i];
        dst[i] = static_cast<std::uint16_t>((fiveBitTable[(v >> 10) & 31] << 10) | (fiveBitTable[(v >> 5) & 31] << 5) |
                                            fiveBitTable[v & 31]);
    }
}

bool CGammaParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CGammaParams*>(&other);
    if (!o || o->Gamma != Gamma || o->Palette.size() != Palette.size()) return false;
    for (std::size_t i = 0; i < Palette.size(); ++i)
        if (std::memcmp(&Palette[i], &o->Palette[i], sizeof(RGBQUAD)) != 0) return false;
    return true;
}

CGamma::CGamma() { m_formats = {kDIB_Gray1, kDIB_Pal1, kDIB_Gray4, kDIB_Pal4, kDIB_Gray8, kDIB_Pal8, kDIB_RGB555, kDIB_BGR24}; }

CDIBPtr CGamma::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CGammaParams*>(&params);
    if (source.IsEmpty() || !p) return {};
    CGammaTable table;
    table.SetGamma(p->Gamma);
    const int bpp = source->GetBitCount();
    const int w = source->GetWidth(), h = source->GetHeight();
    if (bpp <= 8) {
        // The mapped palette goes with the indices, which stay as they are.
        if (p->Palette.empty()) {
            sys::DebugOut("CGamma: invalid vector<T> subscript (no palette for a palette image)\n");
            return {};
        }
        table.ApplyToBGRA(reinterpret_cast<std::uint8_t*>(p->Palette.data()), static_cast<int>(p->Palette.size()));
        CDIBPtr out = AllocateLike(source, w, h);
        if (out.IsEmpty()) return {};
        const std::size_t rowBytes = static_cast<std::size_t>(DIBPackedStride(w, bpp));
        for (int y = 0; y < h; ++y) std::memcpy(out->GetScanLine(y), source->GetScanLine(y), rowBytes);
        const int entries = std::min(out->GetPaletteSize(), static_cast<int>(p->Palette.size()));
        if (RGBQUAD* pal = out->GetPalette())
            std::copy_n(p->Palette.begin(), std::max(entries, 0), pal);
        return out;
    }
    if (bpp != 16 && bpp != 24) return {};
    CDIBPtr out = p->InPlace ? source : AllocateLike(source, w, h);
    if (out.IsEmpty()) return {};
    par::ForRows(h, [&](long long row, par::BlockContext&) {
        const int y = static_cast<int>(row);
        if (bpp == 16)
            table.ApplyTo555(reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y)),
                             reinterpret_cast<std::uint16_t*>(out->GetScanLine(y)), w);
        else
            table.CopyBGR(source->GetScanLine(y), out->GetScanLine(y), w);
    });
    return out;
}
