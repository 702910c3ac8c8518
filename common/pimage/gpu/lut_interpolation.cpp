#include "common/pimage/gpu/lut_interpolation.h"

#include "platform/system/eventlog.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pgpu {

namespace {

// ---- 16-bit ----------------------------------------------------------------------------

// The grid position of a 16-bit input along an axis of `domain` cells.
inline int32_t ToFixedDomain(int32_t a) { return a + ((a + 0x7FFF) / 0xFFFF); }
inline int32_t FixedToInt(int32_t x) { return x >> 16; }
inline int32_t FixedRest(int32_t x) { return x & 0xFFFF; }
// Products and sums in 64 bits: a steep cell (a difference near the whole
// range times a fraction near 1) would overflow 32 bits.
inline int32_t Lerp16(int32_t a, int32_t l, int32_t h) {
    return l + int32_t((int64_t(h - l) * a + 0x8000) >> 16);
}

void Linear1Out16(const void* in, void* out, const LutInterpParams* p) {
    const uint16_t v = *static_cast<const uint16_t*>(in);
    const uint16_t* t = static_cast<const uint16_t*>(p->table);
    uint16_t* o = static_cast<uint16_t*>(out);
    if (v == 0xFFFF) {
        o[0] = t[p->domain[0]];
        return;
    }
    const int32_t f = ToFixedDomain(int32_t(v) * int32_t(p->domain[0]));
    const int32_t cell = FixedToInt(f), rest = FixedRest(f);
    o[0] = uint16_t(Lerp16(rest, t[cell], t[cell + 1]));
}

void LinearNOut16(const void* in, void* out, const LutInterpParams* p) {
    const uint16_t v = *static_cast<const uint16_t*>(in);
    const uint16_t* t = static_cast<const uint16_t*>(p->table);
    uint16_t* o = static_cast<uint16_t*>(out);
    const int32_t f = ToFixedDomain(int32_t(v) * int32_t(p->domain[0]));
    const int32_t cell = FixedToInt(f), rest = FixedRest(f);
    const int32_t k0 = cell * int32_t(p->opta[0]);
    const int32_t k1 = k0 + (v == 0xFFFF ? 0 : int32_t(p->opta[0]));
    for (uint32_t c = 0; c < p->nOutputs; ++c) o[c] = uint16_t(Lerp16(rest, t[k0 + int32_t(c)], t[k1 + int32_t(c)]));
}

void Bilinear16(const void* in, void* out, const LutInterpParams* p) {
    const uint16_t* v = static_cast<const uint16_t*>(in);
    const uint16_t* t = static_cast<const uint16_t*>(p->table);
    uint16_t* o = static_cast<uint16_t*>(out);
    const int32_t fx = ToFixedDomain(int32_t(v[0]) * int32_t(p->domain[0]));
    const int32_t fy = ToFixedDomain(int32_t(v[1]) * int32_t(p->domain[1]));
    const int32_t rx = FixedRest(fx), ry = FixedRest(fy);
    const int32_t x0 = FixedToInt(fx) * int32_t(p->opta[1]), x1 = x0 + (v[0] == 0xFFFF ? 0 : int32_t(p->opta[1]));
    const int32_t y0 = FixedToInt(fy) * int32_t(p->opta[0]), y1 = y0 + (v[1] == 0xFFFF ? 0 : int32_t(p->opta[0]));
    for (uint32_t c = 0; c < p->nOutputs; ++c) {
        auto d = [&](int32_t x, int32_t y) { return int32_t(t[x + y + int32_t(c)]); };
        const int32_t dx0 = Lerp16(rx, d(x0, y0), d(x1, y0)), dx1 = Lerp16(rx, d(x0, y1), d(x1, y1));
        o[c] = uint16_t(Lerp16(ry, dx0, dx1));
    }
}

// The three axes of a 3-input evaluation (on a table base).
struct Cube16 {
    int32_t rx, ry, rz, x0, x1, y0, y1, z0, z1;
    Cube16(const uint16_t* v, const LutInterpParams* p) {
        const int32_t fx = ToFixedDomain(int32_t(v[0]) * int32_t(p->domain[0]));
        const int32_t fy = ToFixedDomain(int32_t(v[1]) * int32_t(p->domain[1]));
        const int32_t fz = ToFixedDomain(int32_t(v[2]) * int32_t(p->domain[2]));
        rx = FixedRest(fx), ry = FixedRest(fy), rz = FixedRest(fz);
        x0 = FixedToInt(fx) * int32_t(p->opta[2]), x1 = x0 + (v[0] == 0xFFFF ? 0 : int32_t(p->opta[2]));
        y0 = FixedToInt(fy) * int32_t(p->opta[1]), y1 = y0 + (v[1] == 0xFFFF ? 0 : int32_t(p->opta[1]));
        z0 = FixedToInt(fz) * int32_t(p->opta[0]), z1 = z0 + (v[2] == 0xFFFF ? 0 : int32_t(p->opta[0]));
    }
};

void Tetrahedral16On(const uint16_t* v, uint16_t* o, const LutInterpParams* p, const uint16_t* t) {
    const Cube16 q(v, p);
    const int32_t rx = q.rx, ry = q.ry, rz = q.rz;
    for (uint32_t c = 0; c < p->nOutputs; ++c) {
        auto d = [&](int32_t x, int32_t y, int32_t z) { return int32_t(t[x + y + z + int32_t(c)]); };
        const int32_t c0 = d(q.x0, q.y0, q.z0);
        int32_t c1 = 0, c2 = 0, c3 = 0;
        if (rx >= ry && ry >= rz) {
            c1 = d(q.x1, q.y0, q.z0) - c0, c2 = d(q.x1, q.y1, q.z0) - d(q.x1, q.y0, q.z0);
            c3 = d(q.x1, q.y1, q.z1) - d(q.x1, q.y1, q.z0);
        } else if (rx >= rz && rz >= ry) {
            c1 = d(q.x1, q.y0, q.z0) - c0, c2 = d(q.x1, q.y1, q.z1) - d(q.x1, q.y0, q.z1);
            c3 = d(q.x1, q.y0, q.z1) - d(q.x1, q.y0, q.z0);
        } else if (rz >= rx && rx >= ry) {
            c1 = d(q.x1, q.y0, q.z1) - d(q.x0, q.y0, q.z1), c2 = d(q.x1, q.y1, q.z1) - d(q.x1, q.y0, q.z1);
            c3 = d(q.x0, q.y0, q.z1) - c0;
        } else if (ry >= rx && rx >= rz) {
            c1 = d(q.x1, q.y1, q.z0) - d(q.x0, q.y1, q.z0), c2 = d(q.x0, q.y1, q.z0) - c0;
            c3 = d(q.x1, q.y1, q.z1) - d(q.x1, q.y1, q.z0);
        } else if (ry >= rz && rz >= rx) {
            c1 = d(q.x1, q.y1, q.z1) - d(q.x0, q.y1, q.z1), c2 = d(q.x0, q.y1, q.z0) - c0;
            c3 = d(q.x0, q.y1, q.z1) - d(q.x0, q.y1, q.z0);
        } else if (rz >= ry && ry >= rx) {
            c1 = d(q.x1, q.y1, q.z1) - d(q.x0, q.y1, q.z1), c2 = d(q.x0, q.y1, q.z1) - d(q.x0, q.y0, q.z1);
            c3 = d(q.x0, q.y0, q.z1) - c0;
        }
        const int64_t rest = int64_t(c1) * rx + int64_t(c2) * ry + int64_t(c3) * rz;
        o[c] = uint16_t(c0 + int32_t((rest + (rest + 0x7FFF) / 0xFFFF + 0x8000) >> 16));
    }
}

void Trilinear16On(const uint16_t* v, uint16_t* o, const LutInterpParams* p, const uint16_t* t) {
    const Cube16 q(v, p);
    for (uint32_t c = 0; c < p->nOutputs; ++c) {
        auto d = [&](int32_t x, int32_t y, int32_t z) { return int32_t(t[x + y + z + int32_t(c)]); };
        const int32_t dx00 = Lerp16(q.rx, d(q.x0, q.y0, q.z0), d(q.x1, q.y0, q.z0));
        const int32_t dx01 = Lerp16(q.rx, d(q.x0, q.y0, q.z1), d(q.x1, q.y0, q.z1));
        const int32_t dx10 = Lerp16(q.rx, d(q.x0, q.y1, q.z0), d(q.x1, q.y1, q.z0));
        const int32_t dx11 = Lerp16(q.rx, d(q.x0, q.y1, q.z1), d(q.x1, q.y1, q.z1));
        const int32_t dxy0 = Lerp16(q.ry, dx00, dx10), dxy1 = Lerp16(q.ry, dx01, dx11);
        o[c] = uint16_t(Lerp16(q.rz, dxy0, dxy1));
    }
}

void Tetrahedral16(const void* in, void* out, const LutInterpParams* p) {
    Tetrahedral16On(static_cast<const uint16_t*>(in), static_cast<uint16_t*>(out), p,
                    static_cast<const uint16_t*>(p->table));
}
void Trilinear16(const void* in, void* out, const LutInterpParams* p) {
    Trilinear16On(static_cast<const uint16_t*>(in), static_cast<uint16_t*>(out), p,
                  static_cast<const uint16_t*>(p->table));
}

// n inputs: the (n - 1)-input routine on the two slices around the first
// input, joined linearly.
void Recursive16(const void* in, void* out, const LutInterpParams* p) {
    const uint16_t* v = static_cast<const uint16_t*>(in);
    const uint16_t* t = static_cast<const uint16_t*>(p->table);
    uint16_t* o = static_cast<uint16_t*>(out);
    const uint32_t n = p->nInputs;
    const int32_t fk = ToFixedDomain(int32_t(v[0]) * int32_t(p->domain[0]));
    const int32_t rk = FixedRest(fk);
    const int32_t k0 = FixedToInt(fk) * int32_t(p->opta[n - 1]);
    const int32_t k1 = k0 + (v[0] == 0xFFFF ? 0 : int32_t(p->opta[n - 1]));
    LutInterpParams slice = *p;
    slice.nInputs = n - 1;
    std::memmove(&slice.domain[0], &p->domain[1], (kLutMaxInputs - 1) * sizeof(uint32_t));
    std::memmove(&slice.nSamples[0], &p->nSamples[1], (kLutMaxInputs - 1) * sizeof(uint32_t));
    uint16_t a[kLutMaxOutputs], b[kLutMaxOutputs];
    if (n == 4) {
        Tetrahedral16On(v + 1, a, &slice, t + k0);
        Tetrahedral16On(v + 1, b, &slice, t + k1);
    } else {
        slice.table = t + k0;
        Recursive16(v + 1, a, &slice);
        slice.table = t + k1;
        Recursive16(v + 1, b, &slice);
    }
    for (uint32_t c = 0; c < p->nOutputs; ++c) o[c] = uint16_t(Lerp16(rk, a[c], b[c]));
}

// ---- float -------------------------------------------------------------------------------

// The floor of a value in the grid's range, as Little CMS takes it.
inline int32_t QuickFloor(double v) {
    const double t = v + 103079215104.0;  // 1.5 x 2^36
    uint64_t bits;
    std::memcpy(&bits, &t, 8);
    return int32_t(uint32_t(bits)) >> 16;
}
inline float ClampUnit(float v) { return std::isnan(v) || v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void Linear1OutFloat(const void* in, void* out, const LutInterpParams* p) {
    const float v = *static_cast<const float*>(in);
    const float* t = static_cast<const float*>(p->table);
    float* o = static_cast<float*>(out);
    if (v == 1.0f) {
        o[0] = t[p->domain[0]];
        return;
    }
    const float x = v * float(p->domain[0]);
    const int32_t c0 = int32_t(std::floor(x)), c1 = int32_t(std::ceil(x));
    o[0] = t[c0] + (t[c1] - t[c0]) * (x - float(c0));
}

void LinearNOutFloat(const void* in, void* out, const LutInterpParams* p) {
    const float v = *static_cast<const float*>(in);
    const float* t = static_cast<const float*>(p->table);
    float* o = static_cast<float*>(out);
    if (v == 1.0f) {
        for (uint32_t c = 0; c < p->nOutputs; ++c) o[c] = t[p->domain[0] * p->opta[0] + c];
        return;
    }
    const float x = v * float(p->domain[0]);
    const int32_t c0 = int32_t(std::floor(x)), c1 = int32_t(std::ceil(x));
    const float r = x - float(c0);
    for (uint32_t c = 0; c < p->nOutputs; ++c) {
        const float l = t[c0 * int32_t(p->opta[0]) + int32_t(c)], h = t[c1 * int32_t(p->opta[0]) + int32_t(c)];
        o[c] = l + (h - l) * r;
    }
}

void BilinearFloat(const void* in, void* out, const LutInterpParams* p) {
    const float* v = static_cast<const float*>(in);
    const float* t = static_cast<const float*>(p->table);
    float* o = static_cast<float*>(out);
    const float px = v[0] * float(p->domain[0]), py = v[1] * float(p->domain[1]);
    const int32_t cx = QuickFloor(px), cy = QuickFloor(py);
    const float rx = px - float(cx), ry = py - float(cy);
    const int32_t x0 = cx * int32_t(p->opta[1]), x1 = x0 + (v[0] >= 1.0f ? 0 : int32_t(p->opta[1]));
    const int32_t y0 = cy * int32_t(p->opta[0]), y1 = y0 + (v[1] >= 1.0f ? 0 : int32_t(p->opta[0]));
    for (uint32_t c = 0; c < p->nOutputs; ++c) {
        auto d = [&](int32_t x, int32_t y) { return t[x + y + int32_t(c)]; };
        const float dx0 = d(x0, y0) + (d(x1, y0) - d(x0, y0)) * rx, dx1 = d(x0, y1) + (d(x1, y1) - d(x0, y1)) * rx;
        o[c] = dx0 + (dx1 - dx0) * ry;
    }
}

struct CubeFloat {
    float rx, ry, rz;
    int32_t x0, x1, y0, y1, z0, z1;
    CubeFloat(const float* in, const LutInterpParams* p) {
        const float v[3] = {ClampUnit(in[0]), ClampUnit(in[1]), ClampUnit(in[2])};
        const float px = v[0] * float(p->domain[0]), py = v[1] * float(p->domain[1]), pz = v[2] * float(p->domain[2]);
        const int32_t cx = QuickFloor(px), cy = QuickFloor(py), cz = QuickFloor(pz);
        rx = px - float(cx), ry = py - float(cy), rz = pz - float(cz);
        x0 = cx * int32_t(p->opta[2]), x1 = x0 + (v[0] >= 1.0f ? 0 : int32_t(p->opta[2]));
        y0 = cy * int32_t(p->opta[1]), y1 = y0 + (v[1] >= 1.0f ? 0 : int32_t(p->opta[1]));
        z0 = cz * int32_t(p->opta[0]), z1 = z0 + (v[2] >= 1.0f ? 0 : int32_t(p->opta[0]));
    }
};

void TetrahedralFloatOn(const float* v, float* o, const LutInterpParams* p, const float* t) {
    const CubeFloat q(v, p);
    const float rx = q.rx, ry = q.ry, rz = q.rz;
    for (uint32_t c = 0; c < p->nOutputs; ++c) {
        auto d = [&](int32_t x, int32_t y, int32_t z) { return t[x + y + z + int32_t(c)]; };
        const float c0 = d(q.x0, q.y0, q.z0);
        float c1 = 0, c2 = 0, c3 = 0;
        if (rx >= ry && ry >= rz) {
            c1 = d(q.x1, q.y0, q.z0) - c0, c2 = d(q.x1, q.y1, q.z0) - d(q.x1, q.y0, q.z0);
            c3 = d(q.x1, q.y1, q.z1) - d(q.x1, q.y1, q.z0);
        } else if (rx >= rz && rz >= ry) {
            c1 = d(q.x1, q.y0, q.z0) - c0, c2 = d(q.x1, q.y1, q.z1) - d(q.x1, q.y0, q.z1);
            c3 = d(q.x1, q.y0, q.z1) - d(q.x1, q.y0, q.z0);
        } else if (rz >= rx && rx >= ry) {
            c1 = d(q.x1, q.y0, q.z1) - d(q.x0, q.y0, q.z1), c2 = d(q.x1, q.y1, q.z1) - d(q.x1, q.y0, q.z1);
            c3 = d(q.x0, q.y0, q.z1) - c0;
        } else if (ry >= rx && rx >= rz) {
            c1 = d(q.x1, q.y1, q.z0) - d(q.x0, q.y1, q.z0), c2 = d(q.x0, q.y1, q.z0) - c0;
            c3 = d(q.x1, q.y1, q.z1) - d(q.x1, q.y1, q.z0);
        } else if (ry >= rz && rz >= rx) {
            c1 = d(q.x1, q.y1, q.z1) - d(q.x0, q.y1, q.z1), c2 = d(q.x0, q.y1, q.z0) - c0;
            c3 = d(q.x0, q.y1, q.z1) - d(q.x0, q.y1, q.z0);
        } else if (rz >= ry && ry >= rx) {
            c1 = d(q.x1, q.y1, q.z1) - d(q.x0, q.y1, q.z1), c2 = d(q.x0, q.y1, q.z1) - d(q.x0, q.y0, q.z1);
            c3 = d(q.x0, q.y0, q.z1) - c0;
        }
        o[c] = c0 + c1 * rx + c2 * ry + c3 * rz;
    }
}

void TrilinearFloatOn(const float* v, float* o, const LutInterpParams* p, const float* t) {
    const CubeFloat q(v, p);
    auto lerp = [](float a, float l, float h) { return l + (h - l) * a; };
    for (uint32_t c = 0; c < p->nOutputs; ++c) {
        auto d = [&](int32_t x, int32_t y, int32_t z) { return t[x + y + z + int32_t(c)]; };
        const float dx00 = lerp(q.rx, d(q.x0, q.y0, q.z0), d(q.x1, q.y0, q.z0));
        const float dx01 = lerp(q.rx, d(q.x0, q.y0, q.z1), d(q.x1, q.y0, q.z1));
        const float dx10 = lerp(q.rx, d(q.x0, q.y1, q.z0), d(q.x1, q.y1, q.z0));
        const float dx11 = lerp(q.rx, d(q.x0, q.y1, q.z1), d(q.x1, q.y1, q.z1));
        o[c] = lerp(q.rz, lerp(q.ry, dx00, dx10), lerp(q.ry, dx01, dx11));
    }
}

void TetrahedralFloat(const void* in, void* out, const LutInterpParams* p) {
    TetrahedralFloatOn(static_cast<const float*>(in), static_cast<float*>(out), p, static_cast<const float*>(p->table));
}
void TrilinearFloat(const void* in, void* out, const LutInterpParams* p) {
    TrilinearFloatOn(static_cast<const float*>(in), static_cast<float*>(out), p, static_cast<const float*>(p->table));
}

void RecursiveFloat(const void* in, void* out, const LutInterpParams* p) {
    const float* v = static_cast<const float*>(in);
    const float* t = static_cast<const float*>(p->table);
    float* o = static_cast<float*>(out);
    const uint32_t n = p->nInputs;
    const float pk = v[0] * float(p->domain[0]);
    const int32_t ck = QuickFloor(pk);
    const float rk = pk - float(ck);
    const int32_t k0 = ck * int32_t(p->opta[n - 1]), k1 = k0 + (v[0] >= 1.0f ? 0 : int32_t(p->opta[n - 1]));
    LutInterpParams slice = *p;
    slice.nInputs = n - 1;
    std::memmove(&slice.domain[0], &p->domain[1], (kLutMaxInputs - 1) * sizeof(uint32_t));
    std::memmove(&slice.nSamples[0], &p->nSamples[1], (kLutMaxInputs - 1) * sizeof(uint32_t));
    float a[kLutMaxOutputs], b[kLutMaxOutputs];
    if (n == 4) {
        TetrahedralFloatOn(v + 1, a, &slice, t + k0);
        TetrahedralFloatOn(v + 1, b, &slice, t + k1);
    } else {
        slice.table = t + k0;
        RecursiveFloat(v + 1, a, &slice);
        slice.table = t + k1;
        RecursiveFloat(v + 1, b, &slice);
    }
    for (uint32_t c = 0; c < p->nOutputs; ++c) o[c] = a[c] + (b[c] - a[c]) * rk;
}

LutInterpolate Choose(uint32_t nInputs, uint32_t nOutputs, uint32_t flags) {
    const bool isFloat = flags & kLutInterpFloat, trilinear = flags & kLutInterpTrilinear;
    switch (nInputs) {
        case 1:
            if (nOutputs == 1) return isFloat ? Linear1OutFloat : Linear1Out16;
            return isFloat ? LinearNOutFloat : LinearNOut16;
        case 2: return isFloat ? BilinearFloat : Bilinear16;
        case 3:
            if (trilinear) return isFloat ? TrilinearFloat : Trilinear16;
            return isFloat ? TetrahedralFloat : Tetrahedral16;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            if (nOutputs >= kLutMaxOutputs) return nullptr;
            return isFloat ? RecursiveFloat : Recursive16;
        default: return nullptr;
    }
}

}  // namespace

LutInterpParams* ComputeLutInterpParamsEx(const uint32_t nSamples[], uint32_t nInputs, uint32_t nOutputs,
                                          const void* table, uint32_t flags) {
    if (nInputs >= kLutMaxInputs + 1) {
        sys::DebugOut("Too many input channels (%d channels, max=%d)", int(nInputs), int(kLutMaxInputs));
        return nullptr;
    }
    auto* p = static_cast<LutInterpParams*>(std::calloc(1, sizeof(LutInterpParams)));
    if (!p) return nullptr;
    p->flags = flags;
    p->nInputs = nInputs;
    p->nOutputs = nOutputs;
    p->table = table;
    for (uint32_t i = 0; i < nInputs; ++i) {
        p->nSamples[i] = nSamples[i];
        p->domain[i] = nSamples[i] - 1;
    }
    if (nInputs > 0) {
        p->opta[0] = nOutputs;
        for (uint32_t i = 1; i < nInputs; ++i) p->opta[i] = p->opta[i - 1] * nSamples[nInputs - i];
    }
    p->interpolate = Choose(nInputs, nOutputs, flags);
    if (!p->interpolate) {
        sys::DebugOut("Unsupported interpolation (%d->%d channels)", int(nInputs), int(nOutputs));
        std::free(p);
        return nullptr;
    }
    return p;
}

LutInterpParams* ComputeLutInterpParams(uint32_t nSamples, uint32_t nInputs, uint32_t nOutputs, const void* table,
                                        uint32_t flags) {
    uint32_t samples[kLutMaxInputs];
    for (uint32_t& s : samples) s = nSamples;
    return ComputeLutInterpParamsEx(samples, nInputs, nOutputs, table, flags);
}

}  // namespace pgpu
