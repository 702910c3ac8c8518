#include "platform/system/faultguard.h"
#include "platform/system/testing/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/thread.h"

namespace {

using namespace sys;

// Opaque to the optimiser, so the faults really happen at run time.
int* volatile g_null = nullptr;
volatile int g_zero = 0;
volatile int g_sink = 0;
volatile bool g_stopRecursion = false;

void WriteNull() { *g_null = 42; }
void DivideByZero() { g_sink = 100 / g_zero; }
void Trap() { __builtin_trap(); }

void ReadProtectedPage() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    volatile int v = *static_cast<volatile int*>(page);
    (void)v;
}

// Touching a mapping past the end of its file raises SIGBUS.
void ReadPastEndOfFile() {
    const std::filesystem::path base = sys::testing::TestTempRoot();
    std::filesystem::create_directories(base);
    std::string name = (base / "faultguard-XXXXXX").string();
    const int fd = mkstemp(name.data());
    unlink(name.c_str());
    void* map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);  // the file is empty
    close(fd);
    volatile char c = *static_cast<volatile char*>(map);
    (void)c;
}

int Recurse(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (g_stopRecursion) return pad[0];
    return Recurse(depth + 1) + pad[0];
}

TEST(FaultGuard, FaultsBecomeExceptionCodes) {
    struct Case {
        const char* what;
        void (*fn)();
        DWORD code;
        int signal;
    };
    const Case cases[] = {
        {"null write", &WriteNull, EXCEPTION_ACCESS_VIOLATION, SIGSEGV},
        {"protected page", &ReadProtectedPage, EXCEPTION_ACCESS_VIOLATION, SIGSEGV},
        {"integer divide by zero", &DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, SIGFPE},
        {"illegal instruction", &Trap, EXCEPTION_ILLEGAL_INSTRUCTION, SIGILL},
        {"mapping past end of file", &ReadPastEndOfFile, EXCEPTION_IN_PAGE_ERROR, SIGBUS},
    };
    for (const Case& c : cases) {
        FaultInfo info;
        EXPECT_EQ(RunGuarded(c.fn, &info), c.code) << c.what;
        EXPECT_EQ(info.code, c.code) << c.what;
        EXPECT_EQ(info.signal, c.signal) << c.what;
        EXPECT_FALSE(InFaultGuard());
    }
    FaultInfo info;
    EXPECT_EQ(RunGuarded(&WriteNull, &info), EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(info.address, nullptr);

    // A clean call returns 0 and runs to its end.
    int result = 0;
    EXPECT_EQ(GuardedCall([&](int a, int b) { result = a + b; }, 2, 3), 0u);
    EXPECT_EQ(result, 5);
}

TEST(FaultGuard, NestedGuardsCatchAtTheInnermost) {
    int afterInner = 0;
    DWORD inner = 0;
    const DWORD outer = RunGuarded([&] {
        inner = RunGuarded(&WriteNull);
        afterInner = 1;
        EXPECT_TRUE(InFaultGuard());  // the outer guard is still there
    });
    EXPECT_EQ(inner, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(afterInner, 1);
    EXPECT_EQ(outer, 0u);

    // A fault after the inner guard returned goes to the outer one.
    const DWORD second = RunGuarded([] {
        RunGuarded([] {});
        DivideByZero();
    });
    EXPECT_EQ(second, EXCEPTION_INT_DIVIDE_BY_ZERO);
}

TEST(FaultGuard, ManyThreadsFaultAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kFaults = 200;
    std::atomic<int> caught{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFaults; ++i) {
                const DWORD code = (i + t) % 2 ? RunGuarded(&WriteNull) : RunGuarded(&DivideByZero);
                if (code == ((i + t) % 2 ? EXCEPTION_ACCESS_VIOLATION : EXCEPTION_INT_DIVIDE_BY_ZERO)) ++caught;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(caught, kThreads * kFaults);
}

TEST(FaultGuard, StackOverflowIsCaughtOnTheAlternateStack) {
    DWORD first = 0, second = 0;
    Thread t(
        [&]() -> DWORD {
            first = RunGuarded([] { Recurse(0); });
            // The stack is usable again: a second overflow is caught the same way.
            second = RunGuarded([] { Recurse(0); });
            return 0;
        },
        0, 256 * 1024);
    t.Wait();
    EXPECT_EQ(first, EXCEPTION_STACK_OVERFLOW);
    EXPECT_EQ(second, EXCEPTION_STACK_OVERFLOW);
    // An ordinary bad pointer is still an access violation.
    EXPECT_EQ(RunGuarded(&WriteNull), EXCEPTION_ACCESS_VIOLATION);
}

TEST(FaultGuard, ExceptionsPassThroughAndLeaveNoGuardBehind) {
    EXPECT_THROW(RunGuarded([] { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_FALSE(InFaultGuard());
}

TEST(FaultGuardDeathTest, FaultOutsideAGuardStillCrashes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunGuarded([] {});  // the handlers are installed
            WriteNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT(
        {
            InstallFaultGuard();
            DivideByZero();
        },
        ::testing::KilledBySignal(SIGFPE), "");
}

void ExitFromPreviousHandler(int) { _exit(42); }

TEST(FaultGuardDeathTest, FaultOutsideAGuardGoesToThePreviousHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signal(SIGSEGV, &ExitFromPreviousHandler);
            EXPECT_EQ(RunGuarded(&WriteNull), EXCEPTION_ACCESS_VIOLATION);  // a guard still wins
            WriteNull();
        },
        ::testing::ExitedWithCode(42), "");
}

}  // namespace
