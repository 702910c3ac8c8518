#include "common/pimage/gpu/dib_alpha.h"

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"

#include <algorithm>
#include <cstring>

namespace pgpu {

namespace {

// A bitmap of the same size and depth from the factory, or empty.
CDIBPtr SameShape(const CDIBPtr& dib) {
    auto factory = GetDIBFactory();
    if (!factory) return {};
    return factory->GetDIB(dib->GetWidth(), dib->GetHeight(), dib->GetBitCount());
}

template <typename Fn>
CDIBPtr MapPixels(const CDIBPtr& dib, Fn fn) {
    if (dib.IsEmpty() || !dib->HasAlpha()) return {};
    CDIBPtr out = SameShape(dib);
    if (out.IsEmpty() || out->GetPixelFormat() != dib->GetPixelFormat()) return {};
    const int w = dib->GetWidth(), h = dib->GetHeight();
    const bool deep = dib->GetBitCount() == 64;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = dib->GetScanLine(y);
        uint8_t* d = out->GetScanLine(y);
        if (!s || !d) return {};
        if (deep) {
            const uint16_t* sp = reinterpret_cast<const uint16_t*>(s);
            uint16_t* dp = reinterpret_cast<uint16_t*>(d);
            for (int x = 0; x < w; ++x, sp += 4, dp += 4) {  // R, G, B, A words
                dp[3] = sp[3];
                for (int c = 0; c < 3; ++c) dp[c] = uint16_t(fn(uint32_t(sp[c]), uint32_t(sp[3]), 65535u));
            }
        } else {
            for (int x = 0; x < w; ++x, s += 4, d += 4) {  // B, G, R, A bytes
                d[3] = s[3];
                for (int c = 0; c < 3; ++c) d[c] = uint8_t(fn(uint32_t(s[c]), uint32_t(s[3]), 255u));
            }
        }
    }
    return out;
}

}  // namespace

bool AllAlphaAtMax(const CDIBPtr& dib) {
    if (dib.IsEmpty() || !dib->HasAlpha()) return true;
    const int w = dib->GetWidth(), h = dib->GetHeight();
    const bool deep = dib->GetBitCount() == 64;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = dib->GetScanLine(y);
        if (!row) return false;
        for (int x = 0; x < w; ++x) {
            if (deep) {
                uint16_t a;
                std::memcpy(&a, row + x * 8 + 6, 2);
                if (a != 65535) return false;
            } else if (row[x * 4 + 3] != 255) {
                return false;
            }
        }
    }
    return true;
}

CDIBPtr PremultipliedDIB(const CDIBPtr& dib) {
    return MapPixels(dib, [](uint32_t c, uint32_t a, uint32_t max) -> uint32_t {
        if (max == 255u) {
            // The reciprocal rounds up, so an opaque pixel keeps its colour.
            const float v = float(c) * float(a) * (1.0f / 255.0f);
            return std::min(uint32_t(v), 255u);
        }
        return uint32_t(uint64_t(c) * a / 65535u);
    });
}

CDIBPtr UnpremultipliedDIB(const CDIBPtr& dib) {
    return MapPixels(dib, [](uint32_t c, uint32_t a, uint32_t max) -> uint32_t {
        if (a == 0) return 0;
        return uint32_t(std::min<uint64_t>(uint64_t(c) * max / a, max));
    });
}

CDIBPtr ToGrey8DIB(const CDIBPtr& dib) {
    if (dib.IsEmpty()) return {};
    switch (dib->GetPixelFormat()) {
        case kDIB_Gray8: return dib;
        case kDIB_BGRA32: return ConvertDIBToFormat(dib, kDIB_Gray8);
        case kDIB_Gray16: return ConvertGray16ToGray8(dib);
        case kDIB_RGBA64: {
            CDIBPtr grey16 = ConvertDIBToFormat(dib, kDIB_Gray16);
            return grey16.IsEmpty() ? CDIBPtr{} : ConvertGray16ToGray8(grey16);
        }
        default: return {};
    }
}

}  // namespace pgpu
