#include "platform/system/sync.h"
#include "platform/system/testing/handle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/system/thread.h"

namespace {

using namespace sys;

// Closes a handle at scope end.
using sys::testing::Handle;

TEST(SyncEvent, ResetModes) {
    struct Case {
        bool manual;
        bool initial;
        DWORD first;
        DWORD second;
    };
    const Case cases[] = {
        {false, true, WAIT_OBJECT_0, WAIT_TIMEOUT},   // auto-reset: one wait takes it
        {true, true, WAIT_OBJECT_0, WAIT_OBJECT_0},   // manual: stays set
        {false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {true, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "manual " << c.manual << " initial " << c.initial);
        Handle ev(CreateEvent(c.manual, c.initial));
        ASSERT_NE(ev.get(), nullptr);
        EXPECT_EQ(WaitForSingleObject(ev, 0), c.first);
        EXPECT_EQ(WaitForSingleObject(ev, 0), c.second);
        ASSERT_TRUE(SetEvent(ev));
        EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
        ASSERT_TRUE(ResetEvent(ev));
        EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    }
}

TEST(SyncEvent, WakesAWaiterOnAnotherThread) {
    Handle ev(CreateEvent(false, false));
    Handle done(CreateEvent(true, false));
    DWORD result = 0;
    std::thread waiter([&] {
        result = WaitForSingleObject(ev, INFINITE);
        SetEvent(done);
    });
    EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_TIMEOUT);
    SetEvent(ev);
    EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);  // the waiter consumed the auto-reset event
}

TEST(SyncEvent, TimeoutWaitsAtLeastTheTime) {
    Handle ev(CreateEvent(true, false));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(ev, 30), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(SyncSemaphore, CountsUpToItsMaximum) {
    Handle sem(CreateSemaphore(1, 3));
    ASSERT_NE(sem.get(), nullptr);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(sem, 2, &previous));
    EXPECT_EQ(previous, 1);

    // Beyond the maximum: fails, count unchanged.
    SetLastError(0);
    previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(previous, -1);

    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0) << i;
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);

    EXPECT_FALSE(ReleaseSemaphore(sem, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ReleaseSemaphore(sem, 4, nullptr));  // larger than the maximum at once
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_TRUE(ReleaseSemaphore(sem, 3, &previous));
    EXPECT_EQ(previous, 0);
}

TEST(SyncSemaphore, RejectsInconsistentCounts) {
    const std::pair<LONG, LONG> bad[] = {{0, 0}, {-1, 5}, {6, 5}, {0, -1}};
    for (auto [initial, maximum] : bad) {
        SetLastError(0);
        EXPECT_EQ(CreateSemaphore(initial, maximum), nullptr) << initial << "/" << maximum;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(SyncMutex, RecursiveOwnershipAndRelease) {
    Handle m(CreateMutex(true));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the owner again: depth 2

    DWORD otherWait = 0;
    bool otherRelease = true;
    DWORD otherError = 0;
    std::thread([&] {
        otherWait = WaitForSingleObject(m, 0);
        otherRelease = ReleaseMutex(m);
        otherError = GetLastError();
    }).join();
    EXPECT_EQ(otherWait, WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherError, ERROR_NOT_OWNER);

    EXPECT_TRUE(ReleaseMutex(m));
    std::thread([&] { otherWait = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(otherWait, WAIT_TIMEOUT);  // still held once
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));  // not held any more
    std::thread([&] {
        otherWait = WaitForSingleObject(m, 0);
        ReleaseMutex(m);
    }).join();
    EXPECT_EQ(otherWait, WAIT_OBJECT_0);
}

TEST(SyncWaitMultiple, AnyReturnsTheFirstSignalled) {
    Handle a(CreateEvent(true, false)), b(CreateEvent(true, true)), c(CreateEvent(true, true));
    HANDLE hs[] = {a, b, c};
    EXPECT_EQ(WaitForMultipleObjects(3, hs, false, 0), WAIT_OBJECT_0 + 1);

    Handle x(CreateEvent(false, false)), y(CreateEvent(false, false));
    HANDLE xy[] = {x, y};
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForMultipleObjects(2, xy, false, INFINITE); });
    SetEvent(y);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(y, 0), WAIT_TIMEOUT);  // consumed by the waiter
}

TEST(SyncWaitMultiple, AllTakesEverythingOrNothing) {
    Handle a(CreateEvent(false, true)), b(CreateEvent(false, false));
    Handle sem(CreateSemaphore(1, 1));
    HANDLE hs[] = {a, b, sem};
    EXPECT_EQ(WaitForMultipleObjects(3, hs, true, 0), WAIT_TIMEOUT);
    // Nothing was taken by the failed wait.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    SetEvent(a);
    ReleaseSemaphore(sem, 1, nullptr);

    DWORD result = 0;
    std::thread waiter([&] { result = WaitForMultipleObjects(3, hs, true, INFINITE); });
    SetEvent(b);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    for (HANDLE h : hs) EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);  // all three taken
}

TEST(SyncWaitMultiple, BadArguments) {
    Handle a(CreateEvent(true, true));
    HANDLE closed = CreateEvent(true, true);
    ASSERT_TRUE(CloseHandle(closed));
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, a.get());
    HANDLE dup[] = {a, a};
    HANDLE withClosed[] = {a, closed};
    struct Case {
        const char* what;
        DWORD count;
        const HANDLE* handles;
        bool waitAll;
        DWORD error;
    };
    const Case cases[] = {
        {"no handles", 0, dup, false, ERROR_INVALID_PARAMETER},
        {"too many", static_cast<DWORD>(many.size()), many.data(), false, ERROR_INVALID_PARAMETER},
        {"one object twice, wait all", 2, dup, true, ERROR_INVALID_PARAMETER},
        {"closed handle", 2, withClosed, false, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(WaitForMultipleObjects(2, dup, false, 0), WAIT_OBJECT_0);  // fine when waiting for any
}

TEST(SyncHandles, ClosedOrUnknownHandlesFail) {
    HANDLE ev = CreateEvent(true, true);
    EXPECT_TRUE(CloseHandle(ev));
    EXPECT_FALSE(CloseHandle(ev));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(nullptr));
    int notAHandle = 0;
    EXPECT_FALSE(SetEvent(&notAHandle));

    // The wrong kind of object.
    Handle sem(CreateSemaphore(1, 1));
    EXPECT_FALSE(SetEvent(sem));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    Handle e(CreateEvent(false, false));
    EXPECT_FALSE(ReleaseSemaphore(e, 1, nullptr));
    EXPECT_FALSE(ReleaseMutex(e));
}

TEST(SyncFds, EventsAndDescriptorsInOneWait) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Handle ev(CreateEvent(false, false));
    HANDLE hs[] = {ev};
    pollfd pfd{fds[0], POLLIN, 0};

    EXPECT_EQ(WaitForObjectsAndFds(1, hs, 1, &pfd, 0), WAIT_TIMEOUT);

    // A descriptor made ready by another thread wakes the wait.
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForObjectsAndFds(1, hs, 1, &pfd, INFINITE); });
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(pfd.revents & POLLIN);

    // With both ready the object comes first and is taken; the descriptor stays ready.
    SetEvent(ev);
    EXPECT_EQ(WaitForObjectsAndFds(1, hs, 1, &pfd, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForObjectsAndFds(1, hs, 1, &pfd, 0), WAIT_OBJECT_0 + 1);

    // An event set by another thread wakes a wait that also watches a descriptor.
    char c;
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    std::thread setter([&] { SetEvent(ev); });
    EXPECT_EQ(WaitForObjectsAndFds(1, hs, 1, &pfd, INFINITE), WAIT_OBJECT_0);
    setter.join();

    // Descriptors only.
    EXPECT_EQ(WaitForObjectsAndFds(0, nullptr, 1, &pfd, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForObjectsAndFds(0, nullptr, 0, nullptr, 0), WAIT_FAILED);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(SyncCriticalSection, RecursiveAndExclusive) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));  // recursive on the owner
    bool other = true;
    std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(other);
    LeaveCriticalSection(&cs);
    std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(other);  // still held once
    LeaveCriticalSection(&cs);
    std::thread([&] {
        other = TryEnterCriticalSection(&cs);
        if (other) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(other);
    DeleteCriticalSection(&cs);
}

TEST(SyncInterlocked, ReturnValues) {
    LONG l = 5;
    EXPECT_EQ(InterlockedIncrement(&l), 6);
    EXPECT_EQ(InterlockedDecrement(&l), 5);
    EXPECT_EQ(InterlockedExchange(&l, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&l, 3), 9);
    EXPECT_EQ(l, 12);
    EXPECT_EQ(InterlockedCompareExchange(&l, 1, 7), 12);  // no match: unchanged
    EXPECT_EQ(l, 12);
    EXPECT_EQ(InterlockedCompareExchange(&l, 1, 12), 12);
    EXPECT_EQ(l, 1);

    LONGLONG big = 0x100000000LL;
    EXPECT_EQ(InterlockedIncrement64(&big), 0x100000001LL);
    EXPECT_EQ(InterlockedCompareExchange64(&big, 3, 0x100000001LL), 0x100000001LL);
    EXPECT_EQ(big, 3);

    volatile LONG vl = 0;
    EXPECT_EQ(InterlockedIncrement(&vl), 1);

    int a = 1, b = 2;
    int* p = &a;
    EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b);  // no match
    EXPECT_EQ(p, &b);
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
    EXPECT_EQ(p, &a);
}

TEST(SyncInterlocked, NoLostUpdatesUnderContention) {
    LONG counter = 0;
    LONGLONG total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                InterlockedIncrement(&counter);
                InterlockedExchangeAdd64(&total, 3);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8 * 20000);
    EXPECT_EQ(total, 3LL * 8 * 20000);
}

}  // namespace

namespace {

TEST(SyncClasses, OwningWrappersCloseTheirHandles) {
    HANDLE raw;
    {
        sys::Event ev(false, false);
        raw = ev.get();
        EXPECT_EQ(ev.Wait(0), sys::WAIT_TIMEOUT);
        EXPECT_TRUE(ev.Set());
        EXPECT_EQ(ev.Wait(0), sys::WAIT_OBJECT_0);

        sys::Event moved = std::move(ev);
        EXPECT_FALSE(ev);
        EXPECT_EQ(moved.get(), raw);
    }
    EXPECT_FALSE(sys::CloseHandle(raw));  // closed exactly once, by the wrapper

    sys::Semaphore sem(0, 1);
    EXPECT_TRUE(sem.Release());
    EXPECT_FALSE(sem.Release());
    EXPECT_EQ(sem.Wait(0), sys::WAIT_OBJECT_0);

    sys::Mutex m(true);
    EXPECT_TRUE(m.Release());
    EXPECT_FALSE(m.Release());
}

}  // namespace
