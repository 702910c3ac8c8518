#include "common/pimage/imaging/resize.h"

#include <algorithm>
#include <cstring>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_format.h"
#include "common/pimage/filters/framework/image_filter.h"
#include "common/pimage/gpu/cpu_pixels.h"
#include "common/pimage/layers/blend_image.h"

namespace {

bool GreyColour(sys::COLORREF c) { return sys::GetRValue(c) == sys::GetGValue(c) && sys::GetGValue(c) == sys::GetBValue(c); }

}  // namespace

CDIBPtr ResizeDIBOntoCanvas(const CDIBPtr& source, sys::SIZE canvas, const RECT& rect, sys::COLORREF fill,
                            int method, ProgressProc progress, void* userData) {
    if (source.IsEmpty()) return {};
    const sys::SIZE target{rect.right - rect.left + 1, rect.bottom - rect.top + 1};
    const CDIBPtr resampled = ResizeDIBEx(source, target, 2, progress, userData, method, 1);
    if (resampled.IsEmpty()) return {};
    const bool grey = GreyColour(fill);
    int depth;
    switch (resampled->GetBitCount()) {
        case 8: depth = grey ? 8 : 24; break;
        case 16: depth = grey ? 16 : 64; break;
        case 24: depth = 24; break;
        case 64: depth = 64; break;
        default: return {};
    }
    auto factory = GetDIBFactory();
    CDIBPtr out = factory->GetDIB(canvas.cx, canvas.cy, depth, 0, nullptr, nullptr, depth == 16);
    if (out.IsEmpty() || !FillDIB(out, fill, 0xFFFF)) return {};
    // Row 0 once more, as the canvas is meant (64-bit: transparent), then copied.
    std::uint8_t* row0 = out->GetScanLine(0);
    for (int x = 0; x < canvas.cx; ++x) {
        switch (depth) {
            case 8: row0[x] = sys::GetRValue(fill); break;
            case 16: {
                const std::uint16_t v = static_cast<std::uint16_t>(sys::GetRValue(fill) * 256);
                std::memcpy(row0 + 2 * x, &v, 2);
                break;
            }
            case 24:
                row0[3 * x] = sys::GetBValue(fill);
                row0[3 * x + 1] = sys::GetGValue(fill);
                row0[3 * x + 2] = sys::GetRValue(fill);
                break;
            default: {
                const std::uint16_t px[4] = {static_cast<std::uint16_t>(sys::GetRValue(fill) * 257),
                                             static_cast<std::uint16_t>(sys::GetGValue(fill) * 257),
                                             static_cast<std::uint16_t>(sys::GetBValue(fill) * 257), 0};
                std::memcpy(row0 + 8 * x, px, 8);
            }
        }
    }
    for (int y = 1; y < canvas.cy; ++y)
        std::memcpy(out->GetScanLine(y), row0, static_cast<std::size_t>(out->GetStride()));
    PasteImageAt(out, resampled, rect.left, rect.top);
    return out;
}

CDIBPtr PadDIBToSize(CDIBPtr source, sys::SIZE minimum) {
    if (source.IsEmpty()) return {};
    if (source->GetWidth() >= minimum.cx && source->GetHeight() >= minimum.cy) return source;
    auto factory = GetDIBFactory();
    CDIBPtr out = factory ? factory->GetDIB(minimum.cx, minimum.cy, source->GetBitCount(), 0, nullptr, nullptr,
                                            source->GetPixelFormat() == kDIB_Gray16)
                          : CDIBPtr();
    if (out.IsEmpty() || !FillDIB(out, 0, 0)) return {};
    BlendParams params;  // normal mode, full opacity, the source's top edge on the top row
    params.x = 0;
    params.y = 0;
    if (!BlendImage(out, CDIBPtr(), source, CDIBPtr(), params)) return {};
    return out;
}

CDIBPtr FlipDIB(const CDIBPtr& source, bool mirror, bool flip, ProgressProc progress, void* userData, double start,
                double end) {
    if (source.IsEmpty()) return {};
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    if (out.IsEmpty() || !MirrorFlipCopy(source, out, mirror, flip, progress, userData, start, end)) return {};
    return out;
}
