#include "common/pimage/filters/tone/posterize.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// The level table as runs of equal length: T[v] = levels[(v + 1) / period],
// the quotient taken as ((v + 1) x multiplier) >> 16. Tables with at most 16
// runs fit one byte shuffle; the form is checked against all 256 entries
// before it is used.
struct LevelRuns {
    bool usable = false;
    std::uint16_t multiplier = 0;
    alignas(16) std::uint8_t levels[16] = {};
};

LevelRuns FindLevelRuns(const std::array<std::uint8_t, 256>& table) {
    LevelRuns runs;
    int first = 1;  // the first entry that differs from entry 0
    while (first < 256 && table[first] == table[0]) ++first;
    if (first == 256) return runs;
    const int period = first + 1;
    if (255 / period + 1 > 16) return runs;
    runs.multiplier = static_cast<std::uint16_t>((65536 + period - 1) / period);
    auto run = [&](int v) { return ((v + 1) * runs.multiplier) >> 16; };
    for (int v = 0; v < 256; ++v)
        if (run(v) >= 16) return runs;
    for (int v = 0; v < 256; ++v) runs.levels[run(v)] = table[v];
    for (int v = 0; v < 256; ++v)
        if (runs.levels[run(v)] != table[v]) return runs;
    runs.usable = true;
    return runs;
}

#if defined(__x86_64__) || defined(__i386__)
bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2") != 0;
    return have;
}

// 32 bytes a step: the run number from a 16-bit multiply, the level from a
// byte shuffle of the run levels; the tail through the table.
[[gnu::target("avx2")]] void MapRunsAvx2(const std::uint8_t* in, std::uint8_t* out, int count,
                                          const LevelRuns& runs, const std::uint8_t* table) {
    const __m256i levels = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(runs.levels)));
    const __m256i multiplier = _mm256_set1_epi16(static_cast<short>(runs.multiplier));
    const __m256i one = _mm256_set1_epi16(1), zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i lo = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_unpacklo_epi8(x, zero), one), multiplier);
        const __m256i hi = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_unpackhi_epi8(x, zero), one), multiplier);
        const __m256i run = _mm256_packus_epi16(lo, hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_shuffle_epi8(levels, run));
    }
    for (; i < count; ++i) out[i] = table[in[i]];
}
#endif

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
        LevelRuns runs;
#if defined(__x86_64__) || defined(__i386__)
        if (HaveAvx2()) runs = FindLevelRuns(table);
#endif
        const std::vector<std::uint16_t> pairs = runs.usable ? std::vector<std::uint16_t>() : PairTable(table);
        for (int y = 0; y < h; ++y) {
#if defined(__x86_64__) || defined(__i386__)
            if (runs.usable) MapRunsAvx2(source->GetScanLine(y), out->GetScanLine(y), 3 * w, runs, table.data());
            else
#endif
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
