#include "core/util/build_features.h"

#include <algorithm>
#include <array>

namespace {

// The features this build leaves out; every other entry is on.
constexpr std::array<int, 14> kOff = {0, 11, 28, 36, 51, 56, 91, 96, 117, 120, 121, 122, 125, 129};

}  // namespace

int IsFeatureEnabled(int index) {
    if (index < 0 || index >= kFeatureFlagCount) return 0;
    return std::find(kOff.begin(), kOff.end(), index) == kOff.end() ? 1 : 0;
}

int IsBuildSwitchSet(int) { return 0; }
