// The build's feature tables: the entries left out, and disc burning only
// with its engine installed.
#include <gtest/gtest.h>

#include <fstream>

#include "core/registry/registry_key.h"
#include "core/util/build_features.h"
#include "platform/system/testing/temp_dir.h"

namespace {

TEST(BuildFeatures, TheTablesAsBuilt) {
    for (int off : {0, 11, 28, 36, 51, 56, 91, 96, 117, 120, 121, 122, 125, 129, -1, 131})
        EXPECT_EQ(IsFeatureEnabled(off), 0) << off;
    for (int on : {1, 2, 3, 4, 12, 105, 109, 111, 130}) EXPECT_EQ(IsFeatureEnabled(on), 1) << on;
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(IsBuildSwitchSet(i), i == 4 ? 1 : 0) << i;
}

// Each test runs in a process of its own, so the engine check runs afresh.
TEST(BuildFeatures, NoDiscBurningWithoutTheEngine) {
    sys::testing::TempDir home{"features"};
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()},
                                {"TOLVEX_PROGRAMFILES_DIR", (home / "lib").c_str()}};
    EXPECT_EQ(IsFeatureEnabled(32), 0);
}

TEST(BuildFeatures, DiscBurningWithTheEngineInstalled) {
    sys::testing::TempDir home{"features"};
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()},
                                {"TOLVEX_HKLM_WRITABLE", "1"},
                                {"TOLVEX_PROGRAMFILES_DIR", (home / "lib").c_str()}};
    {
        CRegistryKey key(sys::HKEY_LOCAL_MACHINE, "SOFTWARE\\QEL Systems");
        key.SetDWORD("SB", 1);
    }
    std::filesystem::create_directories(home / "lib/QEL Systems");
    std::ofstream(home / "lib/QEL Systems/Starburn.dll") << "x";
    EXPECT_EQ(IsFeatureEnabled(32), 1);
}

}  // namespace
