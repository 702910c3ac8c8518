// SkinLipAvoidanceCurves: hue-indexed weights that let colour stages spare
// skin and lip tones: a Gaussian bump around the skin hue, one around the
// reds at both ends of the hue circle, and the protection curves 1 minus the
// larger bump, at full strength (P1) and at a third of it (P2).
#pragma once

#include <array>
#include <memory>
#include <vector>

class SkinLipAvoidanceCurves {
public:
    // Skin range, lip range, skin strength, lip strength.
    using Settings = std::array<int, 4>;
    static constexpr Settings kDefaults{50, 50, 85, 85};

    // Makes the six curves match `settings` at length n (n >= 1); nothing
    // to do when the settings equal the last ones and the curves exist.
    int Update(const Settings& settings, int n);

    std::unique_ptr<Settings> Cached;
    std::vector<float> S1, L1, P1;  // full strength
    std::vector<float> S2, L2, P2;  // one third
};
