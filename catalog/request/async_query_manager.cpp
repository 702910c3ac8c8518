#include "catalog/request/async_query_manager.h"

#include <chrono>
#include <thread>

#include "catalog/connection/db_connection.h"
#include "catalog/request/connection_manager.h"
#include "catalog/request/db_protocols.h"
#include "core/threads/thread_lib.h"

namespace cat {

namespace {
constexpr int kRunning = 0;
constexpr int kStopping = 1;
constexpr int kStopped = 2;
}  // namespace

// One job: its handle (with the result queue), the work and what the job
// thread needs to give the connection back.
struct CAsyncQueryManager::Job {
    CQueryHandle handle;
    WorkFunction work;
    CDBConnection* connection = nullptr;
    CDBConnection* dedicated = nullptr;
    int end = 0;
    ConnectionReturn returnConnection = nullptr;
    std::atomic<bool> finished{false};
};

CAsyncQueryManager& CAsyncQueryManager::Instance() {
    static CAsyncQueryManager manager;
    return manager;
}

CAsyncQueryManager::CAsyncQueryManager() = default;

CAsyncQueryManager::~CAsyncQueryManager() {
    if (timeoutThreadId_) {
        state_ = kStopped;
        stop_.release();
        if (!ended_.try_acquire_for(std::chrono::milliseconds(1000))) ThreadLib_TerminateThread(timeoutThreadId_);
    }
}

int ReturnJobConnection(CDBConnection* connection, CDBConnection* dedicated, int end) {
    if (!connection) return 1;
    const std::string path = connection->GetDBPath();
    const bool optimizing = connection->IsOptimizing();
    CConnectionManager& pool = CConnectionManager::Instance();
    pool.ReturnConnection(connection);
    if (end && dedicated) {
        if (optimizing) (void)pool.ReleaseOptimizationConnection(path, dedicated);
        else (void)pool.ReleaseExclusiveConnection(path, dedicated);
    }
    return 1;
}

unsigned CAsyncQueryManager::StartJob(CQueryHandle** handle, CDBConnection* connection, CDBConnection* dedicated,
                                      int kind, WorkFunction work, int end) {
    if (handle) *handle = nullptr;
    if (!connection || !connection->IsConnected() || !work) return REQUEST_BAD_DEDICATED;
    std::shared_ptr<Job> job;
    try {
        job = std::make_shared<Job>();
        job->handle.queue = new CQueryResultQueue(kind);
    } catch (const std::bad_alloc&) {
        return REQUEST_NO_ENTRY;
    }
    job->handle.secondsLeft = -1;
    job->work = std::move(work);
    job->connection = connection;
    job->dedicated = dedicated;
    job->end = end;
    job->returnConnection = returnConnection_.load() ? returnConnection_.load() : &ReturnJobConnection;
    {
        // Once shut-down has begun no job starts: its queue would miss the
        // closing pass, and its work would wait for room for ever.
        std::lock_guard<std::mutex> l(lock_);
        if (state_.load() != kRunning) return REQUEST_BAD_DEDICATED;
        jobs_[&job->handle] = job;
    }
    auto forget = [&] {
        std::lock_guard<std::mutex> l(lock_);
        jobs_.erase(&job->handle);
    };
    const std::uint32_t id = ThreadLib_CreateThread(&CAsyncQueryManager::jobThread, job.get(), 0);
    if (id == 0) {
        forget();
        return REQUEST_BAD_DEDICATED;
    }
    ThreadLib_SetThreadName(id, "CAsyncQueryManager DBThreadFunc");
    job->handle.threadId = id;
    if (!ThreadLib_ResumeThread(id)) {
        forget();
        ThreadLib_TerminateThread(id);
        return REQUEST_BAD_DEDICATED;
    }
    if (handle) *handle = &job->handle;
    return REQUEST_SUCCESS;
}

std::uint32_t CAsyncQueryManager::jobThread(void* p) {
    auto* job = static_cast<Job*>(p);
    if (!job || !job->connection || !job->handle.queue || !job->work || !job->returnConnection) {
        if (job) job->finished = true;
        return 0;
    }
    job->work(job->connection, job->handle.queue);
    job->work = nullptr;  // its parameters go now, on this thread
    job->returnConnection(job->connection, job->dedicated, job->end);
    job->handle.threadId = 0;
    job->finished = true;
    return 0;
}

int CAsyncQueryManager::Poll(CQueryHandle* handle, int* code, int* percent, void** payload) {
    if (state_.load() != kRunning) return 0;
    if (code) *code = 0;
    if (percent) *percent = 0;
    if (payload) *payload = nullptr;
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> l(lock_);
        auto it = jobs_.find(handle);
        if (it == jobs_.end() || !it->second->handle.queue) return 0;
        job = it->second;
    }
    {
        std::lock_guard<std::mutex> l(job->handle.lock);
        job->handle.secondsLeft = -1;
    }
    void* got = nullptr;
    int status = 0, progress = 0;
    if (!job->handle.queue->Pop(got, status, progress)) return 0;
    if (payload) *payload = got;
    else CQueryResultQueue::FreePayload(job->handle.queue->PayloadKind(), got);
    if (code) *code = status;
    if (percent) *percent = progress;
    // The job has ended (well or not): nothing more comes.
    if (status != 0) job->handle.queue->Close();
    {
        std::lock_guard<std::mutex> l(job->handle.lock);
        job->handle.secondsLeft = kPollCountdown;
    }
    return 1;
}

int CAsyncQueryManager::Cancel(CQueryHandle* handle) {
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> l(lock_);
        auto it = jobs_.find(handle);
        if (it == jobs_.end()) return 0;
        job = it->second;
    }
    if (job->handle.queue) job->handle.queue->Close();
    return 1;
}

void CAsyncQueryManager::timeoutPass() {
    std::vector<std::shared_ptr<Job>> gone;
    std::lock_guard<std::mutex> l(lock_);
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (--(*it)->handle.secondsLeft <= 0) {
            gone.push_back(*it);
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        Job& job = *it->second;
        if (job.handle.queue && job.handle.queue->IsOpen()) {
            std::lock_guard<std::mutex> hl(job.handle.lock);
            // The reader has not polled for the whole countdown.
            if (job.handle.secondsLeft != -1 && --job.handle.secondsLeft <= 0) job.handle.queue->Close();
            ++it;
        } else if (job.finished.load()) {
            job.handle.secondsLeft = kPollCountdown;
            retired_.push_back(it->second);
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
}

void CAsyncQueryManager::TimeoutTick() { timeoutPass(); }

std::size_t CAsyncQueryManager::JobCount() const {
    std::lock_guard<std::mutex> l(lock_);
    return jobs_.size();
}

std::uint32_t CAsyncQueryManager::timeoutThread(void* self) {
    auto* manager = static_cast<CAsyncQueryManager*>(self);
    while (manager->state_.load() != kStopped) {
        if (manager->stop_.try_acquire_for(std::chrono::milliseconds(1000)) && manager->state_.load() == kStopped)
            break;
        manager->timeoutPass();
    }
    {
        std::lock_guard<std::mutex> l(manager->lock_);
        manager->retired_.clear();
    }
    manager->timeoutThreadId_ = 0;
    manager->ended_.release();
    return 0;
}

int CAsyncQueryManager::StartTimeoutThread(ConnectionReturn returnConnection) {
    returnConnection_ = returnConnection;
    if (timeoutThreadId_) return 1;
    const std::uint32_t id = ThreadLib_CreateThread(&CAsyncQueryManager::timeoutThread, this, 0);
    if (id == 0) return 0;
    ThreadLib_SetThreadName(id, "CAsyncQueryManager TimeoutThreadFunc");
    timeoutThreadId_ = id;
    return ThreadLib_ResumeThread(id) ? 1 : 0;
}

void CAsyncQueryManager::Shutdown() {
    if (state_.load() != kRunning) return;
    {
        // Under the job lock, so that a job either is registered before this
        // pass (and closed by it) or sees the state and does not start.
        std::lock_guard<std::mutex> l(lock_);
        state_ = kStopping;
        for (auto& [h, job] : jobs_)
            if (job->handle.queue) job->handle.queue->Close();
    }
    // Every job ends once its work notices the closed queue; the timeout
    // thread retires it (this thread does when there is none).
    for (;;) {
        if (!timeoutThreadId_) timeoutPass();
        if (JobCount() == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    state_ = kStopped;
    if (const std::uint32_t id = timeoutThreadId_) {
        stop_.release();
        if (!ended_.try_acquire_for(std::chrono::milliseconds(1000))) ThreadLib_TerminateThread(id);
        timeoutThreadId_ = 0;
    }
}

}  // namespace cat
