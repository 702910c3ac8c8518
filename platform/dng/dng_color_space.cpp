#include "platform/dng/dng_color_space.h"

namespace dng {

dng_color_space::dng_color_space(dng_xy_coord red, dng_xy_coord green, dng_xy_coord blue, dng_xy_coord white) {
    // Columns: the XYZ of each primary at Y = 1, scaled so that the three
    // add up to the white.
    const dng_vector r = XYtoXYZ(red), g = XYtoXYZ(green), b = XYtoXYZ(blue);
    const dng_matrix primaries = dng_matrix_3by3(r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]);
    const dng_vector scale = Invert(primaries) * XYtoXYZ(white);
    const dng_matrix toXYZ = primaries * AsDiagonal(scale);
    fMatrixToPCS = MapWhiteMatrix(white, PCStoXY()) * toXYZ;
    fMatrixFromPCS = Invert(fMatrixToPCS);
}

const dng_color_space& dng_space_sRGB() {
    static const dng_color_space space({0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, kD65_xy);
    return space;
}

const dng_color_space& dng_space_AdobeRGB() {
    static const dng_color_space space({0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, kD65_xy);
    return space;
}

const dng_color_space& dng_space_ColorMatch() {
    static const dng_color_space space({0.630, 0.340}, {0.295, 0.605}, {0.150, 0.075}, kD50_xy);
    return space;
}

const dng_color_space& dng_space_DuvPhoto() {
    static const dng_color_space space({0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}, kD50_xy);
    return space;
}

}  // namespace dng
