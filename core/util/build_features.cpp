#include "core/util/build_features.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>

#include "core/registry/registry_key.h"
#include "platform/system/knownfolders.h"

namespace {

// The features this build leaves out; every other entry is on.
constexpr std::array<int, 14> kOff = {0, 11, 28, 36, 51, 56, 91, 96, 117, 120, 121, 122, 125, 129};
constexpr int kFeatureDiscBurning = 32;

// Disc burning is offered only when the burning engine is installed: the
// machine key "SOFTWARE\QEL Systems" holds "SB" and the engine's library is
// in the common program files. A library that exists but cannot be opened
// for another reason than its absence still counts.
int CheckBurningEngine() {
    {
        CRegistryKey key;
        if (key.OpenReadKey(sys::HKEY_LOCAL_MACHINE, "SOFTWARE\\QEL Systems") != sys::ERROR_SUCCESS) return 0;
        sys::DWORD size = 0;
        if (key.QueryValue("SB", nullptr, &size) != sys::ERROR_SUCCESS) return 0;
    }
    const std::filesystem::path common = sys::GetKnownFolderPath(sys::FOLDERID_ProgramFiles);
    std::error_code ec;
    if (!common.empty() && !std::filesystem::exists(common / "QEL Systems" / "Starburn.dll", ec) && !ec) return 0;
    return 1;
}

}  // namespace

int IsFeatureEnabled(int index) {
    if (index < 0 || index >= kFeatureFlagCount) return 0;
    if (index == kFeatureDiscBurning) {
        static std::once_flag once;
        static int burning = 0;
        std::call_once(once, [] { burning = CheckBurningEngine(); });
        return burning;
    }
    return std::find(kOff.begin(), kOff.end(), index) == kOff.end() ? 1 : 0;
}

int IsBuildSwitchSet(int index) { return index == 4 ? 1 : 0; }
