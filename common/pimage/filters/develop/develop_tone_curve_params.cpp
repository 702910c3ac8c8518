#include "common/pimage/filters/develop/develop_tone_curve_params.h"

#include <algorithm>

std::int32_t DevelopToneCurve::UsedNodes() const { return std::clamp(NodeCount, 0, kMaxNodes); }

bool DevelopToneCurve::Equals(const DevelopToneCurve& o) const {
    if (NodeCount != o.NodeCount || BlackPoint != o.BlackPoint || WhitePoint != o.WhitePoint ||
        !IsNearlyEqual(Gamma, o.Gamma))
        return false;
    for (std::int32_t i = 0; i < UsedNodes(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!IsNearlyEqual(NodesX[k], o.NodesX[k]) || !IsNearlyEqual(NodesY[k], o.NodesY[k])) return false;
    }
    return true;
}

namespace {

DevelopToneCurve Diagonal() {
    DevelopToneCurve c;
    c.NodeCount = 2;
    c.NodesX[1] = 1.0;
    c.NodesY[1] = 1.0;
    return c;
}

}  // namespace

CDevelopToneCurveParams::CDevelopToneCurveParams(std::int32_t kind) : CurveKind(kind) {
    CDevelopToneCurveParams::Init();
}

void CDevelopToneCurveParams::Init() {
    Active = 0;
    Version = kDevelopSettingsVersion;
    UseLegacyCameraCurve = 0;
    DevelopToneCurve curve;
    if (CurveKind == kToneCurve) {
        curve = Diagonal();
    } else if (CurveKind != kCameraCurve) {
        curve.Gamma = 0.0;
        curve.WhitePoint = 0;
    }
    Curves.fill(curve);
}

DevelopCameraCurve::DevelopCameraCurve() { Curves.fill(Diagonal()); }

bool CDevelopToneCurveParams::Equals(const CDevelopToneCurveParams& o) const {
    if (!SameBase(o)) return false;
    for (std::size_t i = 0; i < Curves.size(); ++i)
        if (!Curves[i].Equals(o.Curves[i])) return false;
    return true;
}

bool CDevelopToneCurveParams::IsIdentity() const {
    for (const DevelopToneCurve& c : Curves) {
        if (c.NodeCount != 2) return false;
        // Each coordinate neither less nor greater than its value, so that a
        // NaN never passes.
        if (c.NodesX[0] < 0 || c.NodesX[0] > 0 || c.NodesY[0] < 0 || c.NodesY[0] > 0) return false;
        if (!(c.NodesX[1] >= 1 && c.NodesX[1] <= 1 && c.NodesY[1] >= 1 && c.NodesY[1] <= 1)) return false;
        if (!(c.NodesX[0] == 0 && c.NodesY[0] == 0)) return false;
        if (c.BlackPoint != 0 || c.Gamma != 1.0 || c.WhitePoint != 255) return false;
    }
    return true;
}
