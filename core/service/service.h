// The base of the request-serving managers. Requesters post numbered
// requests synchronously; one front-desk thread receives them through the
// thread library's rendezvous and, depending on the thread model, answers
// them itself or hands them to worker threads.
//
// Thread models: 0 single-threaded, 1 one new worker per request, 2 workers
// made on demand up to the pool limit that end when idle, 3 a static pool
// made by Start, 4 workers made on demand up to the limit that stay. Models
// 5 and 6 are accepted by the constructor but Start refuses them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "core/threads/byte_tuple.h"
#include "core/threads/keyed_tuple_store.h"
#include "core/threads/semaphore.h"
#include "core/threads/thread_lib.h"

class Service {
public:
    // Request numbers every service understands.
    static constexpr std::intptr_t kRequestStart = 0;
    static constexpr std::intptr_t kRequestStop = 1;
    static constexpr std::intptr_t kRequestPause = 2;
    // Message codes between the threads of a service.
    static constexpr std::int32_t kCodeRefused = 0;
    static constexpr std::int32_t kCodeRequest = 1;
    static constexpr std::int32_t kCodeReady = 2;   // worker to front desk
    static constexpr std::int32_t kCodeEnd = 2;     // front desk to worker
    static constexpr std::uint32_t kDefaultPoolLimit = 20;
    static constexpr std::uint32_t kWorkerRegistryKeys = 4;

    Service(const char* name, std::uint32_t threadModel, std::uint32_t poolLimit);
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    virtual std::int32_t OnStart() { return 1; }
    virtual std::int32_t OnPause() { return 1; }
    virtual std::int32_t OnStop() { return 1; }
    virtual void OnFrontDeskStart() {}
    virtual void OnCleanup() {}
    virtual void OnWorkerStart() {}
    virtual void OnWorkerEnd() {}
    // Handles one request of the derived manager. In every model but 0 it
    // runs on a worker and answers the requester itself (see Answer); its
    // result is used only in model 0, as the answer's code.
    virtual std::int32_t HandleRequest(std::uint32_t requesterId, std::int32_t argCount, std::intptr_t* args);
    virtual std::int32_t PauseWorkers();
    virtual std::int32_t KillWorkers();
    // Owners stop a service before deleting it. A service still running is
    // stopped here, and the destructor waits until every thread of the
    // service has left its code, so none runs on a deleted object.
    virtual ~Service();
    virtual std::int32_t Start(std::uint32_t buckets);
    virtual std::int32_t Pause();
    virtual std::int32_t Stop();
    virtual std::int32_t GetState() { return started_; }

    // The requesters' entry: args[0] is the request number. 0 when argCount
    // is 0, when the service is paused and the request is not a stop, or when
    // the request could not be delivered or was dropped unanswered; otherwise
    // the code of the answer.
    static std::int32_t PostArgs(Service* service, std::int32_t argCount, std::intptr_t* args);
    template <class... More>
    static std::int32_t Post(Service* service, std::int32_t argCount, std::intptr_t request, More... more) {
        std::intptr_t args[] = {request, static_cast<std::intptr_t>(more)...};
        return PostArgs(service, argCount, args);
    }

    // Answers a requester on behalf of the front desk (from HandleRequest).
    bool Answer(std::uint32_t requesterId, std::int32_t code, void* data = nullptr);

    const WString& GetName() const { return name_; }
    std::uint32_t GetThreadModel() const { return model_; }
    std::uint32_t GetPoolLimit() const { return poolLimit_; }
    std::uint32_t GetFrontDeskId() const { return frontDeskId_; }
    bool IsPaused() const { return paused_ != 0; }
    // Workers currently registered (0 before Start).
    std::uint32_t GetWorkerCount() { return registry_ ? registry_->GetCount() : 0; }
    std::uint32_t GetPendingCount() const { return pending_ ? pending_->Count() : 0; }

    static std::uint32_t FrontDesk_SingleThreaded_ThreadFunc(void* service);
    static std::uint32_t FrontDesk_MultiUnboundedNonpool_ThreadFunc(void* service);
    static std::uint32_t FrontDesk_MultiBoundedNonpool_ThreadFunc(void* service);
    static std::uint32_t FrontDesk_MultiStaticPool_ThreadFunc(void* service);
    static std::uint32_t FrontDesk_MultiBoundedDynamicPool_ThreadFunc(void* service);
    static std::uint32_t Worker_MultiUnBoundedNonPool_ThreadFunc(void* service);
    static std::uint32_t Worker_MultiBoundedNonPool_ThreadFunc(void* service);
    static std::uint32_t Worker_MultiPool_ThreadFunc(void* service);

private:
    struct Request {
        std::int32_t argCount;
        std::intptr_t* args;
        std::uint32_t requester;
    };

    static ByteTuple MakeRequestTuple(std::int64_t argCount, std::intptr_t* args, std::uint32_t requester);
    static Request ReadRequest(const ByteTuple* tuple);
    static std::int32_t SendControl(Service* service, std::intptr_t request);

    std::uint32_t FrontDesk();
    std::uint32_t PoolWorker();
    bool Reply(std::uint32_t to, std::int32_t code, void* data = nullptr);
    std::uint32_t CreateWorker(ThreadLibFunction function, const std::string& name);
    bool RegisterWorker(std::uint32_t id);
    void UnregisterWorker(std::uint32_t id);
    void HandOut(ByteTuple* request, std::uint32_t sender);
    void OnReady(std::uint32_t worker);
    // Handles of the threads this service made, so the destructor can wait
    // until none of them runs its code any more.
    void ThreadCreated(std::uint32_t id);
    bool IsPoolModel() const { return model_ == 2 || model_ == 3 || model_ == 4 || model_ == 6; }

    WString name_;
    std::uint32_t model_;
    std::uint32_t poolLimit_;
    std::atomic<std::int32_t> started_{0};
    std::atomic<std::int32_t> paused_{0};
    std::atomic<std::uint32_t> frontDeskId_{0};
    std::unique_ptr<PtrList> pending_;
    std::unique_ptr<PtrList> idle_;
    std::unique_ptr<KeyedTupleStore> registry_;
    std::mutex threadsMutex_;
    std::vector<ThreadHandle> threads_;
};
