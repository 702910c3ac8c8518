// The develop settings groups of the geometry and lens panels: crop,
// rotation, perspective, lens vignette and chromatic aberration (the lens
// distortion group is with the selective adjustments). Each restores its
// defaults with Init and compares every field with Equals (doubles nearly).
#pragma once

#include <array>
#include <cstdint>

#include "common/pimage/filters/develop/develop_param_base.h"

// The crop rectangle in fractions 0..1 of the image's width and height, (0,0)
// the top left corner, and the proportion the crop tool keeps.
class CDevelopCropParams : public CDevelopParamBase {
public:
    CDevelopCropParams() { CDevelopCropParams::Init(); }
    void Init() override;
    // The proportion's numerator and denominator count only while the crop
    // does not keep the original proportion.
    bool Equals(const CDevelopCropParams& other) const;
    // Active with edges other than the whole image.
    bool IsCropping() const { return Active && !(Left == 0 && Top == 0 && Right == 1 && Bottom == 1); }

    std::int32_t Automatic = 1;
    double Left = 0.0, Top = 0.0, Right = 1.0, Bottom = 1.0;
    std::int32_t ProportionConstrained = 1;
    std::int32_t ProportionConstrainedOriginal = 1;
    std::int32_t ProportionOrientation = 2;
    std::int32_t ProportionNum = 0;
    std::int32_t ProportionDen = 0;
};

class CDevelopRotationParams : public CDevelopParamBase {
public:
    CDevelopRotationParams() { CDevelopRotationParams::Init(); }
    void Init() override;
    bool Equals(const CDevelopRotationParams& other) const;
    // The quarter turn in degrees: -1 gives -90, 1 gives 90, 2 gives 180,
    // anything else 0.
    std::int32_t QuarterTurnDegrees() const;

    // Clockwise quarter turns: 0 none, 1 = 90, 2 = 180, -1 = 270 degrees.
    std::int32_t Rotate90 = 0;
    double StraightenAngle = 0.0;  // degrees, positive clockwise
};

class CDevelopPerspectiveParams : public CDevelopParamBase {
public:
    CDevelopPerspectiveParams() { CDevelopPerspectiveParams::Init(); }
    void Init() override;
    bool Equals(const CDevelopPerspectiveParams& other) const;
    bool AnySet() const { return Vertical || Horizontal || TrapezoidH || TrapezoidV; }

    std::int32_t Vertical = 0;
    std::int32_t Horizontal = 0;
    std::int32_t TrapezoidH = 0;
    std::int32_t TrapezoidV = 0;
};

// The lens vignette correction.
class CDevelopVignetteParams : public CDevelopParamBase {
public:
    CDevelopVignetteParams() { CDevelopVignetteParams::Init(); }
    void Init() override;
    bool Equals(const CDevelopVignetteParams& other) const;

    std::int32_t Radius = 50;
    std::int32_t Strength = 0;
};

// Lateral colour shifts and defringing. The settings text names its active
// flag "bActive".
class CDevelopChromaticAberrationParams : public CDevelopParamBase {
public:
    CDevelopChromaticAberrationParams() { CDevelopChromaticAberrationParams::Init(); }
    void Init() override;
    bool Equals(const CDevelopChromaticAberrationParams& other) const;

    std::int32_t RedCyan = 0;
    std::int32_t BlueYellow = 0;
    std::int32_t DefringeStrength = 0;
    std::int32_t DefringeRadius = 1;
    std::int32_t DefringeColor = 50;
    // Four further values carried and copied with the group; no key.
    std::array<std::int32_t, 4> Unnamed{};
};
