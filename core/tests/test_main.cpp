// Test entry: the thread library is set up once for the whole program through
// a GoogleTest environment. Scenarios that need a library which was never
// initialised, or one that was shut down, run in a fresh child process started
// as "<this program> --core-child=<name>".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "core/tests/child_process.h"
#include "core/threads/thread_lib.h"
#include "platform/system/testing/temp_dir.h"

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
    std::optional<sys::testing::TempDir> registryDir;
    if (!std::getenv("TOLVEX_REGISTRY_DIR")) {
        registryDir.emplace("core-registry");
        setenv("TOLVEX_REGISTRY_DIR", registryDir->path().c_str(), 1);
    }
    SetCoreTestProgram(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ThreadLibEnvironment);
    return RUN_ALL_TESTS();
}
