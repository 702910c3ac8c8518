#include "common/pimage/filters/tone/gradient_map.h"

#include <array>
#include <atomic>

#include "common/pimage/filters/framework/filter_rows.h"
#include "platform/par/par.h"

bool CGradientMapParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CGradientMapParams*>(&other);
    return o && o->Dark == Dark && o->Bright == Bright;
}

CGradientMap::CGradientMap() { m_formats = {kDIB_BGR24, kDIB_BGRA32, kDIB_RGBA64}; }

namespace {

// The two colours of the map as red, green, blue (times 255 for 16-bit
// channels), and each channel's share of the luminance per level: the
// products of the level and the weight over the full value, summed in the
// order the map takes them.
struct GradientMapTables {
    double dark[3], bright[3];
    std::array<double, 256> red{}, green{}, blue{};

    GradientMapTables(sys::COLORREF d, sys::COLORREF b, double scale) {
        for (int c = 0; c < 3; ++c) {
            dark[c] = static_cast<double>((d >> (8 * c)) & 0xFF) * scale;
            bright[c] = static_cast<double>((b >> (8 * c)) & 0xFF) * scale;
        }
        for (int i = 0; i < 256; ++i) {
            red[i] = i * (0.3 / 255);
            green[i] = i * (0.59 / 255);
            blue[i] = i * (0.11 / 255);
        }
    }
    int Mix(int c, double y) const { return static_cast<int>(dark[c] * (1.0 - y) + bright[c] * y); }
};

// One 24- or 32-bit row (`step` bytes a pixel); the luminance is
// green x 0.59/255 + red x 0.3/255, then + blue x 0.11/255.
TOLVEX_ROW_CLONES
void MapRow8(const std::uint8_t* s, std::uint8_t* d, int w, int step, const GradientMapTables& t) {
    for (int x = 0; x < w; ++x, s += step, d += step) {
        const double y = t.green[s[1]] + t.red[s[2]] + t.blue[s[0]];
        d[0] = static_cast<std::uint8_t>(t.Mix(2, y));
        d[1] = static_cast<std::uint8_t>(t.Mix(1, y));
        d[2] = static_cast<std::uint8_t>(t.Mix(0, y));
        if (step == 4) d[3] = s[3];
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
    const GradientMapTables tables(params->Dark, params->Bright, bpp == 64 ? 255.0 : 1.0);
    std::atomic<int> finished{0};
    const bool complete = par::For(h, 0, [&](par::BlockContext& block) {
        for (long long row = block.begin(); row < block.end(); ++row) {
            if (!block.Continue()) return;
            const std::uint8_t* s = source->GetScanLine(static_cast<int>(row));
            std::uint8_t* d = out->GetScanLine(static_cast<int>(row));
            if (bpp == 64) {
                const auto* s16 = reinterpret_cast<const std::uint16_t*>(s);
                auto* d16 = reinterpret_cast<std::uint16_t*>(d);
                for (int x = 0; x < w; ++x, s16 += 4, d16 += 4) {
                    const double y = s16[0] * (0.3 / 65535) + s16[1] * (0.59 / 65535) + s16[2] * (0.11 / 65535);
                    d16[0] = static_cast<std::uint16_t>(tables.Mix(0, y));
                    d16[1] = static_cast<std::uint16_t>(tables.Mix(1, y));
                    d16[2] = static_cast<std::uint16_t>(tables.Mix(2, y));
                    d16[3] = s16[3];
                }
            } else {
                MapRow8(s, d, w, bpp / 8, tables);
            }
            const int done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
            if (block.IsFirst() && params->ProgressCallback &&
                params->ProgressCallback(params->ProgressUserData, done, h) == 0)
                block.Cancel();
        }
    });
    ReleaseSource();
    if (!complete) return {};
    return out;
}
