#include "common/pimage/gpu/dib_alpha.h"

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_pixels.h"

#include <algorithm>
#include <cstring>

namespace pgpu {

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

CDIBPtr PremultipliedDIB(const CDIBPtr& dib) { return ::PremultiplyAlpha(dib); }

CDIBPtr UnpremultipliedDIB(const CDIBPtr& dib) { return ::UnpremultiplyAlpha(dib); }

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
