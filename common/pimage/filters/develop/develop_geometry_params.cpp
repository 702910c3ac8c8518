#include "common/pimage/filters/develop/develop_geometry_params.h"

void CDevelopCropParams::Init() {
    Active = 0;
    Version = kDevelopSettingsVersion;
    Automatic = 1;
    Left = Top = 0.0;
    Right = Bottom = 1.0;
    ProportionConstrained = ProportionConstrainedOriginal = 1;
    ProportionOrientation = 2;
    ProportionNum = ProportionDen = 0;
}

bool CDevelopCropParams::Equals(const CDevelopCropParams& o) const {
    return SameBase(o) && Automatic == o.Automatic && IsNearlyEqual(Left, o.Left) && IsNearlyEqual(Top, o.Top) &&
           IsNearlyEqual(Right, o.Right) && IsNearlyEqual(Bottom, o.Bottom) &&
           ProportionConstrained == o.ProportionConstrained &&
           ProportionConstrainedOriginal == o.ProportionConstrainedOriginal &&
           ProportionOrientation == o.ProportionOrientation &&
           (ProportionConstrainedOriginal != 0 || (ProportionNum == o.ProportionNum && ProportionDen == o.ProportionDen));
}

std::int32_t CDevelopRotationParams::QuarterTurnDegrees() const {
    switch (Rotate90) {
        case -1: return -90;
        case 1: return 90;
        case 2: return 180;
        default: return 0;
    }
}

void CDevelopRotationParams::Init() {
    Active = 0;
    Version = kDevelopSettingsVersion;
    Rotate90 = 0;
    StraightenAngle = 0.0;
}

bool CDevelopRotationParams::Equals(const CDevelopRotationParams& o) const {
    return SameBase(o) && Rotate90 == o.Rotate90 && IsNearlyEqual(StraightenAngle, o.StraightenAngle);
}

void CDevelopPerspectiveParams::Init() {
    Active = 0;
    Version = kDevelopSettingsVersion;
    Vertical = Horizontal = TrapezoidH = TrapezoidV = 0;
}

bool CDevelopPerspectiveParams::Equals(const CDevelopPerspectiveParams& o) const {
    return SameBase(o) && Vertical == o.Vertical && Horizontal == o.Horizontal && TrapezoidH == o.TrapezoidH &&
           TrapezoidV == o.TrapezoidV;
}

void CDevelopVignetteParams::Init() {
    Active = 0;
    Version = kDevelopSettingsVersion;
    Radius = 50;
    Strength = 0;
}

bool CDevelopVignetteParams::Equals(const CDevelopVignetteParams& o) const {
    return SameBase(o) && Radius == o.Radius && Strength == o.Strength;
}

void CDevelopChromaticAberrationParams::Init() {
    Active = 0;
    Version = kDevelopSettingsVersion;
    RedCyan = BlueYellow = DefringeStrength = 0;
    DefringeRadius = 1;
    DefringeColor = 50;
    Unnamed.fill(0);
}

bool CDevelopChromaticAberrationParams::Equals(const CDevelopChromaticAberrationParams& o) const {
    return SameBase(o) && RedCyan == o.RedCyan && BlueYellow == o.BlueYellow &&
           DefringeStrength == o.DefringeStrength && DefringeRadius == o.DefringeRadius &&
           DefringeColor == o.DefringeColor && Unnamed == o.Unnamed;
}
