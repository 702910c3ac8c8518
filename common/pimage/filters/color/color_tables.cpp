#include "common/pimage/filters/color/color_tables.h"

#include <cmath>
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

namespace {

// Grid position of a 16-bit input: cell index and 16-bit fraction.
inline void Locate(uint16_t v, int points, int& cell, int& frac) {
    const int64_t fx = (static_cast<int64_t>(v) * (points - 1) * 65536 + 32767) / 65535;
    cell = static_cast<int>(fx >> 16);
    frac = static_cast<int>(fx & 0xFFFF);
    if (cell >= points - 1) {
        cell = points - 1;
        frac = 0;
    }
}

inline uint16_t Clamp16(int64_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); }

void Tetrahedral3(const TableInterpolation& t, const uint16_t* in, uint16_t* out, const uint16_t* base) {
    int x0, y0, z0, rx, ry, rz;
    Locate(in[0], t.Points[0], x0, rx);
    Locate(in[1], t.Points[1], y0, ry);
    Locate(in[2], t.Points[2], z0, rz);
    const int sx = t.Strides[0], sy = t.Strides[1], sz = t.Strides[2];
    const int dx = rx ? sx : 0, dy = ry ? sy : 0, dz = rz ? sz : 0;
    const uint16_t* p0 = base + x0 * sx + y0 * sy + z0 * sz;
    for (int o = 0; o < t.Outputs; ++o) {
        const int64_t c0 = p0[o];
        int64_t c1, c2, c3;
        auto v = [&](int ox, int oy, int oz) -> int64_t { return p0[ox + oy + oz + o]; };
        if (rx >= ry && ry >= rz) {
            c1 = v(dx, 0, 0) - c0, c2 = v(dx, dy, 0) - v(dx, 0, 0), c3 = v(dx, dy, dz) - v(dx, dy, 0);
        } else if (rx >= rz && rz >= ry) {
            c1 = v(dx, 0, 0) - c0, c3 = v(dx, 0, dz) - v(dx, 0, 0), c2 = v(dx, dy, dz) - v(dx, 0, dz);
        } else if (rz >= rx && rx >= ry) {
            c3 = v(0, 0, dz) - c0, c1 = v(dx, 0, dz) - v(0, 0, dz), c2 = v(dx, dy, dz) - v(dx, 0, dz);
        } else if (ry >= rx && rx >= rz) {
            c2 = v(0, dy, 0) - c0, c1 = v(dx, dy, 0) - v(0, dy, 0), c3 = v(dx, dy, dz) - v(dx, dy, 0);
        } else if (ry >= rz && rz >= rx) {
            c2 = v(0, dy, 0) - c0, c3 = v(0, dy, dz) - v(0, dy, 0), c1 = v(dx, dy, dz) - v(0, dy, dz);
        } else {  // rz >= ry >= rx
            c3 = v(0, 0, dz) - c0, c2 = v(0, dy, dz) - v(0, 0, dz), c1 = v(dx, dy, dz) - v(0, dy, dz);
        }
        const int64_t sum = c1 * rx + c2 * ry + c3 * rz;
        // Round half away from zero on the 16-bit fraction.
        const int64_t delta = sum >= 0 ? (sum + 0x8000) >> 16 : -((-sum + 0x8000) >> 16);
        out[o] = Clamp16(c0 + delta);
    }
}

void Eval3(const TableInterpolation& t, const uint16_t* in, uint16_t* out) { Tetrahedral3(t, in, out, t.Samples); }

void Eval4(const TableInterpolation& t, const uint16_t* in, uint16_t* out) {
    int k0, rk;
    Locate(in[0], t.Points[0], k0, rk);
    TableInterpolation inner = t;
    for (int i = 0; i < 3; ++i) {
        inner.Points[i] = t.Points[i + 1];
        inner.Strides[i] = t.Strides[i + 1];
    }
    uint16_t a[8], b[8];
    Tetrahedral3(inner, in + 1, a, t.Samples + k0 * t.Strides[0]);
    if (rk == 0) {
        for (int o = 0; o < t.Outputs; ++o) out[o] = a[o];
        return;
    }
    Tetrahedral3(inner, in + 1, b, t.Samples + (k0 + 1) * t.Strides[0]);
    for (int o = 0; o < t.Outputs; ++o) {
        const int64_t d = (static_cast<int64_t>(b[o]) - a[o]) * rk;
        out[o] = Clamp16(a[o] + (d >= 0 ? (d + 0x8000) >> 16 : -((-d + 0x8000) >> 16)));
    }
}

}  // namespace

std::unique_ptr<TableInterpolation> CreateTableInterpolation(const int* points, int inputs, int outputs,
                                                             const uint16_t* samples, int flags) {
    if (inputs > 8) {
        sys::DebugOut("Too many input channels (%d channels, max=%d)", inputs, 8);
        return nullptr;
    }
    if ((inputs != 3 && inputs != 4) || outputs < 1 || outputs > 8 || flags != 0 || !samples) {
        sys::DebugOut("Unsupported interpolation (%d->%d channels)", inputs, outputs);
        return nullptr;
    }
    auto t = std::make_unique<TableInterpolation>();
    t->Inputs = inputs;
    t->Outputs = outputs;
    int stride = outputs;
    for (int i = inputs - 1; i >= 0; --i) {
        if (points[i] < 2) return nullptr;
        t->Points[i] = points[i];
        t->Strides[i] = stride;
        stride *= points[i];
    }
    t->Samples = samples;
    t->Evaluate = inputs == 3 ? Eval3 : Eval4;
    return t;
}
