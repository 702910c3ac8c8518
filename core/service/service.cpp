#include "core/service/service.h"

#include <string>

namespace {

// Thread id of a worker tuple: position 0, 4 bytes.
ByteTuple WorkerTuple(std::uint32_t id) {
    ByteTuple t(Service::kWorkerRegistryKeys);
    t.Set(0, ByteBuffer::Of(id));
    return t;
}

}  // namespace

Service::Service(const char* name, std::uint32_t threadModel, std::uint32_t poolLimit)
    : name_(name), model_(threadModel), poolLimit_(0) {
    if (model_ == 2 || model_ == 3 || model_ == 4 || model_ == 6) poolLimit_ = poolLimit ? poolLimit : kDefaultPoolLimit;
}

Service::~Service() {
    if (started_ && frontDeskId_ && ThreadLib_IsThreadAlive(frontDeskId_)) Stop();
    std::vector<ThreadHandle> threads;
    {
        std::lock_guard<std::mutex> lock(threadsMutex_);
        threads.swap(threads_);
    }
    for (const ThreadHandle& h : threads) h.Wait();
}

void Service::ThreadCreated(std::uint32_t id) {
    ThreadHandle handle = ThreadLib_GetThreadHandle(id);
    std::lock_guard<std::mutex> lock(threadsMutex_);
    std::erase_if(threads_, [](const ThreadHandle& h) { return h.HasEnded(); });
    threads_.push_back(std::move(handle));
}

std::int32_t Service::HandleRequest(std::uint32_t requesterId, std::int32_t argCount, std::intptr_t* args) {
    (void)requesterId;
    (void)argCount;
    (void)args;
    return 1;
}

ByteTuple Service::MakeRequestTuple(std::int64_t argCount, std::intptr_t* args, std::uint32_t requester) {
    ByteTuple t(3);
    t.Set(0, ByteBuffer::Of(argCount));
    t.Set(1, ByteBuffer::Of(reinterpret_cast<std::uint64_t>(args)));
    t.Set(2, ByteBuffer::Of(static_cast<std::uint64_t>(requester)));
    return t;
}

Service::Request Service::ReadRequest(const ByteTuple* tuple) {
    Request r{0, nullptr, 0};
    if (!tuple || tuple->Size() < 3) return r;
    r.argCount = static_cast<std::int32_t>(tuple->At(0)->As<std::int64_t>());
    r.args = reinterpret_cast<std::intptr_t*>(tuple->At(1)->As<std::uint64_t>());
    r.requester = static_cast<std::uint32_t>(tuple->At(2)->As<std::uint64_t>());
    return r;
}

std::int32_t Service::PostArgs(Service* service, std::int32_t argCount, std::intptr_t* args) {
    if (!service || argCount <= 0 || !args) return 0;
    if (service->paused_ && args[0] != kRequestStop) return 0;
    const std::uint32_t self = ThreadLib_GetCurrentThreadId();
    ByteTuple request = MakeRequestTuple(argCount, args, self);
    ThreadMessage message;
    message.code = kCodeRequest;
    message.data = &request;
    const std::uint32_t replier = ThreadLib_Send(service->frontDeskId_, &message);
    // A release without an answer (the front desk ended) hands back our own id.
    if (replier == 0 || replier == self) return 0;
    return message.code;
}

std::int32_t Service::SendControl(Service* service, std::intptr_t request) {
    std::intptr_t args[1] = {request};
    const std::uint32_t self = ThreadLib_GetCurrentThreadId();
    ByteTuple tuple = MakeRequestTuple(1, args, self);
    ThreadMessage message;
    message.code = kCodeRequest;
    message.data = &tuple;
    const std::uint32_t replier = ThreadLib_Send(service->frontDeskId_, &message);
    if (replier == 0 || replier == self) return -1;
    return message.code;
}

bool Service::Reply(std::uint32_t to, std::int32_t code, void* data) {
    ThreadMessage message;
    message.code = code;
    message.data = data;
    return ThreadLib_ReplyToSender(to, &message) != 0;
}

bool Service::Answer(std::uint32_t requesterId, std::int32_t code, void* data) {
    ThreadMessage message;
    message.code = code;
    message.data = data;
    return ThreadLib_Reply(requesterId, frontDeskId_, &message) != 0;
}

std::uint32_t Service::CreateWorker(ThreadLibFunction function, const std::string& name) {
    const std::uint32_t id = ThreadLib_CreateThread(function, this, 1);
    if (!id) return 0;
    ThreadCreated(id);
    ThreadLib_SetThreadName(id, name);
    return id;
}

bool Service::RegisterWorker(std::uint32_t id) { return registry_ && registry_->Insert(WorkerTuple(id)); }

void Service::UnregisterWorker(std::uint32_t id) {
    if (registry_) registry_->Remove(0, ByteBuffer::Of(id));
}

std::int32_t Service::Start(std::uint32_t buckets) {
    // Already running: nothing is started again and the service stays started.
    if (started_ == 1) return 0;
    if (model_ == 5 || model_ == 6) return 0;
    if (model_ > 6) return 0;
    if (IsPoolModel() && poolLimit_ == 0) return 0;

    if (model_ >= 1 && !registry_) registry_ = std::make_unique<KeyedTupleStore>(kWorkerRegistryKeys, buckets);
    if ((model_ == 3 || model_ == 4) && !idle_) idle_ = std::make_unique<PtrList>();
    if ((model_ == 2 || model_ == 3 || model_ == 4) && !pending_) pending_ = std::make_unique<PtrList>();

    static constexpr ThreadLibFunction kFrontDesks[] = {
        &FrontDesk_SingleThreaded_ThreadFunc, &FrontDesk_MultiUnboundedNonpool_ThreadFunc,
        &FrontDesk_MultiBoundedNonpool_ThreadFunc, &FrontDesk_MultiStaticPool_ThreadFunc,
        &FrontDesk_MultiBoundedDynamicPool_ThreadFunc};
    static constexpr const char* kFrontDeskNames[] = {
        "Service::FrontDesk_SingleThreaded_ThreadFunc()", "Service::FrontDesk_MultiUnboundedNonpool_ThreadFunc()",
        "Service::FrontDesk_MultiBoundedNonpool_ThreadFunc()", "Service::FrontDesk_MultiStaticPool_ThreadFunc",
        "Service::FrontDesk_MultiBoundedDynamicPool_ThreadFunc()"};

    const std::uint32_t frontDesk = ThreadLib_CreateThread(kFrontDesks[model_], this, 1);
    if (!frontDesk) return 0;
    ThreadCreated(frontDesk);
    frontDeskId_ = frontDesk;
    ThreadLib_SetThreadName(frontDesk, kFrontDeskNames[model_]);
    ThreadLib_ResumeThread(frontDesk);

    if (model_ == 3) {
        for (std::uint32_t i = 0; i < poolLimit_; ++i) {
            const std::uint32_t worker = CreateWorker(&Worker_MultiPool_ThreadFunc, "Service::Worker_MultiPool_ThreadFunc");
            if (!worker) break;
            RegisterWorker(worker);
            ThreadLib_ResumeThread(worker);
        }
    }

    const std::int32_t code = SendControl(this, kRequestStart);
    const std::int32_t result = code < 0 ? 0 : code;
    started_ = result;
    if (!result) {
        // A refused start leaves no workers behind.
        KillWorkers();
        frontDeskId_ = 0;
    }
    return result;
}

std::int32_t Service::Pause() {
    if (paused_) return 0;
    return SendControl(this, kRequestPause) >= 0 ? 1 : 0;
}

std::int32_t Service::Stop() {
    if (SendControl(this, kRequestStop) >= 0) {
        paused_ = 0;
        frontDeskId_ = 0;
        started_ = 0;
        return 1;
    }
    KillWorkers();
    return 0;
}

std::int32_t Service::PauseWorkers() {
    if ((model_ == 3 || model_ == 4 || model_ == 6) && idle_) {
        while (!idle_->IsEmpty()) {
            const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(idle_->RemoveHead()));
            Reply(id, kCodeEnd);
            UnregisterWorker(id);
        }
    }
    if (registry_) {
        for (const ByteTuple& t : registry_->GetAll()) ThreadLib_SuspendThread(t.At(0)->As<std::uint32_t>());
    }
    return 1;
}

std::int32_t Service::KillWorkers() {
    if (registry_) {
        for (const ByteTuple& t : registry_->RemoveAll()) ThreadLib_TerminateThread(t.At(0)->As<std::uint32_t>());
    }
    if (pending_) pending_->Clear();
    if (idle_) idle_->Clear();
    return 1;
}

// ---- front desk ------------------------------------------------------------------

void Service::HandOut(ByteTuple* request, std::uint32_t sender) {
    const Request r = ReadRequest(request);
    switch (model_) {
        case 0:
            Reply(sender, HandleRequest(r.requester, r.argCount, r.args));
            break;
        case 1: {
            const std::uint32_t worker = CreateWorker(&Worker_MultiUnBoundedNonPool_ThreadFunc,
                                                      name_.str() + "::Worker_MultiUnBoundedNonPool_ThreadFunc()");
            bool handed = false;
            if (worker) {
                RegisterWorker(worker);
                ThreadLib_ResumeThread(worker);
                ByteTuple copy = MakeRequestTuple(r.argCount, r.args, r.requester);
                ThreadMessage message;
                message.code = kCodeRequest;
                message.data = &copy;
                const std::uint32_t replier = ThreadLib_Send(worker, &message);
                handed = replier == worker && message.code != 0;
            }
            if (!handed) Reply(sender, kCodeRefused);
            break;
        }
        case 2:
            if (!pending_->Append(request)) {
                Reply(sender, kCodeRefused);
                break;
            }
            if (registry_->GetCount() < poolLimit_) {
                const std::uint32_t worker =
                    CreateWorker(&Worker_MultiBoundedNonPool_ThreadFunc, "Service::Worker_MultiBoundedNonPool_ThreadFunc");
                if (worker) {
                    RegisterWorker(worker);
                    ThreadLib_ResumeThread(worker);
                }
            }
            break;
        case 3:
        case 4:
            if (!idle_->IsEmpty()) {
                const auto worker = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(idle_->RemoveHead()));
                Reply(worker, kCodeRequest, request);
                break;
            }
            if (model_ == 4 && registry_->GetCount() < poolLimit_) {
                const std::uint32_t worker =
                    CreateWorker(&Worker_MultiPool_ThreadFunc, "Service::Worker_MultiPool_ThreadFunc");
                if (worker) {
                    RegisterWorker(worker);
                    ThreadLib_ResumeThread(worker);
                }
            }
            if (!pending_->Append(request)) Reply(sender, kCodeRefused);
            break;
        default:
            Reply(sender, kCodeRefused);
            break;
    }
}

void Service::OnReady(std::uint32_t worker) {
    if (pending_ && !pending_->IsEmpty()) {
        Reply(worker, kCodeRequest, pending_->RemoveHead());
        return;
    }
    if (model_ == 2) {
        UnregisterWorker(worker);
        Reply(worker, kCodeEnd);
        return;
    }
    // Models 3 and 4: the worker waits, unanswered, until work comes.
    idle_->Append(reinterpret_cast<void*>(static_cast<std::uintptr_t>(worker)));
}

std::uint32_t Service::FrontDesk() {
    OnFrontDeskStart();
    const std::uint32_t self = ThreadLib_GetCurrentThreadId();
    for (;;) {
        ThreadMessage message;
        const std::uint32_t sender = ThreadLib_Receive(&message);
        if (sender == 0) {
            if (!ThreadLib_IsThreadAlive(self)) return 0;  // unregistered: nobody can reach us
            continue;
        }
        if (message.code == kCodeReady && model_ >= 2) {
            OnReady(sender);
            continue;
        }
        if (message.code != kCodeRequest || !message.data) {
            Reply(sender, kCodeRefused);
            continue;
        }
        auto* tuple = static_cast<ByteTuple*>(message.data);
        const Request r = ReadRequest(tuple);
        if (!r.args || ((model_ == 0 || model_ == 1) && r.requester != sender)) {
            Reply(sender, kCodeRefused);
            continue;
        }
        switch (r.args[0]) {
            case kRequestStart: {
                paused_ = 0;
                if (model_ <= 1) ThreadLib_SetThreadName(self, name_.str());
                const std::int32_t ok = OnStart();
                if (!ok) OnCleanup();
                Reply(sender, ok);
                if (!ok) return 0;
                break;
            }
            case kRequestStop: {
                std::int32_t killed = 1;
                if (model_ >= 1) killed = KillWorkers();
                const std::int32_t stopped = OnStop();
                OnCleanup();
                Reply(sender, stopped && killed ? 1 : 0);
                return 0;
            }
            case kRequestPause: {
                paused_ = 1;
                std::int32_t workers = 1;
                if (model_ >= 1) workers = PauseWorkers();
                const std::int32_t paused = OnPause();
                Reply(sender, model_ == 0 ? 1 : (workers && paused ? 1 : 0));
                break;
            }
            default:
                HandOut(tuple, sender);
                break;
        }
    }
}

std::uint32_t Service::FrontDesk_SingleThreaded_ThreadFunc(void* service) {
    return static_cast<Service*>(service)->FrontDesk();
}
std::uint32_t Service::FrontDesk_MultiUnboundedNonpool_ThreadFunc(void* service) {
    return static_cast<Service*>(service)->FrontDesk();
}
std::uint32_t Service::FrontDesk_MultiBoundedNonpool_ThreadFunc(void* service) {
    return static_cast<Service*>(service)->FrontDesk();
}
std::uint32_t Service::FrontDesk_MultiStaticPool_ThreadFunc(void* service) {
    return static_cast<Service*>(service)->FrontDesk();
}
std::uint32_t Service::FrontDesk_MultiBoundedDynamicPool_ThreadFunc(void* service) {
    return static_cast<Service*>(service)->FrontDesk();
}

// ---- workers --------------------------------------------------------------------

std::uint32_t Service::PoolWorker() {
    OnWorkerStart();
    const std::uint32_t self = ThreadLib_GetCurrentThreadId();
    for (;;) {
        ThreadMessage message;
        message.code = kCodeReady;
        const std::uint32_t replier = ThreadLib_Send(frontDeskId_, &message);
        if (replier == 0 || replier == self) break;
        if (message.code != kCodeRequest || !message.data) break;
        const Request r = ReadRequest(static_cast<ByteTuple*>(message.data));
        HandleRequest(r.requester, r.argCount, r.args);
    }
    OnWorkerEnd();
    return 0;
}

std::uint32_t Service::Worker_MultiBoundedNonPool_ThreadFunc(void* service) {
    return static_cast<Service*>(service)->PoolWorker();
}

std::uint32_t Service::Worker_MultiPool_ThreadFunc(void* service) {
    return static_cast<Service*>(service)->PoolWorker();
}

std::uint32_t Service::Worker_MultiUnBoundedNonPool_ThreadFunc(void* service) {
    auto* s = static_cast<Service*>(service);
    s->OnWorkerStart();
    const std::uint32_t self = ThreadLib_GetCurrentThreadId();
    ThreadMessage message;
    const std::uint32_t sender = ThreadLib_Receive(&message);
    if (sender != 0 && sender == s->frontDeskId_ && message.code == kCodeRequest && message.data) {
        const Request r = ReadRequest(static_cast<ByteTuple*>(message.data));
        s->Reply(sender, kCodeRequest);
        const std::int32_t result = s->HandleRequest(r.requester, r.argCount, r.args);
        s->UnregisterWorker(self);
        s->OnWorkerEnd();
        return static_cast<std::uint32_t>(result);
    }
    s->UnregisterWorker(self);
    if (sender) s->Reply(sender, kCodeRefused);
    s->OnWorkerEnd();
    return 0;
}
