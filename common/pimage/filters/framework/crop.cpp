#include "common/pimage/filters/framework/crop.h"

#include <cstring>

bool CCropParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CCropParams*>(&other);
    return o && o->Rect.left == Rect.left && o->Rect.top == Rect.top && o->Rect.right == Rect.right &&
           o->Rect.bottom == Rect.bottom;
}

CCrop::CCrop() {
    m_formats = {kDIB_Gray1, kDIB_Gray4, kDIB_Gray8, kDIB_Pal1, kDIB_Pal4, kDIB_Pal8,  kDIB_RGB555,
                 kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64, kDIB_Gray16};
}

CDIBPtr CCrop::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CCropParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    SetCurrentSource(source);
    const RECT r = params->Rect;
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out;
    if (r.right > r.left && r.bottom > r.top && r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h) {
        const int cw = r.right - r.left, ch = r.bottom - r.top;
        if (!params->Destination.IsEmpty()) {
            const CDIBPtr& d = params->Destination;
            if (d->GetWidth() == cw && d->GetHeight() == ch && d->GetBitCount() == source->GetBitCount()) out = d;
        } else {
            out = AllocateLike(source, cw, ch);
        }
        if (!out.IsEmpty()) {
            const int bpp = source->GetBitCount();
            for (int y = 0; y < ch; ++y) {
                // Top-down row r.top + y is stored row h - 1 - (r.top + y).
                const std::uint8_t* s = source->GetScanLine(h - 1 - (r.top + y));
                std::uint8_t* d = out->GetScanLine(ch - 1 - y);
                if (bpp >= 8) {
                    const std::size_t bytes = static_cast<std::size_t>(bpp / 8);
                    std::memcpy(d, s + static_cast<std::size_t>(r.left) * bytes, static_cast<std::size_t>(cw) * bytes);
                } else {
                    // 1 and 4 bits per pixel: bit by bit, most significant first.
                    const int per = 8 / bpp, mask = (1 << bpp) - 1;
                    std::memset(d, 0, static_cast<std::size_t>(DIBPackedStride(cw, bpp)));
                    for (int x = 0; x < cw; ++x) {
                        const int sx = r.left + x;
                        const int v = (s[sx / per] >> ((per - 1 - sx % per) * bpp)) & mask;
                        d[x / per] |= static_cast<std::uint8_t>(v << ((per - 1 - x % per) * bpp));
                    }
                }
            }
        }
    }
    ReleaseSource();
    return out;
}

CDIBPtr CropDIB(const CDIBPtr& image, const RECT& rect) {
    CCrop crop;
    CCropParams p(rect);
    return crop.Apply(image, p);
}
