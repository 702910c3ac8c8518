#include "core/threads/thread_lib.h"

#include "platform/system/eventlog.h"

#include <cxxabi.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

namespace core_detail {

// The operating-system side of a thread: its start gate, suspend count,
// termination flag and end. Shared by the record, the running thread and
// every ThreadHandle, so it outlives all of them.
struct ThreadControl {
    std::mutex mutex;
    std::condition_variable cv;
    std::int32_t suspendCount = 0;
    bool terminated = false;
    bool ended = false;
    bool tidReady = false;
    bool owned = false;  // created by the library (a pthread of ours)
    std::uint32_t tid = 0;
    std::uint32_t exitCode = 0;
    pthread_t thread{};
    int priority = 0;

    // Copied at creation so the thread never reads a record that may be freed.
    ThreadLibFunction function = nullptr;
    void* userData = nullptr;
    bool reportExceptions = false;

    // The thread's record while it is registered; guarded by the library lock.
    ThreadRecord* record = nullptr;
};

}  // namespace core_detail

using core_detail::ThreadControl;

struct ThreadRecord {
    std::shared_ptr<ThreadControl> handle;
    std::uint32_t id = 0;
    std::int32_t state = 0;
    std::optional<std::string> name;
    std::int32_t reportExceptions = 0;
    ThreadLibFunction function = nullptr;
    void* userData = nullptr;
    Semaphore wake;
    PtrList sendQueue;
    PtrList replyQueue;
    ThreadMessage* message = nullptr;
    ThreadRecord* target = nullptr;
};

namespace {

struct LibState {
    // The four locks start taken: nothing works before ThreadLib_Init.
    Semaphore libraryLock;
    Semaphore tableLock;
    Semaphore readersLock;
    Semaphore exitLock;
    PtrList* table = nullptr;
    std::uint32_t buckets = 0;
    sys::LANGID language = 0;
    std::int32_t readers = 0;
    bool shutDown = false;
    ThreadRecord* mainRecord = nullptr;
    std::atomic<bool> initialised{false};

    LibState() {
        libraryLock.CreateSingle();
        tableLock.CreateSingle();
        readersLock.CreateSingle();
        exitLock.CreateSingle();
    }
};

LibState& Lib() {
    static LibState* state = new LibState();  // never destroyed: threads may outlive static destruction
    return *state;
}

thread_local std::shared_ptr<ThreadControl> tlControl;
thread_local sys::LANGID tlLocale = 0;

std::uint32_t CurrentId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

// ---- table ------------------------------------------------------------------

// Readers share the table lock: the first takes it for all of them and
// keeps the readers-count lock while it waits, so that no second reader
// walks the table before the lock is held (released in between, a second
// reader would find the count above 0 and read beside a writer). Writers
// take the table lock alone, so a reader waiting for it never blocks them.
void ReaderEnter(LibState& L) {
    L.readersLock.Wait();
    if (L.readers++ == 0) L.tableLock.Wait();
    L.readersLock.Release();
}

void ReaderLeave(LibState& L) {
    L.readersLock.Wait();
    if (--L.readers == 0) L.tableLock.Release();
    L.readersLock.Release();
}

void WriterEnter(LibState& L) { L.tableLock.Wait(); }

void WriterLeave(LibState& L) { L.tableLock.Release(); }

ThreadRecord* Find(LibState& L, std::uint32_t id) {
    if (!L.table) return nullptr;
    ReaderEnter(L);
    ThreadRecord* found = nullptr;
    for (PtrList::Node* n = L.table[ThreadLib_BucketOf(id, L.buckets)].Head(); n; n = n->next) {
        auto* r = static_cast<ThreadRecord*>(n->item);
        if (r && r->id == id) {
            found = r;
            break;
        }
    }
    ReaderLeave(L);
    return found;
}

bool Insert(LibState& L, ThreadRecord* r) {
    if (!L.table) return false;
    WriterEnter(L);
    const bool ok = L.table[ThreadLib_BucketOf(r->id, L.buckets)].Append(r);
    WriterLeave(L);
    return ok;
}

void RemoveFromTable(LibState& L, ThreadRecord* r) {
    if (!L.table) return;
    WriterEnter(L);
    L.table[ThreadLib_BucketOf(r->id, L.buckets)].Remove(r);
    WriterLeave(L);
}

// Under the library lock: takes a record out of the table and out of the
// queue it waits in, releases every thread waiting on it, and frees it.
void UnregisterAndFree(LibState& L, ThreadRecord* r) {
    RemoveFromTable(L, r);
    if (r->target) {
        r->target->sendQueue.Remove(r);
        r->target->replyQueue.Remove(r);
        r->target = nullptr;
    }
    r->state = kThreadGone;
    for (PtrList* q : {&r->sendQueue, &r->replyQueue}) {
        while (void* item = q->RemoveHead()) {
            auto* waiter = static_cast<ThreadRecord*>(item);
            waiter->target = nullptr;
            waiter->state = kThreadRunning;
            waiter->wake.Release();
        }
    }
    if (r->handle) r->handle->record = nullptr;
    if (r == L.mainRecord) L.mainRecord = nullptr;
    Semaphore wake = r->wake;
    r->wake.Close();
    wake.Release();  // a thread of this record still waiting wakes and sees it was ended
    delete r;
}

void FreeTable(LibState& L) {
    if (!L.table) return;
    delete[] L.table;
    L.table = nullptr;
}

void LockLibrary() { Lib().libraryLock.Wait(); }
void UnlockLibrary() { Lib().libraryLock.Release(); }

// Honours a suspension of the calling thread and tells whether it has been
// terminated: a terminated thread's calls into the library fail, so its code
// runs on to the end of its function without taking part in any rendezvous.
bool StillAlive() {
    const std::shared_ptr<ThreadControl>& c = tlControl;
    if (!c) return true;
    std::unique_lock<std::mutex> lock(c->mutex);
    c->cv.wait(lock, [&] { return c->suspendCount <= 0 || c->terminated; });
    return !c->terminated;
}

std::size_t Utf16Units(unsigned char lead) {
    return (lead & 0xF8) == 0xF0 ? 2 : 1;
}

// Cuts UTF-8 text on a code-point boundary so it holds at most `units` UTF-16 units.
std::string CutToUnits(const std::string& text, std::size_t units) {
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        if ((lead & 0xE0) == 0xC0) len = 2;
        else if ((lead & 0xF0) == 0xE0) len = 3;
        else if ((lead & 0xF8) == 0xF0) len = 4;
        const std::size_t u = Utf16Units(lead);
        if (used + u > units || i + len > text.size()) break;
        used += u;
        i += len;
    }
    return text.substr(0, i);
}

void ReportException(const std::shared_ptr<ThreadControl>& c) {
    static constexpr char kPrefix[] = "ThreadLib::Thread Exception::";
    static constexpr std::size_t kBufferUnits = 1024;
    std::string name;
    LockLibrary();
    if (c->record && c->record->name) name = *c->record->name;
    UnlockLibrary();
    const std::size_t room = kBufferUnits - 1 - (sizeof(kPrefix) - 1);
    const std::string text = std::string(kPrefix) + CutToUnits(name, room);
    // Event-log failures are ignored.
    if (sys::HANDLE source = sys::RegisterEventSource(nullptr, "ThreadLib")) {
        const char* strings[1] = {text.c_str()};
        sys::ReportEvent(source, sys::EVENTLOG_ERROR_TYPE, 0, 0, 1, strings);
        sys::DeregisterEventSource(source);
    }
}

struct EndGuard {
    std::shared_ptr<ThreadControl> control;
    ~EndGuard() {
        {
            std::lock_guard<std::mutex> lock(control->mutex);
            control->ended = true;
        }
        control->cv.notify_all();
    }
};

void* ThreadEntry(void* arg) {
    std::shared_ptr<ThreadControl> c = std::move(*static_cast<std::shared_ptr<ThreadControl>*>(arg));
    delete static_cast<std::shared_ptr<ThreadControl>*>(arg);
    tlControl = c;
    EndGuard guard{c};
    {
        std::unique_lock<std::mutex> lock(c->mutex);
        c->tid = CurrentId();
        c->tidReady = true;
        c->cv.notify_all();
        c->cv.wait(lock, [&] { return c->suspendCount <= 0 || c->terminated; });
        if (c->terminated) return nullptr;
    }
    LibState& L = Lib();
    if (L.language != 0) tlLocale = L.language;

    std::uint32_t exitCode = 0;
    if (c->reportExceptions) {
        try {
            exitCode = c->function(c->userData);
        } catch (abi::__forced_unwind&) {
            throw;  // the thread is being ended: let the unwind through
        } catch (...) {
            ReportException(c);
            exitCode = 0;
        }
    } else {
        exitCode = c->function(c->userData);
    }

    L.exitLock.Wait();
    if (!L.shutDown) {
        LockLibrary();
        if (c->record) UnregisterAndFree(L, c->record);
        UnlockLibrary();
    }
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        if (!c->terminated) c->exitCode = exitCode;
    }
    L.exitLock.Release();
    return nullptr;
}

std::shared_ptr<ThreadControl> NewForeignControl() {
    auto c = std::make_shared<ThreadControl>();
    c->owned = false;
    c->tid = CurrentId();
    c->tidReady = true;
    c->thread = pthread_self();
    return c;
}

ThreadRecord* NewRecord(std::uint32_t id, std::shared_ptr<ThreadControl> control, std::int32_t state) {
    auto* r = new (std::nothrow) ThreadRecord();
    if (!r) return nullptr;
    if (!r->wake.CreateSingle()) {
        delete r;
        return nullptr;
    }
    r->handle = std::move(control);
    r->id = id;
    r->state = state;
    return r;
}

// Takes one suspension off a thread and wakes it if it waits to run on.
void Unsuspend(ThreadControl& c) {
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.suspendCount > 0) --c.suspendCount;
    }
    c.cv.notify_all();
}

// The content of a message: sender, code and data (not its token).
void CopyContent(ThreadMessage& to, const ThreadMessage& from) {
    to.threadId = from.threadId;
    to.code = from.code;
    to.data = from.data;
}

// Nice values for the five priority levels.
constexpr int kNiceOfLevel[5] = {10, 5, 0, -5, -10};

}  // namespace

// ---- ThreadMessage / ThreadHandle ---------------------------------------------

ThreadMessage::ThreadMessage() { token.CreateSingle(); }
ThreadMessage::~ThreadMessage() { token.Close(); }

bool ThreadHandle::Wait(std::uint32_t milliseconds) const {
    if (!control_) return false;
    std::unique_lock<std::mutex> lock(control_->mutex);
    if (milliseconds == sys::INFINITE) {
        control_->cv.wait(lock, [&] { return control_->ended; });
        return true;
    }
    return control_->cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return control_->ended; });
}

bool ThreadHandle::HasEnded() const {
    if (!control_) return true;
    std::lock_guard<std::mutex> lock(control_->mutex);
    return control_->ended;
}

std::uint32_t ThreadHandle::ExitCode() const {
    if (!control_) return 0;
    std::lock_guard<std::mutex> lock(control_->mutex);
    return control_->exitCode;
}

// ---- library ----------------------------------------------------------------

std::uint32_t ThreadLib_BucketOf(std::uint32_t id, std::uint32_t buckets) {
    if (buckets == 0) return 0;
    return static_cast<std::uint32_t>((id >> 3) * 0x9E3779B1u) % buckets;
}

std::uint32_t ThreadLib_Init(std::uint32_t buckets, sys::LANGID languageId) {
    LibState& L = Lib();
    if (buckets == 0) return 0;
    bool expected = false;
    if (!L.initialised.compare_exchange_strong(expected, true)) return 0;
    L.buckets = buckets;
    L.language = languageId;
    L.tableLock.Release();
    L.readersLock.Release();
    L.exitLock.Release();
    L.shutDown = false;
    L.table = new (std::nothrow) PtrList[buckets];
    L.libraryLock.Release();
    if (!L.table) return 0;

    LockLibrary();
    const std::uint32_t id = CurrentId();
    std::uint32_t result = 0;
    if (!tlControl) tlControl = NewForeignControl();
    if (ThreadRecord* r = NewRecord(id, tlControl, kThreadRunning)) {
        if (Insert(L, r)) {
            tlControl->record = r;
            L.mainRecord = r;
            result = id;
        } else {
            delete r;
        }
    }
    UnlockLibrary();
    return result;
}

sys::BOOL ThreadLib_Shutdown() {
    LibState& L = Lib();
    const bool gotExit = L.exitLock.TimedWait(2000);
    LockLibrary();
    L.shutDown = true;
    // Every record still registered (the main thread's and those of threads
    // still running) is freed the way an ending thread's is: a thread waiting
    // in a rendezvous is released, and finds no table when it looks again.
    for (std::uint32_t b = 0; L.table && b < L.buckets; ++b)
        while (PtrList::Node* n = L.table[b].Head()) {
            if (auto* r = static_cast<ThreadRecord*>(n->item))
                UnregisterAndFree(L, r);
            else
                L.table[b].Unlink(n);
        }
    if (L.mainRecord) {
        ThreadRecord* m = L.mainRecord;
        L.mainRecord = nullptr;
        if (m->handle) m->handle->record = nullptr;
        delete m;
    }
    FreeTable(L);
    L.initialised = false;
    UnlockLibrary();
    if (gotExit) L.exitLock.Release();
    return 1;
}

std::uint32_t ThreadLib_CreateThreadEx(ThreadLibFunction function, void* userData, std::uint32_t stackKB,
                                       sys::BOOL reportExceptions) {
    if (!function) return 0;
    LibState& L = Lib();
    LockLibrary();
    std::uint32_t result = 0;
    do {
        if (!L.table) break;
        auto control = std::make_shared<ThreadControl>();
        control->owned = true;
        control->suspendCount = 1;
        control->function = function;
        control->userData = userData;
        control->reportExceptions = reportExceptions != 0;

        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) break;
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        if (stackKB != 0 && pthread_attr_setstacksize(&attr, static_cast<std::size_t>(stackKB) * 1024u) != 0) {
            pthread_attr_destroy(&attr);
            break;
        }
        auto* arg = new (std::nothrow) std::shared_ptr<ThreadControl>(control);
        if (!arg) {
            pthread_attr_destroy(&attr);
            break;
        }
        pthread_t thread;
        const int rc = pthread_create(&thread, &attr, &ThreadEntry, arg);
        pthread_attr_destroy(&attr);
        if (rc != 0) {
            delete arg;
            break;
        }
        std::uint32_t tid;
        {
            std::unique_lock<std::mutex> lock(control->mutex);
            control->thread = thread;
            control->cv.wait(lock, [&] { return control->tidReady; });
            tid = control->tid;
        }
        ThreadRecord* r = NewRecord(tid, control, kThreadSuspended);
        if (!r) break;  // the thread stays suspended and is never resumed
        r->reportExceptions = reportExceptions ? 1 : 0;
        r->function = function;
        r->userData = userData;
        if (!Insert(L, r)) {
            r->wake.Close();
            delete r;
            break;
        }
        control->record = r;
        result = tid;
    } while (false);
    UnlockLibrary();
    return result;
}

std::uint32_t ThreadLib_CreateThread(ThreadLibFunction function, void* userData, sys::BOOL reportExceptions) {
    return ThreadLib_CreateThreadEx(function, userData, 0, reportExceptions);
}

sys::BOOL ThreadLib_ResumeThread(std::uint32_t id) {
    LibState& L = Lib();
    LockLibrary();
    sys::BOOL ok = 0;
    ThreadRecord* r = Find(L, id);
    if (r && r->state == kThreadSuspended && r->handle) {
        Unsuspend(*r->handle);
        r->state = kThreadRunning;
        ok = 1;
    }
    UnlockLibrary();
    return ok;
}

sys::BOOL ThreadLib_ResumeThreadUnchecked(std::uint32_t id) {
    LibState& L = Lib();
    LockLibrary();
    sys::BOOL ok = 0;
    if (ThreadRecord* r = Find(L, id); r && r->handle) {
        Unsuspend(*r->handle);
        ok = 1;
    }
    UnlockLibrary();
    return ok;
}

sys::BOOL ThreadLib_SuspendThread(std::uint32_t id) {
    LibState& L = Lib();
    LockLibrary();
    sys::BOOL ok = 0;
    if (ThreadRecord* r = Find(L, id); r && r->handle) {
        std::lock_guard<std::mutex> lock(r->handle->mutex);
        ++r->handle->suspendCount;
        ok = 1;
    }
    UnlockLibrary();
    return ok;
}

sys::BOOL ThreadLib_TerminateThread(std::uint32_t id) {
    LibState& L = Lib();
    LockLibrary();
    ThreadRecord* r = Find(L, id);
    if (!r) {
        UnlockLibrary();
        return 0;
    }
    std::shared_ptr<ThreadControl> c = r->handle;
    // Marked dead while no table operation is in flight.
    WriterEnter(L);
    if (c) {
        std::lock_guard<std::mutex> lock(c->mutex);
        c->terminated = true;
        c->exitCode = 0;
    }
    WriterLeave(L);
    if (c) c->cv.notify_all();
    UnregisterAndFree(L, r);
    UnlockLibrary();
    return 1;
}

sys::BOOL ThreadLib_AttachCurrentThread() {
    LibState& L = Lib();
    LockLibrary();
    sys::BOOL ok = 0;
    const std::uint32_t id = CurrentId();
    if (L.table && !Find(L, id)) {
        std::shared_ptr<ThreadControl> c = tlControl && !tlControl->terminated ? tlControl : NewForeignControl();
        if (ThreadRecord* r = NewRecord(id, c, kThreadRunning)) {
            if (Insert(L, r)) {
                c->record = r;
                tlControl = c;
                ok = 1;
            } else {
                delete r;
            }
        }
    }
    UnlockLibrary();
    return ok;
}

sys::BOOL ThreadLib_ExitThread() {
    LibState& L = Lib();
    LockLibrary();
    sys::BOOL ok = 0;
    if (ThreadRecord* r = Find(L, CurrentId())) {
        UnregisterAndFree(L, r);
        ok = 1;
    }
    UnlockLibrary();
    return ok;
}

sys::BOOL ThreadLib_SetThreadName(std::uint32_t id, const std::string& name) {
    LibState& L = Lib();
    LockLibrary();
    sys::BOOL ok = 0;
    if (ThreadRecord* r = Find(L, id)) {
        r->name = name;
        ok = 1;
        if (r->handle && (r->handle->owned || id == CurrentId())) {
            // The system keeps 15 bytes of a thread name; the record keeps it all.
            std::string shortName = CutToUnits(name, 15);
            while (shortName.size() > 15) shortName = CutToUnits(shortName, shortName.size() - 1);
            pthread_setname_np(r->handle->thread, shortName.c_str());
        }
    }
    UnlockLibrary();
    return ok;
}

sys::BOOL ThreadLib_SetThreadPriority(std::uint32_t id, int level) {
    if (level < 0 || level > 4) return 0;
    LibState& L = Lib();
    LockLibrary();
    sys::BOOL ok = 0;
    if (ThreadRecord* r = Find(L, id)) {
        ok = setpriority(PRIO_PROCESS, static_cast<id_t>(id), kNiceOfLevel[level]) == 0 ? 1 : 0;
        if (ok && r->handle) r->handle->priority = level - 2;
    }
    UnlockLibrary();
    return ok;
}

sys::BOOL ThreadLib_IsThreadAlive(std::uint32_t id) {
    LibState& L = Lib();
    LockLibrary();
    ThreadRecord* r = Find(L, id);
    const sys::BOOL alive = r && r->handle ? 1 : 0;
    UnlockLibrary();
    return alive;
}

ThreadRecord* ThreadLib_FindThread(std::uint32_t id) {
    LibState& L = Lib();
    LockLibrary();
    ThreadRecord* r = Find(L, id);
    UnlockLibrary();
    return r;
}

std::uint32_t ThreadLib_Send(std::uint32_t targetId, ThreadMessage* message) {
    if (!StillAlive() || !message) return 0;
    LibState& L = Lib();
    LockLibrary();
    const std::uint32_t self = CurrentId();
    message->threadId = self;
    ThreadRecord* s = Find(L, self);
    ThreadRecord* t = Find(L, targetId);
    // A thread sending to itself would wait for ever.
    if (!s || !t || t->state == kThreadGone || s == t) {
        UnlockLibrary();
        return 0;
    }
    if (t->state == kThreadReceiving) {
        if (!t->message) {
            UnlockLibrary();
            return 0;
        }
        if (!t->replyQueue.Append(s)) {
            UnlockLibrary();
            return 0;
        }
        s->message = message;
        s->target = t;
        CopyContent(*t->message, *message);
        // The receiver counts as running from here, so a second sender queues
        // for its next Receive instead of writing into the same block.
        t->state = kThreadRunning;
        s->state = kThreadAwaitingReply;
        t->wake.Release();
    } else {
        if (!t->sendQueue.Append(s)) {
            UnlockLibrary();
            return 0;
        }
        s->message = message;
        s->target = t;
        s->state = kThreadSendQueued;
    }
    Semaphore wake = s->wake;
    UnlockLibrary();

    wake.Wait();
    if (!StillAlive()) return 0;

    LockLibrary();
    if (Find(L, self) == s) {
        s->state = kThreadRunning;
        s->target = nullptr;
        s->message = nullptr;
    }
    const std::uint32_t result = message->threadId;
    UnlockLibrary();
    return result;
}

std::uint32_t ThreadLib_Receive(ThreadMessage* message) {
    if (!StillAlive() || !message) return 0;
    LibState& L = Lib();
    LockLibrary();
    message->threadId = 0;
    message->code = 0;
    message->data = nullptr;
    const std::uint32_t self = CurrentId();
    ThreadRecord* r = Find(L, self);
    if (!r) {
        UnlockLibrary();
        return 0;
    }
    r->message = message;
    if (!r->sendQueue.IsEmpty()) {
        auto* s = static_cast<ThreadRecord*>(r->sendQueue.RemoveHead());
        std::uint32_t result = 0;
        if (s && s->state == kThreadSendQueued && s->target == r && s->message && r->replyQueue.Append(s)) {
            CopyContent(*message, *s->message);
            s->state = kThreadAwaitingReply;
            r->state = kThreadRunning;
            result = s->id;
        }
        r->message = nullptr;
        UnlockLibrary();
        return result;
    }
    r->state = kThreadReceiving;
    message->token.Release();
    Semaphore wake = r->wake;
    UnlockLibrary();

    wake.Wait();
    if (!StillAlive()) return 0;

    LockLibrary();
    if (Find(L, self) == r) {
        r->state = kThreadRunning;
        r->message = nullptr;
    }
    const std::uint32_t result = message->threadId;
    UnlockLibrary();
    return result;
}

sys::BOOL ThreadLib_Reply(std::uint32_t senderId, std::uint32_t replierId, ThreadMessage* message) {
    if (!StillAlive() || !message) return 0;
    LibState& L = Lib();
    LockLibrary();
    message->threadId = CurrentId();
    sys::BOOL ok = 0;
    ThreadRecord* s = Find(L, senderId);
    ThreadRecord* p = Find(L, replierId);
    if (s && p && s->target == p && p->replyQueue.Remove(s) && s->state == kThreadAwaitingReply && s->message) {
        CopyContent(*s->message, *message);
        s->wake.Release();
        ok = 1;
    }
    UnlockLibrary();
    return ok;
}

sys::BOOL ThreadLib_ReplyToSender(std::uint32_t senderId, ThreadMessage* message) {
    return ThreadLib_Reply(senderId, CurrentId(), message);
}

std::uint32_t ThreadLib_GetCurrentThreadId() { return CurrentId(); }

ThreadHandle ThreadLib_GetThreadHandle(std::uint32_t id) {
    LibState& L = Lib();
    LockLibrary();
    ThreadRecord* r = Find(L, id);
    ThreadHandle h(r ? r->handle : nullptr);
    UnlockLibrary();
    return h;
}

std::int32_t ThreadLib_GetThreadState(std::uint32_t id) {
    LibState& L = Lib();
    LockLibrary();
    ThreadRecord* r = Find(L, id);
    const std::int32_t state = r ? r->state : -1;
    UnlockLibrary();
    return state;
}

std::string ThreadLib_GetThreadName(std::uint32_t id) {
    LibState& L = Lib();
    LockLibrary();
    ThreadRecord* r = Find(L, id);
    std::string name = r && r->name ? *r->name : std::string();
    UnlockLibrary();
    return name;
}

int ThreadLib_GetThreadPriority(std::uint32_t id) {
    LibState& L = Lib();
    LockLibrary();
    ThreadRecord* r = Find(L, id);
    const int p = r && r->handle ? r->handle->priority : 0;
    UnlockLibrary();
    return p;
}

sys::LANGID ThreadLib_GetThreadLocale() { return tlLocale; }

std::uint32_t StartThreadLibrary(sys::LANGID languageId) { return ThreadLib_Init(kThreadLibBuckets, languageId); }

sys::BOOL StopThreadLibrary() { return ThreadLib_Shutdown(); }
