#include "common/pimage/filters/color/color_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/system/eventlog.h"

int BuildBalanceCurve(int* table, int a, int b, int count) {
    const int bp = b <= 0 ? static_cast<int>(0.8 * b) : b / 2;
    int x1, y1, x2, y2;
    int s1, s2;
    if (bp >= 16) s1 = bp - 15;
    else if (b <= 0) s1 = bp / 2;
    else s1 = 0;
    if (bp < -15) s2 = static_cast<int>((-bp - 15) * 2.5);
    else if (b <= 0) s2 = 0;
    else s2 = bp / 2;
    if (b <= 0) {
        x1 = std::max(1, bp + 64);
        x2 = std::min(255, 2 * bp + 192);
    } else {
        x1 = 2 * bp + 64;
        x2 = bp + 192;
    }
    y1 = a - s1 + 192;
    y2 = s2 - a + 64;
    const std::vector<double> xs{0, double(x1), double(x2), 256};
    const std::vector<double> ys{256, double(y1), double(y2), 0};
    for (int i = 0; i < count; ++i) table[i] = static_cast<int>(256.0 - EvalNaturalSpline(xs, ys, i) + 0.5);
    return 1;
}

int BuildTonalWeightCurve(int* table, const int values[5], int count) {
    std::vector<double> xs, ys;
    for (int k = 0; k < 5; ++k) {
        xs.push_back(64.0 * k);
        ys.push_back(255.0 - std::clamp(values[k], 0, 255));
    }
    for (int i = 0; i < count; ++i)
        table[i] = std::clamp(static_cast<int>(256.0 - EvalNaturalSpline(xs, ys, i) + 0.5), 0, 255);
    return 1;
}

int CSkinFilter::Build(int p0, int p1, int p2, int p3, int count) {
    const std::array<int, 4> want{p0, p1, p2, p3};
    if (want == m_built && count == m_count && !m_tables[0].empty()) return 1;
    if (count <= 0) return 0;
    try {
        for (auto& t : m_tables) t.assign(static_cast<size_t>(count), 0.0f);
    } catch (const std::bad_alloc&) {
        for (auto& t : m_tables) t.clear();
        m_count = 0;
        return 0;
    }
    const float n = static_cast<float>(count);
    auto bell = [](float x, float centre, float height, float sigma) {
        return sigma > 0 ? height * std::exp(-(x - centre) * (x - centre) / (2.0f * sigma * sigma))
                         : (x == centre ? height : 0.0f);
    };
    for (int part = 0; part < 2; ++part) {
        const float div = part == 0 ? 1.0f : 3.0f;
        const float h1 = p2 / 100.0f / div, h2 = p3 / 100.0f / div;
        const float s1 = 0.2f * p0, s2 = 0.2f * p1;
        auto& t1 = m_tables[part * 3];
        auto& t2 = m_tables[part * 3 + 1];
        auto& t3 = m_tables[part * 3 + 2];
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>(i);
            t1[i] = bell(x, 0.054f * n, h1, s1);
            t2[i] = std::max(bell(x, 0.001f * n, h2, s2), bell(x, 0.999f * n, h2, s2));
            t3[i] = 1.0f - std::max(t1[i], t2[i]);
        }
    }
    m_built = want;
    m_count = count;
    return 1;
}

TableInterpolation::~TableInterpolation() { std::free(Params); }

std::unique_ptr<TableInterpolation> CreateTableInterpolation(const int* points, int inputs, int outputs,
                                                             const uint16_t* samples, int flags) {
    if (!points || !samples || flags != 0 || inputs < 0 || outputs < 1) {
        sys::DebugOut("Unsupported interpolation (%d->%d channels)", inputs, outputs);
        return nullptr;
    }
    uint32_t n[pgpu::kLutMaxInputs] = {};
    for (int i = 0; i < inputs && i < int(pgpu::kLutMaxInputs); ++i) {
        if (points[i] < 2) return nullptr;
        n[i] = uint32_t(points[i]);
    }
    pgpu::LutInterpParams* params = pgpu::ComputeLutInterpParamsEx(n, uint32_t(inputs), uint32_t(outputs), samples, 0);
    if (!params) return nullptr;
    auto t = std::make_unique<TableInterpolation>();
    t->Inputs = inputs;
    t->Outputs = outputs;
    for (int i = 0; i < inputs; ++i) t->Points[size_t(i)] = points[i];
    t->Samples = samples;
    t->Params = params;
    t->Evaluate = [](const TableInterpolation& table, const uint16_t* in, uint16_t* out) {
        table.Params->interpolate(in, out, table.Params);
    };
    return t;
}
