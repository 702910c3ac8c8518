// CConnectionManager: the process-wide pool of catalog connections. Every
// request of the local protocol borrows a connection for its catalog path
// and gives it back. The pool keeps idle connections open for reuse (oldest
// first), bounds the number of open connections (10), queues requesters when
// the bound is reached (at most 20), and keeps two dedicated modes per
// catalog: the exclusive connection, which has the catalog to itself, and
// the optimisation connection, which writes in bulk beside ordinary
// borrowers. A dedicated connection nobody uses for about 9000 seconds is
// ended by the pool's timeout thread. The first use of a catalog in the
// process deletes the database kit's log "C4.log" in its folder.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>

#include "catalog/connection/db_connection.h"

namespace cat {

class CConnectionManager {
public:
    static constexpr int kDefaultLimit = 10;
    static constexpr int kMaxWaiters = 20;
    static constexpr int kIdleCountdown = 9000;  // ticks of about a second
    static constexpr std::uint32_t kExclusiveRecheckMs = 500;

    // The process's pool.
    static CConnectionManager& Instance();
    // A pool of its own (tests); the process's is made once.
    CConnectionManager();
    ~CConnectionManager();
    CConnectionManager(const CConnectionManager&) = delete;
    CConnectionManager& operator=(const CConnectionManager&) = delete;

    // Ordinary borrowing. With a dedicated connection, that connection is
    // handed out (one request at a time) when it is the catalog's registered
    // one. 513 or 1019 (no catalog at the path yet) come with a connection.
    unsigned ObtainConnection(const std::string& path, CDBConnection** out, CDBConnection* dedicated);
    void ReturnConnection(CDBConnection* connection);
    unsigned ObtainExclusiveConnection(const std::string& path, CDBConnection** out, int openMode);
    unsigned ObtainOptimizationConnection(const std::string& path, int flags, CDBConnection** out);
    unsigned ReleaseExclusiveConnection(const std::string& path, CDBConnection* connection);
    unsigned ReleaseOptimizationConnection(const std::string& path, CDBConnection* connection);
    unsigned FreeIdleConnections(const std::string& path);
    // The limit (0 keeps it) and the timeout thread; always 513.
    unsigned Start(int limit);
    void Shutdown();
    // The pool's state to the debugger output.
    void DumpState();

    // Figures for tests and diagnostics.
    int ConnectionTotal();
    int IdleCount();
    int WaiterCount();
    bool IsShuttingDown() const;
    // One pass of the timeout thread, as if a second had gone by.
    void TimeoutTick();
    // The countdown of the catalog's dedicated connection (-1: none running).
    int IdleCountdown(const std::string& path);

private:
    struct Entry;
    struct Waiter;
    enum class Kind { Ordinary, Optimization, Exclusive };

    static std::string normalize(const std::string& path);
    // The catalog's entry, made on first use; code 619 or 614 otherwise.
    Entry* entryFor(const std::string& path, unsigned& code);
    unsigned acquire(Entry* entry, Kind kind, int flags, int openMode, CDBConnection** out);
    void undo(Entry* entry, Kind kind);
    // Manager lock held.
    unsigned openNew(const std::string& path, int openMode, CDBConnection** out);
    void destroyCounted(CDBConnection* connection);
    CDBConnection* takeIdleOf(Entry* entry);
    bool evictOldestIdle();
    void recycle(CDBConnection* connection, Entry* entry);
    void wakeFirstWaiter(CDBConnection* connection);
    void destroyAndWake(CDBConnection* connection);
    // Ends a dedicated (exclusive or optimisation) connection of the path.
    unsigned releaseDedicated(const std::string& path, CDBConnection* connection, bool exclusive);
    void timeoutPass();
    static std::uint32_t timeoutThread(void* self);

    mutable std::mutex tableLock_;
    std::map<std::string, std::unique_ptr<Entry>> entries_;

    std::mutex lock_;  // the manager lock
    int limit_ = kDefaultLimit;
    int total_ = 0;
    struct Idle {
        CDBConnection* connection;
        Entry* entry;
    };
    std::list<Idle> idle_;  // oldest first
    std::list<Waiter*> waiters_;
    std::atomic<int> state_{0};  // 0 running, 2 shutting down

    // Requesters waiting for an exclusive connection to end.
    std::mutex exclusiveWaitLock_;
    std::condition_variable exclusiveWait_;

    std::uint32_t timeoutThreadId_ = 0;
    std::binary_semaphore stop_{0};
    std::binary_semaphore ended_{0};
};

}  // namespace cat
