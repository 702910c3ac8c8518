// Sizes asked for by a user turned into pixel sizes: between pixels, inches
// and centimetres at a resolution, and fitting an image into a requested box
// by rules that keep or ignore its aspect ratio.
#pragma once

#include "platform/system/wintypes.h"

// Size units and resolution units (the ResolutionUnit tag's values).
inline constexpr int kSizeUnitPixels = 0;
inline constexpr int kSizeUnitInches = 1;
inline constexpr int kSizeUnitCentimetres = 2;
inline constexpr int kResolutionPerInch = 2;
inline constexpr int kResolutionPerCentimetre = 3;

// A size in `unit` at `resolution` dots per resolution unit, in pixels
// (unit 0 copies the size).
void SizeToPixels(double width, double height, int unit, double* outWidth, double* outHeight, int resolution,
                  int resolutionUnit);

// A size from one unit (and resolution) to another: through pixels.
void ConvertSizeUnits(double width, double height, int sourceUnit, double* outWidth, double* outHeight, int targetUnit,
                      int sourceResolution, int sourceResolutionUnit, int targetResolutionUnit, int targetResolution);

// The source fitted to the requested size: 0 the width, 1 the height, 2
// inside the box, 3 covering it; (0, 0) for another mode.
sys::SIZE ComputeFitSize(sys::SIZE source, sys::SIZE requested, int mode);

// The size a source takes for a request: mode 0 the box (fitted inside when
// the aspect is kept), 1 the shorter side (or the box turned to the image's
// orientation), 2 the longer side becomes the request's height, 3 the shorter
// side does; any other mode the request itself.
sys::SIZE ComputeTargetSize(sys::SIZE source, sys::SIZE requested, int mode, bool keepAspect);
