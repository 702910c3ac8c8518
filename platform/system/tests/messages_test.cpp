#include "platform/system/messages.h"
#include "platform/system/testing/handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "platform/system/thread.h"

namespace {

using namespace sys;

using sys::testing::Handle;

std::atomic<int> g_freed{0};
void CountFree(WPARAM, LPARAM lp) {
    g_freed += static_cast<int>(lp);
}

TEST(Messages, RegisteredIdsAreSharedByNameIgnoringCase) {
    const UINT a = RegisterWindowMessage("TolvexTest_Refresh");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage("tolvextest_REFRESH"), a);
    EXPECT_NE(RegisterWindowMessage("TolvexTest_Other"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Threads racing to register the same names agree.
    std::vector<std::future<std::vector<UINT>>> results;
    for (int t = 0; t < 8; ++t) {
        results.push_back(std::async(std::launch::async, [] {
            std::vector<UINT> ids;
            for (int i = 0; i < 50; ++i) ids.push_back(RegisterWindowMessage("TolvexRace" + std::to_string(i)));
            return ids;
        }));
    }
    const auto first = results[0].get();
    EXPECT_EQ(std::set<UINT>(first.begin(), first.end()).size(), 50u);
    for (size_t t = 1; t < results.size(); ++t) EXPECT_EQ(results[t].get(), first);
}

TEST(Messages, PostedMessagesArriveInOrder) {
    QueueTarget target;
    ASSERT_TRUE(IsWindow(target.hwnd()));
    EXPECT_EQ(GetWindowThreadProcessId(target.hwnd()), GetCurrentThreadId());
    for (UINT i = 0; i < 5; ++i) ASSERT_TRUE(PostMessage(target.hwnd(), WM_APP + i, i, -static_cast<LPARAM>(i)));
    EXPECT_TRUE(target.received().empty());  // nothing runs until the queue is pumped
    EXPECT_EQ(target.Pump(), 5u);
    const auto got = target.received();
    ASSERT_EQ(got.size(), 5u);
    for (UINT i = 0; i < 5; ++i) {
        EXPECT_EQ(got[i].message, WM_APP + i);
        EXPECT_EQ(got[i].wParam, i);
        EXPECT_EQ(got[i].lParam, -static_cast<LPARAM>(i));
    }
}

TEST(Messages, DestroyedOrUnknownTargetsRefusePostsAndDropPayloads) {
    g_freed = 0;
    HWND stale;
    {
        QueueTarget target;
        stale = target.hwnd();
        ASSERT_TRUE(PostMessage(stale, WM_APP, 0, 10, &CountFree));
        ASSERT_TRUE(PostMessageOwned(stale, WM_APP + 1, 0, std::make_unique<int>(5)));
    }  // destroyed with two messages queued
    EXPECT_EQ(g_freed, 10);  // payloads freed, once
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    SetLastError(0);
    EXPECT_FALSE(PostMessage(stale, WM_APP, 0, 1, &CountFree));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(g_freed, 10);  // a refused post leaves the payload with the caller
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_EQ(SendMessage(stale, WM_APP, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x1234), WM_APP, 0, 0));
    EXPECT_FALSE(UnregisterMessageTarget(stale));

    // A new target never gets the old handle.
    QueueTarget fresh;
    EXPECT_NE(fresh.hwnd(), stale);
}

TEST(Messages, FilteredPeekCoalescesABurst) {
    QueueTarget target;
    QueueTarget other;
    const HWND h = target.hwnd();
    const UINT kinds[] = {1177, 1176, 1177, 1178, 1177};
    for (UINT k : kinds) PostMessage(h, k, 0, 0);
    PostMessage(other.hwnd(), 1177, 0, 0);
    PostThreadMessage(GetCurrentThreadId(), 1177, 0, 0);

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, h, 1177, 1177, PM_NOREMOVE));
    EXPECT_EQ(msg.message, 1177u);
    int removed = 0;
    while (PeekMessage(&msg, h, 1177, 1177, PM_REMOVE)) {
        EXPECT_EQ(msg.hwnd, h);
        ++removed;
    }
    EXPECT_EQ(removed, 3);
    ASSERT_TRUE(PeekMessage(&msg, HWND_THREAD_ONLY, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, 1177u);

    // What is left, in order: 1176 and 1178 for the target, 1177 for the other.
    PumpMessages();
    const auto got = target.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, 1176u);
    EXPECT_EQ(got[1].message, 1178u);
    ASSERT_EQ(other.received().size(), 1u);
}

TEST(Messages, QuitComesAfterWaitingMessages) {
    QueueTarget target;
    PostQuitMessage(3);
    PostMessage(target.hwnd(), WM_APP, 0, 0);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_APP);
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A thread that owns a target and pumps until WM_QUIT.
struct PumpThread {
    explicit PumpThread(QueueTarget::Handler handler) {
        Handle ready(CreateEvent(true, false));
        thread = Thread([this, handler, &ready]() -> DWORD {
            QueueTarget target(handler);
            hwnd = target.hwnd();
            SetEvent(ready);
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
            return 0;
        });
        WaitForSingleObject(ready, INFINITE);
    }
    ~PumpThread() {
        PostThreadMessage(thread.id(), WM_QUIT, 0, 0);
        thread.Wait();
    }
    Thread thread;
    HWND hwnd = nullptr;
};

TEST(Messages, SendRunsOnTheOwnerThreadAndReturnsItsResult) {
    std::atomic<DWORD> handlerThread{0};
    PumpThread owner([&](UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        handlerThread = GetCurrentThreadId();
        return msg == WM_APP ? static_cast<LRESULT>(wp * 2) : 0;
    });
    EXPECT_EQ(SendMessage(owner.hwnd, WM_APP, 21, 0), 42);
    EXPECT_EQ(handlerThread, owner.thread.id());

    // Many senders at once all get their own answer.
    std::vector<std::future<LRESULT>> answers;
    for (int i = 0; i < 8; ++i)
        answers.push_back(std::async(std::launch::async, [&, i] { return SendMessage(owner.hwnd, WM_APP, i, 0); }));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(answers[i].get(), 2 * i);
}

TEST(Messages, AWaitingSenderServesSendsToItself) {
    // The owner's handler sends back to a target of the first sender while that
    // sender is still waiting: no deadlock, the nested call runs on the sender.
    QueueTarget mine([](UINT, WPARAM wp, LPARAM) -> LRESULT { return static_cast<LRESULT>(wp) + 1; });
    const HWND back = mine.hwnd();
    PumpThread owner([&](UINT, WPARAM wp, LPARAM) -> LRESULT {
        return SendMessage(back, WM_APP, wp, 0) * 10;
    });
    EXPECT_EQ(SendMessage(owner.hwnd, WM_APP, 4, 0), 50);
    ASSERT_EQ(mine.received().size(), 1u);
    EXPECT_EQ(mine.received()[0].threadId, GetCurrentThreadId());
}

TEST(Messages, SendFailsWhenTheTargetGoesAwayUnserved) {
    Handle queued(CreateEvent(true, false));
    Handle destroy(CreateEvent(true, false));
    Handle ready(CreateEvent(true, false));
    HWND hwnd = nullptr;
    Thread owner([&]() -> DWORD {
        auto target = std::make_unique<QueueTarget>();
        hwnd = target->hwnd();
        SetMessageWakeHook([&] { SetEvent(queued); });
        SetEvent(ready);
        WaitForSingleObject(destroy, INFINITE);  // not pumping
        target.reset();
        return 0;
    });
    WaitForSingleObject(ready, INFINITE);
    auto answer = std::async(std::launch::async, [&] {
        const LRESULT r = SendMessage(hwnd, WM_APP, 0, 0);
        return std::make_pair(r, GetLastError());
    });
    ASSERT_EQ(WaitForSingleObject(queued, 10000), WAIT_OBJECT_0);  // the send is queued
    SetEvent(destroy);
    const auto [result, error] = answer.get();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
    owner.Wait();
}

TEST(Messages, ThreadMessagesReachASuspendedThreadAndDieWithIt) {
    g_freed = 0;
    std::vector<UINT> got;
    DWORD id = 0;
    Handle t(CreateThread(
        0,
        [&]() -> DWORD {
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0) {
                got.push_back(msg.message);
                if (msg.message == WM_APP + 1) break;  // leaves WM_APP + 2 unread
            }
            return 0;
        },
        CREATE_SUSPENDED, &id));
    ASSERT_TRUE(PostThreadMessage(id, WM_APP, 0, 0));  // the queue exists before the thread runs
    ASSERT_TRUE(PostThreadMessage(id, WM_APP + 1, 0, 0));
    ASSERT_TRUE(PostThreadMessage(id, WM_APP + 2, 0, 7, &CountFree));
    ResumeThread(t);
    ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(got, (std::vector<UINT>{WM_APP, WM_APP + 1}));
    EXPECT_EQ(g_freed, 7);  // the unread message's payload went with the thread

    SetLastError(0);
    EXPECT_FALSE(PostThreadMessage(id, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST(Messages, MsgWaitReturnsForObjectsAndInput) {
    Handle ev(CreateEvent(false, false));
    HANDLE hs[] = {ev};
    EXPECT_EQ(MsgWaitForMultipleObjects(1, hs, false, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    SetEvent(ev);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, hs, false, 0, QS_ALLINPUT), WAIT_OBJECT_0);

    const DWORD me = GetCurrentThreadId();
    PostThreadMessage(me, WM_NULL, 0, 0);  // makes sure this thread has a queue
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    std::thread poster([me] { PostThreadMessage(me, WM_APP, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, hs, false, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    poster.join();
    // Input already waiting counts; a mask without posted messages ignores it.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, hs, false, 0, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, hs, false, 0, QS_SENDMESSAGE), WAIT_TIMEOUT);
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, hs, true, 0, QS_ALLINPUT), WAIT_FAILED);
}

TEST(Messages, WakeHookRunsForEveryArrival) {
    std::atomic<int> wakes{0};
    QueueTarget target;
    SetMessageWakeHook([&] { ++wakes; });
    std::thread([&] {
        PostMessage(target.hwnd(), WM_APP, 0, 0);
        PostMessage(target.hwnd(), WM_APP, 0, 0);
    }).join();
    EXPECT_EQ(wakes, 2);
    SetMessageWakeHook(nullptr);
    EXPECT_EQ(PumpMessages(), 2u);
}

TEST(Messages, PumpDropsThreadMessagesAndStopsAtQuit) {
    g_freed = 0;
    QueueTarget target;
    PostThreadMessage(GetCurrentThreadId(), WM_APP, 0, 4, &CountFree);
    PostMessage(target.hwnd(), WM_APP + 1, 0, 0);
    PostQuitMessage(0);
    PostMessage(target.hwnd(), WM_APP + 2, 0, 0);
    bool quit = false;
    EXPECT_EQ(PumpMessages(&quit), 2u);
    EXPECT_EQ(g_freed, 4);  // nobody could take it
    EXPECT_TRUE(quit);      // after every posted message, even the later one
    EXPECT_EQ(target.received().size(), 2u);
    EXPECT_EQ(PumpMessages(&quit), 0u);
    EXPECT_FALSE(quit);  // taken once
}

TEST(Messages, PumpLeavesMessagesPostedDuringThePumpForTheNextOne) {
    QueueTarget* self = nullptr;
    int handled = 0;
    QueueTarget target([&](UINT, WPARAM, LPARAM) -> LRESULT {
        if (++handled < 100) PostMessage(self->hwnd(), WM_APP, 0, 0);  // re-posts itself
        return 0;
    });
    self = &target;
    PostMessage(target.hwnd(), WM_APP, 0, 0);
    EXPECT_EQ(PumpMessages(), 1u);
    EXPECT_EQ(PumpMessages(), 1u);
    EXPECT_EQ(handled, 2);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

}  // namespace
