#include "common/pimage/filters/tone/tone_curves.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/filters/framework/filter_rows.h"
#include "common/pimage/filters/tone/cubic_spline.h"

namespace {

// A range outside 0 .. 100 would put the anchor beside (or past) the
// strength point and leave the spline without increasing inputs.
int Anchor(int range) { return static_cast<int>((100 - std::clamp(range, 0, 100)) * 0.92); }

// A stored strength far outside the levels cannot overflow the table.
int Lift(int strength) { return std::clamp(strength, -65536, 65536); }

bool SampleCurve(int* table, const int* points, int pointCount, int count) {
    CCubicSpline spline;
    spline.SplineSetPoints(points, pointCount);
    if (!table || count < 1 || !spline.ComputeCubicSpline()) return false;
    const double scale = count / 256.0;
    for (int i = 0; i < count; ++i) {
        const double x = 256.0 * i / count;
        table[i] = SaturateToInt(std::floor(spline.Evaluate(x) * scale + 0.5));
    }
    return true;
}

// Entry position of an input level on the 0 .. 256 scale.
int EntryOf(int level, int count) { return static_cast<int>(static_cast<long long>(level) * count / 256); }

}  // namespace

int BuildShadowsToneCurve(int* table, int strength, int range, int count) {
    const int b = Anchor(range);
    const int points[] = {0, 0, 64, 64 + Lift(strength), 192 - b, 192 - b, 256, 256};
    if (!SampleCurve(table, points, 4, count)) return 0;
    for (int i = std::max(0, EntryOf(192 - b, count)); i < count; ++i) table[i] = i;
    return 1;
}

int BuildMidtonesToneCurve(int* table, int strength, int count) {
    const int points[] = {0, 0, 128, 128 + Lift(strength), 256, 256};
    return SampleCurve(table, points, 3, count) ? 1 : 0;
}

int BuildHighlightsToneCurve(int* table, int strength, int range, int count) {
    const int b = Anchor(range);
    const int points[] = {0, 0, 64 + b, 64 + b, 192, 192 + Lift(strength), 256, 256};
    if (!SampleCurve(table, points, 4, count)) return 0;
    for (int i = 0, end = std::min(count, EntryOf(64 + b, count)); i < end; ++i) table[i] = i;
    return 1;
}
