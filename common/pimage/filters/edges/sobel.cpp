#include "common/pimage/filters/edges/sobel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/pimage/filters/framework/filter_rows.h"

namespace {

// The samples of pixels 1 .. w - 2 of a 24-bit row, one channel at a time:
// the same channel of the neighbours lies 3 bytes either side.
TOLVEX_ROW_CLONES
void SobelRow(const std::uint8_t* __restrict below, const std::uint8_t* __restrict mid,
              const std::uint8_t* __restrict above, std::uint8_t* __restrict d, int bytes) {
    for (int i = 3; i < bytes - 3; ++i) {
        const int gy = (above[i - 3] + 2 * above[i] + above[i + 3]) - (below[i - 3] + 2 * below[i] + below[i + 3]);
        const int gx = (below[i - 3] + 2 * mid[i - 3] + above[i - 3]) - (below[i + 3] + 2 * mid[i + 3] + above[i + 3]);
        d[i] = static_cast<std::uint8_t>(std::min(255, std::max(std::abs(gx), std::abs(gy))));
    }
}

}  // namespace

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
            SobelRow(below, mid, above, d, 3 * w);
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
