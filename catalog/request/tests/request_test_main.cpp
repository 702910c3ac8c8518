// Test entry of the request layer: the thread library is set up once, as
// the program's start-up does, before any worker thread starts.
#include <gtest/gtest.h>

#include "core/threads/thread_lib.h"

namespace {

class ThreadLibEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_NE(StartThreadLibrary(1033), 0u); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Shut-down scenarios run in child processes; threads are about.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::AddGlobalTestEnvironment(new ThreadLibEnvironment);
    return RUN_ALL_TESTS();
}
