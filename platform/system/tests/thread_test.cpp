#include "platform/system/thread.h"
#include "platform/system/testing/handle.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace sys;

using sys::testing::Handle;

std::string SystemName(DWORD tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string s;
    std::getline(in, s);
    return s;
}

TEST(Thread, SuspendedThreadWaitsBehindItsGate) {
    std::atomic<bool> ran{false};
    DWORD seenId = 0;
    DWORD id = 0;
    Handle t(CreateThread(
        0,
        [&]() -> DWORD {
            ran = true;
            seenId = GetCurrentThreadId();
            return 7;
        },
        CREATE_SUSPENDED, &id));
    ASSERT_NE(t.get(), nullptr);
    EXPECT_NE(id, 0u);  // known before the thread runs
    EXPECT_EQ(GetThreadId(t), id);
    EXPECT_TRUE(IsLiveThreadId(id));

    EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(ran);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    EXPECT_EQ(SuspendThread(t), 1u);  // counts like the original: now 2
    EXPECT_EQ(ResumeThread(t), 2u);
    EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(seenId, id);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(ResumeThread(t), 0u);
    EXPECT_FALSE(IsLiveThreadId(id));
}

DWORD AddOne(void* arg) {
    return *static_cast<int*>(arg) + 1;
}

TEST(Thread, PlainFunctionAndWrapper) {
    int value = 41;
    Handle t(CreateThread(0, &AddOne, &value, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 42u);

    Thread w([] { return DWORD{3}; }, CREATE_SUSPENDED);
    ASSERT_TRUE(w);
    EXPECT_EQ(w.ExitCode(), STILL_ACTIVE);
    Thread moved = std::move(w);
    EXPECT_FALSE(w);
    EXPECT_EQ(moved.Resume(), 1u);
    EXPECT_EQ(moved.Wait(), WAIT_OBJECT_0);
    EXPECT_EQ(moved.ExitCode(), 3u);
}

TEST(Thread, HandlesAreWaitableTogether) {
    Handle go(CreateEvent(true, false));
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; ++i) {
        threads.push_back(CreateThread(
            0, [&go, i]() -> DWORD { return WaitForSingleObject(go, INFINITE) == WAIT_OBJECT_0 ? i : 99; }, 0,
            nullptr));
    }
    EXPECT_EQ(WaitForMultipleObjects(4, threads.data(), true, 20), WAIT_TIMEOUT);
    SetEvent(go);
    EXPECT_EQ(WaitForMultipleObjects(4, threads.data(), true, 10000), WAIT_OBJECT_0);
    for (int i = 0; i < 4; ++i) {
        DWORD code = 0;
        GetExitCodeThread(threads[i], &code);
        EXPECT_EQ(code, static_cast<DWORD>(i));
        CloseHandle(threads[i]);
    }
}

TEST(Thread, NamesKeepTheFullTextAndCutTheSystemOne) {
    struct Case {
        std::string name;
        std::string system;
    };
    const Case cases[] = {
        {"worker", "worker"},
        {"ThumbnailLoaderThread", "ThumbnailLoader"},           // 15 bytes
        {"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84",  // 8 x U+00C4, 16 bytes
         "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"},  // never half a character
    };
    Handle release(CreateEvent(true, false));
    DWORD id = 0;
    Handle t(CreateThread(0, [&] { return WaitForSingleObject(release, INFINITE); }, 0, &id));
    for (const Case& c : cases) {
        EXPECT_TRUE(SetThreadName(t, c.name));
        EXPECT_EQ(GetThreadName(t), c.name);
        EXPECT_EQ(SystemName(id), c.system);
    }
    SetEvent(release);
    WaitForSingleObject(t, INFINITE);
    EXPECT_TRUE(SetThreadName(t, "after the end"));  // kept, nothing to rename
    EXPECT_EQ(GetThreadName(t), "after the end");
}

TEST(Thread, PriorityMapsToNiceLevels) {
    const int table[][2] = {{THREAD_PRIORITY_IDLE, 19},         {THREAD_PRIORITY_LOWEST, 10},
                            {THREAD_PRIORITY_BELOW_NORMAL, 5},  {THREAD_PRIORITY_NORMAL, 0},
                            {THREAD_PRIORITY_ABOVE_NORMAL, -5}, {THREAD_PRIORITY_HIGHEST, -10},
                            {THREAD_PRIORITY_TIME_CRITICAL, -20}};
    for (auto [priority, nice] : table) {
        EXPECT_EQ(NiceForThreadPriority(priority), nice);
        EXPECT_EQ(ThreadPriorityForNice(nice), priority);
    }

    // The tests may run under `nice`: a new thread starts at the caller's
    // level, and only a level at or below it can be set without privilege.
    errno = 0;
    const int start = ::getpriority(PRIO_PROCESS, GetCurrentThreadId());
    ASSERT_EQ(errno, 0);
    int lower = THREAD_PRIORITY_IDLE;
    for (int p : {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_LOWEST}) {
        if (NiceForThreadPriority(p) > start) {
            lower = p;
            break;
        }
    }
    Handle release(CreateEvent(true, false));
    DWORD id = 0;
    Handle t(CreateThread(0, [&] { return WaitForSingleObject(release, INFINITE); }, CREATE_SUSPENDED, &id));
    // Lowering always works and reaches the thread itself.
    ASSERT_TRUE(SetThreadPriority(t, lower));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, id), NiceForThreadPriority(lower));
    EXPECT_EQ(GetThreadPriority(t), lower);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, GetCurrentThreadId()), start);  // not the caller's

    // Raising needs the privilege: the answer must match what really happened.
    const bool raised = SetThreadPriority(t, THREAD_PRIORITY_HIGHEST);
    if (raised) {
        EXPECT_EQ(::getpriority(PRIO_PROCESS, id), -10);
        EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_HIGHEST);
    } else {
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(GetThreadPriority(t), lower);
    }

    EXPECT_FALSE(SetThreadPriority(t, 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ResumeThread(t);
    SetEvent(release);
    WaitForSingleObject(t, INFINITE);
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(Thread, RaisingPriorityWithoutPrivilegeFailsHonestly) {
    // In a child that gives up root (when it has it), so the refusal is real.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0) _exit(3);
            Handle release(CreateEvent(true, false));
            DWORD id = 0;
            Handle t(CreateThread(0, [&] { return WaitForSingleObject(release, INFINITE); }, 0, &id));
            if (!SetThreadPriority(t, THREAD_PRIORITY_LOWEST)) _exit(4);
            if (SetThreadPriority(t, THREAD_PRIORITY_ABOVE_NORMAL)) _exit(5);  // claimed success
            if (GetLastError() != ERROR_ACCESS_DENIED) _exit(6);
            if (::getpriority(PRIO_PROCESS, id) != 10) _exit(7);
            if (GetThreadPriority(t) != THREAD_PRIORITY_LOWEST) _exit(8);
            SetEvent(release);
            WaitForSingleObject(t, INFINITE);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Thread, SuspendTakesEffectAtTheNextWait) {
    Handle tick(CreateEvent(false, false));
    Handle ticked(CreateEvent(false, false));
    Handle t(CreateThread(
        0,
        [&]() -> DWORD {
            for (int i = 0; i < 2; ++i) {
                if (WaitForSingleObject(tick, INFINITE) != WAIT_OBJECT_0) return 1;
                SetEvent(ticked);
            }
            return 0;
        },
        0, nullptr));
    SetEvent(tick);
    ASSERT_EQ(WaitForSingleObject(ticked, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(SuspendThread(t), 0u);
    SetEvent(tick);
    EXPECT_EQ(WaitForSingleObject(ticked, 50), WAIT_TIMEOUT);  // held at its wait
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(ticked, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
}

TEST(Thread, TerminateSignalsTheHandleAndFailsTheThreadsWaits) {
    Handle never(CreateEvent(true, false));
    std::promise<std::pair<DWORD, DWORD>> waitResult;
    Handle t(CreateThread(
        0,
        [&]() -> DWORD {
            const DWORD r = WaitForSingleObject(never, INFINITE);
            const DWORD error = GetLastError();
            const DWORD again = WaitForSingleObject(never, INFINITE);  // later waits fail at once
            waitResult.set_value({r, again == WAIT_FAILED ? error : 0});
            return 5;
        },
        0, nullptr));
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateThread(t, 77));
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
    const auto [r, error] = waitResult.get_future().get();
    EXPECT_EQ(r, WAIT_FAILED);
    EXPECT_EQ(error, ERROR_OPERATION_ABORTED);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 77u);  // the function's own 5 does not replace it

    // A thread terminated behind its start gate never runs.
    std::atomic<bool> ran{false};
    DWORD id = 0;
    Handle s(CreateThread(0, [&]() -> DWORD { ran = true; return 0; }, CREATE_SUSPENDED, &id));
    EXPECT_TRUE(TerminateThread(s, 9));
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    for (int i = 0; i < 1000 && IsLiveThreadId(id); ++i) Sleep(1);
    EXPECT_FALSE(IsLiveThreadId(id));
    EXPECT_FALSE(ran);
    GetExitCodeThread(s, &code);
    EXPECT_EQ(code, 9u);
}

TEST(Thread, BadHandles) {
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    Handle ev(CreateEvent(true, true));
    EXPECT_FALSE(GetExitCodeThread(ev, &code));
    EXPECT_EQ(ResumeThread(ev), static_cast<DWORD>(-1));
    EXPECT_EQ(GetThreadId(ev), 0u);
    EXPECT_FALSE(TerminateThread(ev, 0));
    EXPECT_EQ(CreateThread(0, static_cast<ThreadProc>(nullptr), nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(CloseHandle(GetCurrentThread()));
    EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
}

TEST(Thread, ForkedChildHasItsOwnThreadId) {
    const DWORD parent = GetCurrentThreadId();  // cached in the parent
    const pid_t pid = ::fork();
    if (pid == 0) _exit(GetCurrentThreadId() == static_cast<DWORD>(::getpid()) ? 0 : 1);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(GetCurrentThreadId(), parent);
}

TEST(Thread, MutexLeftOwnedByAnEndedThreadIsAbandoned) {
    UniqueHandle m(CreateMutex(false));
    UniqueHandle other(CreateEvent(true, true));
    Thread t([&]() -> DWORD { return WaitForSingleObject(m.get(), 0); });  // takes it and ends
    ASSERT_EQ(t.Wait(), WAIT_OBJECT_0);
    ASSERT_EQ(t.ExitCode(), WAIT_OBJECT_0);
    HANDLE both[] = {other.get(), m.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, both, true, 0), WAIT_ABANDONED + 1);
    EXPECT_TRUE(ReleaseMutex(m.get()));  // now owned normally
    EXPECT_EQ(WaitForSingleObject(m.get(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m.get()));
}

}  // namespace
