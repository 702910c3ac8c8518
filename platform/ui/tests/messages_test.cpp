// Posted queue order and filtering, payload ownership, stale handles, timers
// and sends from other threads, without a display.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace {

using namespace ui;

struct Recorder : MessageSink {
    std::vector<std::pair<UINT, WPARAM>> got;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM) override {
        got.emplace_back(msg, wp);
        return static_cast<LRESULT>(wp * 10);
    }
};

struct Handle {
    Recorder sink;
    HWND h = RegisterHandle(&sink);
    ~Handle() { UnregisterHandle(h); }
};

struct Payload {
    static inline int alive = 0;
    Payload() { ++alive; }
    ~Payload() { --alive; }
};

TEST(PostedQueue, KeepsOrderAcrossWindowsAndFiltersByWindowAndRange) {
    Handle a, b;
    ui::PostMessage(a.h, sys::WM_USER + 1, 1);
    ui::PostMessage(b.h, sys::WM_USER + 2, 2);
    ui::PostMessage(a.h, sys::WM_APP + 5, 3);
    ui::PostMessage(a.h, sys::WM_USER + 3, 4);

    MSG m;
    // Range filter skips the earlier message outside it.
    ASSERT_TRUE(PeekMessage(&m, a.h, sys::WM_APP, sys::WM_APP + 10, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    // Window filter.
    ASSERT_TRUE(PeekMessage(&m, b.h, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(PeekMessage(&m, b.h, sys::WM_APP, sys::WM_APP, PM_REMOVE));

    EXPECT_EQ(PumpPendingMessages(), 3);
    ASSERT_EQ(a.sink.got.size(), 2u);
    EXPECT_EQ(a.sink.got[0].second, 1u);
    EXPECT_EQ(a.sink.got[1].second, 4u);
    ASSERT_EQ(b.sink.got.size(), 1u);
}

TEST(PostedQueue, PayloadsAreFreedExactlyOnceOnEveryDropPath) {
    Payload::alive = 0;
    {
        // Stale handle: refused, deleter runs at once.
        Handle gone;
        HWND stale = gone.h;
        UnregisterHandle(gone.h);
        EXPECT_FALSE(IsWindow(stale));
        EXPECT_FALSE(ui::PostMessage(stale, sys::WM_USER, 0, reinterpret_cast<LPARAM>(new Payload), DeletePayload<Payload>));
        EXPECT_EQ(Payload::alive, 0);
        EXPECT_EQ(ui::SendMessage(stale, sys::WM_USER, 7, 0), 0);
        EXPECT_FALSE(SetTimer(stale, 1, 10));
    }
    {
        // Window destroyed with messages queued.
        auto* h = new Handle;
        ui::PostMessage(h->h, sys::WM_USER, 0, reinterpret_cast<LPARAM>(new Payload), DeletePayload<Payload>);
        ui::PostMessage(h->h, sys::WM_USER, 0, reinterpret_cast<LPARAM>(new Payload), DeletePayload<Payload>);
        EXPECT_EQ(Payload::alive, 2);
        delete h;
        EXPECT_EQ(Payload::alive, 0);
        MSG m;
        EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    }
    {
        // Coalescing removal hands the payloads to the remover.
        Handle h;
        for (int i = 0; i < 3; ++i)
            ui::PostMessage(h.h, sys::WM_USER + 9, 0, reinterpret_cast<LPARAM>(new Payload), DeletePayload<Payload>);
        ui::PostMessage(h.h, sys::WM_USER + 1, 0);
        MSG m;
        ASSERT_TRUE(PeekMessage(&m, h.h, sys::WM_USER + 9, sys::WM_USER + 9, PM_REMOVE));
        delete reinterpret_cast<Payload*>(m.lParam);  // taken out: ours now
        EXPECT_EQ(RemovePendingMessages(h.h, sys::WM_USER + 9, DeletePayload<Payload>), 2);
        EXPECT_EQ(Payload::alive, 0);
        EXPECT_EQ(RemovePendingMessages(h.h, sys::WM_USER + 9, DeletePayload<Payload>), 0);
        EXPECT_EQ(PumpPendingMessages(), 1);  // the other message stayed
    }
    {
        // A delivered payload belongs to the receiver: no deleter call.
        struct Taker : MessageSink {
            LRESULT HandleMessage(UINT, WPARAM, LPARAM lp) override {
                delete reinterpret_cast<Payload*>(lp);
                return 0;
            }
        } taker;
        HWND h = RegisterHandle(&taker);
        ui::PostMessage(h, sys::WM_USER, 0, reinterpret_cast<LPARAM>(new Payload), DeletePayload<Payload>);
        PumpPendingMessages();
        EXPECT_EQ(Payload::alive, 0);
        UnregisterHandle(h);
    }
}

TEST(PostedQueue, HandlesAreNeverReused) {
    Recorder r;
    HWND first = RegisterHandle(&r);
    UnregisterHandle(first);
    HWND second = RegisterHandle(&r);
    EXPECT_NE(first, second);
    EXPECT_FALSE(ui::IsWindow(first));
    UnregisterHandle(second);
}

TEST(RegisteredMessages, SameNameSameNumberInTheRegisteredRange) {
    const UINT a = RegisterWindowMessage("tolvex.test.alpha");
    const UINT b = RegisterWindowMessage("tolvex.test.beta");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage("tolvex.test.alpha"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST(Timers, FireById_ReplaceOnReset_StopOnKill_OnlyWhenNothingPostedMatches) {
    std::uint64_t now = 1000;
    SetClockForTesting([&] { return now; });
    Handle h;
    SetTimer(h.h, 20, 100);
    SetTimer(h.h, 7, 50);
    EXPECT_EQ(NextTimerDelay(), 50);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, h.h, 0, 0, PM_REMOVE));
    now = 1060;
    ui::PostMessage(h.h, sys::WM_USER);
    ASSERT_TRUE(PeekMessage(&m, h.h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, sys::WM_USER);  // posted first
    ASSERT_TRUE(PeekMessage(&m, h.h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, sys::WM_TIMER);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekMessage(&m, h.h, 0, 0, PM_REMOVE));  // rescheduled, not repeated
    now = 1200;
    ASSERT_TRUE(PeekMessage(&m, h.h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 20u);  // earliest due first
    // Setting an existing id restarts it.
    SetTimer(h.h, 7, 500);
    ASSERT_TRUE(KillTimer(h.h, 20));
    EXPECT_FALSE(KillTimer(h.h, 20));
    now = 1600;
    EXPECT_FALSE(PeekMessage(&m, h.h, 0, 0, PM_REMOVE));
    now = 1700;
    ASSERT_TRUE(PeekMessage(&m, h.h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u);
    UnregisterHandle(h.h);
    EXPECT_EQ(NextTimerDelay(), -1);
    SetClockForTesting(nullptr);
}

TEST(CrossThread, PostsFromWorkersArriveInOrderAndSendsAreServedByTheOwner) {
    struct Owner : MessageSink {
        std::thread::id seen;
        std::vector<WPARAM> posted;
        LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM) override {
            if (msg == sys::WM_USER) posted.push_back(wp);
            seen = std::this_thread::get_id();
            return static_cast<LRESULT>(wp + 1);
        }
    } owner;
    HWND h = RegisterHandle(&owner);
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (WPARAM i = 0; i < 100; ++i) ui::PostMessage(h, sys::WM_USER, i);
        answer = ui::SendMessage(h, sys::WM_APP, 41, 0);  // blocks until the owner serves it
        finished = true;
    });
    ASSERT_TRUE(PumpingWait([&] { return finished.load(); }, std::chrono::seconds(20)));
    worker.join();
    PumpPendingMessages();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(owner.seen, std::this_thread::get_id());
    ASSERT_EQ(owner.posted.size(), 100u);
    for (WPARAM i = 0; i < 100; ++i) EXPECT_EQ(owner.posted[i], i);
    UnregisterHandle(h);
}

TEST(CrossThread, SendToAWindowDestroyedWhileWaitingReturnsZero) {
    Recorder r;
    HWND h = RegisterHandle(&r);
    std::atomic<bool> queued{false};
    LRESULT got = 99;
    std::thread w([&] {
        queued = true;
        got = ui::SendMessage(h, sys::WM_USER, 3, 0);
    });
    while (!queued) std::this_thread::yield();
    // Nobody pumps; destroying the window completes the waiting send with 0
    // (a send that arrives after it finds a stale handle: 0 as well).
    UnregisterHandle(h);
    w.join();
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(r.got.empty());
}

TEST(CrossThread, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    Recorder mine;
    HWND hMine = RegisterHandle(&mine);
    std::atomic<HWND> hTheirs{nullptr};
    std::atomic<bool> done{false};
    LRESULT theirAnswer = 0;
    std::thread t([&] {
        struct Back : MessageSink {
            HWND target;
            LRESULT HandleMessage(UINT, WPARAM wp, LPARAM) override { return ui::SendMessage(target, sys::WM_USER, wp + 1, 0); }
        } back;
        back.target = hMine;
        hTheirs = RegisterHandle(&back);
        PumpingWait([&] { return done.load(); }, std::chrono::seconds(20));
        UnregisterHandle(hTheirs);
    });
    while (!hTheirs) std::this_thread::yield();
    theirAnswer = ui::SendMessage(hTheirs, sys::WM_USER, 1, 0);  // they send back to us while we wait
    done = true;
    t.join();
    EXPECT_EQ(theirAnswer, 20);
    UnregisterHandle(hMine);
}

}  // namespace
