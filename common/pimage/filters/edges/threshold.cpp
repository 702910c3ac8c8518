#include "common/pimage/filters/edges/threshold.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/par/par.h"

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
                if (bpp == 24) {
                    for (int x = 0; x < w; ++x, s += 3, d += 3) {
                        const int m = (s[0] + s[1] + s[2]) / 3;
                        if (m <= level) {
                            d[0] = d[1] = d[2] = 0;
                        } else if (keep) {
                            d[0] = s[0], d[1] = s[1], d[2] = s[2];
                        } else {
                            d[0] = d[1] = d[2] = 255;
                        }
                    }
                } else {
                    for (int x = 0; x < w; ++x) d[x] = s[x] <= level ? 0 : (keep ? s[x] : 255);
                }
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
