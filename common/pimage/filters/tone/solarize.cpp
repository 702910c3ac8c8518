#include "common/pimage/filters/tone/solarize.h"

#include <algorithm>

namespace {
const bool kSolarizeBands = (RegisterBandFilter(CSolarize::kFilterId, [] { return std::make_unique<CSolarize>(); }), true);
}  // namespace

bool CSolarizeParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSolarizeParams*>(&other);
    return o && o->Threshold == Threshold && o->Solarize == Solarize;
}

CDIBPtr CSolarize::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CSolarizeParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = AllocateLike(source, w, h);
    const int t = std::clamp(p->Threshold, 0, 255);
    const bool above = p->Solarize != 0;
    for (int y = 0; y < h && !out.IsEmpty(); ++y) {
        const std::uint8_t* s = source->GetScanLine(y);
        std::uint8_t* d = out->GetScanLine(y);
        for (int x = 0; x < 3 * w; x += 3) {
            const int m = (s[x] + s[x + 1] + s[x + 2]) / 3;
            const bool invert = above ? m > t : m < t;
            for (int c = 0; c < 3; ++c) d[x + c] = static_cast<std::uint8_t>(invert ? 255 - s[x + c] : s[x + c]);
        }
        if (p->ProgressCallback && p->ProgressCallback(p->ProgressUserData, y, h) == 0) out.Release();
    }
    ReleaseSource();
    return out;
}
