// The program's own thread library: threads addressed by their operating-
// system id, created suspended so the creator can name them and set their
// priority first, and a synchronous rendezvous between registered threads
// (Send blocks until the receiver has taken the message and replied).
//
// Until ThreadLib_Init has run, every operation that needs the library's
// locks blocks: the locks are created taken.
//
// On this platform a thread cannot be suspended or killed from outside while
// it runs its own code. Suspending raises a count that the thread honours at
// its start gate and at every call into this library (it waits there until
// resumed). Terminating unregisters the thread at once, releases the threads
// waiting on it, wakes it from any wait inside this library and makes every
// later call of it into the library fail; its exit code is 0 and its code
// runs on to the end of its function (a thread still behind its start gate
// never runs). Its handle is signalled when that code has really ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/threads/semaphore.h"
#include "platform/system/wintypes.h"

// The block a caller passes to Send, Receive and Reply.
struct ThreadMessage {
    Semaphore token;
    std::uint32_t threadId = 0;
    std::int32_t code = 0;
    void* data = nullptr;

    ThreadMessage();
    ThreadMessage(const ThreadMessage&) = delete;
    ThreadMessage& operator=(const ThreadMessage&) = delete;
    ~ThreadMessage();
};

using ThreadLibFunction = std::uint32_t (*)(void* userData);

namespace core_detail {
struct ThreadControl;
}

// Waitable handle of a thread; stays valid after the thread and its record are gone.
class ThreadHandle {
public:
    ThreadHandle() = default;
    explicit ThreadHandle(std::shared_ptr<core_detail::ThreadControl> control) : control_(std::move(control)) {}

    bool IsValid() const { return control_ != nullptr; }
    // True when the thread has ended within `milliseconds` (INFINITE: no limit).
    bool Wait(std::uint32_t milliseconds = sys::INFINITE) const;
    bool HasEnded() const;
    // The exit code once ended (0 for a terminated thread).
    std::uint32_t ExitCode() const;

private:
    std::shared_ptr<core_detail::ThreadControl> control_;
};

// Thread states.
inline constexpr std::int32_t kThreadGone = 0;
inline constexpr std::int32_t kThreadSuspended = 1;
inline constexpr std::int32_t kThreadRunning = 2;
inline constexpr std::int32_t kThreadSendQueued = 3;
inline constexpr std::int32_t kThreadReceiving = 4;
inline constexpr std::int32_t kThreadAwaitingReply = 5;

struct ThreadRecord;

std::uint32_t ThreadLib_Init(std::uint32_t buckets, sys::LANGID languageId);
sys::BOOL ThreadLib_Shutdown();
std::uint32_t ThreadLib_CreateThread(ThreadLibFunction function, void* userData, sys::BOOL reportExceptions);
std::uint32_t ThreadLib_CreateThreadEx(ThreadLibFunction function, void* userData, std::uint32_t stackKB,
                                       sys::BOOL reportExceptions);
sys::BOOL ThreadLib_ResumeThread(std::uint32_t id);
sys::BOOL ThreadLib_ResumeThreadUnchecked(std::uint32_t id);
sys::BOOL ThreadLib_SuspendThread(std::uint32_t id);
sys::BOOL ThreadLib_TerminateThread(std::uint32_t id);
sys::BOOL ThreadLib_AttachCurrentThread();
sys::BOOL ThreadLib_ExitThread();
sys::BOOL ThreadLib_SetThreadName(std::uint32_t id, const std::string& name);
// Levels 0 to 4: lowest, below normal, normal, above normal, highest.
sys::BOOL ThreadLib_SetThreadPriority(std::uint32_t id, int level);
sys::BOOL ThreadLib_IsThreadAlive(std::uint32_t id);
ThreadRecord* ThreadLib_FindThread(std::uint32_t id);
std::uint32_t ThreadLib_Send(std::uint32_t targetId, ThreadMessage* message);
std::uint32_t ThreadLib_Receive(ThreadMessage* message);
sys::BOOL ThreadLib_Reply(std::uint32_t senderId, std::uint32_t replierId, ThreadMessage* message);
sys::BOOL ThreadLib_ReplyToSender(std::uint32_t senderId, ThreadMessage* message);
std::uint32_t ThreadLib_GetCurrentThreadId();

// Queries for owners and diagnostics.
ThreadHandle ThreadLib_GetThreadHandle(std::uint32_t id);
// State number of a registered thread, or -1.
std::int32_t ThreadLib_GetThreadState(std::uint32_t id);
// Stored name of a registered thread ("" when unnamed or unknown).
std::string ThreadLib_GetThreadName(std::uint32_t id);
// Windows-style priority (-2..+2) last set through the library, 0 by default.
int ThreadLib_GetThreadPriority(std::uint32_t id);
// The language id the calling thread runs under (set for created threads).
sys::LANGID ThreadLib_GetThreadLocale();
// Bucket of an id: ((id >> 3) x 0x9E3779B1) mod buckets, in 32-bit arithmetic.
std::uint32_t ThreadLib_BucketOf(std::uint32_t id, std::uint32_t buckets);

// Start-up hook of the application: 31 buckets and the language id of the
// user-interface resources, before any worker thread starts; shut down near
// the end of the program, after the catalog and plug-ins are closed.
inline constexpr std::uint32_t kThreadLibBuckets = 31;
std::uint32_t StartThreadLibrary(sys::LANGID languageId);
sys::BOOL StopThreadLibrary();
