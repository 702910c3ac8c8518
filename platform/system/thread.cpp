#include "platform/system/thread.h"

#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <unordered_map>

#include "platform/system/kernel_object.h"

namespace sys {

using detail::KernelLock;
using detail::KernelObject;

namespace {

class ThreadObject final : public KernelObject {
public:
    ThreadObject() : KernelObject(Kind::Thread) {}
    bool IsSignalledFor(DWORD) const override { return ended; }

    std::function<DWORD()> body;

    // Guarded by gate.
    std::mutex gate;
    std::condition_variable gateCv;
    DWORD suspendCount = 0;
    bool started = false;

    std::atomic<DWORD> tid{0};
    std::atomic<bool> terminated{false};

    // Guarded by KernelLock.
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    bool pthreadLive = false;  // the pthread may be addressed
    pthread_t pthread{};
    detail::Waiter* waiter = nullptr;
    std::string name;
    int priority = THREAD_PRIORITY_NORMAL;
};

thread_local ThreadObject* t_self = nullptr;
std::atomic<detail::ThreadExitHook> g_exitHook{nullptr};

std::unordered_map<DWORD, ThreadObject*>& LiveThreads() {  // under KernelLock
    static auto* map = new std::unordered_map<DWORD, ThreadObject*>;
    return *map;
}

// The thread object behind a handle (a reference added), or null when the
// handle is not a thread's (ERROR_INVALID_HANDLE set).
ThreadObject* RefThread(HANDLE h) {
    KernelObject* o = detail::ReferenceHandle(h);
    if (o && o->kind == KernelObject::Kind::Thread) return static_cast<ThreadObject*>(o);
    if (o) o->Release();
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

struct ThreadRef {
    explicit ThreadRef(HANDLE h) : t(RefThread(h)) {}
    ~ThreadRef() {
        if (t) t->Release();
    }
    ThreadRef(const ThreadRef&) = delete;
    ThreadRef& operator=(const ThreadRef&) = delete;
    ThreadObject* t;
};

// Names of threads not made by CreateThread.
thread_local std::string t_foreignName;

// The longest prefix of at most 15 bytes that ends on a character boundary.
std::string SystemThreadName(std::string_view name) {
    if (name.size() <= 15) return std::string(name);
    size_t cut = 15;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut));
}

void* ThreadMain(void* arg) {
    auto* t = static_cast<ThreadObject*>(arg);
    t_self = t;
    detail::Waiter& waiter = detail::CurrentWaiter();
    const DWORD tid = GetCurrentThreadId();
    {
        std::lock_guard lock(KernelLock());
        t->waiter = &waiter;
        LiveThreads()[tid] = t;
    }
    {
        std::unique_lock lock(t->gate);
        t->tid = tid;
        t->started = true;
        t->gateCv.notify_all();
        t->gateCv.wait(lock, [t] { return t->suspendCount == 0 || t->terminated.load(); });
    }
    DWORD code = 0;
    if (!t->terminated.load()) code = t->body();
    t->body = nullptr;  // release captured state on this thread
    {
        std::lock_guard lock(KernelLock());
        LiveThreads().erase(tid);
    }
    // After leaving the live set (nothing new gets queued for the thread) and
    // before the handle is signalled (a waiter sees the queue already gone).
    if (auto hook = g_exitHook.load()) hook(tid);
    {
        std::lock_guard lock(KernelLock());
        if (!t->terminated.load()) t->exitCode = code;
        detail::AbandonMutexesOf(tid);
        t->ended = true;
        t->pthreadLive = false;
        t->waiter = nullptr;
        t->WakeWaiters();
    }
    t_self = nullptr;
    t->Release();
    return nullptr;
}

HANDLE StartThread(size_t stackSize, std::function<DWORD()> body, DWORD flags, DWORD* threadId) {
    if (!body || (flags & ~CREATE_SUSPENDED) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* t = new ThreadObject;
    t->body = std::move(body);
    t->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0) {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        size_t size = std::max<size_t>(stackSize, PTHREAD_STACK_MIN);
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, size);
    }
    t->AddRef();  // the running thread's reference
    int err;
    {
        // Held so the new thread cannot finish before pthreadLive is set.
        std::lock_guard lock(KernelLock());
        err = pthread_create(&t->pthread, &attr, ThreadMain, t);
        if (err == 0) t->pthreadLive = true;
    }
    pthread_attr_destroy(&attr);
    if (err != 0) {
        t->Release();
        t->Release();
        SetLastError(Win32ErrorFromErrno(err));
        return nullptr;
    }
    {
        std::unique_lock lock(t->gate);
        t->gateCv.wait(lock, [t] { return t->started; });
    }
    if (threadId) *threadId = t->tid;
    return detail::RegisterHandle(t);
}

}  // namespace

namespace detail {

KernelObject* CurrentThreadKernelObject() { return t_self; }

void SetThreadExitHook(ThreadExitHook hook) { g_exitHook = hook; }

bool CurrentThreadTerminated() { return t_self && t_self->terminated.load(); }

bool ThreadWaitCheckpoint() {
    ThreadObject* t = t_self;
    if (!t) return true;
    std::unique_lock lock(t->gate);
    t->gateCv.wait(lock, [t] { return t->suspendCount == 0 || t->terminated.load(); });
    return !t->terminated.load();
}

}  // namespace detail

HANDLE CreateThread(size_t stackSize, ThreadProc fn, void* arg, DWORD flags, DWORD* threadId) {
    if (!fn) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return StartThread(stackSize, [fn, arg] { return fn(arg); }, flags, threadId);
}

HANDLE CreateThread(size_t stackSize, std::function<DWORD()> fn, DWORD flags, DWORD* threadId) {
    return StartThread(stackSize, std::move(fn), flags, threadId);
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-2)); }

namespace {
thread_local DWORD t_tid = 0;
}  // namespace

DWORD GetCurrentThreadId() {
    // A forked child's only thread has a new id: forget the cached one there.
    static const bool atFork = (pthread_atfork(nullptr, nullptr, [] { t_tid = 0; }), true);
    (void)atFork;
    if (t_tid == 0) t_tid = static_cast<DWORD>(::syscall(SYS_gettid));
    return t_tid;
}

DWORD GetThreadId(HANDLE thread) {
    if (thread == GetCurrentThread()) return GetCurrentThreadId();
    ThreadRef ref(thread);
    return ref.t ? ref.t->tid.load() : 0;
}

bool GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    ThreadRef ref(thread);
    if (!ref.t || !exitCode) {
        if (ref.t) SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard lock(KernelLock());
    *exitCode = ref.t->ended ? ref.t->exitCode : STILL_ACTIVE;
    return true;
}

DWORD ResumeThread(HANDLE thread) {
    ThreadRef ref(thread);
    if (!ref.t) return static_cast<DWORD>(-1);
    std::lock_guard lock(ref.t->gate);
    const DWORD previous = ref.t->suspendCount;
    if (previous > 0 && --ref.t->suspendCount == 0) ref.t->gateCv.notify_all();
    return previous;
}

DWORD SuspendThread(HANDLE thread) {
    ThreadRef ref(thread);
    if (!ref.t) return static_cast<DWORD>(-1);
    std::lock_guard lock(ref.t->gate);
    return ref.t->suspendCount++;
}

bool TerminateThread(HANDLE thread, DWORD exitCode) {
    ThreadRef ref(thread);
    if (!ref.t) return false;
    ThreadObject* t = ref.t;
    {
        std::lock_guard lock(KernelLock());
        if (t->ended) return true;
        t->terminated = true;
        t->exitCode = exitCode;
        t->ended = true;
        t->WakeWaiters();
        if (t->waiter) t->waiter->Wake();  // fail the wait it is in
    }
    std::lock_guard lock(t->gate);
    t->gateCv.notify_all();
    return true;
}

bool IsCurrentThreadTerminated() { return detail::CurrentThreadTerminated(); }

bool SetThreadName(HANDLE thread, std::string_view name) {
    const std::string shortName = SystemThreadName(name);
    if (thread == GetCurrentThread() && !t_self) {
        t_foreignName = std::string(name);
        const int err = pthread_setname_np(pthread_self(), shortName.c_str());
        if (err != 0) {
            SetLastError(Win32ErrorFromErrno(err));
            return false;
        }
        return true;
    }
    ThreadRef ref(thread);
    if (!ref.t) return false;
    std::lock_guard lock(KernelLock());
    ref.t->name = std::string(name);
    if (ref.t->pthreadLive) {
        const int err = pthread_setname_np(ref.t->pthread, shortName.c_str());
        if (err != 0) {
            SetLastError(Win32ErrorFromErrno(err));
            return false;
        }
    }
    return true;
}

std::string GetThreadName(HANDLE thread) {
    if (thread == GetCurrentThread() && !t_self) {
        if (!t_foreignName.empty()) return t_foreignName;
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        return buf;
    }
    ThreadRef ref(thread);
    if (!ref.t) return {};
    std::lock_guard lock(KernelLock());
    return ref.t->name;
}

int NiceForThreadPriority(int priority) {
    switch (priority) {
        case THREAD_PRIORITY_IDLE: return 19;
        case THREAD_PRIORITY_LOWEST: return 10;
        case THREAD_PRIORITY_BELOW_NORMAL: return 5;
        case THREAD_PRIORITY_NORMAL: return 0;
        case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
        case THREAD_PRIORITY_HIGHEST: return -10;
        case THREAD_PRIORITY_TIME_CRITICAL: return -20;
        default: return 0;
    }
}

int ThreadPriorityForNice(int nice) {
    if (nice >= 15) return THREAD_PRIORITY_IDLE;
    if (nice >= 8) return THREAD_PRIORITY_LOWEST;
    if (nice >= 3) return THREAD_PRIORITY_BELOW_NORMAL;
    if (nice > -3) return THREAD_PRIORITY_NORMAL;
    if (nice > -8) return THREAD_PRIORITY_ABOVE_NORMAL;
    if (nice > -15) return THREAD_PRIORITY_HIGHEST;
    return THREAD_PRIORITY_TIME_CRITICAL;
}

namespace {
bool ValidPriority(int p) {
    switch (p) {
        case THREAD_PRIORITY_IDLE:
        case THREAD_PRIORITY_LOWEST:
        case THREAD_PRIORITY_BELOW_NORMAL:
        case THREAD_PRIORITY_NORMAL:
        case THREAD_PRIORITY_ABOVE_NORMAL:
        case THREAD_PRIORITY_HIGHEST:
        case THREAD_PRIORITY_TIME_CRITICAL: return true;
        default: return false;
    }
}

bool SetNice(DWORD tid, int priority) {
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceForThreadPriority(priority)) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return false;
    }
    return true;
}

int ReadPriority(DWORD tid, int fallback) {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (nice == -1 && errno != 0) return fallback;
    return ThreadPriorityForNice(nice);
}
}  // namespace

bool SetThreadPriority(HANDLE thread, int priority) {
    if (!ValidPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (thread == GetCurrentThread() && !t_self) return SetNice(GetCurrentThreadId(), priority);
    ThreadRef ref(thread);
    if (!ref.t) return false;
    std::lock_guard lock(KernelLock());  // keeps the thread (and its id) from ending meanwhile
    if (ref.t->pthreadLive && !SetNice(ref.t->tid, priority)) return false;
    ref.t->priority = priority;
    return true;
}

int GetThreadPriority(HANDLE thread) {
    if (thread == GetCurrentThread() && !t_self) return ReadPriority(GetCurrentThreadId(), THREAD_PRIORITY_NORMAL);
    ThreadRef ref(thread);
    if (!ref.t) return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard lock(KernelLock());
    if (ref.t->pthreadLive) return ReadPriority(ref.t->tid, ref.t->priority);
    return ref.t->priority;
}

bool IsLiveThreadId(DWORD threadId) {
    std::lock_guard lock(KernelLock());
    return LiveThreads().count(threadId) != 0;
}

// ---- Thread -------------------------------------------------------------------

Thread::Thread(std::function<DWORD()> fn, DWORD flags, size_t stackSize) {
    handle_ = CreateThread(stackSize, std::move(fn), flags, &id_);
}

Thread::~Thread() {
    if (handle_) CloseHandle(handle_);
}

Thread::Thread(Thread&& other) noexcept : handle_(other.handle_), id_(other.id_) {
    other.handle_ = nullptr;
    other.id_ = 0;
}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        if (handle_) CloseHandle(handle_);
        handle_ = other.handle_;
        id_ = other.id_;
        other.handle_ = nullptr;
        other.id_ = 0;
    }
    return *this;
}

DWORD Thread::ExitCode() const {
    DWORD code = 0;
    return GetExitCodeThread(handle_, &code) ? code : STILL_ACTIVE;
}

}  // namespace sys
