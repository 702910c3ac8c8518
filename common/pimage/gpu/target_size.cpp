#include "common/pimage/gpu/target_size.h"

#include <algorithm>
#include <cmath>

namespace {

// The factor between a size unit and a resolution unit.
double UnitFactor(int unit, int resolutionUnit) {
    if (unit == kSizeUnitInches && resolutionUnit == kResolutionPerCentimetre) return 2.54;
    if (unit == kSizeUnitCentimetres && resolutionUnit == kResolutionPerInch) return 0.3937008;
    return 1.0;
}

// x + 0.5 converted toward zero.
int Round(double x) { return static_cast<int>(std::clamp(x + 0.5, -2147483648.0, 2147483647.0)); }

sys::SIZE FitWidth(sys::SIZE s, sys::SIZE r) { return {r.cx, Round(double(r.cx) / s.cx * s.cy)}; }
sys::SIZE FitHeight(sys::SIZE s, sys::SIZE r) { return {Round(double(r.cy) / s.cy * s.cx), r.cy}; }

}  // namespace

void SizeToPixels(double width, double height, int unit, double* outWidth, double* outHeight, int resolution,
                  int resolutionUnit) {
    if (unit == kSizeUnitPixels) {
        if (outWidth) *outWidth = width;
        if (outHeight) *outHeight = height;
        return;
    }
    const double f = UnitFactor(unit, resolutionUnit);
    if (outWidth) *outWidth = f * width * resolution;
    if (outHeight) *outHeight = f * height * resolution;
}

void ConvertSizeUnits(double width, double height, int sourceUnit, double* outWidth, double* outHeight, int targetUnit,
                      int sourceResolution, int sourceResolutionUnit, int targetResolutionUnit, int targetResolution) {
    double w = width, h = height;
    SizeToPixels(width, height, sourceUnit, &w, &h, sourceResolution, sourceResolutionUnit);
    if (targetUnit != kSizeUnitPixels) {
        const double d = double(targetResolution) * UnitFactor(targetUnit, targetResolutionUnit);
        w /= d;
        h /= d;
    }
    if (outWidth) *outWidth = w;
    if (outHeight) *outHeight = h;
}

sys::SIZE ComputeFitSize(sys::SIZE s, sys::SIZE r, int mode) {
    if (s.cx <= 0 || s.cy <= 0) return {0, 0};
    const bool wider = r.cy == 0 || double(s.cx) / s.cy >= double(r.cx) / r.cy;
    switch (mode) {
        case 0: return FitWidth(s, r);
        case 1: return FitHeight(s, r);
        case 2: return wider ? FitWidth(s, r) : FitHeight(s, r);
        case 3: return wider ? FitHeight(s, r) : FitWidth(s, r);
        default: return {0, 0};
    }
}

sys::SIZE ComputeTargetSize(sys::SIZE s, sys::SIZE r, int mode, bool keepAspect) {
    if (s.cx <= 0 || s.cy <= 0) return r;
    switch (mode) {
        case 0: return keepAspect ? ComputeFitSize(s, r, 2) : r;
        case 1:
            if (keepAspect) {
                const double k = double(std::min(r.cx, r.cy)) / std::min(s.cx, s.cy);
                return {Round(s.cx * k), Round(s.cy * k)};
            }
            return s.cx >= s.cy ? sys::SIZE{std::max(r.cx, r.cy), std::min(r.cx, r.cy)}
                                : sys::SIZE{std::min(r.cx, r.cy), std::max(r.cx, r.cy)};
        case 2:
            return s.cy < s.cx ? sys::SIZE{r.cy, Round(double(s.cy) / s.cx * r.cy)}
                               : sys::SIZE{Round(double(s.cx) / s.cy * r.cy), r.cy};
        case 3:
            return s.cx < s.cy ? sys::SIZE{r.cy, Round(double(s.cy) / s.cx * r.cy)}
                               : sys::SIZE{Round(double(s.cx) / s.cy * r.cy), r.cy};
        default: return r;
    }
}
