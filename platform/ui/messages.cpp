#include "platform/ui/messages.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/system/thread.h"

namespace ui {
namespace {

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    std::uint64_t due;
};

// Timers and the wake hook of one thread (only that thread touches them).
struct ThreadState {
    std::vector<Timer> timers;
    std::shared_ptr<std::function<void()>> wake;
};

ThreadState& Mine() {
    thread_local ThreadState s;
    return s;
}

std::mutex& ClockMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::function<std::uint64_t()>& Clock() {
    static auto* c = new std::function<std::uint64_t()>;
    return *c;
}

bool OwnedByMe(HWND hwnd) {
    const sys::DWORD owner = sys::GetWindowThreadProcessId(hwnd);
    return owner != 0 && owner == sys::GetCurrentThreadId();
}

bool InRange(UINT msg, UINT first, UINT last) { return (first == 0 && last == 0) || (msg >= first && msg <= last); }

void WakeMine() {
    auto hook = Mine().wake;
    if (hook && *hook) (*hook)();
}

}  // namespace

std::uint64_t TickCount() {
    {
        std::lock_guard lk(ClockMutex());
        if (Clock()) return Clock()();
    }
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetClockForTesting(std::function<std::uint64_t()> clock) {
    std::lock_guard lk(ClockMutex());
    Clock() = std::move(clock);
}

HWND RegisterHandle(MessageSink* sink) { return sys::RegisterMessageTarget(sink); }

void UnregisterHandle(HWND hwnd) {
    if (!hwnd) return;
    auto& t = Mine().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
    sys::UnregisterMessageTarget(hwnd);
}

MessageSink* SinkFromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    return dynamic_cast<MessageSink*>(sys::GetMessageTarget(hwnd));
}

UINT RegisterWindowMessage(const std::string& name) { return sys::RegisterWindowMessage(name); }

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, PayloadDeleter deleter) {
    if (sys::PostMessage(hwnd, msg, wp, lp, deleter)) return TRUE_;
    // Refused: nobody will ever read it, so the payload is freed here.
    if (deleter) deleter(wp, lp);
    return FALSE_;
}

BOOL PeekMessage(MSG* out, HWND hwnd, UINT first, UINT last, UINT flags) {
    sys::MSG m{};
    if (sys::PeekMessage(&m, hwnd, first, last, flags)) {
        *out = MSG{m.hwnd, m.message, m.wParam, m.lParam, m.time};
        return TRUE_;
    }
    // Timers are produced only when nothing posted matches.
    const std::uint64_t now = TickCount();
    Timer* best = nullptr;
    for (auto& t : Mine().timers) {
        if (t.due > now || (hwnd && t.hwnd != hwnd) || !InRange(sys::WM_TIMER, first, last)) continue;
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return FALSE_;
    *out = MSG{best->hwnd, sys::WM_TIMER, best->id, 0, now};
    if (flags & PM_REMOVE) best->due = now + best->elapse;
    return TRUE_;
}

LRESULT DispatchMessage(const MSG& msg) {
    MessageSink* sink = SinkFromHandle(msg.hwnd);
    return sink ? sink->HandleMessage(msg.message, msg.wParam, msg.lParam) : 0;
}

int RemovePendingMessages(HWND hwnd, UINT msg, PayloadDeleter free) {
    if (!hwnd || msg == 0) return 0;
    int n = 0;
    sys::MSG m{};
    while (sys::PeekMessage(&m, hwnd, msg, msg, PM_REMOVE)) {
        if (free) free(m.wParam, m.lParam);
        ++n;
    }
    return n;
}

int PumpPendingMessages() {
    int n = static_cast<int>(sys::PumpMessages());
    // Due timers, each at most once per pump.
    const std::uint64_t now = TickCount();
    std::vector<std::pair<HWND, UINT_PTR>> due;
    for (auto& t : Mine().timers) {
        if (t.due > now) continue;
        t.due = now + t.elapse;
        due.emplace_back(t.hwnd, t.id);
    }
    for (const auto& entry : due) {
        const HWND h = entry.first;
        const UINT_PTR id = entry.second;
        // A handler may have killed the timer or destroyed the window meanwhile.
        auto& t = Mine().timers;
        if (std::none_of(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == h && x.id == id; })) continue;
        if (MessageSink* s = SinkFromHandle(h)) {
            s->HandleMessage(sys::WM_TIMER, id, 0);
            ++n;
        }
    }
    return n;
}

bool PumpingWait(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        PumpPendingMessages();
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return done();
        long long slice = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        slice = std::min<long long>(slice, 5);  // `done` may change without a message
        const long long timer = NextTimerDelay();
        if (timer >= 0) slice = std::min(slice, timer);
        sys::MsgWaitForMultipleObjects(0, nullptr, false, static_cast<sys::DWORD>(std::max<long long>(0, slice)),
                                       sys::QS_ALLINPUT);
    }
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
    if (!IsWindow(hwnd) || !OwnedByMe(hwnd)) return 0;
    if (elapseMs == 0) elapseMs = 1;
    auto& t = Mine().timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    const std::uint64_t due = TickCount() + elapseMs;
    if (it != t.end()) {
        it->elapse = elapseMs;
        it->due = due;
    } else {
        t.push_back(Timer{hwnd, id, elapseMs, due});
    }
    WakeMine();
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& t = Mine().timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    if (it == t.end()) return FALSE_;
    t.erase(it);
    return TRUE_;
}

long long NextTimerDelay() {
    auto& t = Mine().timers;
    if (t.empty()) return -1;
    const std::uint64_t now = TickCount();
    std::uint64_t best = UINT64_MAX;
    for (auto& x : t) best = std::min(best, x.due);
    return best <= now ? 0 : static_cast<long long>(best - now);
}

void SetWakeHook(std::function<void()> hook) {
    Mine().wake = hook ? std::make_shared<std::function<void()>>(hook) : nullptr;
    sys::SetMessageWakeHook(std::move(hook));
}

}  // namespace ui
