#include "common/pimage/filters/denoise/detail_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/filters/blur/gaussian_blur.h"
#include "common/pimage/filters/framework/result_caches.h"
#include "platform/par/par.h"

namespace {

template <class T>
void EdgeRows(const std::atomic<int>& flag, int w, int h, const CDIBPtr& mask, float scale, float threshold,
              const CDIBPtr& src, int top) {
    if (w < 3 || h < 3) return;
    par::For(h - 2, 0, [&](par::BlockContext& block) {
        for (long long k = block.begin(); k < block.end(); ++k) {
            if (!flag.load(std::memory_order_relaxed)) continue;
            const int y = static_cast<int>(k) + 1;
            const T* a = reinterpret_cast<const T*>(src->GetScanLine(y - 1));  // row y - 1
            const T* b = reinterpret_cast<const T*>(src->GetScanLine(y));
            const T* c = reinterpret_cast<const T*>(src->GetScanLine(y + 1));  // row y + 1
            T* out = reinterpret_cast<T*>(mask->GetScanLine(y));
            for (int x = 1; x < w - 1; ++x) {
                const int gv = 2 * (a[x] - c[x]) + a[x - 1] + a[x + 1] - c[x + 1] - c[x - 1];
                const int gh = 2 * (b[x - 1] - b[x + 1]) + a[x - 1] + c[x - 1] - a[x + 1] - c[x + 1];
                const float m = std::sqrt(static_cast<float>(gv) * static_cast<float>(gv) +
                                          static_cast<float>(gh) * static_cast<float>(gh));
                const float v = m > threshold ? m * scale : 0.0f;
                const float limited = v >= 0.0f ? std::min(v, static_cast<float>(top)) : 0.0f;  // NaN gives 0
                out[x] = static_cast<T>(std::nearbyint(limited));
            }
        }
    });
}

}  // namespace

void DetailEdgeRows(const std::atomic<int>& continueFlag, int width, int height, const CDIBPtr& mask, float scale,
                    int threshold, const CDIBPtr& blurred) {
    if (mask.IsEmpty() || blurred.IsEmpty() || width != blurred->GetWidth() || height != blurred->GetHeight() ||
        !mask->SameSize(blurred) || mask->GetBitCount() != blurred->GetBitCount())
        return;
    if (blurred->GetBitCount() == 8)
        EdgeRows<std::uint8_t>(continueFlag, width, height, mask, scale, static_cast<float>(threshold), blurred, 255);
    else if (blurred->GetPixelFormat() == kDIB_Gray16)
        EdgeRows<std::uint16_t>(continueFlag, width, height, mask, scale, static_cast<float>(threshold) * 257.0f,
                                blurred, 65535);
}

CDIBPtr BuildDetailMask(const CDIBPtr& source, float radius, float scale, float thresholdFraction) {
    if (source.IsEmpty()) return {};
    const DIBPixelFormat format = source->GetPixelFormat();
    if (format != kDIB_BGR24 && format != kDIB_BGRA32 && format != kDIB_RGBA64) return {};
    CDIBPtr grey = format == kDIB_RGBA64 ? ConvertDIBToFormat(source, kDIB_Gray16) : ToGray8(source);
    auto factory = GetDIBFactory();
    if (grey.IsEmpty() || !factory) return {};
    const int w = grey->GetWidth(), h = grey->GetHeight();
    CDIBPtr mask = factory->GetDIB(w, h, grey->GetBitCount(), 0, nullptr, nullptr, format == kDIB_RGBA64);
    if (mask.IsEmpty()) return {};
    const std::size_t rowBytes = static_cast<std::size_t>(DIBPackedStride(w, mask->GetBitCount()));
    for (int y = 0; y < h; ++y) std::memset(mask->GetScanLine(y), 0, rowBytes);
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = radius;
    CDIBPtr blurred = blur.Apply(grey, params);
    if (blurred.IsEmpty()) return {};
    const std::atomic<int> go{1};
    const float t = thresholdFraction * 255.0f;
    const int threshold = t >= -2147483520.0f && t <= 2147483520.0f ? static_cast<int>(t) : (t > 0 ? 2147483647 : 0);
    DetailEdgeRows(go, w, h, mask, scale, threshold, blurred);
    return mask;
}
