#include "common/pimage/filters/edges/sobel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CDIBPtr CSobel::Run(const CDIBPtr& source, CFilterParams& params) {
    if (source.IsEmpty()) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out;
    int first = 0, end = h;
    if (!params.Destination.IsEmpty()) {
        out = params.Destination;
        first = std::clamp(params.FirstRow, 0, h);
        end = std::clamp(params.EndRow, first, h);
    } else {
        out = AllocateLike(source, w, h);
    }
    if (out.IsEmpty() || source->GetBitCount() != 24 || out->GetBitCount() != 24 || out->GetWidth() != w ||
        out->GetHeight() != h) {
        ReleaseSource();
        return {};
    }
    bool ok = true;
    for (int y = first; y < end && ok; ++y) {
        std::uint8_t* d = out->GetScanLine(y);
        if (y == 0 || y == h - 1 || w < 3) {
            std::memset(d, 0, static_cast<size_t>(w) * 3);
        } else {
            const std::uint8_t* below = source->GetScanLine(y - 1);
            const std::uint8_t* mid = source->GetScanLine(y);
            const std::uint8_t* above = source->GetScanLine(y + 1);
            d[0] = d[1] = d[2] = 0;
            for (int x = 1; x < w - 1; ++x) {
                const int l = 3 * (x - 1), c = 3 * x, r = 3 * (x + 1);
                for (int k = 0; k < 3; ++k) {
                    const int gy = (above[l + k] + 2 * above[c + k] + above[r + k]) -
                                   (below[l + k] + 2 * below[c + k] + below[r + k]);
                    const int gx = (below[l + k] + 2 * mid[l + k] + above[l + k]) -
                                   (below[r + k] + 2 * mid[r + k] + above[r + k]);
                    d[c + k] = static_cast<std::uint8_t>(std::min(255, std::max(std::abs(gx), std::abs(gy))));
                }
            }
            std::uint8_t* lastPixel = d + 3 * (w - 1);
            lastPixel[0] = lastPixel[1] = lastPixel[2] = 0;
        }
        if (y % 10 == 0 && params.ProgressCallback && params.ProgressCallback(params.ProgressUserData, y, h) == 0)
            ok = false;
    }
    ReleaseSource();
    if (!ok) return {};
    return out;
}

CDIBPtr CImageFilter::GetSobelCache(FilterProgressCallback callback, void* userData) {
    return GetKeylessCache<CSobel, CSobelParams>(kSobelCacheSlot, callback, userData);
}
