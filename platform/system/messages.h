// Window-style messages without windows: registered message ids, message
// targets behind opaque HWND handles, and one message queue per thread.
//
// A target belongs to the thread that registers it. PostMessage queues a
// message for the owner thread; SendMessage calls the target directly on the
// owner thread, and from any other thread queues the call to the owner and
// waits until the owner serves it (the owner serves sent messages whenever it
// pumps: GetMessage, PeekMessage, PumpMessages, or while it is itself waiting
// in SendMessage). A thread's queue is made when it first needs one; the
// queue of a CreateThread thread also when a message is posted to it.
//
// Payloads: a posted message may carry a deleter for what its parameters own.
// The deleter runs when the message is dropped unread (its target destroyed,
// its thread ended); a message handed out by GetMessage / PeekMessage(PM_REMOVE)
// gives its payload to the caller. A failed post leaves the payload with the
// poster.
//
// The user-interface layer plugs in by implementing MessageTarget for its
// windows and by setting a wake hook on the UI thread's queue, which then asks
// its event loop to call PumpMessages.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/system/sync.h"
#include "platform/system/wintypes.h"

namespace sys {

struct HWND__;
using HWND = HWND__*;

// For the hwnd filter of GetMessage / PeekMessage: only messages posted to the
// thread itself.
inline HWND const HWND_THREAD_ONLY = reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// Same name (case-insensitive) gives the same id, process-wide, from 0xC000 up.
// 0 for an empty name (ERROR_INVALID_PARAMETER) or when the ids run out.
UINT RegisterWindowMessage(std::string_view name);

class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Gives the target a handle owned by the calling thread. Handles are never
// reused.
HWND RegisterMessageTarget(MessageTarget* target);
// Invalidates the handle, frees the payloads of its queued messages and fails
// the sends waiting for it. Call it on the owner thread.
bool UnregisterMessageTarget(HWND hwnd);
bool IsWindow(HWND hwnd);
MessageTarget* GetMessageTarget(HWND hwnd);
// The owner thread's id, 0 for a bad handle.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId = nullptr);

using PayloadDeleter = void (*)(WPARAM wParam, LPARAM lParam);

// False (ERROR_INVALID_WINDOW_HANDLE) for an unknown or destroyed handle.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, PayloadDeleter deleter = nullptr);
// False (ERROR_INVALID_THREAD_ID) when the thread has no queue and is not a
// running CreateThread thread.
bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam,
                       PayloadDeleter deleter = nullptr);

// Posts a message whose lParam owns *payload; the handler takes it with
// std::unique_ptr<T>(reinterpret_cast<T*>(lParam)). Freed when the post fails or
// the message is dropped.
template <class T>
bool PostMessageOwned(HWND hwnd, UINT message, WPARAM wParam, std::unique_ptr<T> payload) {
    PayloadDeleter deleter = [](WPARAM, LPARAM lp) { delete reinterpret_cast<T*>(lp); };
    if (!PostMessage(hwnd, message, wParam, reinterpret_cast<LPARAM>(payload.get()), deleter)) return false;
    payload.release();
    return true;
}

// WM_QUIT (wParam = exitCode) is handed out when no other message matches.
void PostQuitMessage(int exitCode);

// The target's result; 0 with ERROR_INVALID_WINDOW_HANDLE when the handle is
// bad or the target went away before serving the call.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// True while the calling thread is serving a message sent from another thread.
bool InSendMessage();

// Filters: hwnd null = any message of the thread, HWND_THREAD_ONLY = thread
// messages, otherwise that target's; minFilter == maxFilter == 0 = any message.
// GetMessage waits; returns 1, 0 for WM_QUIT, -1 on failure.
int GetMessage(MSG* msg, HWND hwnd, UINT minFilter, UINT maxFilter);
// PM_REMOVE takes the message out (its payload goes to the caller),
// PM_NOREMOVE copies it.
bool PeekMessage(MSG* msg, HWND hwnd, UINT minFilter, UINT maxFilter, UINT removeFlags);
// Calls the message's target; 0 for thread messages and bad handles.
LRESULT DispatchMessage(const MSG* msg);
inline bool TranslateMessage(const MSG*) { return false; }

// Serves sent messages and dispatches every posted message waiting in the
// calling thread's queue (messages posted meanwhile wait for the next pump).
// Thread messages have no target: they are dropped, their payloads freed.
// Returns how many were handled; *quit is set when WM_QUIT was met (it is taken
// out of the queue, dispatching stops there).
size_t PumpMessages(bool* quit = nullptr);

// Like WaitForMultipleObjects (wait for any), with one more result,
// WAIT_OBJECT_0 + count, when the calling thread's queue holds input of the
// kinds in wakeMask (QS_POSTMESSAGE, QS_SENDMESSAGE, QS_ALLINPUT...). Input
// already waiting counts. waitAll is not supported (ERROR_NOT_SUPPORTED).
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                                DWORD wakeMask);

// Called from the posting thread each time a message or a send is queued for
// the calling thread (null to remove). The UI loop uses it to wake up.
void SetMessageWakeHook(std::function<void()> hook);

// A target that records what it receives (and optionally hands it on), for
// tests and threads without windows. Registered on the constructing thread.
class QueueTarget : public MessageTarget {
public:
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        DWORD threadId;  // the thread that ran the handler
    };
    using Handler = std::function<LRESULT(UINT, WPARAM, LPARAM)>;

    explicit QueueTarget(Handler handler = {});
    ~QueueTarget() override;
    QueueTarget(const QueueTarget&) = delete;
    QueueTarget& operator=(const QueueTarget&) = delete;

    HWND hwnd() const { return hwnd_; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::vector<Received> received() const;
    // Pumps the calling thread's queue (see PumpMessages).
    size_t Pump() { return PumpMessages(); }

private:
    Handler handler_;
    HWND hwnd_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Received> received_;
};

}  // namespace sys
