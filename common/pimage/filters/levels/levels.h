// Levels: one tone curve (black and white points, contrast, brightness,
// exposure, gamma, fill light) applied to every channel through a lookup
// table, separate black/white/gamma per colour channel, and the searches that
// find automatic settings (black and white points from histograms, the
// average dark and light colours, automatic exposure).
#pragma once

#include <cstdint>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/histogram/histograms.h"

// One tone curve; the field names are the keys the exposure action stores.
struct LevelsSettings {
    std::int32_t BlackPoint = 0;
    std::int32_t WhitePoint = 255;
    std::int32_t Contrast = 0;    // 50: the full sine S-curve
    std::int32_t Brightness = 0;  // percent of the channel maximum
    double Exposure = 0.0;        // stops
    double Gamma = 1.0;
    double FillLight = 0.0;       // > 0 lifts shadows, < 0 darkens; both raise saturation
};

// 1 when the destination (same size and format as the source: 8-bit palette,
// 16-bit grey, 24, 32 or 64-bit) was written; 0 when refused or cancelled.
// Progress: (user data, percent, 100) whenever the percentage grows.
int ApplyToneLevels(const CDIBPtr& source, const CDIBPtr& destination, const LevelsSettings& settings,
                    ProgressProc progress, void* userData, int clippingDisplay);
// Black point, white point and gamma per channel (24, 32 or 64-bit).
int ApplyChannelLevels(const CDIBPtr& source, const CDIBPtr& destination, const LevelsSettings& red,
                       const LevelsSettings& green, const LevelsSettings& blue, ProgressProc progress,
                       void* userData, int clippingDisplay);
// cbrt(ln(1 + (500^(x^3) - 1) k^3) / ln 500): 0 stays 0, k = 1 keeps x.
double ApplyExposureCurve(double x, double gain);

// Black and white points of the luminance (8-bit grey, 16-bit grey: in
// 16-bit values, 24-bit).
int FindAutoLevels(const CDIBPtr& image, int* black, int* white, double lowClip, double highClip,
                   ProgressProc progress, void* userData);
// The same from a histogram counted for this image (8, 24, 32, 64-bit).
int FindAutoLevelsFromHistogram(const CDIBPtr& image, int* black, int* white, const CHistogramData& histogram,
                                double lowClip, double highClip, ProgressProc progress, void* userData);
// Per channel, red, green and blue (8 or 24-bit).
int FindAutoChannelLevels(const CDIBPtr& image, int* redBlack, int* redWhite, int* greenBlack, int* greenWhite,
                          int* blueBlack, int* blueWhite, double lowClip, double highClip, ProgressProc progress,
                          void* userData);
int FindAutoChannelLevelsFromHistogram(const BITMAPINFOHEADER* header, int* redBlack, int* redWhite,
                                       int* greenBlack, int* greenWhite, int* blueBlack, int* blueWhite,
                                       const CHistogramData& histogram, double lowClip, double highClip,
                                       ProgressProc progress, void* userData);
// The per-channel search over count arrays of `bins` entries with count
// thresholds; each white point lies in black + 1 .. bins - 1.
void FindChannelClipPoints(const std::uint32_t* red, const std::uint32_t* green, const std::uint32_t* blue, int bins,
                           std::uint32_t lowThreshold, std::uint32_t highThreshold, int* redBlack, int* redWhite,
                           int* greenBlack, int* greenWhite, int* blueBlack, int* blueWhite);
// The mean colours of the darkest and lightest pixels (percent of the pixel
// count each), bins by red + green + blue.
int FindDarkAndLightColors(const BITMAPINFOHEADER* header, const std::uint8_t* bits, int* darkRed, int* lightRed,
                           int* darkGreen, int* lightGreen, int* darkBlue, int* lightBlue, double darkPercent,
                           double lightPercent);
// Exposure in stops that brings the level above which clipPercent of the
// pixels lie to full scale; contrast 0.
int ComputeAutoExposure(const CDIBPtr& image, double* exposure, int* contrast, double clipPercent,
                        ProgressProc progress, void* userData);

// The count threshold of a clip percentage of width x height pixels.
std::uint32_t ClipThreshold(double percent, int width, int height);
