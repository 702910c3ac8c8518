// The standard RGB spaces of the DNG colour model, each given by the
// matrices between its linear RGB and the profile connection space (XYZ of
// D50): sRGB and Adobe RGB (1998) with their D65 primaries brought to D50 by
// the Bradford adaptation, ColorMatch RGB and ROMM RGB (the "DuvPhoto"
// space) on D50. RGB (1, 1, 1) is the connection space's white.
#pragma once

#include "platform/dng/dng_matrix.h"

namespace dng {

class dng_color_space {
public:
    // Primaries and white of the space.
    dng_color_space(dng_xy_coord red, dng_xy_coord green, dng_xy_coord blue, dng_xy_coord white);
    dng_color_space() = default;

    const dng_matrix& MatrixToPCS() const { return fMatrixToPCS; }
    const dng_matrix& MatrixFromPCS() const { return fMatrixFromPCS; }

private:
    dng_matrix fMatrixToPCS;
    dng_matrix fMatrixFromPCS;
};

const dng_color_space& dng_space_sRGB();
const dng_color_space& dng_space_AdobeRGB();
const dng_color_space& dng_space_ColorMatch();
const dng_color_space& dng_space_DuvPhoto();

}  // namespace dng
