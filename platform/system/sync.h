// Kernel-style synchronisation objects (events, semaphores, mutexes, thread
// handles) behind opaque HANDLEs, plus critical sections, interlocked helpers
// and the per-thread last-error value.
//
// Every waitable object lives behind a HANDLE that points at a reference-
// counted object; CloseHandle drops the caller's reference and makes the
// handle invalid (later calls with it fail with ERROR_INVALID_HANDLE), while a
// wait in progress keeps the object alive until it returns.
//
// A waiting thread sleeps in poll() on its own eventfd, so a single wait can
// cover several objects and any number of file descriptors at once
// (WaitForObjectsAndFds). Signalling an object writes to the eventfd of every
// thread registered on it.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <type_traits>

#include "platform/system/wintypes.h"

namespace sys {

// ---- last error ---------------------------------------------------------------

// GetLastError / SetLastError (per thread) come from wintypes.h.

// Maps an errno value to the nearest Windows error code.
DWORD Win32ErrorFromErrno(int err);

// ---- handles and waits --------------------------------------------------------

// Drops the handle. False (ERROR_INVALID_HANDLE) for a null, closed or unknown
// handle.
bool CloseHandle(HANDLE h);

// Auto-reset events release one waiter per SetEvent and reset themselves;
// manual-reset events stay signalled until ResetEvent.
HANDLE CreateEvent(bool manualReset, bool initialState);
bool SetEvent(HANDLE h);
bool ResetEvent(HANDLE h);

// A counting semaphore; ReleaseSemaphore fails (ERROR_TOO_MANY_POSTS) and
// changes nothing when the count would pass the maximum. Null when the counts
// are inconsistent (ERROR_INVALID_PARAMETER).
HANDLE CreateSemaphore(LONG initialCount, LONG maximumCount);
bool ReleaseSemaphore(HANDLE h, LONG releaseCount, LONG* previousCount = nullptr);

// A recursive mutex owned by a thread. ReleaseMutex from a thread that does not
// own it fails with ERROR_NOT_OWNER. When a CreateThread thread ends still
// owning a mutex, the mutex is freed and the next wait that takes it returns
// WAIT_ABANDONED (+ index). Threads made elsewhere (std::thread, the pool) are
// not watched: their forgotten mutexes stay owned.
HANDLE CreateMutex(bool initialOwner);
bool ReleaseMutex(HANDLE h);

// Waits until the object is signalled. Returns WAIT_OBJECT_0, WAIT_ABANDONED,
// WAIT_TIMEOUT or WAIT_FAILED (GetLastError tells why: ERROR_INVALID_HANDLE,
// or ERROR_OPERATION_ABORTED when the waiting thread was terminated).
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);

// Waits for any (WAIT_OBJECT_0 + index of the first signalled) or all of the
// objects. With waitAll the objects are taken together, atomically. At most
// MAXIMUM_WAIT_OBJECTS handles.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds);

// Waits for any of the objects or any of the file descriptors, in one poll.
// Returns WAIT_OBJECT_0 + i for object i, WAIT_OBJECT_0 + count + j for the
// first ready descriptor j (its revents filled in), WAIT_TIMEOUT or
// WAIT_FAILED. Objects are checked before descriptors.
DWORD WaitForObjectsAndFds(DWORD count, const HANDLE* handles, size_t fdCount, pollfd* fds,
                           DWORD milliseconds);

// Sleeps; a terminated thread wakes at once. Sleep(0) yields.
void Sleep(DWORD milliseconds);

// ---- owning wrappers ------------------------------------------------------------

// Closes its handle when it goes.
class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE h = nullptr) : h_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }
    void reset(HANDLE h = nullptr) {
        if (h_) CloseHandle(h_);
        h_ = h;
    }
    DWORD Wait(DWORD milliseconds = INFINITE) const { return WaitForSingleObject(h_, milliseconds); }

private:
    HANDLE h_;
};

class Event : public UniqueHandle {
public:
    explicit Event(bool manualReset, bool initialState = false)
        : UniqueHandle(CreateEvent(manualReset, initialState)) {}
    bool Set() const { return SetEvent(get()); }
    bool Reset() const { return ResetEvent(get()); }
};

class Semaphore : public UniqueHandle {
public:
    Semaphore(LONG initialCount, LONG maximumCount) : UniqueHandle(CreateSemaphore(initialCount, maximumCount)) {}
    bool Release(LONG count = 1, LONG* previousCount = nullptr) const {
        return ReleaseSemaphore(get(), count, previousCount);
    }
};

class Mutex : public UniqueHandle {
public:
    explicit Mutex(bool initialOwner = false) : UniqueHandle(CreateMutex(initialOwner)) {}
    bool Release() const { return ReleaseMutex(get()); }
};

// ---- critical sections --------------------------------------------------------

// A recursive in-process lock.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void Leave() { mutex_.unlock(); }

    // Satisfies Lockable, for std::lock_guard / std::scoped_lock.
    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex mutex_;
};

using CRITICAL_SECTION = CriticalSection;

// Holds a critical section for a scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~CriticalSectionLock() { cs_.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& cs_;
};

// The object is constructed already; these keep code written against the
// classic calls unchanged.
inline void InitializeCriticalSection(CriticalSection*) {}
inline bool InitializeCriticalSectionAndSpinCount(CriticalSection*, DWORD) { return true; }
inline void DeleteCriticalSection(CriticalSection*) {}
inline void EnterCriticalSection(CriticalSection* cs) { cs->Enter(); }
inline bool TryEnterCriticalSection(CriticalSection* cs) { return cs->TryEnter(); }
inline void LeaveCriticalSection(CriticalSection* cs) { cs->Leave(); }

// ---- interlocked --------------------------------------------------------------
// Sequentially consistent atomic operations on plain variables. Increment and
// Decrement return the new value; Exchange, CompareExchange and ExchangeAdd the
// value before.

namespace detail {
template <class T>
concept InterlockedInt = std::is_integral_v<T> && (sizeof(T) == 4 || sizeof(T) == 8);
template <class T>
std::atomic_ref<T> AtomicAt(volatile T* p) {
    return std::atomic_ref<T>(*const_cast<T*>(p));
}
}  // namespace detail

template <detail::InterlockedInt T>
T InterlockedIncrement(volatile T* p) {
    return static_cast<T>(detail::AtomicAt(p).fetch_add(1) + 1);
}
template <detail::InterlockedInt T>
T InterlockedDecrement(volatile T* p) {
    return static_cast<T>(detail::AtomicAt(p).fetch_sub(1) - 1);
}
template <detail::InterlockedInt T>
T InterlockedExchange(volatile T* p, std::type_identity_t<T> value) {
    return detail::AtomicAt(p).exchange(value);
}
template <detail::InterlockedInt T>
T InterlockedExchangeAdd(volatile T* p, std::type_identity_t<T> value) {
    return detail::AtomicAt(p).fetch_add(value);
}
template <detail::InterlockedInt T>
T InterlockedCompareExchange(volatile T* p, std::type_identity_t<T> exchange, std::type_identity_t<T> comparand) {
    detail::AtomicAt(p).compare_exchange_strong(comparand, exchange);
    return comparand;  // holds the value seen when the exchange failed
}
template <detail::InterlockedInt T>
T InterlockedOr(volatile T* p, std::type_identity_t<T> value) {
    return detail::AtomicAt(p).fetch_or(value);
}
template <detail::InterlockedInt T>
T InterlockedAnd(volatile T* p, std::type_identity_t<T> value) {
    return detail::AtomicAt(p).fetch_and(value);
}

inline LONGLONG InterlockedIncrement64(volatile LONGLONG* p) { return InterlockedIncrement(p); }
inline LONGLONG InterlockedDecrement64(volatile LONGLONG* p) { return InterlockedDecrement(p); }
inline LONGLONG InterlockedExchange64(volatile LONGLONG* p, LONGLONG v) { return InterlockedExchange(p, v); }
inline LONGLONG InterlockedExchangeAdd64(volatile LONGLONG* p, LONGLONG v) { return InterlockedExchangeAdd(p, v); }
inline LONGLONG InterlockedCompareExchange64(volatile LONGLONG* p, LONGLONG exchange, LONGLONG comparand) {
    return InterlockedCompareExchange(p, exchange, comparand);
}

template <class T>
T* InterlockedExchangePointer(T* volatile* p, T* value) {
    return detail::AtomicAt(p).exchange(value);
}
template <class T>
T* InterlockedCompareExchangePointer(T* volatile* p, std::type_identity_t<T*> exchange,
                                     std::type_identity_t<T*> comparand) {
    detail::AtomicAt(p).compare_exchange_strong(comparand, exchange);
    return comparand;
}

}  // namespace sys
