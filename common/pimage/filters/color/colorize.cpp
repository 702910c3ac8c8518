#include "common/pimage/filters/color/colorize.h"

#include <algorithm>
#include <cstring>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/color/hsl_model.h"

// ---- colorize -------------------------------------------------------------------

bool CColorizeParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CColorizeParams*>(&other);
    return o && o->HuePer == HuePer && o->SatPer == SatPer;
}

CColorize::CColorize() { m_formats = {kDIB_Gray8, kDIB_BGR24}; }

namespace {
const bool kColorizeBands = (RegisterBandFilter(CColorize::kFilterId, [] { return std::make_unique<CColorize>(); }),
                             true);
}  // namespace

CColorize::Table CColorize::BuildTable(int huePer, int satPer) {
    const float S = static_cast<float>(satPer) * 0.01f, H = static_cast<float>(huePer) * 0.01f;
    Table table{};
    for (int i = 0; i < 256; ++i) {
        // Lightness i / 256: level 255 gives 254 on a grey.
        const float L = static_cast<float>(i) / 256.0f;
        int r, g, b;
        HslToRgb(H, S, L, &r, &g, &b);
        table[i] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)};
    }
    return table;
}

CDIBPtr CColorize::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CColorizeParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    auto factory = GetDIBFactory();
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = factory ? factory->GetDIB(w, h, 24) : CDIBPtr();
    const int bpp = source->GetBitCount();
    if (!out.IsEmpty() && bpp != 8 && bpp != 24) out.Release();
    if (!out.IsEmpty()) {
        const Table table = BuildTable(p->HuePer, p->SatPer);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* in = source->GetScanLine(y);
            std::uint8_t* o = out->GetScanLine(y);
            for (int x = 0; x < w; ++x) {
                const int level = bpp == 8 ? in[x]
                                           : (587 * in[3 * x + 1] + 299 * in[3 * x + 2] + 114 * in[3 * x] + 500) / 1000;
                std::memcpy(o + 3 * x, table[level].data(), 3);
            }
            if (p->ProgressCallback && p->ProgressCallback(p->ProgressUserData, y, h) == 0) {
                out.Release();
                break;
            }
        }
    }
    ReleaseSource();
    return out;
}

// ---- negative ---------------------------------------------------------------------

bool CNegativeParams::Equals(const CFilterParams& other) const {
    return dynamic_cast<const CNegativeParams*>(&other) != nullptr;
}

CNegative::CNegative() {
    m_formats = {kDIB_BGR24, kDIB_RGBA64, kDIB_Gray1, kDIB_Pal1, kDIB_Gray4, kDIB_Pal4, kDIB_Gray8, kDIB_Pal8};
}

CDIBPtr CNegative::Run(const CDIBPtr& source, CFilterParams& params) {
    if (source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    const BITMAPINFOHEADER& header = source->GetInfo()->bmiHeader;
    const bool plain = header.biCompression == 0 || header.biCompression == kDIBCompressionDeep;
    const int bpp = source->GetBitCount();
    const DIBPixelFormat format = source->GetPixelFormat();
    const int w = source->GetWidth(), h = source->GetHeight();
    auto report = [&](int done, int total) {
        return !params.ProgressCallback || params.ProgressCallback(params.ProgressUserData, done, total) != 0;
    };
    bool ok = !out.IsEmpty() && plain;
    if (ok && (bpp == 1 || bpp == 4 || format == kDIB_Pal8)) {
        // The colour table is inverted; the indices stay.
        ok = report(0, 1);
        RGBQUAD* pal = out->GetPalette();
        const int used = header.biClrUsed ? std::min<int>(static_cast<int>(header.biClrUsed), 256) : (1 << bpp);
        const int count = std::min(used, out->GetPaletteSize());
        for (int i = 0; ok && pal && i < count; ++i) {
            pal[i].rgbBlue = static_cast<std::uint8_t>(~pal[i].rgbBlue);
            pal[i].rgbGreen = static_cast<std::uint8_t>(~pal[i].rgbGreen);
            pal[i].rgbRed = static_cast<std::uint8_t>(~pal[i].rgbRed);
        }
        const std::size_t rowBytes = static_cast<std::size_t>(DIBPackedStride(w, bpp));
        for (int y = 0; ok && y < h; ++y) std::memcpy(out->GetScanLine(y), source->GetScanLine(y), rowBytes);
        ok = ok && report(0, 1);
    } else if (ok && (format == kDIB_Gray8 || bpp == 24 || bpp == 64)) {
        const int samples = bpp == 64 ? 4 * w : (bpp == 24 ? 3 * w : w);
        for (int y = 0; ok && y < h; ++y) {
            if (bpp == 64) {
                const auto* in = reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y));
                auto* o = reinterpret_cast<std::uint16_t*>(out->GetScanLine(y));
                for (int i = 0; i < samples; ++i)
                    o[i] = (i & 3) == 3 ? in[i] : static_cast<std::uint16_t>(65535 - in[i]);
            } else {
                const std::uint8_t* in = source->GetScanLine(y);
                std::uint8_t* o = out->GetScanLine(y);
                for (int i = 0; i < samples; ++i) o[i] = static_cast<std::uint8_t>(255 - in[i]);
            }
            ok = report(y, h);
        }
    } else {
        ok = false;  // 16-bit grey and every other depth
    }
    if (!ok) out.Release();
    ReleaseSource();
    return out;
}
