#include "common/pimage/filters/develop/tolerant_compare.h"

#include <algorithm>
#include <cmath>

bool NearlyEqual(double a, double b, double relTolerance, double absTolerance) {
    const double d = a - b;
    // The absolute test fails for NaN too: equal then.
    if (!(std::fabs(d) >= absTolerance)) return true;
    const double m = std::fabs(b) > std::fabs(a) ? b : a;
    const double q = std::fabs(d * (1.0 / m));
    return !(q > relTolerance);
}

bool ToneCurveChannel::IsEqual(const ToneCurveChannel& other) const {
    if (NodeCount != other.NodeCount) return false;
    const int nodes = std::min(NodeCount, kMaxNodes);
    for (int i = 0; i < nodes; ++i)
        if (!NearlyEqual(NodesX[i], other.NodesX[i]) || !NearlyEqual(NodesY[i], other.NodesY[i])) return false;
    return BlackPoint == other.BlackPoint && NearlyEqual(Gamma, other.Gamma) && WhitePoint == other.WhitePoint;
}
