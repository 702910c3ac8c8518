// Colour temperature and tint of a white, by Robertson's method: the
// temperature follows the isotemperature lines of the CIE 1960 uv diagram
// (31 lines from infinity down to about 1667 K), the tint is the distance
// from the black-body locus along the isotherm, 3000 tint units to one uv
// unit; a positive tint is a white on the green side of the locus (a render
// balanced for it turns magenta).
#pragma once

#include "platform/dng/dng_matrix.h"

namespace dng {

class dng_temperature {
public:
    dng_temperature() = default;
    dng_temperature(real64 temperature, real64 tint) : fTemperature(temperature), fTint(tint) {}
    explicit dng_temperature(const dng_xy_coord& xy) { Set_xy_coord(xy); }

    real64 Temperature() const { return fTemperature; }
    real64 Tint() const { return fTint; }
    void SetTemperature(real64 t) { fTemperature = t; }
    void SetTint(real64 t) { fTint = t; }

    // The temperature and tint of a white (held to the table's range).
    void Set_xy_coord(const dng_xy_coord& xy);
    // The white of this temperature and tint.
    dng_xy_coord Get_xy_coord() const;

private:
    real64 fTemperature = 0;
    real64 fTint = 0;
};

}  // namespace dng
