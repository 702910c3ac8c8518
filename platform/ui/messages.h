// Window handles, posted and sent messages, timers and the message pump for
// the user-interface layer, over the system layer's per-thread queues (one
// handle space and one set of registered messages for the whole program).
//
// Handles are never reused, so a handle kept past its window's life is
// stale: posting or sending to it is a no-op that answers FALSE / 0. Each
// thread that owns windows has one queue; PostMessage appends to the owner
// thread's queue, PeekMessage removes the first entry matching a window and
// message-range filter. A payload deleter attached to a posted message runs
// when the message is refused (stale handle) or dropped unread (window
// destroyed, thread ended); a delivered or removed message's payload belongs
// to whoever took it. SendMessage from another thread is served by the owner
// whenever it pumps (main loop, modal loops, PumpingWait) while the sender
// blocks; sent messages are served ahead of posted ones.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/system/messages.h"
#include "platform/ui/constants.h"

namespace ui {

// HWND is the system layer's handle type, so argument-dependent lookup also
// sees the sys:: functions of the same names: call these as ui::PostMessage
// and so on outside this namespace.
using HWND = sys::HWND;

// What a window provides to the message machinery.
class MessageSink : public sys::MessageTarget {};

using PayloadDeleter = sys::PayloadDeleter;  // void (*)(WPARAM, LPARAM)

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::uint64_t time = 0;
};

// Deleter for an lParam payload allocated with `new T`.
template <typename T>
void DeletePayload(WPARAM, LPARAM lp) {
    delete reinterpret_cast<T*>(lp);
}

// Handles.
HWND RegisterHandle(MessageSink* sink);  // owned by the calling thread
void UnregisterHandle(HWND hwnd);         // drops its queued messages, timers and pending sends
using sys::IsWindow;  // false for null, stale and unknown handles
MessageSink* SinkFromHandle(HWND hwnd);  // null when stale or not one of ours

// Registered messages: the same name (case-insensitive) gives the same
// number (0xC000..0xFFFF).
UINT RegisterWindowMessage(const std::string& name);

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0, PayloadDeleter deleter = nullptr);
using sys::SendMessage;  // (hwnd, msg, wParam, lParam): 0 for a stale handle

// Serves sent messages, then looks for the first posted message of the
// calling thread's queue for `hwnd` (null: any) in [first, last] (both 0:
// any). Due timers produce WM_TIMER when no posted message matches.
BOOL PeekMessage(MSG* out, HWND hwnd, UINT first, UINT last, UINT flags);
LRESULT DispatchMessage(const MSG& msg);
// Removes every queued copy of (hwnd, msg), handing each payload to `free`
// (when given); answers how many were removed. Used to coalesce bursts.
int RemovePendingMessages(HWND hwnd, UINT msg, PayloadDeleter free = nullptr);

// Dispatches what is pending on the calling thread (sent, then posted, then
// due timers); answers the number of messages handled.
int PumpPendingMessages();
// Waits until `done` answers true or the time runs out while serving the
// calling thread's messages; answers done().
bool PumpingWait(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::hours(24));

// Timers by id per window, run by the owner thread's pump. Answers 0 for a
// stale handle or a window of another thread.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// Milliseconds until the calling thread's next timer is due (-1: none).
long long NextTimerDelay();

// The clock timers use; tests replace it (null restores the steady clock).
void SetClockForTesting(std::function<std::uint64_t()> clock);
std::uint64_t TickCount();

// Called whenever the calling thread's queue gets work (from the posting
// thread) or its timers change, so that the toolkit's loop wakes and pumps.
void SetWakeHook(std::function<void()> hook);

}  // namespace ui
