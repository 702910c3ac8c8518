// Integer values of INI-style files.
#include "platform/system/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("tolvex_profile_" + std::to_string(::getpid()) + ".ini");
        std::ofstream(path_) << "; tuning\n"
                                "[LCE]\n"
                                "MaxBrighteningFac = 4\n"
                                "maxdarkeningfac=  12abc\n"
                                "Negative=-3\n"
                                "Word=abc\n"
                                "Huge=99999999999\n"
                                "[Sigma]\n"
                                "MaxBrighteningFac=9\n"
                                "[lce]\n"
                                "Later=5\n";
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::filesystem::path path_;
};

TEST_F(ProfileTest, ValuesByCaseInsensitiveNamesWithTheirDefaults) {
    struct Case {
        const char* section;
        const char* key;
        int expected;
    } cases[] = {
        {"LCE", "MaxBrighteningFac", 4},
        {"lce", "MAXDARKENINGFAC", 12},   // leading digits only
        {"LCE", "Negative", 0},           // unsigned: a negative number reads 0
        {"LCE", "Word", 0},               // no number at all
        {"LCE", "Huge", 0x7FFFFFFF},
        {"Sigma", "MaxBrighteningFac", 9},
        {"LCE", "Missing", -7},           // the default
        {"LCE", "Later", -7},             // only the first section of a name counts
        {"Nowhere", "MaxBrighteningFac", -7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sys::GetPrivateProfileInt(c.section, c.key, -7, path_), c.expected) << c.section << "." << c.key;
    EXPECT_EQ(sys::GetPrivateProfileInt("LCE", "MaxBrighteningFac", 6, path_.string() + ".none"), 6);
}

TEST_F(ProfileTest, TuningFileIsOverridable) {
    ::setenv("TOLVEX_DEBUG_INI", path_.c_str(), 1);
    EXPECT_EQ(sys::DeveloperTuningFile(), path_);
    EXPECT_EQ(sys::GetTuningInt("LCE", "MaxBrighteningFac", 6), 4);
    ::unsetenv("TOLVEX_DEBUG_INI");
    EXPECT_EQ(sys::DeveloperTuningFile(), std::filesystem::path("/tmp/Tolvex.ini"));
}

}  // namespace
