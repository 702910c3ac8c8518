// Develop settings of earlier versions: a flat set of keys, one per slider
// ("ExposureCompensationAmount", "WBTemperature", "NumRGBNodes", "USMAmount",
// "Rotation", "Point0_X"...), camera curves in a separate curve text, and
// lens model names that have since been corrected. Curve coordinates of those
// texts are integers in the pixels of the curve control that drew them (y
// from the top); crop corners are fractions of the image with y from the
// bottom.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/pimage/develop/develop_settings_fields.h"

// Converts a text in flat keys (the reader hands such texts here). The
// target is reset first (with default sharpening, as for a raw image), so
// what no key sets keeps its reset value. `flags` stays as the caller set it,
// except that ColorProfile is cleared when the text names no working colour
// space. Always true.
bool ReadLegacyDevelopSettings(const devtext::SettingsDocument& doc, CDevelopParams& params,
                               DevelopGroupFlags& flags);

// The straighten angle (degrees) and crop rectangle (fractions, y down) of
// the four crop corners P0, P2, P4, P6 (fractions, y up) of a turned
// rectangle. Corners that make no turned rectangle give their bounding box
// and angle 0.
struct LegacyCropResult {
    double Angle = 0;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};
bool ConvertLegacyCropCorners(const double (&x)[4], const double (&y)[4], LegacyCropResult& result);

// Reads an older curve text ("CurveControlWidthEx", "NumRGBNodesEx",
// "RGBNodesExX0"...) into a render's camera curve and/or a curve group (its
// black and white points from the first and last nodes' x). The render's
// flag is cleared and the group made an inactive, non-legacy version-9 group
// first; false when the text is not XML, the control size is not positive
// or a curve has fewer than 2 nodes (the render may then hold the counts
// read so far).
bool ReadLegacyCurveSettings(std::string_view text, DevelopCameraCurve* render, CDevelopToneCurveParams* group);

// The corrected name of a lens model that older settings name differently
// (whole name, exact case); any other name unchanged.
std::string CorrectLensModelName(std::string_view lensModel);

// The fraction nearest `value` with a denominator of at most
// `maxDenominator`, by continued fractions (0/1 for values that are not
// finite; numerators held to the int32 range).
void ApproximateFraction(double value, std::int32_t maxDenominator, std::int32_t& numerator,
                         std::int32_t& denominator);
