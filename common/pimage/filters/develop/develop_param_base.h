// CDevelopParamBase: what every develop settings group has (its active flag
// and its settings version), and the nearly-equal test the groups compare
// their doubles with.
#pragma once

#include <cmath>
#include <cstdint>

// The settings version of every group this program writes.
inline constexpr std::int32_t kDevelopSettingsVersion = 9;

class CDevelopParamBase {
public:
    virtual ~CDevelopParamBase() = default;
    // Restores the group's defaults.
    virtual void Init() = 0;

    std::int32_t Active = 0;
    std::int32_t Version = kDevelopSettingsVersion;

protected:
    CDevelopParamBase() = default;
    CDevelopParamBase(const CDevelopParamBase&) = default;
    CDevelopParamBase& operator=(const CDevelopParamBase&) = default;

    bool SameBase(const CDevelopParamBase& other) const {
        return Active == other.Active && Version == other.Version;
    }
};

// a and b count as equal when they differ by less than 1e-37, or by at most
// 1e-5 of the larger magnitude. NaN equals nothing.
inline bool IsNearlyEqual(double a, double b) {
    const double d = std::fabs(a - b);
    if (d < 1e-37) return true;
    const double m = std::fmax(std::fabs(a), std::fabs(b));
    return d <= 1e-5 * m;
}
