#include "common/pimage/filters/tone/posterize.h"

#include <algorithm>

namespace {
const bool kPosterizeBands =
    (RegisterBandFilter(CPosterize::kFilterId, [] { return std::make_unique<CPosterize>(); }), true);
}  // namespace

bool CPosterizeParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CPosterizeParams*>(&other);
    return o && o->NumLevels == NumLevels;
}

std::array<std::uint8_t, 256> CPosterize::BuildTable(int levels) {
    const float L = static_cast<float>(std::clamp(levels, 2, 255));
    const float step = 256.0f / L;
    const float scale = 256.0f / (L - 1.0f);
    std::array<std::uint8_t, 256> table{};
    int entry = 0;
    float run = 0.0f;
    for (int j = 0; j < 256; ++j) {
        if (run > step) {
            const float v = static_cast<float>(j) / step * scale;
            entry = std::clamp(static_cast<int>(v), 0, 255);
            run = 0.0f;
        } else {
            run += 1.0f;
        }
        table[j] = static_cast<std::uint8_t>(entry);
    }
    return table;
}

CDIBPtr CPosterize::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* params = dynamic_cast<CPosterizeParams*>(&baseParams);
    if (!params || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = AllocateLike(source, w, h);
    if (!out.IsEmpty()) {
        const auto table = BuildTable(params->NumLevels);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* in = source->GetScanLine(y);
            std::uint8_t* o = out->GetScanLine(y);
            for (int i = 0; i < 3 * w; ++i) o[i] = table[in[i]];
            if (params->ProgressCallback && params->ProgressCallback(params->ProgressUserData, y, h) == 0) {
                out.Release();
                break;
            }
        }
    }
    ReleaseSource();
    return out;
}
