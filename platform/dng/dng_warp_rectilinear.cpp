#include "platform/dng/dng_warp_rectilinear.h"

#include <cmath>
#include <cstring>

namespace dng {

namespace {

uint32_t Get32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

double GetDouble(const uint8_t* p) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void PutDouble(std::vector<uint8_t>& out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int s = 56; s >= 0; s -= 8) out.push_back(uint8_t(bits >> s));
}

}  // namespace

dng_warp_params_rectilinear::dng_warp_params_rectilinear() {
    for (uint32_t k = 0; k < kMaxPlanes; ++k) {
        fRadParams[k][0] = 1;
        fRadParams[k][1] = fRadParams[k][2] = fRadParams[k][3] = 0;
        fTanParams[k][0] = fTanParams[k][1] = 0;
    }
}

bool dng_warp_params_rectilinear::IsValid() const {
    if (fPlanes < 1 || fPlanes > kMaxPlanes) return false;
    for (uint32_t k = 0; k < fPlanes; ++k) {
        for (double v : fRadParams[k])
            if (!std::isfinite(v)) return false;
        for (double v : fTanParams[k])
            if (!std::isfinite(v)) return false;
    }
    return std::isfinite(fCenter.h) && std::isfinite(fCenter.v);
}

bool dng_warp_params_rectilinear::IsRadNOP(uint32_t plane) const {
    const double* r = fRadParams[plane < kMaxPlanes ? plane : 0];
    return r[0] == 1 && r[1] == 0 && r[2] == 0 && r[3] == 0;
}

bool dng_warp_params_rectilinear::IsTanNOP(uint32_t plane) const {
    const double* t = fTanParams[plane < kMaxPlanes ? plane : 0];
    return t[0] == 0 && t[1] == 0;
}

bool dng_warp_params_rectilinear::IsRadNOPAll() const {
    for (uint32_t k = 0; k < fPlanes && k < kMaxPlanes; ++k)
        if (!IsRadNOP(k)) return false;
    return true;
}

bool dng_warp_params_rectilinear::IsTanNOPAll() const {
    for (uint32_t k = 0; k < fPlanes && k < kMaxPlanes; ++k)
        if (!IsTanNOP(k)) return false;
    return true;
}

double dng_warp_params_rectilinear::EvaluateRatio(uint32_t plane, double r2) const {
    const double* k = fRadParams[plane < kMaxPlanes ? plane : 0];
    return k[0] + r2 * (k[1] + r2 * (k[2] + r2 * k[3]));
}

dng_point_real64 dng_warp_params_rectilinear::EvaluateTangential(uint32_t plane, double r2,
                                                                  const dng_point_real64& diff,
                                                                  const dng_point_real64& diff2) const {
    const double* t = fTanParams[plane < kMaxPlanes ? plane : 0];
    const double kt0 = t[0], kt1 = t[1];
    const double dhdv = 2.0 * diff.h * diff.v;
    return {kt0 * (r2 + 2.0 * diff2.v) + kt1 * dhdv, kt1 * (r2 + 2.0 * diff2.h) + kt0 * dhdv};
}

bool dng_warp_params_rectilinear::operator==(const dng_warp_params_rectilinear& o) const {
    if (fPlanes != o.fPlanes || fCenter.h != o.fCenter.h || fCenter.v != o.fCenter.v) return false;
    for (uint32_t k = 0; k < kMaxPlanes; ++k) {
        for (int i = 0; i < 4; ++i)
            if (fRadParams[k][i] != o.fRadParams[k][i]) return false;
        for (int i = 0; i < 2; ++i)
            if (fTanParams[k][i] != o.fTanParams[k][i]) return false;
    }
    return true;
}

bool FindWarpRectilinear(const uint8_t* bytes, size_t size, dng_warp_params_rectilinear* out) {
    if (!bytes || size < 4) return false;
    const uint32_t count = Get32(bytes);
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < 16) return false;
        const uint32_t id = Get32(bytes + at);
        const uint32_t paramSize = Get32(bytes + at + 12);
        at += 16;
        if (paramSize > size - at) return false;
        if (id == kOpcodeWarpRectilinear) {
            const uint8_t* p = bytes + at;
            if (paramSize < 4) return false;
            const uint32_t planes = Get32(p);
            if (planes < 1 || planes > dng_warp_params_rectilinear::kMaxPlanes) return false;
            if (paramSize != 4 + size_t(planes) * 48 + 16) return false;
            dng_warp_params_rectilinear w;
            w.fPlanes = planes;
            p += 4;
            for (uint32_t k = 0; k < planes; ++k, p += 48) {
                for (int j = 0; j < 4; ++j) w.fRadParams[k][j] = GetDouble(p + 8 * j);
                w.fTanParams[k][0] = GetDouble(p + 32);
                w.fTanParams[k][1] = GetDouble(p + 40);
            }
            w.fCenter.h = GetDouble(p);
            w.fCenter.v = GetDouble(p + 8);
            if (!w.IsValid()) return false;
            if (out) *out = w;
            return true;
        }
        at += paramSize;
    }
    return false;
}

std::vector<uint8_t> MakeWarpRectilinearOpcodeList(const dng_warp_params_rectilinear& warp) {
    std::vector<uint8_t> out;
    const uint32_t planes = warp.fPlanes < 1 ? 1 : (warp.fPlanes > dng_warp_params_rectilinear::kMaxPlanes
                                                         ? dng_warp_params_rectilinear::kMaxPlanes
                                                         : warp.fPlanes);
    Put32(out, 1);
    Put32(out, kOpcodeWarpRectilinear);
    Put32(out, 0x01030000);  // DNG 1.3.0.0
    Put32(out, 0);
    Put32(out, 4 + planes * 48 + 16);
    Put32(out, planes);
    for (uint32_t k = 0; k < planes; ++k) {
        for (double v : warp.fRadParams[k]) PutDouble(out, v);
        PutDouble(out, warp.fTanParams[k][0]);
        PutDouble(out, warp.fTanParams[k][1]);
    }
    PutDouble(out, warp.fCenter.h);
    PutDouble(out, warp.fCenter.v);
    return out;
}

}  // namespace dng
