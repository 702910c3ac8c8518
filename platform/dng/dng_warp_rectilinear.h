// The rectilinear warp of the DNG format's WarpRectilinear opcode: lens
// distortion and lateral chromatic aberration as radial and tangential
// polynomials around an optical centre, one set per colour plane (one for
// all three, or three). For a destination pixel at normalised offset
// (dx, dy) from the centre, r^2 = dx^2 + dy^2, plane k samples the source at
//
//   centre + (f(r^2) dx + th, f(r^2) dy + tv) x (the largest distance from
//   the centre to a corner of the image),
//   f(r^2) = kr0 + kr1 r^2 + kr2 r^4 + kr3 r^6,
//   th = kt0 (2 dx dy) + kt1 (r^2 + 2 dx^2),
//   tv = kt1 (2 dx dy) + kt0 (r^2 + 2 dy^2).
//
// The optical centre is a fraction of the image's width (h) and height (v),
// measured from its top-left corner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dng {

struct dng_point_real64 {
    double v = 0, h = 0;
};

class dng_warp_params_rectilinear {
public:
    static constexpr uint32_t kMaxPlanes = 4;

    dng_warp_params_rectilinear();

    // Planes within 1..kMaxPlanes and every coefficient a finite number.
    bool IsValid() const;
    // Radial terms of a plane that leave a pixel where it is (kr0 1, the
    // others 0); tangential terms that add nothing (both 0).
    bool IsRadNOP(uint32_t plane) const;
    bool IsTanNOP(uint32_t plane) const;
    bool IsNOP(uint32_t plane) const { return IsRadNOP(plane) && IsTanNOP(plane); }
    bool IsRadNOPAll() const;
    bool IsTanNOPAll() const;
    bool IsNOPAll() const { return IsRadNOPAll() && IsTanNOPAll(); }

    // f(r^2) of the plane.
    double EvaluateRatio(uint32_t plane, double r2) const;
    // The tangential shift (vertical, horizontal) of the plane for the offset
    // diff (v = dy, h = dx) and its squares diff2.
    dng_point_real64 EvaluateTangential(uint32_t plane, double r2, const dng_point_real64& diff,
                                        const dng_point_real64& diff2) const;

    uint32_t fPlanes = 1;
    double fRadParams[kMaxPlanes][4];  // kr0 .. kr3
    double fTanParams[kMaxPlanes][2];  // kt0, kt1
    dng_point_real64 fCenter{0.5, 0.5};

    bool operator==(const dng_warp_params_rectilinear& other) const;
};

// ---- the opcode lists of a DNG file ----

inline constexpr uint32_t kOpcodeWarpRectilinear = 1;
// Tags of the three opcode lists.
inline constexpr uint32_t kTagOpcodeList1 = 51008;
inline constexpr uint32_t kTagOpcodeList2 = 51009;
inline constexpr uint32_t kTagOpcodeList3 = 51022;

// Reads the WarpRectilinear opcode from an opcode list (the tag's bytes, big
// endian: a count, then per opcode its id, the DNG version it needs, flags,
// the size of its parameters and the parameters). False when the list is
// damaged (a count or size running past the bytes, a parameter block of the
// wrong size, a coefficient that is not a number) or holds no such opcode.
bool FindWarpRectilinear(const uint8_t* bytes, size_t size, dng_warp_params_rectilinear* out);

// The opcode list written back: one WarpRectilinear opcode (version 1.3.0.0,
// flags 0), as a DNG writer stores it.
std::vector<uint8_t> MakeWarpRectilinearOpcodeList(const dng_warp_params_rectilinear& warp);

}  // namespace dng
