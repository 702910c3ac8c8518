// Shared set-up of the host tests: a private temporary folder with its own
// registry, a plug-in folder holding links to the chosen test plug-ins, and a
// started plug-in manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/plugin_manager.h"
#include "plugins/plugin_quarantine.h"
#include "platform/system/testing/temp_dir.h"

namespace plugtest {

// The registry of this test process lives in its own folder, chosen once and
// removed when the process ends.
inline const std::string& ProcessRegistryDir() {
    static const sys::testing::TempDir root("plugins");
    // The program folder of the tests holds no plug-ins: each test links
    // the ones it wants into its own folder.
    static const sys::testing::TempDir program("plugins");
    static const std::string dir = [] {
        std::string d = root.string() + "/registry";
        std::filesystem::create_directories(d);
        setenv("TOLVEX_REGISTRY_DIR", d.c_str(), 1);
        setenv("TOLVEX_PROGRAM_DIR", program.path().c_str(), 1);
        return d;
    }();
    return dir;
}

inline std::string PlugInPath(const std::string& folder, const std::string& file) {
    return std::string(TEST_PLUGIN_DIR) + "/" + folder + "/" + file;
}

// A file in the test folder holding a "TST" image: the magic, width, height,
// pages and fault selector.
inline std::vector<std::uint8_t> TstBytes(int width, int height, int pages, int fault = 0) {
    return {'T', 'S', 'T', 'F', std::uint8_t(width & 0xFF), std::uint8_t(width >> 8), std::uint8_t(height & 0xFF),
            std::uint8_t(height >> 8), std::uint8_t(pages), std::uint8_t(fault)};
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessRegistryDir();
        dir = tmp.string();
        plugins = dir + "/PlugIns";
        std::filesystem::create_directories(plugins);
    }
    void TearDown() override {
        PlugInManager().ShutdownPlugInManager();
        PlugInQuarantineList().SetPrompt(nullptr);
    }
    void Link(const std::string& file, const std::string& folder = "all") {
        std::filesystem::create_symlink(PlugInPath(folder, file), plugins + "/" + file);
    }
    // Starts the manager over the plug-in folder and scans it.
    int Start(std::int32_t acceptFailing = 1) {
        PlugInManagerParams params;
        params.productName = "Tolvex Test Product Name";
        PlugInManager().InitPlugInManager(params, acceptFailing, 0);
        PlugInManager().EnableSilentQuarantine();
        PlugInManager().AddPlugInFolder(plugins);
        return PlugInManager().ScanPlugInFolders(kKindAll);
    }
    ID_PlugIn* Decoder(const std::string& fileName) {
        for (ID_PlugIn* d : PlugInManager().GetDecoders())
            if (d->FileName() == fileName) return d;
        return nullptr;
    }
    sys::testing::TempDir tmp{"plugins"};
    std::string dir;
    std::string plugins;
};

}  // namespace plugtest
