// The monitors' profiles as the desktop's colour service publishes them on
// the X root window reach the colour managers.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <fstream>

#include "common/pimage/draw/display_color.h"
#include "common/pimage/color/color_manager.h"
#include "platform/system/testing/temp_dir.h"
#include "platform/ui/display.h"

// Sets (or with no bytes deletes) a property of the X root window.
void SetRootProfile(const std::string& atomName, const std::vector<std::uint8_t>& bytes);

namespace {

std::vector<std::uint8_t> WideProfileBytes() {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {g, g, g};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(g);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

class Settings : public IColorManagementOptions {
public:
    void Load() override {}
    void Save() override {}
    void SetDefaults() override {}
    void SetInputProfile(const std::string&) override {}
    void SetProofProfile(const std::string&) override {}
    void SetEngine(int) override {}
    void SetProofIntent(int) override {}
    void SetEnabled(int) override {}
    void SetProofEnabled(int) override {}
    void SetPreviewEnabled(int) override {}
    std::string GetInputProfile() const override { return {}; }
    std::string GetProofProfile() const override { return {}; }
    int GetEngine() const override { return 0; }
    int GetProofIntent() const override { return 1; }
    int IsEnabled() const override { return 1; }
    int IsProofEnabled() const override { return 0; }
    int IsPreviewManaged() const override { return 1; }
    int IsPreviewEnabled() const override { return 1; }
};

TEST(DesktopDisplays, MonitorProfilesComeFromTheRootWindowElseSRGB) {
    sys::testing::TempDir home("display");
    sys::testing::ScopedEnv env{{"TOLVEX_COLOR_DIRS", (home / "icc").c_str()},
                                {"TOLVEX_PROGRAMDATA_DIR", (home / "pd").c_str()},
                                {"TOLVEX_ROAMINGAPPDATA_DIR", (home / "data").c_str()},
                                {"TOLVEX_CACHE_DIR", (home / "cache").c_str()}};
    const std::vector<std::uint8_t> wide = WideProfileBytes();
    SetRootProfile("_ICC_PROFILE", wide);
    SetRootProfile("_ICC_PROFILE_1", {1, 2, 3});
    EXPECT_EQ(ui::GetMonitorICCProfile(0), wide);
    EXPECT_EQ(ui::GetMonitorICCProfile(1), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(ui::GetMonitorICCProfile(5).empty());

    InstallDesktopDisplayDevices();
    Settings settings;
    CMultiMonitorColorManager multi(ColorOptionsHandle(&settings), 0, nullptr);
    ASSERT_GE(multi.GetManagerCount(), 1u);
    ColorManagerPtr primary = multi.GetManagerForWindow(nullptr);
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->GetDeviceName(), "DISPLAY1");
    const std::string monitorProfile = primary->GetProfilePath();
    std::ifstream in(monitorProfile, std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), wide);

    SetRootProfile("_ICC_PROFILE", {});
    SetRootProfile("_ICC_PROFILE_1", {});
    EXPECT_EQ(primary->GetProfilePath(), GetColorProfilePath(kSRGBProfileName));
    SetDisplayDevices(nullptr);
}

TEST(DesktopDisplays, DeviceNamesNumberTheMonitors) {
    EXPECT_EQ(ui::GetMonitorDeviceName(0), "DISPLAY1");
    struct Case {
        const char* name;
        int monitor;
    } cases[] = {{"DISPLAY1", 0}, {"DISPLAY12", 11}, {"DISPLAY0", -1}, {"DISPLAY", -1}, {"DISPLAYx", -1},
                 {"HDMI-1", -1}};
    for (const Case& c : cases) EXPECT_EQ(ui::MonitorFromDeviceName(c.name), c.monitor) << c.name;
    EXPECT_EQ(ui::MonitorProfileAtomName(0), "_ICC_PROFILE");
    EXPECT_EQ(ui::MonitorProfileAtomName(2), "_ICC_PROFILE_2");
}

}  // namespace
