#include "common/pimage/filters/color/auto_color.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/filters/framework/filter_rows.h"

bool CAutoColorParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CAutoColorParams*>(&other);
    return o && o->ShadowClipPercent == ShadowClipPercent && o->HighlightClipPercent == HighlightClipPercent &&
           o->Histogram == Histogram && o->ShowClipping == ShowClipping;
}

CAutoColor::CAutoColor() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

std::vector<int> CAutoColor::BuildStretchTable(int lo, int hi, int maximum) {
    std::vector<int> table(static_cast<std::size_t>(maximum) + 1);
    const double M = maximum;
    for (int i = 0; i <= maximum; ++i) {
        const double u = (static_cast<double>(i - lo) * M / static_cast<double>(hi - lo)) * (1.0 / M);
        const double v = u * M + 0.5;
        table[i] = v >= M ? maximum : (v > 0.0 ? static_cast<int>(v) : 0);
    }
    return table;
}

namespace {

// A clip percentage as the level search takes it: 0 .. 100, NaN as 0.
double Percent(double v) { return v > 0.0 ? std::min(v, 100.0) : 0.0; }

int GiveBack(int now, double change, int maximum) {
    return std::clamp(now - static_cast<int>(change), 0, maximum);
}

}  // namespace

CDIBPtr CAutoColor::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CAutoColorParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    const int bpp = source->GetBitCount();
    if (bpp != 24 && bpp != 32 && bpp != 64) return {};
    const int M = bpp == 64 ? 65535 : 255;
    const CHistogramData* histogram = params->Histogram;
    if (!histogram || histogram->Bins != M + 1 || !histogram->IsValid() ||
        histogram->Red.size() != static_cast<std::size_t>(M) + 1)
        return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = params->Destination;
    if (!out.IsEmpty() && (out->GetWidth() != w || out->GetHeight() != h ||
                           out->GetPixelFormat() != source->GetPixelFormat())) {
        ReleaseSource();
        return {};
    }
    if (out.IsEmpty()) out = AllocateLike(source, w, h);
    int lo[3], hi[3];
    if (out.IsEmpty() || !FindChannelClipLevels(&source->GetInfo()->bmiHeader, lo, hi, *histogram,
                                                Percent(params->ShadowClipPercent),
                                                Percent(params->HighlightClipPercent))) {
        ReleaseSource();
        return {};
    }
    for (int c = 0; c < 3; ++c)
        if (!(lo[c] < hi[c])) {
            ReleaseSource();
            return {};
        }
    const std::vector<int> tables[3] = {BuildStretchTable(lo[0], hi[0], M), BuildStretchTable(lo[1], hi[1], M),
                                        BuildStretchTable(lo[2], hi[2], M)};
    const bool showClipping = params->ShowClipping != 0;
    auto apply = [&](unsigned R, unsigned G, unsigned B, int out3[3]) {
        const int R1 = tables[0][R], G1 = tables[1][G], B1 = tables[2][B];
        int r = GiveBack(R1, (0.177 * G1 + 0.09 * R1 + 0.033 * B1) - (0.177 * G + 0.09 * R + 0.033 * B), M);
        int g = GiveBack(G1,
                         (0.177 * R1 + 0.34809999999999997 * G1 + 0.0649 * B1) -
                             (0.177 * R + 0.34809999999999997 * G + 0.0649 * B),
                         M);
        int b = GiveBack(B1, (0.0649 * G1 + 0.033 * R1 + 0.0121 * B1) - (0.0649 * G + 0.033 * R + 0.0121 * B), M);
        if (showClipping) {
            const unsigned src[3] = {R, G, B};
            const int now[3] = {r, g, b};
            bool top = false, bottom = false;
            for (int i = 0; i < 3; ++i) {
                top |= now[i] == M && src[i] != static_cast<unsigned>(M);
                bottom |= now[i] == 0 && src[i] != 0;
            }
            if (top) r = M, g = 0, b = 0;
            else if (bottom) r = 0, g = M, b = 0;
        }
        out3[0] = r, out3[1] = g, out3[2] = b;
    };
    const bool complete = ForEachFinishedRow(h, params->ProgressCallback, params->ProgressUserData, [&](int row) {
        const std::uint8_t* s = source->GetScanLine(row);
        std::uint8_t* d = out->GetScanLine(row);
        int v[3];
        if (bpp == 64) {
            const auto* s16 = reinterpret_cast<const std::uint16_t*>(s);
            auto* d16 = reinterpret_cast<std::uint16_t*>(d);
            for (int x = 0; x < w; ++x, s16 += 4, d16 += 4) {
                apply(s16[0], s16[1], s16[2], v);
                d16[0] = static_cast<std::uint16_t>(v[0]), d16[1] = static_cast<std::uint16_t>(v[1]);
                d16[2] = static_cast<std::uint16_t>(v[2]), d16[3] = s16[3];
            }
        } else {
            const int step = bpp / 8;
            for (int x = 0; x < w; ++x, s += step, d += step) {
                apply(s[2], s[1], s[0], v);
                d[2] = static_cast<std::uint8_t>(v[0]), d[1] = static_cast<std::uint8_t>(v[1]);
                d[0] = static_cast<std::uint8_t>(v[2]);
                if (step == 4) d[3] = s[3];
            }
        }
    });
    ReleaseSource();
    if (!complete) return {};
    return out;
}
