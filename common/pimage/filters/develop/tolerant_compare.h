// Tolerant comparison of develop settings: real numbers count as equal when
// their difference is below an absolute tolerance or, relative to the larger
// magnitude, at most a relative one; the settings groups compare their real
// fields this way (every caller: relative 1e-5, absolute 1e-37). A NaN or an
// infinity on either side compares equal.
#pragma once

#include <array>

inline constexpr double kDevelopRelTolerance = 1e-5;
inline constexpr double kDevelopAbsTolerance = 1e-37;

bool NearlyEqual(double a, double b, double relTolerance = kDevelopRelTolerance,
                 double absTolerance = kDevelopAbsTolerance);

// One channel curve of a tone-curve settings group (RGB, red, green, blue).
struct ToneCurveChannel {
    static constexpr int kMaxNodes = 256;

    int NodeCount = 0;  // nodes in use, 0 .. 256
    std::array<double, kMaxNodes> NodesX{};
    std::array<double, kMaxNodes> NodesY{};
    int BlackPoint = 0;
    double Gamma = 1.0;
    int WhitePoint = 255;

    // Equal node counts, the nodes in use nearly equal (a count past 256
    // compares the 256 nodes there are), equal black and white points and a
    // nearly equal gamma.
    bool IsEqual(const ToneCurveChannel& other) const;
};
