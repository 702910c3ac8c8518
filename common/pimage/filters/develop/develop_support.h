// Small routines of the develop pipeline, the develop page and the selective
// adjustment controls: queries and upkeep of the selective-adjustment
// groups, the clone-and-heal stage's working space and cache test, the
// temperature scale of the white-balance slider, the kind names, and two
// rectangle helpers.
#pragma once

#include <array>
#include <string>

#include "common/pimage/filters/develop/clone_heal_cache.h"
#include "common/pimage/filters/develop/develop_params.h"

// The size of the first enabled mask of the first active group of a kind
// (2: the tuning groups, 3: the detail groups); false for none or another
// kind.
inline bool FindSelectiveMaskSize(int kind, const CDevelopParams& settings, sys::SIZE* size) {
    return GetSelectiveMaskSize(kind, &settings, size);
}

// True when any of the three tuning groups is active.
bool AnyFirstKindGroupActive(const CDevelopParams& settings);

// True when the record's settings differ from the defaults.
bool IsSelectiveAdjustmentInUse(const CSelectiveAdjustment& record);

// Turns the group's cached masks by -angle degrees (a multiple of 90) when
// the group is active and flagged for it; records that are not both in use
// and enabled, or that have no mask, lose their mask. An inactive or
// unflagged group loses every cached mask. The flag is cleared. False at the
// first failed turn (the records turned before keep their new masks).
bool RotateSelectiveMasks(CSelectiveAdjustmentGroup& group, int angle);

// True when either record is in use (its settings differ from the defaults
// and it has a stroke) and the two differ in settings, strokes, enabled flag
// or the given x and y.
bool SelectiveAdjustmentDiffers(const CSelectiveAdjustment& a, const CSelectiveAdjustment& b, int x, int y);

// True when the cache holds exactly as many strokes as the settings and each
// equals its counterpart ignoring letter case.
bool CloneHealCacheMatches(const CCloneHealCacheMgr& cache, const CDevelopParams& settings);

// r moved by (a - b) and cut to the limit's [0, w - 1] x [0, h - 1]: false
// when it lies wholly outside; the cut-off left and top amounts go to insets.
bool ClipOffsetRect(const sys::RECT& r, sys::POINT a, sys::POINT b, sys::SIZE limit, sys::POINT* insets,
                    sys::RECT* out);

// The clone-and-heal stage's working space on 64-bit images (channels red,
// green, blue, alpha, each with its gain): a new image through
// rint(pow(rint(i g) / 65535, p) 65535) (rounding in single precision, not
// limited), and, in place, back through clamp(rint(pow(i / 65535, p) 65535 g)).
// Empty, or false, for other depths.
CDIBPtr ToHealWorkingSpace(const CDIBPtr& image, const std::array<float, 4>& gains, double exponent);
bool FromHealWorkingSpace(const CDIBPtr& image, const std::array<float, 4>& gains, double exponent);

// The white-balance slider (-100 .. 100) in kelvin: quadratic steps between
// eleven anchors from 1850 to 50000.
int TemperatureFromSlider(int v);

// The name of a selective-adjustment kind (2, 3 or 4); empty for others.
std::string SelectiveAdjustmentKindName(int kind);

// r moved by (-base.left, -base.top).
inline sys::RECT RectRelativeTo(const sys::RECT& base, const sys::RECT& r) { return RelativeRect(r, base); }
