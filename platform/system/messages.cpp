#include "platform/system/messages.h"

#include <unistd.h>

#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/system/kernel_object.h"
#include "platform/system/text.h"
#include "platform/system/thread.h"

namespace sys {

namespace {

constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLastRegisteredMessage = 0xFFFF;

DWORD MessageTime() {
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct ThreadQueue;

struct Posted {
    MSG msg;
    PayloadDeleter deleter;
};

struct SentItem {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<ThreadQueue> sender;
    // Under sender->mutex.
    LRESULT result = 0;
    bool done = false;
    bool served = false;
};

struct ThreadQueue {
    explicit ThreadQueue(DWORD id) : tid(id), arrival(CreateEvent(false, false)) {}
    ~ThreadQueue() { CloseHandle(arrival); }
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    const DWORD tid;
    const HANDLE arrival;  // auto-reset: something was queued
    std::mutex mutex;
    std::deque<Posted> posted;
    std::deque<std::shared_ptr<SentItem>> sent;
    bool quit = false;
    int quitCode = 0;
    bool closed = false;
    std::function<void()> hook;
};

struct Window {
    MessageTarget* target;
    DWORD owner;
};

// Lock order: Registry::mutex, then a queue's mutex.
struct Registry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::unordered_map<UINT_PTR, Window> windows;
    UINT_PTR nextWindow = 0x10000;
    std::unordered_map<std::string, UINT> names;
    UINT nextName = kFirstRegisteredMessage;
};

Registry& Reg() {
    static auto* reg = new Registry;  // never destroyed: threads may outlive statics
    return *reg;
}

UINT_PTR Key(HWND h) { return reinterpret_cast<UINT_PTR>(h); }

void Notify(ThreadQueue& q) {
    SetEvent(q.arrival);
    std::function<void()> hook;
    {
        std::lock_guard lock(q.mutex);
        hook = q.hook;
    }
    if (hook) hook();
}

void Complete(const std::shared_ptr<SentItem>& item, bool served, LRESULT result) {
    {
        std::lock_guard lock(item->sender->mutex);
        item->result = result;
        item->served = served;
        item->done = true;
    }
    SetEvent(item->sender->arrival);
}

void DropAll(std::deque<Posted>& posted, std::deque<std::shared_ptr<SentItem>>& sent) {
    for (Posted& p : posted) {
        if (p.deleter) p.deleter(p.msg.wParam, p.msg.lParam);
    }
    for (auto& item : sent) Complete(item, false, 0);
}

void CloseQueue(DWORD tid) {
    std::shared_ptr<ThreadQueue> q;
    std::deque<Posted> posted;
    std::deque<std::shared_ptr<SentItem>> sent;
    {
        Registry& reg = Reg();
        std::lock_guard lock(reg.mutex);
        auto it = reg.queues.find(tid);
        if (it == reg.queues.end()) return;
        q = it->second;
        reg.queues.erase(it);
        std::erase_if(reg.windows, [tid](const auto& w) { return w.second.owner == tid; });
        std::lock_guard qlock(q->mutex);
        q->closed = true;
        posted.swap(q->posted);
        sent.swap(q->sent);
        q->hook = nullptr;
    }
    DropAll(posted, sent);
}

void OnThreadExit(DWORD tid) { CloseQueue(tid); }

// Under Reg().mutex: the queue of a thread, made for a running CreateThread
// thread that has none yet.
std::shared_ptr<ThreadQueue> QueueOfLocked(DWORD tid, bool create) {
    Registry& reg = Reg();
    auto it = reg.queues.find(tid);
    if (it != reg.queues.end()) return it->second;
    if (!create) return nullptr;
    detail::SetThreadExitHook(&OnThreadExit);
    auto q = std::make_shared<ThreadQueue>(tid);
    reg.queues.emplace(tid, q);
    return q;
}

struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue) CloseQueue(queue->tid);
    }
};

thread_local QueueHolder t_queue;
thread_local int t_inSend = 0;

ThreadQueue& CurrentQueue() {
    if (!t_queue.queue || t_queue.queue->closed) {
        Registry& reg = Reg();
        std::lock_guard lock(reg.mutex);
        t_queue.queue = QueueOfLocked(GetCurrentThreadId(), true);
    }
    return *t_queue.queue;
}

MessageTarget* TargetOf(HWND hwnd, DWORD* owner = nullptr) {
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    auto it = reg.windows.find(Key(hwnd));
    if (it == reg.windows.end()) return nullptr;
    if (owner) *owner = it->second.owner;
    return it->second.target;
}

bool Matches(const MSG& m, HWND filter, UINT minFilter, UINT maxFilter) {
    if (filter == HWND_THREAD_ONLY) {
        if (m.hwnd != nullptr) return false;
    } else if (filter != nullptr && m.hwnd != filter) {
        return false;
    }
    if (minFilter == 0 && maxFilter == 0) return true;
    return m.message >= minFilter && m.message <= maxFilter;
}

bool Take(ThreadQueue& q, MSG* out, HWND filter, UINT minFilter, UINT maxFilter, bool remove,
          PayloadDeleter* deleter = nullptr) {
    std::lock_guard lock(q.mutex);
    if (deleter) *deleter = nullptr;
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (Matches(it->msg, filter, minFilter, maxFilter)) {
            *out = it->msg;
            if (deleter) *deleter = it->deleter;
            if (remove) q.posted.erase(it);
            return true;
        }
    }
    if (q.quit) {
        MSG quit{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, MessageTime(), {0, 0}};
        const bool hwndOk = filter == nullptr || filter == HWND_THREAD_ONLY;
        if (hwndOk && Matches(quit, nullptr, minFilter, maxFilter)) {
            *out = quit;
            if (remove) q.quit = false;
            return true;
        }
    }
    return false;
}

// Serves the messages other threads sent to this thread's targets.
size_t ServeSent(ThreadQueue& q) {
    size_t served = 0;
    for (;;) {
        std::shared_ptr<SentItem> item;
        {
            std::lock_guard lock(q.mutex);
            if (q.sent.empty()) break;
            item = std::move(q.sent.front());
            q.sent.pop_front();
        }
        MessageTarget* target = TargetOf(item->hwnd);
        if (!target) {
            Complete(item, false, 0);
            continue;
        }
        ++t_inSend;
        const LRESULT r = target->HandleMessage(item->message, item->wParam, item->lParam);
        --t_inSend;
        Complete(item, true, r);
        ++served;
    }
    return served;
}

bool PostTo(DWORD ownerOrThread, bool isThreadMessage, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
            PayloadDeleter deleter) {
    std::shared_ptr<ThreadQueue> q;
    {
        Registry& reg = Reg();
        std::lock_guard lock(reg.mutex);
        DWORD tid = ownerOrThread;
        if (!isThreadMessage) {
            auto it = reg.windows.find(Key(hwnd));
            if (it == reg.windows.end()) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return false;
            }
            tid = it->second.owner;
        }
        q = QueueOfLocked(tid, isThreadMessage && IsLiveThreadId(tid));
        if (!q) {
            SetLastError(isThreadMessage ? ERROR_INVALID_THREAD_ID : ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        std::lock_guard qlock(q->mutex);
        if (q->closed) {
            SetLastError(isThreadMessage ? ERROR_INVALID_THREAD_ID : ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        q->posted.push_back(Posted{MSG{hwnd, message, wParam, lParam, MessageTime(), {0, 0}}, deleter});
    }
    Notify(*q);
    return true;
}

bool HasInput(ThreadQueue& q, DWORD mask) {
    std::lock_guard lock(q.mutex);
    if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && (!q.posted.empty() || q.quit)) return true;
    if ((mask & QS_SENDMESSAGE) && !q.sent.empty()) return true;
    return false;
}

}  // namespace

UINT RegisterWindowMessage(std::string_view name) {
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string key = UpperCase(name);
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    auto it = reg.names.find(key);
    if (it != reg.names.end()) return it->second;
    if (reg.nextName > kLastRegisteredMessage) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const UINT id = reg.nextName++;
    reg.names.emplace(key, id);
    return id;
}

HWND RegisterMessageTarget(MessageTarget* target) {
    if (!target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CurrentQueue();
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    reg.nextWindow += 2;
    reg.windows.emplace(reg.nextWindow, Window{target, GetCurrentThreadId()});
    return reinterpret_cast<HWND>(reg.nextWindow);
}

bool UnregisterMessageTarget(HWND hwnd) {
    std::deque<Posted> dropped;
    std::deque<std::shared_ptr<SentItem>> failed;
    {
        Registry& reg = Reg();
        std::lock_guard lock(reg.mutex);
        auto it = reg.windows.find(Key(hwnd));
        if (it == reg.windows.end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        const DWORD owner = it->second.owner;
        reg.windows.erase(it);
        if (auto q = QueueOfLocked(owner, false)) {
            std::lock_guard qlock(q->mutex);
            for (auto p = q->posted.begin(); p != q->posted.end();) {
                if (p->msg.hwnd == hwnd) {
                    dropped.push_back(*p);
                    p = q->posted.erase(p);
                } else {
                    ++p;
                }
            }
            for (auto s = q->sent.begin(); s != q->sent.end();) {
                if ((*s)->hwnd == hwnd) {
                    failed.push_back(*s);
                    s = q->sent.erase(s);
                } else {
                    ++s;
                }
            }
        }
    }
    DropAll(dropped, failed);
    return true;
}

bool IsWindow(HWND hwnd) { return hwnd && TargetOf(hwnd) != nullptr; }

MessageTarget* GetMessageTarget(HWND hwnd) { return TargetOf(hwnd); }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    DWORD owner = 0;
    if (!TargetOf(hwnd, &owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId) *processId = static_cast<DWORD>(::getpid());
    return owner;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, PayloadDeleter deleter) {
    if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam, deleter);
    return PostTo(0, false, hwnd, message, wParam, lParam, deleter);
}

bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam, PayloadDeleter deleter) {
    if (threadId == GetCurrentThreadId()) CurrentQueue();
    return PostTo(threadId, true, nullptr, message, wParam, lParam, deleter);
}

void PostQuitMessage(int exitCode) {
    ThreadQueue& q = CurrentQueue();
    {
        std::lock_guard lock(q.mutex);
        q.quit = true;
        q.quitCode = exitCode;
    }
    Notify(q);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ThreadQueue& self = CurrentQueue();
    auto item = std::make_shared<SentItem>();
    std::shared_ptr<ThreadQueue> owner;
    MessageTarget* direct = nullptr;
    {
        Registry& reg = Reg();
        std::lock_guard lock(reg.mutex);
        auto it = reg.windows.find(Key(hwnd));
        if (it == reg.windows.end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (it->second.owner == GetCurrentThreadId()) {
            direct = it->second.target;
        } else {
            owner = QueueOfLocked(it->second.owner, false);
            if (!owner) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            *item = SentItem{hwnd, message, wParam, lParam, t_queue.queue};
            std::lock_guard qlock(owner->mutex);
            if (owner->closed) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            owner->sent.push_back(item);
        }
    }
    if (direct) return direct->HandleMessage(message, wParam, lParam);
    Notify(*owner);

    for (;;) {
        ServeSent(self);  // a thread waiting in a send still serves sends to it
        {
            std::lock_guard lock(self.mutex);
            if (item->done) {
                if (!item->served) {
                    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                    return 0;
                }
                return item->result;
            }
        }
        if (WaitForSingleObject(self.arrival, INFINITE) == WAIT_FAILED) return 0;
    }
}

bool InSendMessage() { return t_inSend > 0; }

int GetMessage(MSG* msg, HWND hwnd, UINT minFilter, UINT maxFilter) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    ThreadQueue& q = CurrentQueue();
    for (;;) {
        ServeSent(q);
        if (Take(q, msg, hwnd, minFilter, maxFilter, true)) return msg->message == WM_QUIT ? 0 : 1;
        if (WaitForSingleObject(q.arrival, INFINITE) == WAIT_FAILED) return -1;
    }
}

bool PeekMessage(MSG* msg, HWND hwnd, UINT minFilter, UINT maxFilter, UINT removeFlags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    ThreadQueue& q = CurrentQueue();
    ServeSent(q);
    return Take(q, msg, hwnd, minFilter, maxFilter, (removeFlags & PM_REMOVE) != 0);
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    MessageTarget* target = TargetOf(msg->hwnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return target->HandleMessage(msg->message, msg->wParam, msg->lParam);
}

size_t PumpMessages(bool* quit) {
    if (quit) *quit = false;
    ThreadQueue& q = CurrentQueue();
    size_t handled = ServeSent(q);
    size_t budget;
    {
        std::lock_guard lock(q.mutex);
        budget = q.posted.size() + (q.quit ? 1 : 0);  // later arrivals wait for the next pump
    }
    MSG msg;
    PayloadDeleter deleter;
    while (budget-- > 0 && Take(q, &msg, nullptr, 0, 0, true, &deleter)) {
        if (msg.message == WM_QUIT) {
            if (quit) *quit = true;
            break;
        }
        if (msg.hwnd == nullptr) {
            if (deleter) deleter(msg.wParam, msg.lParam);  // a thread message nobody takes
        } else {
            DispatchMessage(&msg);
            ++handled;
        }
        handled += ServeSent(q);
    }
    return handled;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
    if (waitAll) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    ThreadQueue& q = CurrentQueue();
    if (HasInput(q, wakeMask)) return WAIT_OBJECT_0 + count;
    std::vector<HANDLE> all(handles, handles + count);
    all.push_back(q.arrival);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds == INFINITE ? 0 : milliseconds);
    for (;;) {
        DWORD wait = milliseconds;
        if (milliseconds != INFINITE) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<DWORD>(left) : 0;
        }
        const DWORD r = WaitForMultipleObjects(count + 1, all.data(), false, wait);
        if (r != WAIT_OBJECT_0 + count) return r;
        if (HasInput(q, wakeMask)) return r;
        if (wait == 0) return WAIT_TIMEOUT;
    }
}

void SetMessageWakeHook(std::function<void()> hook) {
    ThreadQueue& q = CurrentQueue();
    std::lock_guard lock(q.mutex);
    q.hook = std::move(hook);
}

// ---- QueueTarget --------------------------------------------------------------

QueueTarget::QueueTarget(Handler handler) : handler_(std::move(handler)) { hwnd_ = RegisterMessageTarget(this); }

QueueTarget::~QueueTarget() {
    if (hwnd_) UnregisterMessageTarget(hwnd_);
}

LRESULT QueueTarget::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard lock(mutex_);
        received_.push_back(Received{message, wParam, lParam, GetCurrentThreadId()});
    }
    return handler_ ? handler_(message, wParam, lParam) : 0;
}

std::vector<QueueTarget::Received> QueueTarget::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

}  // namespace sys
