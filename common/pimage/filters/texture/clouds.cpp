#include "common/pimage/filters/texture/clouds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "platform/par/par.h"

namespace {
// A lattice margin past this (base frequencies below about 1/1000) would make
// the table larger than any picture needs; such settings are refused.
constexpr int kMaxMargin = 1024;
}  // namespace

float CPerlinNoise2D::Noise(int x, int y) {
    std::uint32_t n = static_cast<std::uint32_t>(x) + 57u * static_cast<std::uint32_t>(y);
    n ^= n << 13;
    const std::uint32_t v = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return 1.0f - static_cast<float>(v) * 9.313226e-10f;
}

bool CPerlinNoise2D::Init() {
    frequencies.clear();
    amplitudes.clear();
    m_smoothed.clear();
    // Base frequencies of 0 or below have no meaning, and very low ones need
    // a lattice margin past any picture (and octaves without end): refused.
    if (!(frequency > 0.0f)) return false;
    const double m = 2.0 - std::trunc(-1.0 / static_cast<double>(frequency));
    if (m > kMaxMargin) return false;
    for (int i = 0; i < octaves; ++i) {
        const float f = static_cast<float>((i + 1) * (i + 1)) * frequency;
        if (f > 15.0f) {
            octaves = i;
            break;
        }
        frequencies.push_back(f);
        amplitudes.push_back(i == 0 ? persistence : amplitudes.back() * persistence);
    }
    octaves = static_cast<int>(frequencies.size());
    if (octaves == 0) return true;
    if (width <= 0 || height <= 0) return false;
    margin = static_cast<int>(m);
    columns = width + 2 * margin;
    rows = height + 2 * margin;
    try {
        m_smoothed.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    par::ForRows(rows, [&](long long r, par::BlockContext&) {
        float* row = m_smoothed.data() + static_cast<size_t>(r) * static_cast<size_t>(columns);
        for (int c = 0; c < columns; ++c) row[c] = SmoothedNoise(c, static_cast<int>(r));
    });
    return true;
}

// The lattice is the hash itself, so the neighbours of border cells are
// simply the hash one cell further out.
float CPerlinNoise2D::SmoothedNoise(int x, int y) const {
    const float corners = (Noise(x - 1, y - 1) + Noise(x + 1, y - 1) + Noise(x - 1, y + 1) + Noise(x + 1, y + 1)) / 16.0f;
    const float sides = (Noise(x - 1, y) + Noise(x + 1, y) + Noise(x, y - 1) + Noise(x, y + 1)) / 8.0f;
    const float centre = Noise(x, y) / 4.0f;
    return corners + sides + centre;
}

float CPerlinNoise2D::InterpolatedNoise(float x, float y) const {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const size_t X = static_cast<size_t>(margin + ix), Y = static_cast<size_t>(margin + iy);
    const size_t cols = static_cast<size_t>(columns);
    const float v00 = m_smoothed[X + Y * cols], v10 = m_smoothed[X + 1 + Y * cols];
    const float v01 = m_smoothed[X + (Y + 1) * cols], v11 = m_smoothed[X + 1 + (Y + 1) * cols];
    const float pi = 3.1415927f;
    const float wx = (1.0f - std::cos((x - static_cast<float>(ix)) * pi)) * 0.5f;
    const float wy = (1.0f - std::cos((y - static_cast<float>(iy)) * pi)) * 0.5f;
    return (v11 * wx + v01 * (1.0f - wx)) * wy + (v00 * (1.0f - wx) + v10 * wx) * (1.0f - wy);
}

float CPerlinNoise2D::Evaluate(float x, float y) const {
    float sum = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        const float fx = frequencies[static_cast<size_t>(i)] * x, fy = frequencies[static_cast<size_t>(i)] * y;
        if (fx > 0.0f && fx < static_cast<float>(width) && fy > 0.0f && fy < static_cast<float>(height))
            sum += InterpolatedNoise(fx, fy) * amplitudes[static_cast<size_t>(i)];
    }
    return sum;
}

bool CCloudParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CCloudParams*>(&other);
    auto same = [](double a, double b) { return !(a < b) && !(a > b); };
    return o && o->octaves == octaves && same(o->persistence, persistence) && same(o->frequency, frequency) &&
           o->cover == cover && same(o->sharpness, sharpness) && o->value1 == value1 && o->value2 == value2 &&
           o->value3 == value3 && o->value4 == value4;
}

CDIBPtr CClouds::Run(const CDIBPtr& source, CFilterParams& baseParams) {
    auto* p = dynamic_cast<CCloudParams*>(&baseParams);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24) return {};
    SetCurrentSource(source);
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBPtr out = AllocateLike(source, w, h);
    CPerlinNoise2D noise;
    noise.width = w, noise.height = h;
    noise.octaves = std::max(0, p->octaves);
    noise.frequency = static_cast<float>(p->frequency);
    noise.persistence = static_cast<float>(p->persistence);
    if (out.IsEmpty() || !noise.Init()) {
        ReleaseSource();
        return {};
    }
    double norm = 1.0;
    if (p->octaves >= 2) {
        double harmonic = 0.0;
        for (int i = 1; i < std::min(p->octaves, 1 << 20); ++i) harmonic += 1.0 / i;
        norm = 1.0 + static_cast<double>(static_cast<float>(p->persistence)) * harmonic;
    }
    const double sharp = p->sharpness;
    const bool ok = par::ForRows(h, [&](long long rr, par::BlockContext& block) {
        const int r = static_cast<int>(rr);
        std::uint8_t* d = out->GetScanLine(r);
        for (int c = 0; c < w; ++c) {
            const double v = noise.Evaluate(static_cast<float>(c), static_cast<float>(r));
            const double t = std::trunc((norm * 127.5 + v * 255.0) / norm) - p->cover;
            const double hgt = std::isnan(t) ? 0.0 : std::max(0.0, t);
            // Settings whose density overflows are held at the int range.
            const double dens = std::trunc(255.0 - std::pow(sharp, hgt) * 255.0);
            const long long di = std::isnan(dens) ? 0 : static_cast<long long>(std::clamp(dens, -2147483648.0, 2147483647.0));
            const std::uint8_t b = static_cast<std::uint8_t>(di & 0xFF);
            d[3 * c] = d[3 * c + 1] = d[3 * c + 2] = b;
        }
        if (block.IsFirst() && p->ProgressCallback && p->ProgressCallback(p->ProgressUserData, r, h) == 0)
            block.Cancel();
    });
    ReleaseSource();
    return ok ? out : CDIBPtr();
}
