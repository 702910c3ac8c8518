#include "common/pimage/filters/color/hsl_filter.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/filters/color/hsl_model.h"
#include "common/pimage/filters/framework/filter_rows.h"

namespace {
const bool kHSLBands = (RegisterBandFilter(CHSL::kFilterId, [] { return std::make_unique<CHSL>(); }), true);
}  // namespace

bool CHSLParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CHSLParams*>(&other);
    return o && o->Hue == Hue && o->Saturation == Saturation && o->Lightness == Lightness;
}

CHSL::CHSL() { m_formats = {kDIB_BGR24, kDIB_RGBA64}; }

CDIBPtr CHSL::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CHSLParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    const int bpp = source->GetBitCount();
    if (bpp != 24 && bpp != 64) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = OutputLike(source, *params);
    const HSLEntry* table = out.IsEmpty() ? nullptr : GetHSLTable(params->ProgressCallback, params->ProgressUserData);
    if (!table) {
        ReleaseSource();
        return {};
    }
    // One wrap of the hue handles shifts of a whole turn either way.
    const float dH = static_cast<float>(std::clamp(params->Hue, -100, 100)) / 100.0f;
    const float dS = static_cast<float>(params->Saturation) / 100.0f;
    const float dL = static_cast<float>(params->Lightness) / 100.0f;
    const bool deep = bpp == 64;
    const bool complete = ForEachFilterRow(0, h, h, params->ProgressCallback, params->ProgressUserData, [&](int y) {
        const HSLEntry* e = table + static_cast<std::size_t>(y) * w;
        const std::uint8_t* s = source->GetScanLine(y);
        std::uint8_t* d = out->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            float H = e[x].hue;
            if (H != -1.0f) {
                H += dH;
                if (!(H >= 0.0f)) H += 1.0f;
                else if (H > 1.0f) H -= 1.0f;
            }
            const float S = std::clamp(e[x].saturation + dS, 0.0f, 1.0f);
            const float L = std::clamp(e[x].lightness + dL, 0.0f, 1.0f);
            int r, g, b;
            if (deep) {
                HslToRgb16(H, S, L, &r, &g, &b);
                const auto* s16 = reinterpret_cast<const std::uint16_t*>(s) + 4 * x;
                auto* d16 = reinterpret_cast<std::uint16_t*>(d) + 4 * x;
                d16[0] = static_cast<std::uint16_t>(r);
                d16[1] = static_cast<std::uint16_t>(g);
                d16[2] = static_cast<std::uint16_t>(b);
                d16[3] = s16[3];
            } else {
                HslToRgb(H, S, L, &r, &g, &b);
                d[3 * x] = static_cast<std::uint8_t>(b);
                d[3 * x + 1] = static_cast<std::uint8_t>(g);
                d[3 * x + 2] = static_cast<std::uint8_t>(r);
            }
        }
    });
    ReleaseSource();
    if (!complete) return {};
    return out;
}

CDIBPtr CImageFilter::GetHSLCache(int hue, int saturation, int lightness, FilterProgressCallback callback,
                                  void* userData) {
    return GetHSLCache(hue, saturation, lightness, [&](const CDIBPtr& source) {
        CHSL filter;
        CHSLParams p;
        p.Hue = hue;
        p.Saturation = saturation;
        p.Lightness = lightness;
        p.ProgressCallback = callback;
        p.ProgressUserData = userData;
        return filter.Apply(source, p);
    });
}
