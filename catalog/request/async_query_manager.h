// CAsyncQueryManager: runs the engine work of one progressive request on a
// thread of its own (the job thread) and hands its reports, through the
// job's result queue, to the thread that drives the request. A timeout
// thread retires finished jobs and cancels jobs whose reader has stopped
// reading (60 ticks of about a second after its last poll).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

#include "catalog/engine/query_result_queue.h"

namespace cat {

class CDBConnection;

// Job kinds: what the payloads of a job's result queue are.
inline constexpr int JOB_ASSET_LIST = 0;
inline constexpr int JOB_FULL_TEXT = 1;
inline constexpr int JOB_ORPHAN_CHECK = 2;
inline constexpr int JOB_RESTORE_RECORDS = 3;
inline constexpr int JOB_OPTIMIZE = 4;
inline constexpr int JOB_EXPORT = 5;
inline constexpr int JOB_IMPORT = 6;
inline constexpr int JOB_BACKUP = 7;
inline constexpr int JOB_RESTORE = 8;
inline constexpr int JOB_CONVERSION = 9;
inline constexpr int JOB_IMPORT_FROM_CONNECTION = 10;
inline constexpr int JOB_BACKUP_RECORDS = 11;

class CAsyncQueryManager {
public:
    static constexpr int kPollCountdown = 60;

    // The job's engine work on the job thread; it owns its parameters.
    using WorkFunction = std::function<void(CDBConnection* connection, CQueryResultQueue* queue)>;
    // Gives the job's connection back when the work has returned; with the
    // end flag also ends the dedicated connection.
    using ConnectionReturn = int (*)(CDBConnection* connection, CDBConnection* dedicated, int end);

    static CAsyncQueryManager& Instance();
    CAsyncQueryManager();
    ~CAsyncQueryManager();
    CAsyncQueryManager(const CAsyncQueryManager&) = delete;
    CAsyncQueryManager& operator=(const CAsyncQueryManager&) = delete;

    // 513 with the job's handle; 613 for a connection that is not connected
    // or no work, a thread that cannot be started or a manager that has
    // begun to shut down; 614 out of memory.
    unsigned StartJob(CQueryHandle** handle, CDBConnection* connection, CDBConnection* dedicated, int kind,
                      WorkFunction work, int end);
    // Waits for the job's next report: 1 with it, 0 when the job is not held
    // or its queue is closed (a report with a code other than 0 closes it).
    int Poll(CQueryHandle* handle, int* code, int* percent, void** payload);
    // Closes the job's queue: unread reports go, the work's next report
    // fails, a waiting poll returns. 1 when the job was found.
    int Cancel(CQueryHandle* handle);
    int StartTimeoutThread(ConnectionReturn returnConnection);
    void Shutdown();

    // One pass of the timeout thread (tests).
    void TimeoutTick();
    std::size_t JobCount() const;
    bool IsRunning() const { return state_.load() == 0; }

private:
    struct Job;
    static std::uint32_t jobThread(void* job);
    static std::uint32_t timeoutThread(void* self);
    void timeoutPass();

    mutable std::mutex lock_;
    std::map<CQueryHandle*, std::shared_ptr<Job>> jobs_;
    std::vector<std::shared_ptr<Job>> retired_;
    std::atomic<int> state_{0};  // 0 running, 1 stopping, 2 stopped
    std::atomic<ConnectionReturn> returnConnection_{nullptr};
    std::uint32_t timeoutThreadId_ = 0;
    std::binary_semaphore stop_{0};
    std::binary_semaphore ended_{0};
};

// The layer's connection-return call-back: gives the connection back to the
// process's pool and, with the end flag, releases the dedicated connection
// (optimisation or exclusive, as the connection is).
int ReturnJobConnection(CDBConnection* connection, CDBConnection* dedicated, int end);

}  // namespace cat
