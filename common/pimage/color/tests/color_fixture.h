// Fixture of the colour tests: a private home (colour directory, program
// colour folders, caches) under the test temporary folder, the bitmap
// factory, and ICC profiles made with the colour engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/color/color_options.h"
#include "common/pimage/color/color_profiles.h"
#include "platform/system/testing/temp_dir.h"

namespace color_test {

// Writes an RGB profile into `folder`/`name`: the sRGB primaries, or (wide)
// the Adobe RGB (1998) primaries with gamma 2.2; `deviceClass` 'prtr' makes
// it a printer profile. Returns the path.
std::string WriteProfile(const std::filesystem::path& folder, const std::string& name, const std::string& description,
                         bool wide = false, std::uint32_t deviceClass = 0x6D6E7472 /* 'mntr' */);

// Settings kept in memory, as the options group would hold them.
class MemoryColorOptions : public IColorManagementOptions {
public:
    void Load() override {}
    void Save() override {}
    void SetDefaults() override {}
    void SetInputProfile(const std::string& p) override { input = p; }
    void SetProofProfile(const std::string& p) override { proofProfile = p; }
    void SetEngine(int e) override { engine = e; }
    void SetProofIntent(int i) override { intent = i; }
    void SetEnabled(int e) override { enabled = e; }
    void SetProofEnabled(int e) override { proof = e; }
    void SetPreviewEnabled(int e) override { preview = e; }
    std::string GetInputProfile() const override { return input; }
    std::string GetProofProfile() const override { return proofProfile; }
    int GetEngine() const override { return engine; }
    int GetProofIntent() const override { return intent; }
    int IsEnabled() const override { return enabled; }
    int IsProofEnabled() const override { return proof; }
    int IsPreviewManaged() const override { return enabled && preview; }
    int IsPreviewEnabled() const override { return preview; }

    std::string input, proofProfile;
    int engine = 0, intent = 1, enabled = 1, proof = 0, preview = 1;
};

// Monitors with the profiles a test gives them.
class FakeDisplays : public IDisplayDevices {
public:
    std::vector<DisplayDevice> EnumDisplayDevices() override { return devices; }
    std::string MonitorDeviceOfWindow(sys::HWND window) override;
    std::vector<std::uint8_t> GetMonitorProfile(const std::string& name) override;

    std::vector<DisplayDevice> devices;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> profiles;
    std::vector<std::pair<sys::HWND, std::string>> windows;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);

class ColorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::optional<sys::testing::TempDir> home;
    sys::testing::ScopedEnv env;
    std::filesystem::path root;        // the private home
    std::filesystem::path colorDir;    // the colour directory
    std::filesystem::path programDir;  // the common program colour folder
    std::shared_ptr<CDIBFactory> factory;
};

}  // namespace color_test
