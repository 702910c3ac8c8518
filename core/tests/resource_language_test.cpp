// Choosing and finding the resource library of a language, and the file
// caches handed out per path.
#include <gtest/gtest.h>

#include <fstream>

#include "core/registry/registry_key.h"
#include "core/util/resource_language.h"
#include "platform/system/testing/temp_dir.h"

namespace {

class ResourceLanguageTest : public ::testing::Test {
protected:
    sys::testing::TempDir home{"reslang"};
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()},
                                {"TOLVEX_HKLM_WRITABLE", "1"}};
    const std::string program = "/opt/tolvex/bin/tolvex";

    void SetUp() override {
        std::filesystem::create_directories(home / "res/strings");
        std::ofstream(home / "res/strings/1033.tsv") << "1\tx\n";
    }
    void Store(const std::string& value) {
        CRegistryKey key(sys::HKEY_LOCAL_MACHINE, "SOFTWARE\\QEL Systems\\ResourceLangID");
        key.SetString(program.c_str(), value);
    }
};

TEST_F(ResourceLanguageTest, TheStoredLanguageChoosesTheLibrary) {
    struct Case {
        const char* stored;  // nullptr: no value
        bool result;
        int loaded;               // the language handed to the loaded call-back, -1 none
        const char* failedTable;  // the failure call-back's library, nullptr none
        std::uint16_t language;
    };
    const Case cases[] = {
        {nullptr, true, 1033, nullptr, 1033},
        {"1031", false, -1, "1031.tsv", 1031},
        {"letters", false, -1, nullptr, 0},
        {"70000", false, -1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        if (c.stored) Store(c.stored);
        int loaded = -1;
        std::string failed;
        std::uint16_t language = 99;
        const bool result = LoadResourceLanguageLibrary(
            program, home / "res", [&](std::uint16_t id) { loaded = id; }, [&](const std::string& p) { failed = p; },
            &language);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(language, c.language);
        if (c.failedTable) {
            EXPECT_EQ(failed, (home / "res/strings" / c.failedTable).string());
        } else {
            EXPECT_EQ(failed, "");
        }
    }
}

TEST_F(ResourceLanguageTest, OneCachePerPath) {
    CFileToTempFileManager manager(home / "tmp");
    EXPECT_EQ(manager.FindCache("a.jpg"), nullptr);
    auto a = manager.GetOrCreateCache("a.jpg");
    EXPECT_EQ(manager.GetOrCreateCache("a.jpg"), a);
    EXPECT_EQ(manager.FindCache("a.jpg"), a);
    EXPECT_NE(manager.GetOrCreateCache("b.jpg"), a);
    EXPECT_EQ(a->GetPath(), home / "tmp/a.jpg");
}

}  // namespace
