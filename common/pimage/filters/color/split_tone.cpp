#include "common/pimage/filters/color/split_tone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/pimage/filters/color/hsl_model.h"
#include "common/pimage/filters/framework/filter_rows.h"

namespace {
const bool kSplitToneBands =
    (RegisterBandFilter(CSplitTone::kFilterId, [] { return std::make_unique<CSplitTone>(); }), true);

int Nearest(float v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

bool CSplitToningParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CSplitToningParams*>(&other);
    return o && o->ShadowsHue == ShadowsHue && o->ShadowsSaturation == ShadowsSaturation &&
           o->HighlightsHue == HighlightsHue && o->HighlightsSaturation == HighlightsSaturation &&
           o->Balance == Balance;
}

CSplitTone::CSplitTone() { m_formats = {kDIB_RGBA64, kDIB_BGR24}; }

std::vector<float> CSplitTone::BuildBalanceCurve(int balance, int levels) {
    const float a = static_cast<float>(std::llabs(static_cast<long long>(balance))) * 0.02f * 0.75f + 0.25f;
    std::vector<float> curve(static_cast<std::size_t>(levels) + 1);
    for (int i = 0; i <= levels; ++i) {
        const float e = static_cast<float>(i) / static_cast<float>(levels);
        curve[i] = e < a ? 1.0f : std::exp(-(e - a) * (e - a) / (2.0f * 0.216f * 0.216f));
    }
    if (balance >= 0) {
        const std::vector<float> plain = curve;
        for (int i = 0; i <= levels; ++i) curve[i] = 1.0f - plain[levels - i];
    }
    return curve;
}

std::vector<int> CSplitTone::BuildTintTable(int hue, int levels) {
    std::vector<int> table(3 * (static_cast<std::size_t>(levels) + 1));
    const float h = hue == -360 ? -1.0f : static_cast<float>(hue) / 360.0f;
    for (int i = 0; i <= levels; ++i) {
        const float l = static_cast<float>(i) / static_cast<float>(levels);
        int* rgb = table.data() + 3 * i;
        if (levels == 65535) HslToRgb16(h, 1.0f, l, &rgb[0], &rgb[1], &rgb[2]);
        else HslToRgb(h, 1.0f, l, &rgb[0], &rgb[1], &rgb[2]);
    }
    return table;
}

CDIBPtr CSplitTone::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CSplitToningParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    if (params->ShadowsSaturation == 0 && params->HighlightsSaturation == 0) return source;
    const int bpp = source->GetBitCount();
    if (bpp != 24 && bpp != 64) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = AllocateLike(source, w, h);
    if (out.IsEmpty()) {
        ReleaseSource();
        return {};
    }
    const bool deep = bpp == 64;
    const int N = deep ? 65535 : 255;
    const std::vector<float> curve = BuildBalanceCurve(params->Balance, N);
    const std::vector<int> shadow = BuildTintTable(params->ShadowsHue, N);
    const std::vector<int> highlight = BuildTintTable(params->HighlightsHue, N);
    const float hs = static_cast<float>(params->HighlightsSaturation) * 0.0075f;
    const float ss = static_cast<float>(params->ShadowsSaturation) * 0.0075f;
    const float toLightness = deep ? 1.0f / 131070.0f : 1.0f / 510.0f;
    const float full = static_cast<float>(N);
    // One colour channel: the two tints mixed by the shadow weight.
    auto tone = [&](float c, int k, int channel, float weight) {
        const float lit = static_cast<float>(highlight[3 * k + channel]) * hs + c * (1.0f - hs);
        const float dark = static_cast<float>(shadow[3 * k + channel]) * ss + c * (1.0f - ss);
        return std::clamp(Nearest(lit * (1.0f - weight) + dark * weight), 0, N);
    };
    const bool complete = ForEachFinishedRow(h, params->ProgressCallback, params->ProgressUserData, [&](int row) {
        const std::uint8_t* s = source->GetScanLine(row);
        std::uint8_t* d = out->GetScanLine(row);
        for (int x = 0; x < w; ++x) {
            int rgb[3];
            if (deep) {
                const auto* p = reinterpret_cast<const std::uint16_t*>(s) + 4 * x;
                rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
            } else {
                rgb[0] = s[3 * x + 2], rgb[1] = s[3 * x + 1], rgb[2] = s[3 * x];
            }
            const int mx = std::max({rgb[0], rgb[1], rgb[2]}), mn = std::min({rgb[0], rgb[1], rgb[2]});
            const float L = static_cast<float>(mx + mn) * toLightness;
            const int k = std::clamp(Nearest(full * L), 0, N);
            const float weight = curve[k];
            int v[3];
            for (int c = 0; c < 3; ++c) v[c] = tone(static_cast<float>(rgb[c]), k, c, weight);
            if (deep) {
                const auto* p = reinterpret_cast<const std::uint16_t*>(s) + 4 * x;
                auto* q = reinterpret_cast<std::uint16_t*>(d) + 4 * x;
                q[0] = static_cast<std::uint16_t>(v[0]), q[1] = static_cast<std::uint16_t>(v[1]);
                q[2] = static_cast<std::uint16_t>(v[2]), q[3] = p[3];
            } else {
                d[3 * x + 2] = static_cast<std::uint8_t>(v[0]), d[3 * x + 1] = static_cast<std::uint8_t>(v[1]);
                d[3 * x] = static_cast<std::uint8_t>(v[2]);
            }
        }
    });
    ReleaseSource();
    if (!complete) return {};
    return out;
}
