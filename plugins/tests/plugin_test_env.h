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

namespace plugtest {

inline std::string MakeTempDir() {
    const char* base = std::getenv("TOLVEX_TEST_TMP");
    std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(root);
    std::string pattern = (root / "plugins-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const char* made = mkdtemp(buf.data());
    return made ? std::string(made) : std::string();
}

// The registry of this test process lives in its own folder, chosen once.
inline const std::string& ProcessRegistryDir() {
    static const std::string dir = [] {
        std::string d = MakeTempDir() + "/registry";
        std::filesystem::create_directories(d);
        setenv("TOLVEX_REGISTRY_DIR", d.c_str(), 1);
        // The program folder of the tests holds no plug-ins: each test links
        // the ones it wants into its own folder.
        std::string program = MakeTempDir();
        setenv("TOLVEX_PROGRAM_DIR", program.c_str(), 1);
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
        dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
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
    std::string dir;
    std::string plugins;
};

}  // namespace plugtest
