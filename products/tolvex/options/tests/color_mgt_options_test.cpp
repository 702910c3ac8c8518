// The colour-management settings group: defaults, what a stored value
// changes, when values reach the registry, and one lock for every handle.
#include <gtest/gtest.h>

#include "common/pimage/color/color_profiles.h"
#include "core/registry/registry_key.h"
#include "platform/system/testing/temp_dir.h"
#include "products/tolvex/options/color_mgt_options.h"
#include "products/tolvex/options/options.h"

namespace {

constexpr const char* kRoot = "Software\\QEL Systems\\Tolvex Photo Editor\\110";

class ColorMgtOptionsTest : public ::testing::Test {
protected:
    sys::testing::TempDir home{"colormgt"};
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()},
                                {"TOLVEX_COLOR_DIRS", (home / "icc").c_str()},
                                {"TOLVEX_PROGRAMDATA_DIR", (home / "programdata").c_str()},
                                {"TOLVEX_ROAMINGAPPDATA_DIR", (home / "data").c_str()}};

    static std::string Stored(const char* name) {
        CRegistryKey key(sys::HKEY_CURRENT_USER, kRoot);
        std::string text;
        sys::RegGetString(key.ReadKey(), name, &text);
        return text;
    }
};

TEST_F(ColorMgtOptionsTest, AnEmptyKeyGivesTheDefaultsAndStoredValuesWin) {
    const std::string srgb = GetColorProfilePath(kSRGBProfileName);
    ASSERT_FALSE(srgb.empty());
    {
        CColorMgtOptions o(kRoot);
        o.Load();
        EXPECT_EQ(o.IsEnabled(), 1);
        EXPECT_EQ(o.IsProofEnabled(), 0);
        EXPECT_EQ(o.IsPreviewEnabled(), 1);
        EXPECT_EQ(o.GetEngine(), 0);
        EXPECT_EQ(o.GetProofIntent(), 1);
        EXPECT_EQ(o.GetInputProfile(), srgb);
        EXPECT_EQ(o.GetProofProfile(), srgb);
    }
    {
        CRegistryKey key(sys::HKEY_CURRENT_USER, kRoot);
        key.SetString("ColorMgt-InputProfile", "");
        key.SetDWORD("ColorMgt-Enabled", 0);
        key.SetDWORD("ColorMgt-Color Management Engine", 7);
    }
    CColorMgtOptions o(kRoot);
    o.Load();
    EXPECT_EQ(o.GetInputProfile(), "");  // stored empty stays empty
    EXPECT_EQ(o.GetEngine(), 7);         // not range-checked
    EXPECT_EQ(o.IsPreviewManaged(), 0);  // off although previews are on
    EXPECT_EQ(o.IsPreviewEnabled(), 1);
}

TEST_F(ColorMgtOptionsTest, SetDefaultsAndDestructionReachTheRegistry) {
    {
        CColorMgtOptions o(kRoot);
        o.SetInputProfile("/profiles/in.icc");
    }
    EXPECT_EQ(Stored("ColorMgt-InputProfile"), "/profiles/in.icc");
    CColorMgtOptions o(kRoot);
    o.Load();
    o.SetDefaults();
    EXPECT_EQ(Stored("ColorMgt-InputProfile"), GetColorProfilePath(kSRGBProfileName));
}

TEST_F(ColorMgtOptionsTest, TheSetHandsOutOneGroupBehindOneLock) {
    COptions options(kRoot);
    ColorOptionsHandle a = options.GetColorMgtOptions();
    ColorOptionsHandle b = options.GetColorMgtOptions();
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_TRUE(a.SharesWith(b));
    EXPECT_EQ(a.UseCount(), 3);  // the set's own handle and these two
    {
        ColorOptionsHandle::Lock lock(a);
        lock->SetProofIntent(3);
        ColorOptionsHandle::Lock nested(b);  // the same thread may nest
        EXPECT_EQ(nested->GetProofIntent(), 3);
    }
}

}  // namespace
