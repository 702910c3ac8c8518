// Threads with waitable handles, a start gate, names, priorities and exit
// codes.
//
// CreateThread with CREATE_SUSPENDED starts the thread behind a start gate: it
// exists (its id is known when CreateThread returns) but does not run its
// function until ResumeThread opens the gate.
//
// Linux has no pre-emptive suspend or kill of one thread, so:
//  - SuspendThread raises the suspend count; the thread stops at its next wait
//    or Sleep (and at the start gate) until the count is back to 0. A thread
//    that never waits is never stopped.
//  - TerminateThread marks the thread dead: its exit code is set, its handle is
//    signalled at once and every wait the thread is in, or makes later, fails
//    with WAIT_FAILED / ERROR_OPERATION_ABORTED. The thread's code is not
//    stopped: it keeps running until its function returns (its return value is
//    then ignored). A thread still behind its start gate never runs.
//
// The thread handle is signalled when the thread function returns. Closing the
// handle does not stop or join the thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/system/sync.h"
#include "platform/system/wintypes.h"

namespace sys {

using ThreadProc = DWORD (*)(void* arg);

// Starts a thread running fn(arg). flags: 0 or CREATE_SUSPENDED. stackSize 0
// takes the default. Null on failure (GetLastError). *threadId, when given, is
// the new thread's id.
HANDLE CreateThread(size_t stackSize, ThreadProc fn, void* arg, DWORD flags, DWORD* threadId);
HANDLE CreateThread(size_t stackSize, std::function<DWORD()> fn, DWORD flags, DWORD* threadId);

// A pseudo handle that means "the calling thread" wherever a thread handle is
// taken; it needs no CloseHandle.
HANDLE GetCurrentThread();
// The kernel thread id (gettid): small, stable for the life of the thread.
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);  // 0 on a bad handle

// STILL_ACTIVE while the thread runs.
bool GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// Both return the previous suspend count, or (DWORD)-1 on a bad handle.
DWORD ResumeThread(HANDLE thread);
DWORD SuspendThread(HANDLE thread);

bool TerminateThread(HANDLE thread, DWORD exitCode);
// True when the calling thread has been terminated and should return.
bool IsCurrentThreadTerminated();

// The system name is cut to 15 bytes (on a character boundary); the full name
// is kept and returned by GetThreadName.
bool SetThreadName(HANDLE thread, std::string_view name);
std::string GetThreadName(HANDLE thread);

// THREAD_PRIORITY_IDLE .. TIME_CRITICAL map to nice levels of the thread
// (19, 10, 5, 0, -5, -10, -20). Raising a priority needs the privilege to lower
// the nice value; without it the call fails (ERROR_ACCESS_DENIED) and nothing
// changes. Any other value fails with ERROR_INVALID_PARAMETER.
bool SetThreadPriority(HANDLE thread, int priority);
// THREAD_PRIORITY_ERROR_RETURN on a bad handle.
int GetThreadPriority(HANDLE thread);

// Nice level for a priority, and the priority whose level is nearest a nice
// value.
int NiceForThreadPriority(int priority);
int ThreadPriorityForNice(int nice);

// True while a thread with this id made by CreateThread has not ended.
bool IsLiveThreadId(DWORD threadId);

// An owning wrapper over a thread handle.
class Thread {
public:
    Thread() = default;
    Thread(std::function<DWORD()> fn, DWORD flags = 0, size_t stackSize = 0);
    ~Thread();
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE handle() const { return handle_; }
    DWORD id() const { return id_; }

    DWORD Resume() { return ResumeThread(handle_); }
    DWORD Wait(DWORD milliseconds = INFINITE) const { return WaitForSingleObject(handle_, milliseconds); }
    // STILL_ACTIVE while running.
    DWORD ExitCode() const;
    bool SetName(std::string_view name) { return SetThreadName(handle_, name); }
    bool SetPriority(int priority) { return SetThreadPriority(handle_, priority); }

private:
    HANDLE handle_ = nullptr;
    DWORD id_ = 0;
};

}  // namespace sys
