// Internals shared by the synchronisation objects and the threads: the kernel
// object base, the handle table and the per-thread wake-up descriptor. Not for
// use outside platform/system.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/system/wintypes.h"

namespace sys::detail {

// One lock guards the state of every kernel object, so a wait for several
// objects can test and take them all atomically.
std::mutex& KernelLock();

// The per-thread wake-up: an eventfd the thread polls while it waits.
struct Waiter {
    int fd = -1;
    void Wake() const;   // under KernelLock or not: writing an eventfd is safe
    void Drain() const;  // clears pending wake-ups
};
Waiter& CurrentWaiter();

class KernelObject {
public:
    enum class Kind { Event, Semaphore, Mutex, Thread };
    explicit KernelObject(Kind k) : kind(k) {}
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    // Both under KernelLock. `tid` is the waiting thread.
    virtual bool IsSignalledFor(DWORD tid) const = 0;
    virtual void Acquire(DWORD tid) { (void)tid; }
    // Under KernelLock, right after Acquire: true once for a mutex whose last
    // owner ended without releasing it.
    virtual bool TakeAbandoned() { return false; }

    // Under KernelLock: wakes every registered waiter.
    void WakeWaiters();

    void AddRef() { refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    const Kind kind;
    std::atomic<int> refs{1};
    std::vector<Waiter*> waiters;  // under KernelLock
};

// Makes the object reachable through its handle (the handle owns the
// object's first reference).
HANDLE RegisterHandle(KernelObject* obj);
// The object behind an open handle with one more reference, or null.
KernelObject* ReferenceHandle(HANDLE h);

// The thread object of the sys thread the caller runs on (no reference added),
// or null for threads made elsewhere.
KernelObject* CurrentThreadKernelObject();

// Before every wait: a thread flagged as suspended blocks here until resumed.
// Returns false when the thread has been terminated (the wait must fail).
bool ThreadWaitCheckpoint();
// True when the calling sys thread has been terminated.
bool CurrentThreadTerminated();

// Under KernelLock: frees the mutexes the ended thread still owns, marking
// them abandoned.
void AbandonMutexesOf(DWORD threadId);

// Called on a CreateThread thread after its function returned, with its id
// (the message layer drops the thread's queue there).
using ThreadExitHook = void (*)(DWORD threadId);
void SetThreadExitHook(ThreadExitHook hook);

}  // namespace sys::detail
