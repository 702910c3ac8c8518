#include "common/pimage/filters/noise/perlin_noise.h"

#include "platform/par/par.h"

#include <atomic>
#include <cmath>
#include <limits>

// ---- noise ----

int CPerlinNoise2D::Init() {
    frequencies.clear();
    amplitudes.clear();
    tables.clear();
    // 2 - trunc(-1 / F): two cells plus the cells one unit of the lowest
    // frequency spans. Checked before the octaves are listed: a frequency of
    // 0 or below, or a tiny one, never passes 15 and would list octaves
    // without end.
    const double extra = frequency != 0 ? std::trunc(-1.0 / double(frequency)) : 0.0;
    if (octaves > 0 && (!(frequency > 0) || !std::isfinite(extra) || -extra > 1e6)) return 0;
    for (int i = 0; i < octaves; ++i) {
        const float f = float((i + 1) * (i + 1)) * frequency;
        if (f > 15) {
            octaves = i;
            break;
        }
        frequencies.push_back(f);
    }
    for (int i = 0; i < octaves; ++i) amplitudes.push_back(i == 0 ? persistence : amplitudes.back() * persistence);
    if (octaves <= 0) return 1;
    margin = 2 - int(extra);
    columns = width + 2 * margin;
    rows = height + 2 * margin;
    const long long size = (long long)rows * columns;
    if (width <= 0 || height <= 0 || size > std::numeric_limits<int>::max()) return 0;
    tableSize = int(size);
    try {
        tables.assign(size_t(octaves), std::vector<float>(size_t(tableSize)));
    } catch (const std::bad_alloc&) {
        tables.clear();
        return 0;
    }
    for (int o = 0; o < octaves; ++o) {
        std::vector<float>& t = tables[size_t(o)];
        par::For(rows, 0, [&](par::BlockContext& block) {
            for (long long r = block.begin(); r < block.end(); ++r)
                for (int c = 0; c < columns; ++c) t[size_t(r) * size_t(columns) + size_t(c)] = Noise(c, int(r), o);
        });
    }
    return 1;
}

float CPerlinNoise2D::Noise(int x, int y, int) {
    std::uint32_t n = std::uint32_t(x) + 57u * std::uint32_t(y);
    n = n ^ (n << 13);
    const std::uint32_t v = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return 1.0f - float(v) * 9.313226e-10f;
}

float CPerlinNoise2D::SmoothedNoise(int x, int y, int octave) {
    const float* t = tables[size_t(octave)].data();
    auto at = [&](int dx, int dy) { return t[size_t(x + dx) + size_t(y + dy) * size_t(columns)]; };
    const float corners = at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1);
    const float sides = at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1);
    return at(0, 0) * 0.25f + sides * 0.125f + corners * 0.0625f;
}

float CPerlinNoise2D::InterpolatedNoise(float x, float y, int octave) {
    const int ix = int(x), iy = int(y);
    const int X = margin + ix, Y = margin + iy;
    const float v00 = SmoothedNoise(X, Y, octave), v10 = SmoothedNoise(X + 1, Y, octave);
    const float v01 = SmoothedNoise(X, Y + 1, octave), v11 = SmoothedNoise(X + 1, Y + 1, octave);
    constexpr float kPi = 3.1415927f;
    const float wx = (1.0f - std::cos((x - float(ix)) * kPi)) * 0.5f;
    const float wy = (1.0f - std::cos((y - float(iy)) * kPi)) * 0.5f;
    return (v11 * wx + v01 * (1 - wx)) * wy + (v00 * (1 - wx) + v10 * wx) * (1 - wy);
}

float CPerlinNoise2D::Evaluate(float x, float y) {
    float sum = 0;
    for (int i = 0; i < octaves; ++i) {
        const float fx = frequencies[size_t(i)] * x, fy = frequencies[size_t(i)] * y;
        if (fx > 0 && fx < float(width) && fy > 0 && fy < float(height))
            sum += InterpolatedNoise(fx, fy, i) * amplitudes[size_t(i)];
    }
    return sum;
}

// ---- clouds ----

bool CCloudParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CCloudParams*>(&other);
    auto same = [](double a, double b) { return !(a < b) && !(a > b); };
    return o && octaves == o->octaves && same(persistence, o->persistence) && same(frequency, o->frequency) &&
           cover == o->cover && same(sharpness, o->sharpness) && value1 == o->value1 && value2 == o->value2 &&
           value3 == o->value3 && value4 == o->value4;
}

CDIBPtr CImageFilter::GetCloudCache(CCloudParams& params) {
    return GetParamsCache<CClouds>(kCloudCacheSlot, params);
}

CDIBPtr CClouds::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CCloudParams*>(&baseParams);
    if (!p || !source || source->GetBitCount() != 24) return {};
    auto factory = GetDIBFactory();
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out =
        factory ? factory->GetDIB(w, h, source->GetBitCount(), source->GetPaletteSize(), source->GetPalette())
                : CDIBPtr{};
    if (!out) return {};
    CPerlinNoise2D noise;
    noise.width = w;
    noise.height = h;
    noise.octaves = p->octaves;
    noise.frequency = float(p->frequency);
    noise.persistence = float(p->persistence);
    if (!noise.Init()) return {};
    double harmonic = 0;
    for (int i = 1; i < p->octaves; ++i) harmonic += 1.0 / i;
    const double N = p->octaves < 2 ? 1.0 : 1.0 + double(noise.persistence) * harmonic;
    std::atomic<bool> cancelled{false};
    par::For(h, 0, [&](par::BlockContext& block) {
        for (long long r = block.begin(); r < block.end(); ++r) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            std::uint8_t* row = out->GetScanLine(int(r));
            for (int c = 0; c < w; ++c) {
                const double v = noise.Evaluate(float(c), float(r));
                double level = std::trunc((N * 127.5 + v * 255.0) / N) - p->cover;
                if (level < 0) level = 0;
                // Parameters that overflow the curve have no meaning; the
                // result is held inside the integers.
                const double d = std::trunc(255.0 - std::pow(p->sharpness, level) * 255.0);
                const long long clamped =
                    std::isnan(d) ? 0 : (long long)std::clamp(d, -2147483648.0, 2147483647.0);
                const std::uint8_t byte = std::uint8_t(clamped & 0xFF);
                row[c * 3] = row[c * 3 + 1] = row[c * 3 + 2] = byte;
            }
            if (block.IsFirst() && p->ProgressCallback && !p->ProgressCallback(p->ProgressUserData, int(r), h))
                cancelled.store(true);
        }
    });
    return cancelled.load() ? CDIBPtr{} : out;
}
