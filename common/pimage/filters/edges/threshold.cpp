#include "common/pimage/filters/edges/threshold.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "common/pimage/filters/framework/filter_rows.h"
#include "platform/par/par.h"

namespace {

// A pixel at or below the level turns black, one above it white (or keeps
// its value); 24-bit pixels by the integer mean of their channels, which is
// at or below the level exactly when their sum is at most 3 level + 2.
TOLVEX_ROW_CLONES
void ThresholdRow24(const std::uint8_t* __restrict s, std::uint8_t* __restrict d, int w, int level, bool keep) {
    const int limit = static_cast<int>(std::clamp(3LL * level + 2, -1LL, 765LL));
    if (keep) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = s + 3 * x;
            const std::uint8_t m = p[0] + p[1] + p[2] <= limit ? 0 : 255;
            d[3 * x] = p[0] & m, d[3 * x + 1] = p[1] & m, d[3 * x + 2] = p[2] & m;
        }
    } else {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = s + 3 * x;
            const std::uint8_t v = p[0] + p[1] + p[2] <= limit ? 0 : 255;
            d[3 * x] = v, d[3 * x + 1] = v, d[3 * x + 2] = v;
        }
    }
}

TOLVEX_ROW_CLONES
void ThresholdRow8(const std::uint8_t* __restrict s, std::uint8_t* __restrict d, int w, int level, bool keep) {
    const int limit = std::clamp(level, -1, 255);
    for (int x = 0; x < w; ++x) {
        const std::uint8_t m = s[x] <= limit ? 0 : 255;
        d[x] = keep ? (s[x] & m) : m;
    }
}

}  // namespace

bool CThresholdParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CThresholdParams*>(&other);
    return o && o->Threshold == Threshold && o->KeepColor == KeepColor;
}

CThreshold::CThreshold() { m_formats = {kDIB_BGR24, kDIB_Gray8}; }

CDIBPtr CThreshold::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CThresholdParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    if (out.IsEmpty()) {
        ReleaseSource();
        return {};
    }
    const int w = source->GetWidth(), h = source->GetHeight();
    const int level = params->Threshold;
    const bool keep = params->KeepColor != 0;
    const int bpp = source->GetBitCount();
    if (bpp == 24 || bpp == 8) {
        // Progress in percent of the run's range, reported by the first block
        // every ten rows: P0 + R x (its rows done) / (rows per block).
        const int p0 = static_cast<int>(100.0 * params->ProgressStart);
        const int range = static_cast<int>(100.0 * params->ProgressEnd) - p0;
        const int perBlock = std::max(1, h / std::max(1, par::GetMaxThreads()));
        // A cancel skips the remaining rows and still returns the picture:
        // those rows are black rather than whatever the memory held.
        if (params->ProgressCallback)
            for (int y = 0; y < h; ++y) std::memset(out->GetScanLine(y), 0, static_cast<size_t>(out->GetStride()));
        par::For(h, 0, [&](par::BlockContext& block) {
            int done = 0;
            for (long long row = block.begin(); row < block.end(); ++row) {
                if (!block.Continue()) return;
                const std::uint8_t* s = source->GetScanLine(static_cast<int>(row));
                std::uint8_t* d = out->GetScanLine(static_cast<int>(row));
                if (bpp == 24) ThresholdRow24(s, d, w, level, keep);
                else ThresholdRow8(s, d, w, level, keep);
                ++done;
                if (block.IsFirst() && params->ProgressCallback && row % 10 == 0) {
                    const int pos = p0 + static_cast<int>(std::lround(static_cast<double>(range) * done / perBlock));
                    if (params->ProgressCallback(params->ProgressUserData, pos, 100) == 0) block.Cancel();
                }
            }
        });
    }
    ReleaseSource();
    return out;
}

CDIBPtr ThresholdDIB(const CDIBPtr& image, int level, int keepColor) {
    CThreshold filter;
    CThresholdParams params;
    params.Threshold = level;
    params.KeepColor = keepColor;
    return filter.Apply(image, params);
}
