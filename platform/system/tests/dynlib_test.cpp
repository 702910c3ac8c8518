#include "platform/system/dynlib.h"
#include "platform/system/testing/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace sys;
namespace fs = std::filesystem;

TEST(Dynlib, LoadsLooksUpAndNamesALibrary) {
    HMODULE m = LoadLibrary("libm.so.6");
    ASSERT_NE(m, nullptr) << GetLastDlError();
    auto cosine = GetProcAddressAs<double (*)(double)>(m, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);

    const fs::path file = GetModuleFileName(m);
    EXPECT_EQ(file.filename(), "libm.so.6");
    EXPECT_TRUE(fs::exists(file)) << file;

    EXPECT_EQ(GetModuleHandle("libm.so.6"), m);  // already loaded: same module
    EXPECT_EQ(GetModuleHandle("libtolvex-never-loaded.so"), nullptr);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Dynlib, ProgramItself) {
    const fs::path self = GetModuleFileName(nullptr);
    EXPECT_EQ(self, fs::read_symlink("/proc/self/exe"));
    EXPECT_NE(GetModuleHandle({}), nullptr);
    EXPECT_EQ(GetModuleFileName(GetModuleHandle({})), self);
}

TEST(Dynlib, FailuresKeepTheLoaderText) {
    sys::testing::TempDir dir("dynlib");
    const fs::path notElf = dir / "plugin.apl";
    std::ofstream(notElf) << "this is not a shared object\n";

    struct Case {
        const char* what;
        fs::path path;
        DWORD error;
    };
    const Case cases[] = {
        {"missing file", dir / "missing.apl", ERROR_MOD_NOT_FOUND},
        {"missing library name", "libtolvex-does-not-exist.so", ERROR_MOD_NOT_FOUND},
        {"not an ELF file", notElf, ERROR_BAD_FORMAT},
        {"empty path", "", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibrary(c.path), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_FALSE(GetLastDlError().empty()) << c.what;
    }

    HMODULE m = LoadLibrary("libm.so.6");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(GetLastDlError().empty());
    EXPECT_EQ(GetProcAddress(m, "tolvex_no_such_symbol"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_NE(GetLastDlError().find("tolvex_no_such_symbol"), std::string::npos) << GetLastDlError();
    EXPECT_EQ(GetProcAddress(nullptr, "cos"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    FreeLibrary(m);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace
