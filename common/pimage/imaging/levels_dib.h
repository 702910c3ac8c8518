// Levels of whole bitmaps: one tone curve for every channel or one per colour
// channel, automatic black and white points from the bitmap's histogram or a
// caller's, and the export of the tone curve between two images. Each makes a
// new bitmap and never changes its source.
#pragma once

#include "common/pimage/filters/levels/levels.h"

// 8, 16-bit grey, 24, 32 or 64-bit sources; the result keeps the palette.
CDIBPtr ApplyLevelsToDIB(const CDIBPtr& source, const LevelsSettings& settings, ProgressProc progress, void* userData,
                         int clippingDisplay);
// 24, 32 or 64-bit sources.
CDIBPtr ApplyChannelLevelsToDIB(const CDIBPtr& source, const LevelsSettings& red, const LevelsSettings& green,
                                const LevelsSettings& blue, ProgressProc progress, void* userData,
                                int clippingDisplay);
CDIBPtr AutoLevelsDIB(const CDIBPtr& source, double shadowClip, double highlightClip, ProgressProc progress,
                      void* userData);
CDIBPtr AutoLevelsFromHistogram(const CDIBPtr& source, double shadowClip, double highlightClip,
                                const CHistogramData& histogram, ProgressProc progress, void* userData,
                                int clippingDisplay);
CDIBPtr AutoChannelLevelsDIB(const CDIBPtr& source, double shadowClip, double highlightClip, ProgressProc progress,
                             void* userData);
CDIBPtr AutoChannelLevelsFromHistogram(const CDIBPtr& source, double shadowClip, double highlightClip,
                                       const CHistogramData& histogram, ProgressProc progress, void* userData,
                                       int clippingDisplay);
// "Curve.txt" in the current folder (or `file`) from two 24-bit images of one
// size; false otherwise or when cancelled.
bool ExportToneCurve(const CDIBPtr& first, const CDIBPtr& second, ProgressProc progress, void* userData,
                     const std::filesystem::path& file = "Curve.txt");
