// The joint histograms the automatic light curve is built from: A counts the
// brightest channel of each pixel against the first local-brightness map,
// B every channel against the second (256 x 256 int32 each, row = map
// level, column = channel level). Raw pictures go through the camera colour
// first; other pictures through white balance and exposure only. The
// processor keeps the results, hands them to its light curve and marks them
// valid.
#pragma once

#include <cstdint>

#include "common/pimage/develop/develop_color_state.h"
#include "common/pimage/filters/framework/filter_params.h"

// (ln(1 + (500^(x^3) - 1) v^3) / ln 500)^(1/3): exposure gain v on a
// perceptual scale of x in 0..1.
double ApplyPerceptualExposure(double x, double v);

// 8-bit grey or palette, 16-bit grey, 24-, 32- and 64-bit pictures. 0, with
// A and B untouched, when a map is missing or not of the picture's size.
int ComputeLightCurveHistogramsRgb(const CDIBPtr& image, const CDIBPtr& firstMap, const CDIBPtr& secondMap,
                                   const DevelopColorSettings& settings, std::int32_t* histogramA,
                                   std::int32_t* histogramB);

// Raw pictures (four 16-bit channels). With fullTone every pixel goes
// through the channel tables (held to the clip level), the camera matrix,
// the working encoding (not with the legacy camera curve) and the camera
// curve; without it its raw high bytes count. Leaves the colour state's
// channel tables built for 16-bit output.
int ComputeLightCurveHistogramsRaw(const CDIBPtr& image, const CDIBPtr& firstMap, const CDIBPtr& secondMap,
                                   CDevelopColorState& state, const DevelopColorSettings& settings,
                                   const DevelopRawColorInfo& raw, int fullTone, std::int32_t* histogramA,
                                   std::int32_t* histogramB);
