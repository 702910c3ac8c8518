// The levels family: one tone curve (black and white points, contrast,
// brightness, exposure, gamma, fill light) or one black point, white point
// and gamma per channel, applied through lookup tables; the searches that
// find automatic settings for them (black and white points, the average
// colours of the darkest and lightest pixels, automatic exposure); and the
// exposure gain curve shared with the develop pipeline.
#pragma once

#include <cstdint>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/filters/framework/filter_params.h"
#include "common/pimage/filters/histogram/histograms.h"

// One tone curve. The field names are the keys the exposure-and-brightness
// action stores them under.
struct LevelsSettings {
    int BlackPoint = 0;    // input level (0 .. 255, or 0 .. 65535 for 16-bit channels)
    int WhitePoint = 255;  // input level, above BlackPoint
    int Contrast = 0;      // weight of a sine S-curve, 50 = full
    int Brightness = 0;    // percent of the channel maximum
    double Exposure = 0.0;  // stops
    double Gamma = 1.0;
    double FillLight = 0.0;  // > 0 lifts shadows, < 0 darkens; both raise saturation
};

// Maps `source` into `destination` (same size and depth: 8-bit palette,
// 16-bit grey, 24, 32 or 64 bits) through the tone curve of `settings`; with
// `showClipping` (colour images) pixels pushed to the maximum turn pure red,
// pushed to 0 pure green. Progress (user data, percent, 100) whenever the
// percentage of finished rows grows. 1 on success; 0 for other formats, a
// black point not below the white point, a gamma that is not a positive
// number, a setting that is not finite, or a cancel (the destination is then
// partly written). Negative levels are 0 before the gamma power.
int ApplyToneLevels(const CDIBPtr& source, const CDIBPtr& destination, const LevelsSettings& settings,
                    FilterProgressCallback progress, void* userData, int showClipping);

// Separate black point, white point and gamma per channel (24, 32, 64 bits);
// only those three fields of each record count. The clipping display tests
// the input levels against each channel's own points.
int ApplyChannelLevels(const CDIBPtr& source, const CDIBPtr& destination, const LevelsSettings& red,
                       const LevelsSettings& green, const LevelsSettings& blue, FilterProgressCallback progress,
                       void* userData, int showClipping);

// The exposure gain curve: cube root of (ln(1 + (500^(x^3) - 1) k^3) / ln 500).
// 0 stays 0, k = 1 keeps x, k > 1 brightens.
double ApplyExposureCurve(double x, double gain);

// A copy of `image` (8-bit, 16-bit grey, 24, 32 or 64 bits) with the tone
// curve applied; empty for other formats or on failure.
CDIBPtr ApplyLevelsToDIB(const CDIBPtr& image, const LevelsSettings& settings, FilterProgressCallback progress,
                         void* userData);

// Automatic black and white points. A clip percent p of N pixels gives the
// count threshold trunc(p x 0.01 x N + 0.5); the black point is one above the
// first level at which the count from the bottom exceeds the low threshold,
// the white point one below the first level at which the count from the top
// exceeds the high threshold. Each search calls progress (user data, 0, 1)
// once before searching. 1 on success, 0 for other formats or a cancel.
//
// Luminance of 8-bit grey, 16-bit grey (counted in 256 steps, the points
// returned in 16-bit levels with the white point above the black point) or
// 24-bit images, counted here.
int FindAutoLevels(const CDIBPtr& image, int* black, int* white, double lowClipPercent, double highClipPercent,
                   FilterProgressCallback progress, void* userData);
// Luminance counts of a histogram counted beforehand (8, 24, 32, 64 bits).
int FindAutoLevelsFromHistogram(const CDIBPtr& image, int* black, int* white, const CHistogramData& histogram,
                                double lowClipPercent, double highClipPercent, FilterProgressCallback progress,
                                void* userData);
// Per channel from channel counts made here (8 or 24 bits).
int FindAutoChannelLevels(const CDIBPtr& image, int* redBlack, int* redWhite, int* greenBlack, int* greenWhite,
                          int* blueBlack, int* blueWhite, double lowClipPercent, double highClipPercent,
                          FilterProgressCallback progress, void* userData);
// Per channel from a histogram counted beforehand (bit counts 8, 24, 32, 64),
// through FindChannelClipPoints.
int FindAutoChannelLevelsFromHistogram(const BITMAPINFOHEADER* header, int* redBlack, int* redWhite,
                                       int* greenBlack, int* greenWhite, int* blueBlack, int* blueWhite,
                                       const CHistogramData& histogram, double lowClipPercent,
                                       double highClipPercent, FilterProgressCallback progress, void* userData);
// The per-channel search with count thresholds; each white point is then
// kept at least one above its black point and at most bins - 1.
void FindChannelClipPoints(const std::uint32_t* red, const std::uint32_t* green, const std::uint32_t* blue,
                           int bins, long long lowThreshold, long long highThreshold, int* redBlack, int* redWhite,
                           int* greenBlack, int* greenWhite, int* blueBlack, int* blueWhite);

// The mean colours of the darkest and the lightest pixels: pixels are binned
// by red + green + blue; the dark colour is the first non-empty bin from the
// bottom whose darker bins hold at least `darkPercent` of the pixels, the
// light colour likewise from the top. Bit counts 8 (through the colour
// table), 24, 32, 64 (16-bit outputs). 0 for other depths or when no bin
// qualifies (a percentage of 100 or more).
int FindDarkAndLightColors(const CDIBPtr& image, int* darkRed, int* lightRed, int* darkGreen, int* lightGreen,
                           int* darkBlue, int* lightBlue, double darkPercent, double lightPercent);
// The same on a bare header and its pixels (rows DWORD-aligned, 32-bit rows
// 16-byte aligned when the header says so).
int FindDarkAndLightColors(const BITMAPINFOHEADER* header, const std::uint8_t* bits, int* darkRed, int* lightRed,
                           int* darkGreen, int* lightGreen, int* darkBlue, int* lightBlue, double darkPercent,
                           double lightPercent);

// Exposure in stops that brings the level above which `clipPercent` of the
// pixels lie to white; the contrast output is set to 0. 0 (outputs
// unchanged) when counting fails or is cancelled, and for a nearly black
// picture in which no level above the lowest qualifies.
int ComputeAutoExposure(const CDIBPtr& image, double* exposure, int* contrast, double clipPercent,
                        FilterProgressCallback progress, void* userData);
