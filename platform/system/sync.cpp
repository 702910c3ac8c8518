#include "platform/system/sync.h"

#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/system/kernel_object.h"
#include "platform/system/thread.h"

namespace sys {

DWORD Win32ErrorFromErrno(int err) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case EPERM:
        case EACCES: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ESRCH: return ERROR_INVALID_HANDLE;
        case ENOMEM:
        case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
        case EROFS: return ERROR_WRITE_PROTECT;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENOSPC: return ERROR_DISK_FULL;
        case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
        case ENOTSUP: return ERROR_NOT_SUPPORTED;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case EBUSY: return ERROR_BUSY;
        case ETIMEDOUT: return ERROR_TIMEOUT;
        case EINTR: return ERROR_OPERATION_ABORTED;
        default: return ERROR_GEN_FAILURE;
    }
}

namespace detail {

std::mutex& KernelLock() {
    static std::mutex* lock = new std::mutex;  // never destroyed: threads may outlive statics
    return *lock;
}

void Waiter::Wake() const {
    if (fd < 0) return;
    const std::uint64_t one = 1;
    ssize_t r;
    do {
        r = ::write(fd, &one, sizeof one);
    } while (r < 0 && errno == EINTR);
}

void Waiter::Drain() const {
    if (fd < 0) return;
    std::uint64_t v;
    while (::read(fd, &v, sizeof v) > 0) {
    }
}

namespace {
struct WaiterHolder {
    Waiter waiter;
    ~WaiterHolder() {
        if (waiter.fd >= 0) ::close(waiter.fd);
        waiter.fd = -1;
    }
};

thread_local WaiterHolder t_waiter;
}  // namespace


Waiter& CurrentWaiter() {
    // A forked child must not share the parent's wake-up descriptor.
    static const bool atFork = (pthread_atfork(nullptr, nullptr,
                                               [] {
                                                   if (t_waiter.waiter.fd >= 0) ::close(t_waiter.waiter.fd);
                                                   t_waiter.waiter.fd = -1;
                                               }),
                                true);
    (void)atFork;
    if (t_waiter.waiter.fd < 0) t_waiter.waiter.fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return t_waiter.waiter;
}

void KernelObject::WakeWaiters() {
    for (Waiter* w : waiters) w->Wake();
}

namespace {
std::unordered_set<KernelObject*>& OpenHandles() {
    static auto* set = new std::unordered_set<KernelObject*>;
    return *set;
}
}  // namespace

HANDLE RegisterHandle(KernelObject* obj) {
    std::lock_guard lock(KernelLock());
    OpenHandles().insert(obj);
    return obj;
}

KernelObject* ReferenceHandle(HANDLE h) {
    if (h == GetCurrentThread()) {
        KernelObject* self = CurrentThreadKernelObject();
        if (self) self->AddRef();
        return self;
    }
    std::lock_guard lock(KernelLock());
    auto it = OpenHandles().find(static_cast<KernelObject*>(h));
    if (it == OpenHandles().end()) return nullptr;
    (*it)->AddRef();
    return *it;
}

}  // namespace detail

using detail::KernelLock;
using detail::KernelObject;

namespace {

class EventObject final : public KernelObject {
public:
    EventObject(bool manual, bool initial) : KernelObject(Kind::Event), manual_(manual), signalled_(initial) {}
    bool IsSignalledFor(DWORD) const override { return signalled_; }
    void Acquire(DWORD) override {
        if (!manual_) signalled_ = false;
    }
    void Set() {
        signalled_ = true;
        WakeWaiters();
    }
    void Reset() { signalled_ = false; }

private:
    bool manual_;
    bool signalled_;
};

class SemaphoreObject final : public KernelObject {
public:
    SemaphoreObject(LONG initial, LONG maximum) : KernelObject(Kind::Semaphore), count_(initial), max_(maximum) {}
    bool IsSignalledFor(DWORD) const override { return count_ > 0; }
    void Acquire(DWORD) override { --count_; }
    bool Release(LONG n, LONG* previous) {
        if (n <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (static_cast<long long>(count_) + n > max_) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return false;
        }
        if (previous) *previous = count_;
        count_ += n;
        WakeWaiters();
        return true;
    }

private:
    LONG count_;
    LONG max_;
};

class MutexObject final : public KernelObject {
public:
    explicit MutexObject(DWORD owner) : KernelObject(Kind::Mutex), owner_(owner), depth_(owner ? 1 : 0) {}
    bool IsSignalledFor(DWORD tid) const override { return owner_ == 0 || owner_ == tid; }
    void Acquire(DWORD tid) override {
        owner_ = tid;
        ++depth_;
    }
    bool TakeAbandoned() override { return std::exchange(abandoned_, false); }
    void Abandon(DWORD tid) {
        if (owner_ != tid || depth_ == 0) return;
        owner_ = 0;
        depth_ = 0;
        abandoned_ = true;
        WakeWaiters();
    }
    bool Release(DWORD tid) {
        if (owner_ != tid || depth_ == 0) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        if (--depth_ == 0) {
            owner_ = 0;
            WakeWaiters();
        }
        return true;
    }

private:
    DWORD owner_;
    unsigned depth_;
    bool abandoned_ = false;
};

}  // namespace

void detail::AbandonMutexesOf(DWORD threadId) {
    for (KernelObject* o : detail::OpenHandles()) {
        if (o->kind == KernelObject::Kind::Mutex) static_cast<MutexObject*>(o)->Abandon(threadId);
    }
}

namespace {

// References held for the length of one call.
class ObjectRefs {
public:
    ~ObjectRefs() {
        for (KernelObject* o : objs_) o->Release();
    }
    // False (ERROR_INVALID_HANDLE) when a handle is not open.
    bool Add(HANDLE h) {
        KernelObject* o = detail::ReferenceHandle(h);
        if (!o) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        objs_.push_back(o);
        return true;
    }
    // Adds |h| when it is an open object of |kind|; null (ERROR_INVALID_HANDLE)
    // otherwise.
    template <class T>
    T* AddAs(HANDLE h, KernelObject::Kind kind);
    std::vector<KernelObject*>& objects() { return objs_; }

private:
    std::vector<KernelObject*> objs_;
};

template <class T>
T* ObjectRefs::AddAs(HANDLE h, KernelObject::Kind kind) {
    if (!Add(h)) return nullptr;
    if (objs_.back()->kind == kind) return static_cast<T*>(objs_.back());
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

using Clock = std::chrono::steady_clock;

DWORD WaitCoreOnce(std::vector<KernelObject*>& objs, bool waitAll, DWORD milliseconds, size_t fdCount, pollfd* fds) {
    if (!detail::ThreadWaitCheckpoint()) {
        SetLastError(ERROR_OPERATION_ABORTED);
        return WAIT_FAILED;
    }
    detail::Waiter& self = detail::CurrentWaiter();
    if (self.fd < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return WAIT_FAILED;
    }
    const DWORD tid = GetCurrentThreadId();
    const bool infinite = milliseconds == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : milliseconds);
    std::vector<pollfd> pfds(fdCount + 1);
    const DWORD n = static_cast<DWORD>(objs.size());
    bool expired = false;
    long readyFd = -1;

    for (;;) {
        {
            std::lock_guard lock(KernelLock());
            if (detail::CurrentThreadTerminated()) {
                SetLastError(ERROR_OPERATION_ABORTED);
                return WAIT_FAILED;
            }
            if (waitAll && n > 0) {
                bool all = true;
                for (KernelObject* o : objs) all = all && o->IsSignalledFor(tid);
                if (all) {
                    DWORD result = WAIT_OBJECT_0;
                    for (DWORD i = 0; i < n; ++i) {
                        objs[i]->Acquire(tid);
                        if (objs[i]->TakeAbandoned() && result == WAIT_OBJECT_0) result = WAIT_ABANDONED + i;
                    }
                    return result;
                }
            } else {
                for (DWORD i = 0; i < n; ++i) {
                    if (objs[i]->IsSignalledFor(tid)) {
                        objs[i]->Acquire(tid);
                        return (objs[i]->TakeAbandoned() ? WAIT_ABANDONED : WAIT_OBJECT_0) + i;
                    }
                }
            }
            if (readyFd >= 0) return WAIT_OBJECT_0 + n + static_cast<DWORD>(readyFd);
            if (expired) return WAIT_TIMEOUT;
            for (KernelObject* o : objs) o->waiters.push_back(&self);
        }

        timespec ts{};
        timespec* tsp = nullptr;
        if (!infinite) {
            auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
            if (left < 0) left = 0;
            ts.tv_sec = static_cast<time_t>(left / 1000000000);
            ts.tv_nsec = static_cast<long>(left % 1000000000);
            tsp = &ts;
        }
        pfds[0] = pollfd{self.fd, POLLIN, 0};
        for (size_t j = 0; j < fdCount; ++j) pfds[j + 1] = pollfd{fds[j].fd, fds[j].events, 0};
        const int r = ::ppoll(pfds.data(), pfds.size(), tsp, nullptr);
        const int pollErr = errno;

        {
            std::lock_guard lock(KernelLock());
            for (KernelObject* o : objs) std::erase(o->waiters, &self);
        }
        self.Drain();

        if (r < 0 && pollErr != EINTR) {
            SetLastError(Win32ErrorFromErrno(pollErr));
            return WAIT_FAILED;
        }
        if (r > 0) {
            for (size_t j = 0; j < fdCount; ++j) {
                if (pfds[j + 1].revents != 0) {
                    fds[j].revents = pfds[j + 1].revents;
                    readyFd = static_cast<long>(j);
                    break;
                }
            }
        }
        if (!infinite && Clock::now() >= deadline) expired = true;
        if (!detail::ThreadWaitCheckpoint()) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return WAIT_FAILED;
        }
    }
}

// A thread suspended while it was already blocked in a wait still gets the
// object it waited for (as on Windows), but does not run on until resumed.
DWORD WaitCore(std::vector<KernelObject*>& objs, bool waitAll, DWORD milliseconds, size_t fdCount, pollfd* fds) {
    const DWORD result = WaitCoreOnce(objs, waitAll, milliseconds, fdCount, fds);
    if (result != WAIT_FAILED && !detail::ThreadWaitCheckpoint()) {
        SetLastError(ERROR_OPERATION_ABORTED);
        return WAIT_FAILED;
    }
    return result;
}

}  // namespace

bool CloseHandle(HANDLE h) {
    if (h == GetCurrentThread()) return true;  // the pseudo handle needs no closing
    KernelObject* obj = nullptr;
    {
        std::lock_guard lock(KernelLock());
        auto it = detail::OpenHandles().find(static_cast<KernelObject*>(h));
        if (h && it != detail::OpenHandles().end()) {
            obj = *it;
            detail::OpenHandles().erase(it);
        }
    }
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    obj->Release();
    return true;
}

HANDLE CreateEvent(bool manualReset, bool initialState) {
    return detail::RegisterHandle(new EventObject(manualReset, initialState));
}

bool SetEvent(HANDLE h) {
    ObjectRefs refs;
    auto* ev = refs.AddAs<EventObject>(h, KernelObject::Kind::Event);
    if (!ev) return false;
    std::lock_guard lock(KernelLock());
    ev->Set();
    return true;
}

bool ResetEvent(HANDLE h) {
    ObjectRefs refs;
    auto* ev = refs.AddAs<EventObject>(h, KernelObject::Kind::Event);
    if (!ev) return false;
    std::lock_guard lock(KernelLock());
    ev->Reset();
    return true;
}

HANDLE CreateSemaphore(LONG initialCount, LONG maximumCount) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return detail::RegisterHandle(new SemaphoreObject(initialCount, maximumCount));
}

bool ReleaseSemaphore(HANDLE h, LONG releaseCount, LONG* previousCount) {
    ObjectRefs refs;
    auto* sem = refs.AddAs<SemaphoreObject>(h, KernelObject::Kind::Semaphore);
    if (!sem) return false;
    std::lock_guard lock(KernelLock());
    return sem->Release(releaseCount, previousCount);
}

HANDLE CreateMutex(bool initialOwner) {
    return detail::RegisterHandle(new MutexObject(initialOwner ? GetCurrentThreadId() : 0));
}

bool ReleaseMutex(HANDLE h) {
    ObjectRefs refs;
    auto* mutex = refs.AddAs<MutexObject>(h, KernelObject::Kind::Mutex);
    if (!mutex) return false;
    std::lock_guard lock(KernelLock());
    return mutex->Release(GetCurrentThreadId());
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
    ObjectRefs refs;
    if (!refs.Add(h)) return WAIT_FAILED;
    return WaitCore(refs.objects(), false, milliseconds, 0, nullptr);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    ObjectRefs refs;
    for (DWORD i = 0; i < count; ++i) {
        if (!refs.Add(handles[i])) return WAIT_FAILED;
    }
    if (waitAll) {
        // One object twice cannot be taken "together".
        std::unordered_set<KernelObject*> seen(refs.objects().begin(), refs.objects().end());
        if (seen.size() != refs.objects().size()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
    }
    return WaitCore(refs.objects(), waitAll, milliseconds, 0, nullptr);
}

DWORD WaitForObjectsAndFds(DWORD count, const HANDLE* handles, size_t fdCount, pollfd* fds, DWORD milliseconds) {
    if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles) || (fdCount && !fds) || (count == 0 && fdCount == 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    ObjectRefs refs;
    for (DWORD i = 0; i < count; ++i) {
        if (!refs.Add(handles[i])) return WAIT_FAILED;
    }
    for (size_t j = 0; j < fdCount; ++j) fds[j].revents = 0;
    return WaitCore(refs.objects(), false, milliseconds, fdCount, fds);
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    std::vector<KernelObject*> none;
    WaitCore(none, false, milliseconds, 0, nullptr);
}

}  // namespace sys
