#include "common/pimage/filters/tone/gradient_map.h"

#include "common/pimage/filters/framework/filter_rows.h"

bool CGradientMapParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CGradientMapParams*>(&other);
    return o && o->Dark == Dark && o->Bright == Bright;
}

CGradientMap::CGradientMap() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

namespace {

// The two colours of the map as red, green, blue (times 255 for 16-bit
// channels).
struct GradientColours {
    double dark[3], bright[3];

    GradientColours(sys::COLORREF d, sys::COLORREF b, double scale) {
        for (int c = 0; c < 3; ++c) {
            dark[c] = static_cast<double>((d >> (8 * c)) & 0xFF) * scale;
            bright[c] = static_cast<double>((b >> (8 * c)) & 0xFF) * scale;
        }
    }
};

// One 24- or 32-bit row (Step bytes a pixel, alpha copied); the luminance is
// green x 0.59/255 + red x 0.3/255, then + blue x 0.11/255, and each channel
// trunc(dark (1 - Y) + bright Y).
template <int Step>
TOLVEX_ROW_CLONES void MapRow8(const std::uint8_t* __restrict s, std::uint8_t* __restrict d, int w,
                               const GradientColours& t) {
    const double dr = t.dark[0], dg = t.dark[1], db = t.dark[2];
    const double br = t.bright[0], bg = t.bright[1], bb = t.bright[2];
    for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = s + Step * x;
        std::uint8_t* q = d + Step * x;
        const double y = p[1] * (0.59 / 255) + p[2] * (0.3 / 255) + p[0] * (0.11 / 255);
        const double z = 1.0 - y;
        q[0] = static_cast<std::uint8_t>(static_cast<int>(db * z + bb * y));
        q[1] = static_cast<std::uint8_t>(static_cast<int>(dg * z + bg * y));
        q[2] = static_cast<std::uint8_t>(static_cast<int>(dr * z + br * y));
        if constexpr (Step == 4) q[3] = p[3];
    }
}

}  // namespace

CDIBPtr CGradientMap::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CGradientMapParams*>(&baseParams);
    if (!params || source.IsEmpty()) return {};
    const int bpp = source->GetBitCount();
    if (bpp != 24 && bpp != 32 && bpp != 64) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = OutputLike(source, *params);
    if (out.IsEmpty()) {
        ReleaseSource();
        return {};
    }
    const GradientColours colours(params->Dark, params->Bright, bpp == 64 ? 255.0 : 1.0);
    const bool complete = ForEachFinishedRow(h, params->ProgressCallback, params->ProgressUserData, [&](int row) {
        const std::uint8_t* s = source->GetScanLine(row);
        std::uint8_t* d = out->GetScanLine(row);
        if (bpp == 64) {
            const auto* s16 = reinterpret_cast<const std::uint16_t*>(s);
            auto* d16 = reinterpret_cast<std::uint16_t*>(d);
            for (int x = 0; x < w; ++x, s16 += 4, d16 += 4) {
                const double y = s16[0] * (0.3 / 65535) + s16[1] * (0.59 / 65535) + s16[2] * (0.11 / 65535);
                for (int c = 0; c < 3; ++c)
                    d16[c] = static_cast<std::uint16_t>(colours.dark[c] * (1.0 - y) + colours.bright[c] * y);
                d16[3] = s16[3];
            }
        } else {
            if (bpp == 24) MapRow8<3>(s, d, w, colours);
            else MapRow8<4>(s, d, w, colours);
        }
    });
    ReleaseSource();
    if (!complete) return {};
    return out;
}
