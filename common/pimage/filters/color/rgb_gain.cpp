#include "common/pimage/filters/color/rgb_gain.h"

#include <algorithm>

namespace {
const bool kRGBBands = (RegisterBandFilter(CRGB::kFilterId, [] { return std::make_unique<CRGB>(); }), true);

double Gain(int amount) { return 1.0 + amount / 100.0; }
}  // namespace

bool CRGBParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CRGBParams*>(&other);
    return o && o->Red == Red && o->Green == Green && o->Blue == Blue;
}

std::array<std::uint8_t, 256> CRGB::BuildTable(int amount) {
    const double k = Gain(amount);
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<std::uint8_t>(std::clamp(i * k, 0.0, 255.0) + 0.5);
    return table;
}

CDIBPtr CRGB::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CRGBParams*>(&baseParams);
    // Direct calls may hand in any depth: only 24-bit rows and 64-bit RGBA
    // are read (anything else would be read past its rows).
    if (!params || source.IsEmpty() || (source->GetBitCount() != 24 && source->GetBitCount() != 64)) return {};
    SetCurrentSource(source);
    CDIBPtr out = OutputLike(source, *params);
    const int w = source->GetWidth(), h = source->GetHeight();
    if (!out.IsEmpty()) {
        const bool rgb24 = source->GetBitCount() == 24;
        const auto red = BuildTable(params->Red), green = BuildTable(params->Green), blue = BuildTable(params->Blue);
        const double gains[3] = {Gain(params->Red), Gain(params->Green), Gain(params->Blue)};
        for (int y = 0; y < h; ++y) {
            if (params->ProgressCallback && params->ProgressCallback(params->ProgressUserData, y + 1, h) == 0) {
                out.Release();
                break;
            }
            if (rgb24) {
                const std::uint8_t* s = source->GetScanLine(y);
                std::uint8_t* d = out->GetScanLine(y);
                for (int x = 0; x < w; ++x, s += 3, d += 3) d[0] = blue[s[0]], d[1] = green[s[1]], d[2] = red[s[2]];
            } else {
                // Direct calls with 64-bit RGBA (red first); alpha is copied.
                const auto* s = reinterpret_cast<const std::uint16_t*>(source->GetScanLine(y));
                auto* d = reinterpret_cast<std::uint16_t*>(out->GetScanLine(y));
                for (int x = 0; x < w; ++x, s += 4, d += 4) {
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<std::uint16_t>(std::clamp(s[c] * gains[c], 0.0, 65535.0) + 0.5);
                    d[3] = s[3];
                }
            }
        }
    }
    ReleaseSource();
    return out;
}
