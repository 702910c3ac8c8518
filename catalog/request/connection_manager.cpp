#include "catalog/request/connection_manager.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "catalog/request/db_protocols.h"
#include "core/threads/thread_lib.h"
#include "platform/system/eventlog.h"

namespace cat {

namespace {
constexpr int kStateRunning = 0;
constexpr int kStateShuttingDown = 2;
constexpr int kModeOptimization = 1;
constexpr int kModeExclusive = 2;
}  // namespace

// One catalog of the pool.
struct CConnectionManager::Entry {
    explicit Entry(std::string p) : path(std::move(p)) {}
    std::string path;
    std::mutex lock;  // the entry lock: modes, countdown, dedicated
    int modes = 0;
    int countdown = -1;
    CDBConnection* dedicated = nullptr;
    // Held by the one request that uses the dedicated connection.
    std::binary_semaphore dedicatedUse{1};
    // The gate: ordinary borrowers and the optimisation connection share it,
    // the exclusive connection has it alone. The first sharer takes the
    // writer semaphore on behalf of all, the last gives it back; either may
    // be another thread than the one that took it.
    std::mutex countLock;
    int readers = 0;
    std::binary_semaphore writer{1};

    void TakeShared() {
        std::lock_guard<std::mutex> l(countLock);
        if (++readers == 1) writer.acquire();
    }
    void GiveShared() {
        std::lock_guard<std::mutex> l(countLock);
        if (--readers == 0) writer.release();
    }
    void TakeExclusive() { writer.acquire(); }
    void GiveExclusive() { writer.release(); }
};

// A requester waiting for a connection.
struct CConnectionManager::Waiter {
    std::string path;
    std::binary_semaphore wake{0};
    CDBConnection* handed = nullptr;
};

CConnectionManager& CConnectionManager::Instance() {
    static CConnectionManager pool;
    return pool;
}

CConnectionManager::CConnectionManager() = default;

CConnectionManager::~CConnectionManager() {
    if (state_.load() != kStateShuttingDown) {
        // Not shut down: the thread is stopped and the connections closed
        // without the grace period.
        state_ = kStateShuttingDown;
        if (timeoutThreadId_) {
            stop_.release();
            if (!ended_.try_acquire_for(std::chrono::milliseconds(1000))) ThreadLib_TerminateThread(timeoutThreadId_);
        }
        for (Idle& i : idle_) delete i.connection;
        idle_.clear();
        for (auto& [path, e] : entries_) delete e->dedicated;
    }
}

std::string CConnectionManager::normalize(const std::string& path) {
    std::string p = path;
    while (!p.empty() && p.back() == ' ') p.pop_back();
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

CConnectionManager::Entry* CConnectionManager::entryFor(const std::string& path, unsigned& code) {
    const std::string key = normalize(path);
    if (state_.load() == kStateShuttingDown) {
        code = REQUEST_SHUTTING_DOWN;
        return nullptr;
    }
    if (key.empty()) {
        code = REQUEST_NO_ENTRY;
        return nullptr;
    }
    bool inserted = false;
    Entry* entry = nullptr;
    {
        std::lock_guard<std::mutex> l(tableLock_);
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            try {
                it = entries_.emplace(key, std::make_unique<Entry>(key)).first;
            } catch (const std::bad_alloc&) {
                code = REQUEST_NO_ENTRY;
                return nullptr;
            }
            inserted = true;
        }
        entry = it->second.get();
    }
    if (inserted) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(key) / "C4.log", ec);
    }
    code = REQUEST_SUCCESS;
    return entry;
}

unsigned CConnectionManager::openNew(const std::string& path, int openMode, CDBConnection** out) {
    if (total_ >= limit_) return REQUEST_LIMIT_REACHED;
    auto* connection = new (std::nothrow) CDBConnection();
    if (!connection) return REQUEST_NO_ENTRY;
    const int rc = connection->Connect(path, openMode);
    if (rc == DB_OK || rc == DB_NO_CATALOG) {
        ++total_;
        *out = connection;
        return rc == DB_OK ? REQUEST_SUCCESS : static_cast<unsigned>(DB_NO_CATALOG);
    }
    delete connection;
    return static_cast<unsigned>(rc);
}

void CConnectionManager::destroyCounted(CDBConnection* connection) {
    if (!connection) return;
    if (total_ > 0) --total_;
    delete connection;
}

CDBConnection* CConnectionManager::takeIdleOf(Entry* entry) {
    for (auto it = idle_.begin(); it != idle_.end(); ++it)
        if (it->entry == entry) {
            CDBConnection* c = it->connection;
            idle_.erase(it);
            return c;
        }
    return nullptr;
}

bool CConnectionManager::evictOldestIdle() {
    if (idle_.empty()) return false;
    CDBConnection* c = idle_.front().connection;
    idle_.pop_front();
    destroyCounted(c);
    return true;
}

void CConnectionManager::wakeFirstWaiter(CDBConnection* connection) {
    if (waiters_.empty()) {
        destroyCounted(connection);
        return;
    }
    Waiter* w = waiters_.front();
    waiters_.pop_front();
    w->handed = connection;
    w->wake.release();
}

void CConnectionManager::destroyAndWake(CDBConnection* connection) {
    destroyCounted(connection);
    wakeFirstWaiter(nullptr);
}

void CConnectionManager::recycle(CDBConnection* connection, Entry* entry) {
    if (!waiters_.empty()) {
        Waiter* w = waiters_.front();
        waiters_.pop_front();
        if (w->path != entry->path || !connection->IsConnected()) {
            destroyCounted(connection);
            w->handed = nullptr;
        } else {
            w->handed = connection;
        }
        w->wake.release();
        return;
    }
    if (!connection->IsConnected()) {
        destroyCounted(connection);
        return;
    }
    idle_.push_back({connection, entry});
}

void CConnectionManager::undo(Entry* entry, Kind kind) {
    switch (kind) {
        case Kind::Ordinary:
            entry->GiveShared();
            break;
        case Kind::Optimization: {
            {
                std::lock_guard<std::mutex> l(entry->lock);
                entry->modes &= ~kModeOptimization;
            }
            entry->GiveShared();
            break;
        }
        case Kind::Exclusive: {
            {
                std::lock_guard<std::mutex> l(entry->lock);
                entry->modes &= ~kModeExclusive;
            }
            entry->GiveExclusive();
            exclusiveWait_.notify_all();
            break;
        }
    }
}

unsigned CConnectionManager::acquire(Entry* entry, Kind kind, int flags, int openMode, CDBConnection** out) {
    std::unique_lock<std::mutex> ml(lock_);
    if (static_cast<int>(waiters_.size()) >= kMaxWaiters) {
        ml.unlock();
        undo(entry, kind);
        return REQUEST_BUSY;
    }
    // Requesters already waiting are served first.
    bool mustWait = !waiters_.empty();
    bool waitedOnce = false;
    CDBConnection* got = nullptr;
    unsigned code = REQUEST_SUCCESS;
    for (;;) {
        if (!mustWait) {
            if (kind != Kind::Exclusive) {
                got = takeIdleOf(entry);
            } else {
                // Idle connections of the catalog were opened shared: they go.
                int n = 0;
                while (CDBConnection* c = takeIdleOf(entry)) {
                    destroyCounted(c);
                    if (n++ > 0) wakeFirstWaiter(nullptr);
                }
            }
            while (!got) {
                code = openNew(entry->path, kind == Kind::Exclusive ? openMode : DB_MODE_SHARED, &got);
                if (code == REQUEST_SUCCESS || code == static_cast<unsigned>(DB_NO_CATALOG)) break;
                got = nullptr;
                if (code != REQUEST_LIMIT_REACHED) {
                    ml.unlock();
                    undo(entry, kind);
                    return code;
                }
                // At the limit: the oldest idle connection of any catalog
                // makes room; with none the requester waits.
                if (!evictOldestIdle()) break;
            }
            if (got) break;
        }
        Waiter w;
        w.path = entry->path;
        if (waitedOnce) waiters_.push_front(&w);
        else waiters_.push_back(&w);
        waitedOnce = true;
        ml.unlock();
        w.wake.acquire();
        if (state_.load() == kStateShuttingDown) {
            if (w.handed) {
                std::lock_guard<std::mutex> l(lock_);
                destroyCounted(w.handed);
            }
            undo(entry, kind);
            return REQUEST_SHUTTING_DOWN;
        }
        ml.lock();
        if (w.handed) {
            if (kind != Kind::Exclusive && w.handed->IsConnected()) {
                got = w.handed;
                code = REQUEST_SUCCESS;
                break;
            }
            destroyCounted(w.handed);
        }
        mustWait = false;
    }
    ml.unlock();
    if (kind != Kind::Ordinary) {
        std::lock_guard<std::mutex> l(entry->lock);
        entry->dedicated = got;
        entry->countdown = kIdleCountdown;
        if (kind == Kind::Optimization) (void)got->StartOptimization(static_cast<unsigned>(flags));
    }
    *out = got;
    return code;
}

unsigned CConnectionManager::ObtainConnection(const std::string& path, CDBConnection** out,
                                              CDBConnection* dedicated) {
    unsigned code = 0;
    Entry* entry = entryFor(path, code);
    if (!entry) return code;
    std::unique_lock<std::mutex> el(entry->lock);
    if (dedicated) {
        if (dedicated != entry->dedicated) return REQUEST_NOT_DEDICATED;
        if (entry->modes == 0) return REQUEST_BAD_DEDICATED;
        el.unlock();
        entry->dedicatedUse.acquire();
        el.lock();
        if (dedicated != entry->dedicated) {
            el.unlock();
            entry->dedicatedUse.release();
            return REQUEST_NOT_DEDICATED;
        }
        entry->countdown = -1;
        el.unlock();
        *out = dedicated;
        return REQUEST_SUCCESS;
    }
    // The catalog is held exclusively: wait until that ends.
    while (entry->modes & kModeExclusive) {
        el.unlock();
        {
            std::unique_lock<std::mutex> w(exclusiveWaitLock_);
            exclusiveWait_.wait_for(w, std::chrono::milliseconds(kExclusiveRecheckMs));
        }
        el.lock();
        if (state_.load() == kStateShuttingDown) return REQUEST_SHUTTING_DOWN;
    }
    entry->TakeShared();
    el.unlock();
    return acquire(entry, Kind::Ordinary, 0, DB_MODE_SHARED, out);
}

void CConnectionManager::ReturnConnection(CDBConnection* connection) {
    if (!connection) return;
    unsigned code = 0;
    Entry* entry = entryFor(connection->GetDBPath(), code);
    if (!entry) {
        // After shut-down nothing keeps it: it is closed here.
        std::lock_guard<std::mutex> l(lock_);
        destroyCounted(connection);
        return;
    }
    {
        std::unique_lock<std::mutex> el(entry->lock);
        if (entry->modes && connection == entry->dedicated) {
            entry->countdown = kIdleCountdown;
            el.unlock();
            entry->dedicatedUse.release();
            return;
        }
    }
    {
        std::lock_guard<std::mutex> l(lock_);
        recycle(connection, entry);
    }
    entry->GiveShared();
}

unsigned CConnectionManager::ObtainExclusiveConnection(const std::string& path, CDBConnection** out, int openMode) {
    if (openMode == DB_MODE_SHARED) return REQUEST_MODE_ZERO;
    unsigned code = 0;
    Entry* entry = entryFor(path, code);
    if (!entry) return code;
    {
        std::lock_guard<std::mutex> el(entry->lock);
        if (entry->modes & kModeExclusive) return REQUEST_BUSY;
        entry->modes |= kModeExclusive;
    }
    entry->TakeExclusive();
    return acquire(entry, Kind::Exclusive, 0, openMode, out);
}

unsigned CConnectionManager::ObtainOptimizationConnection(const std::string& path, int flags, CDBConnection** out) {
    unsigned code = 0;
    Entry* entry = entryFor(path, code);
    if (!entry) return code;
    {
        std::lock_guard<std::mutex> el(entry->lock);
        if (entry->modes & (kModeOptimization | kModeExclusive)) return REQUEST_BUSY;
        entry->modes |= kModeOptimization;
        entry->TakeShared();
    }
    return acquire(entry, Kind::Optimization, flags, DB_MODE_SHARED, out);
}

unsigned CConnectionManager::ReleaseExclusiveConnection(const std::string& path, CDBConnection* connection) {
    return releaseDedicated(path, connection, true);
}

unsigned CConnectionManager::ReleaseOptimizationConnection(const std::string& path, CDBConnection* connection) {
    return releaseDedicated(path, connection, false);
}

unsigned CConnectionManager::releaseDedicated(const std::string& path, CDBConnection* connection, bool exclusive) {
    if (!connection) return REQUEST_NOT_DEDICATED;
    unsigned code = 0;
    Entry* entry = entryFor(path, code);
    if (!entry) return code;
    {
        std::lock_guard<std::mutex> el(entry->lock);
        if (!entry->dedicated || entry->dedicated != connection) return REQUEST_BAD_DEDICATED;
    }
    entry->dedicatedUse.acquire();
    {
        std::lock_guard<std::mutex> el(entry->lock);
        if (entry->dedicated != connection) {
            entry->dedicatedUse.release();
            return REQUEST_BAD_DEDICATED;
        }
        // An exclusive connection ends; an optimisation's goes back to the pool.
        if (exclusive) (void)connection->Disconnect();
        else (void)connection->EndOptimization();
        entry->modes &= exclusive ? ~kModeExclusive : ~kModeOptimization;
        entry->dedicated = nullptr;
        entry->countdown = -1;
    }
    entry->dedicatedUse.release();
    {
        std::lock_guard<std::mutex> l(lock_);
        if (exclusive) destroyAndWake(connection);
        else recycle(connection, entry);
    }
    if (exclusive) {
        entry->GiveExclusive();
        exclusiveWait_.notify_all();
    } else {
        entry->GiveShared();
    }
    return REQUEST_SUCCESS;
}

unsigned CConnectionManager::FreeIdleConnections(const std::string& path) {
    unsigned code = 0;
    Entry* entry = entryFor(path, code);
    if (!entry) return code;
    std::lock_guard<std::mutex> l(lock_);
    int n = 0;
    while (CDBConnection* c = takeIdleOf(entry)) {
        destroyCounted(c);
        if (n++ > 0) wakeFirstWaiter(nullptr);
    }
    return REQUEST_SUCCESS;
}

void CConnectionManager::timeoutPass() {
    std::vector<Entry*> snapshot;
    {
        std::lock_guard<std::mutex> l(tableLock_);
        for (auto& [path, e] : entries_) snapshot.push_back(e.get());
    }
    for (Entry* entry : snapshot) {
        if (state_.load() == kStateShuttingDown) break;
        std::unique_lock<std::mutex> el(entry->lock);
        if (!entry->modes || entry->countdown == -1) continue;
        if (--entry->countdown > 0) continue;
        CDBConnection* c = entry->dedicated;
        const bool exclusive = entry->modes == kModeExclusive;
        if (exclusive) {
            if (c) (void)c->Disconnect();
            entry->modes &= ~kModeExclusive;
        } else {
            if (c) (void)c->EndOptimization();
            entry->modes &= ~kModeOptimization;
        }
        entry->dedicated = nullptr;
        entry->countdown = -1;
        el.unlock();
        {
            std::lock_guard<std::mutex> l(lock_);
            if (exclusive) destroyAndWake(c);
            else if (c) recycle(c, entry);
        }
        if (exclusive) {
            entry->GiveExclusive();
            exclusiveWait_.notify_all();
        } else {
            entry->GiveShared();
        }
    }
}

void CConnectionManager::TimeoutTick() { timeoutPass(); }

std::uint32_t CConnectionManager::timeoutThread(void* self) {
    auto* pool = static_cast<CConnectionManager*>(self);
    for (;;) {
        if (pool->stop_.try_acquire_for(std::chrono::milliseconds(1000)) &&
            pool->state_.load() == kStateShuttingDown) {
            pool->timeoutThreadId_ = 0;
            pool->ended_.release();
            return 0;
        }
        pool->timeoutPass();
    }
}

unsigned CConnectionManager::Start(int limit) {
    if (limit != 0) {
        std::lock_guard<std::mutex> l(lock_);
        limit_ = limit;
    }
    if (timeoutThreadId_ == 0 && state_.load() == kStateRunning) {
        const std::uint32_t id = ThreadLib_CreateThread(&CConnectionManager::timeoutThread, this, 0);
        if (id != 0) {
            ThreadLib_SetThreadName(id, "CConnectionManager Timeout");
            timeoutThreadId_ = id;
            ThreadLib_ResumeThread(id);
        }
    }
    return REQUEST_SUCCESS;
}

void CConnectionManager::Shutdown() {
    if (state_.exchange(kStateShuttingDown) == kStateShuttingDown) return;
    exclusiveWait_.notify_all();
    if (const std::uint32_t id = timeoutThreadId_) {
        stop_.release();
        if (!ended_.try_acquire_for(std::chrono::milliseconds(1000))) ThreadLib_TerminateThread(id);
        timeoutThreadId_ = 0;
    }
    {
        std::lock_guard<std::mutex> l(lock_);
        while (!waiters_.empty()) wakeFirstWaiter(nullptr);
    }
    // A grace period for requests still running.
    for (int i = 0; i < 3; ++i) {
        { std::lock_guard<std::mutex> l(lock_); }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    {
        std::lock_guard<std::mutex> l(lock_);
        for (Idle& i : idle_) destroyCounted(i.connection);
        idle_.clear();
    }
    // The entries stay in memory until the pool is destroyed, so a request
    // that still holds one never touches freed memory; their dedicated
    // connections are closed now.
    std::vector<CDBConnection*> dedicated;
    {
        std::lock_guard<std::mutex> t(tableLock_);
        for (auto& [path, e] : entries_) {
            std::lock_guard<std::mutex> el(e->lock);
            if (e->dedicated) dedicated.push_back(e->dedicated);
            e->dedicated = nullptr;
        }
    }
    std::lock_guard<std::mutex> l(lock_);
    for (CDBConnection* c : dedicated) destroyCounted(c);
}

void CConnectionManager::DumpState() {
    std::lock_guard<std::mutex> l(lock_);
    char buf[260];
    sys::DebugOutString("~~~~~~ConnectionManager state~~~~~~\r\n");
    std::size_t entries = 0;
    {
        std::lock_guard<std::mutex> t(tableLock_);
        entries = entries_.size();
    }
    std::snprintf(buf, sizeof buf, "hashtable size %u\r\n", static_cast<unsigned>(entries));
    sys::DebugOutString(buf);
    std::snprintf(buf, sizeof buf, "current total number of connections %u\r\n", static_cast<unsigned>(total_));
    sys::DebugOutString(buf);
    std::snprintf(buf, sizeof buf, "idle queue size %u\r\n", static_cast<unsigned>(idle_.size()));
    sys::DebugOutString(buf);
    if (!idle_.empty()) {
        std::string line = "idle queue entries: ";
        for (const Idle& i : idle_) line += i.connection->GetDBPath() + ", ";
        sys::DebugOutString(line + "\r\n");
    }
    std::snprintf(buf, sizeof buf, "waiter queue size %u\r\n", static_cast<unsigned>(waiters_.size()));
    sys::DebugOutString(buf);
    if (!waiters_.empty()) {
        std::string line = "waiter queue entries: ";
        for (const Waiter* w : waiters_) line += w->path + ", ";
        sys::DebugOutString(line + "\r\n");
    }
}

int CConnectionManager::ConnectionTotal() {
    std::lock_guard<std::mutex> l(lock_);
    return total_;
}

int CConnectionManager::IdleCount() {
    std::lock_guard<std::mutex> l(lock_);
    return static_cast<int>(idle_.size());
}

int CConnectionManager::WaiterCount() {
    std::lock_guard<std::mutex> l(lock_);
    return static_cast<int>(waiters_.size());
}

bool CConnectionManager::IsShuttingDown() const { return state_.load() == kStateShuttingDown; }

int CConnectionManager::IdleCountdown(const std::string& path) {
    unsigned code = 0;
    Entry* entry = entryFor(path, code);
    if (!entry) return -1;
    std::lock_guard<std::mutex> el(entry->lock);
    return entry->countdown;
}

}  // namespace cat
