// Reading integers from an initialisation file.
#include "platform/system/profile_ini.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

TEST(ProfileIni, ReadsKeysOfTheirSection) {
    const auto path = std::filesystem::temp_directory_path() / ("tolvex_ini_" + std::to_string(getpid()) + ".ini");
    {
        std::ofstream out(path);
        out << "; developer switches\n[Other]\nDebug=7\n"
               "[ LocalLevels ]\n  debug = 2 \nIterDivFac=-3x\nEmpty=\nText=abc\n[LCE]\nMaxBrighteningFac=9\n";
    }
    struct Case {
        const char *section, *key;
        int expect;
    } cases[] = {
        {"LocalLevels", "Debug", 2},  // names ignore case and blanks
        {"locallevels", "IterDivFac", -3},
        {"LocalLevels", "Empty", 0},  // no digits: 0, not the default
        {"LocalLevels", "Text", 0},
        {"LocalLevels", "Missing", 42},
        {"Other", "Debug", 7},
        {"LCE", "MaxBrighteningFac", 9},
        {"Nowhere", "Debug", 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sys::GetPrivateProfileInt(c.section, c.key, 42, path), c.expect) << c.section << "." << c.key;
    std::filesystem::remove(path);
    EXPECT_EQ(sys::GetPrivateProfileInt("LocalLevels", "Debug", 5, path), 5);  // no file
}

}  // namespace
