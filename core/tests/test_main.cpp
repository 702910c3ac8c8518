// Test entry: the thread library is set up once for the whole program through
// a GoogleTest environment. Scenarios that need a library which was never
// initialised, or one that was shut down, run in a fresh child process started
// as "<this program> --core-child=<name>".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/tests/child_process.h"
#include "core/threads/thread_lib.h"

namespace {

class ThreadLibEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_NE(StartThreadLibrary(1033), 0u); }
};

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--core-child=", 13) == 0) return RunCoreChild(argv[i] + 13);
    }
    // A registry of our own for this process (child processes inherit it).
    std::string registryDir;
    if (!std::getenv("TOLVEX_REGISTRY_DIR")) {
        const char* base = std::getenv("TOLVEX_TEST_TMP");
        std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path().string();
        std::filesystem::create_directories(root);
        std::string pattern = (root / "core-registry-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            registryDir = pattern;
            setenv("TOLVEX_REGISTRY_DIR", registryDir.c_str(), 1);
        }
    }
    SetCoreTestProgram(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ThreadLibEnvironment);
    const int result = RUN_ALL_TESTS();
    if (!registryDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(registryDir, ignored);
    }
    return result;
}
