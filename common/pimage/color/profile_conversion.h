// Converting a bitmap's pixels from one ICC profile to another in one call,
// without a colour manager: printing converts to the printer's profile,
// export and the batch tools to the chosen output profile.
#pragma once

#include <string>

#include "common/pimage/bitmap/dib.h"

// Engines of ConvertDIBProfile: 0 (and any unlisted value) Little CMS, 1 the
// second engine's rules (24-bit, 64-bit and 8-bit palette bitmaps; every
// failure empties the result), 3 nothing at all.
inline constexpr int kProfileEngineLittleCMS = 0;
inline constexpr int kProfileEngineSecond = 1;
inline constexpr int kProfileEngineNone = 3;

// Result codes.
inline constexpr int kProfileConvertDone = 0;
inline constexpr int kProfileConvertUnsupportedFormat = 1;
inline constexpr int kProfileConvertNoResult = 2;
inline constexpr int kProfileConvertFailed = 3;

// Converts `source` from `sourceProfile` to `targetProfile` with the ICC
// rendering intent (0 perceptual, 1 relative colorimetric, 2 saturation, 3
// absolute colorimetric) into a new bitmap stored in `result`. The new bitmap
// is a deep copy of the source, or with `viaSection` a copy made through a
// DIB section. 24-bit, 32-bit and 64-bit rows convert; an 8-bit colour
// palette converts its palette only. Answers the result code; missing
// profiles are refused before any bitmap is made.
int ConvertDIBProfile(const CDIBPtr& source, const std::string& sourceProfile, const std::string& targetProfile,
                      int intent, CDIBPtr& result, int engine, int viaSection);
