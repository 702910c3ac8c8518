// CDevelopToneCurveParams: the tone curves and the brightness and contrast
// (camera) curves of the develop settings, four curves each (RGB, R, G, B).
#pragma once

#include <array>
#include <cstdint>

#include "common/pimage/filters/develop/develop_param_base.h"

// One curve: NodeCount nodes (0..kMaxNodes) with x and y normalised to 0..1,
// and its black point, gamma and white point.
struct DevelopToneCurve {
    static constexpr int kMaxNodes = 256;

    std::int32_t NodeCount = 0;
    std::array<double, kMaxNodes> NodesX{};
    std::array<double, kMaxNodes> NodesY{};
    std::int32_t BlackPoint = 0;
    double Gamma = 1.0;
    std::int32_t WhitePoint = 255;

    // NodeCount held to 0..kMaxNodes, for counts that came from outside.
    std::int32_t UsedNodes() const;
    // Equal counts, the nodes in use, gamma nearly equal, points exactly.
    bool Equals(const DevelopToneCurve& other) const;
    // Every field exactly (what a table built from the curve depends on).
    bool operator==(const DevelopToneCurve&) const = default;
};

class CDevelopToneCurveParams : public CDevelopParamBase {
public:
    enum Kind : std::int32_t { kToneCurve = 0, kCameraCurve = 1 };
    enum CurveIndex { kRGB = 0, kR, kG, kB, kCurveCount };

    // A tone-curve group starts with the nodes (0,0) and (1,1) on every
    // curve, a camera-curve group with none (both black 0, gamma 1, white
    // 255); any other kind leaves every curve all zero.
    explicit CDevelopToneCurveParams(std::int32_t kind = kToneCurve);
    void Init() override;
    // Active flag, version and the four curves; the kind and the legacy flag
    // do not count.
    bool Equals(const CDevelopToneCurveParams& other) const;
    // Every curve exactly the two nodes (0,0) and (1,1), black 0, gamma 1 and
    // white 255.
    bool IsIdentity() const;

    std::int32_t UseLegacyCameraCurve = 0;
    std::array<DevelopToneCurve, kCurveCount> Curves{};
    std::int32_t CurveKind = kToneCurve;
};

// The camera curve a render uses: a flag (1: the legacy camera curve) and
// four curves (RGB, R, G, B), each starting with the nodes (0,0) and (1,1).
struct DevelopCameraCurve {
    DevelopCameraCurve();

    std::int32_t Flag = 0;
    std::array<DevelopToneCurve, CDevelopToneCurveParams::kCurveCount> Curves{};

    bool operator==(const DevelopCameraCurve&) const = default;
};
