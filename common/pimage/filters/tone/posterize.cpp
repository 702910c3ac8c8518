#include "common/pimage/filters/tone/posterize.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
const bool kPosterizeBands =
    (RegisterBandFilter(CPosterize::kFilterId, [] { return std::make_unique<CPosterize>(); }), true);
}  // namespace

namespace {

// The level table for two bytes at once: entry v holds the levels of its
// low and its high byte (a byte pair read as a little-endian 16-bit value).
std::vector<std::uint16_t> PairTable(const std::array<std::uint8_t, 256>& table) {
    std::vector<std::uint16_t> pairs(65536);
    for (int v = 0; v < 65536; ++v) pairs[v] = static_cast<std::uint16_t>(table[v & 255] | (table[v >> 8] << 8));
    return pairs;
}

// Every byte of a row through the table, two at a time.
void MapBytes(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, int count,
              const std::uint16_t* __restrict pairs, const std::uint8_t* __restrict table) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint16_t v[4];
        std::memcpy(v, in + i, 8);
        for (std::uint16_t& x : v) x = pairs[x];
        std::memcpy(out + i, v, 8);
    }
    for (; i < count; ++i) out[i] = table[in[i]];
}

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
    CDIBPtr out = OutputLike(source, *params);
    if (!out.IsEmpty()) {
        const auto table = BuildTable(params->NumLevels);
        const std::vector<std::uint16_t> pairs = PairTable(table);
        for (int y = 0; y < h; ++y) {
            MapBytes(source->GetScanLine(y), out->GetScanLine(y), 3 * w, pairs.data(), table.data());
            if (params->ProgressCallback && params->ProgressCallback(params->ProgressUserData, y, h) == 0) {
                out.Release();
                break;
            }
        }
    }
    ReleaseSource();
    return out;
}
