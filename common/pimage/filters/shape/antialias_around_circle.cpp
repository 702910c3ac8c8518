#include "common/pimage/filters/shape/antialias_around_circle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

double Lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }

bool CAntialiasAroundCircleParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CAntialiasAroundCircleParams*>(&other);
    return o && o->BackgroundColor == BackgroundColor;
}

namespace {
const bool kCircleBands =
    (RegisterBandFilter(CAntialiasAroundCircle::kFilterId, [] { return std::make_unique<CAntialiasAroundCircle>(); }),
     true);
}  // namespace

int CAntialiasAroundCircle::RenderRows(const CDIBPtr& result, const CDIBPtr& source,
                                       const CAntialiasAroundCircleParams& p, int first, int end) {
    if (result.IsEmpty() || source.IsEmpty() || source->GetBitCount() != 24 || result->GetBitCount() != 24 ||
        !result->SameSize(source))
        return 0;
    const int w = source->GetWidth(), h = source->GetHeight();
    const double R = std::min(w, h) * 0.47619047619047616, cx = w * 0.5, cy = h * 0.5;
    const int Ri = static_cast<int>(R), cxi = static_cast<int>(cx), cyi = static_cast<int>(cy);
    // Background bytes: blue from byte 2, green from byte 1, red from byte 0.
    const std::uint8_t bg[3] = {static_cast<std::uint8_t>(p.BackgroundColor >> 16),
                                static_cast<std::uint8_t>(p.BackgroundColor >> 8),
                                static_cast<std::uint8_t>(p.BackgroundColor)};
    first = std::clamp(first, 0, h);
    end = std::clamp(end, first, h);
    for (int y = first; y < end; ++y) {
        const std::uint8_t* in = source->GetScanLine(y);
        std::uint8_t* out = result->GetScanLine(y);
        const double dy2 = (y - cy) * (y - cy);
        const bool band = std::abs(y - cyi) < Ri;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = in + 3 * x;
            std::uint8_t* d = out + 3 * x;
            bool outside = !band && std::abs(x - cxi) >= Ri;
            double dist = 0;
            if (!outside) {
                dist = std::sqrt((x - cx) * (x - cx) + dy2);
                outside = dist >= R + 1.0;
            }
            if (outside) {
                d[0] = bg[0], d[1] = bg[1], d[2] = bg[2];
                continue;
            }
            const double k = dist - R;
            if (k > 0 && k < 1) {
                for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(s[c] * (1.0 - k) + bg[c] * k);
            } else {
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
            }
        }
        if (p.ProgressCallback && p.ProgressCallback(p.ProgressUserData, y, h) == 0) return 0;
    }
    return 1;
}

CDIBPtr CAntialiasAroundCircle::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CAntialiasAroundCircleParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out;
    int first = 0, end = source->GetHeight();
    if (!p->Destination.IsEmpty()) {
        out = p->Destination;
        first = p->FirstRow;
        end = p->EndRow;
    } else {
        out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    }
    if (!out.IsEmpty() && !RenderRows(out, source, *p, first, end)) out.Release();
    ReleaseSource();
    return out;
}
