#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <stdexcept>
#include <mutex>
#include <thread>
#include <vector>

#include "core/service/service.h"
#include "core/threads/thread_lib.h"
#include "platform/system/eventlog.h"

namespace {

bool WaitUntil(const std::function<bool()>& done) {
    for (long spins = 0; spins < 200000000; ++spins) {
        if (done()) return true;
        std::this_thread::yield();
    }
    return false;
}

// A thread that takes part in the rendezvous for the length of `body`.
template <class F>
std::thread Requester(F body) {
    return std::thread([body]() mutable {
        ThreadLib_AttachCurrentThread();
        body();
        ThreadLib_ExitThread();
    });
}

class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> l(m_);
        open_ = true;
        cv_.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Answers request n (n >= 3) with code 2n; args[1], when given, is added.
class Doubler : public Service {
public:
    using Service::Service;
    std::int32_t HandleRequest(std::uint32_t requester, std::int32_t argCount, std::intptr_t* args) override {
        const int now = ++busy;
        int seen = maxBusy.load();
        while (now > seen && !maxBusy.compare_exchange_weak(seen, now)) {
        }
        ++entered;
        const int registered = static_cast<int>(GetWorkerCount());
        int most = maxRegistered.load();
        while (registered > most && !maxRegistered.compare_exchange_weak(most, registered)) {
        }
        if (gate) gate->Pass();
        const auto answer = static_cast<std::int32_t>(args[0] * 2 + (argCount > 1 ? args[1] : 0));
        --busy;
        if (GetThreadModel() != 0) Answer(requester, answer);
        return answer;
    }
    std::int32_t OnStart() override { return refuseStart ? 0 : 1; }
    void OnFrontDeskStart() override { frontDesk = ThreadLib_GetCurrentThreadId(); }
    void OnCleanup() override { ++cleanups; }
    void OnWorkerStart() override {
        lastWorker = ThreadLib_GetCurrentThreadId();
        const int now = ++live;
        int seen = maxLive.load();
        while (now > seen && !maxLive.compare_exchange_weak(seen, now)) {
        }
    }
    void OnWorkerEnd() override { --live; }

    std::atomic<int> busy{0}, maxBusy{0}, entered{0}, cleanups{0}, live{0}, maxLive{0}, maxRegistered{0};
    std::atomic<std::uint32_t> lastWorker{0};
    std::atomic<std::uint32_t> frontDesk{0};
    Gate* gate = nullptr;
    bool refuseStart = false;
};

TEST(ServiceTest, PoolLimitDefaultsTo20ForPoolModels) {
    struct Case {
        std::uint32_t model, given, expected;
    };
    const Case cases[] = {{0, 5, 0}, {1, 5, 0}, {2, 0, 20}, {2, 10, 10}, {3, 0, 20},
                          {4, 3, 3}, {5, 3, 0}, {6, 0, 20}};
    for (const Case& c : cases) EXPECT_EQ(Service("s", c.model, c.given).GetPoolLimit(), c.expected) << c.model;
}

TEST(ServiceTest, ModelsFiveAndSixCannotStart) {
    for (std::uint32_t model : {5u, 6u}) {
        Doubler s("s", model, 2);
        EXPECT_EQ(s.Start(7), 0);
        EXPECT_EQ(s.GetState(), 0);
    }
}

TEST(ServiceTest, EveryModelAnswersNumberedRequestsFrom15Requesters) {
    struct Case {
        std::uint32_t model, limit;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 10}, Case{3, 4}, Case{4, 6}}) {
        Doubler service("Doubler", c.model, c.limit);
        ASSERT_EQ(service.Start(13), 1) << c.model;
        EXPECT_EQ(service.GetState(), 1);
        if (c.model == 3) {
            EXPECT_EQ(service.GetWorkerCount(), c.limit);
        }
        std::atomic<int> wrong{0};
        std::vector<std::thread> requesters;
        for (int r = 0; r < 15; ++r) {
            requesters.push_back(Requester([&, r] {
                for (int i = 0; i < 20; ++i) {
                    const std::intptr_t request = 3 + r * 100 + i;
                    if (Service::Post(&service, 2, request, 1) != request * 2 + 1) ++wrong;
                }
            }));
        }
        for (auto& t : requesters) t.join();
        EXPECT_EQ(wrong.load(), 0) << "model " << c.model;
        EXPECT_EQ(service.entered.load(), 300);
        if (c.model >= 2) {
            EXPECT_LE(service.maxBusy.load(), static_cast<int>(c.limit)) << c.model;
            EXPECT_LE(service.maxRegistered.load(), static_cast<int>(c.limit)) << c.model;
        }
        EXPECT_EQ(service.Stop(), 1);
        EXPECT_EQ(service.GetState(), 0);
        EXPECT_EQ(service.GetWorkerCount(), 0u);
        EXPECT_EQ(service.cleanups.load(), 1);
    }
}

TEST(ServiceTest, RefusedRequestsAnswerZero) {
    Doubler service("s", 0, 0);
    std::intptr_t none = 0;
    EXPECT_EQ(Service::PostArgs(&service, 0, &none), 0);  // nothing to send
    EXPECT_EQ(Service::Post(&service, 1, 7), 0);          // not started
    ASSERT_EQ(service.Start(7), 1);
    EXPECT_EQ(Service::PostArgs(&service, 1, nullptr), 0);
    EXPECT_EQ(Service::Post(&service, 1, 7), 14);
    ASSERT_EQ(service.Pause(), 1);
    EXPECT_TRUE(service.IsPaused());
    EXPECT_EQ(Service::Post(&service, 1, 7), 0);  // paused: only a stop passes
    EXPECT_EQ(service.Stop(), 1);
    EXPECT_FALSE(service.IsPaused());
    // A stopped service can be started again.
    ASSERT_EQ(service.Start(7), 1);
    EXPECT_EQ(Service::Post(&service, 1, 4), 8);
    EXPECT_EQ(service.Start(7), 0);  // already running
    EXPECT_EQ(service.GetState(), 1);
    EXPECT_EQ(service.Stop(), 1);
}

TEST(ServiceTest, StartRefusedByOnStartCleansUpAndEndsTheFrontDesk) {
    Doubler service("s", 3, 2);
    service.refuseStart = true;
    EXPECT_EQ(service.Start(7), 0);
    EXPECT_EQ(service.GetState(), 0);
    EXPECT_EQ(service.cleanups.load(), 1);
    const std::uint32_t frontDesk = service.frontDesk.load();
    ASSERT_NE(frontDesk, 0u);
    EXPECT_TRUE(WaitUntil([&] { return !ThreadLib_IsThreadAlive(frontDesk); }));
    EXPECT_EQ(service.GetWorkerCount(), 0u);
}

TEST(ServiceTest, StaticPoolQueuesTheThirdRequestUntilAWorkerIsReady) {
    Gate gate;
    Doubler service("s", 3, 2);
    service.gate = &gate;
    ASSERT_EQ(service.Start(7), 1);
    EXPECT_EQ(service.GetWorkerCount(), 2u);
    std::vector<std::intptr_t> answers(3, -1);
    std::vector<std::uint32_t> ids(3, 0);
    std::vector<std::thread> requesters;
    for (int r = 0; r < 3; ++r) {
        requesters.push_back(Requester([&, r] {
            ids[r] = ThreadLib_GetCurrentThreadId();
            answers[r] = Service::Post(&service, 1, 10 + r);
        }));
    }
    // All three requests are taken by the front desk; two workers hold two.
    ASSERT_TRUE(WaitUntil([&] { return service.entered.load() == 2; }));
    ASSERT_TRUE(WaitUntil([&] {
        for (std::uint32_t id : ids)
            if (id == 0 || ThreadLib_GetThreadState(id) != kThreadAwaitingReply) return false;
        return true;
    }));
    EXPECT_EQ(service.entered.load(), 2);
    gate.Open();
    for (auto& t : requesters) t.join();
    for (int r = 0; r < 3; ++r) EXPECT_EQ(answers[r], (10 + r) * 2);
    EXPECT_EQ(service.Stop(), 1);
}

TEST(ServiceTest, BoundedNonPoolWorkersEndWhenNothingIsPending) {
    Doubler service("s", 2, 10);
    ASSERT_EQ(service.Start(7), 1);
    EXPECT_EQ(Service::Post(&service, 1, 5), 10);
    // The worker asks for more, finds nothing and is sent away.
    EXPECT_TRUE(WaitUntil([&] { return service.GetWorkerCount() == 0; }));
    EXPECT_EQ(service.Stop(), 1);
}

TEST(ServiceTest, RequestsDroppedByStopAreNotReportedAsAnswered) {
    Gate gate;
    Doubler service("s", 3, 1);
    service.gate = &gate;
    ASSERT_EQ(service.Start(7), 1);
    std::intptr_t first = -1, second = -1;
    std::uint32_t secondId = 0;
    std::thread a = Requester([&] { first = Service::Post(&service, 1, 20); });
    ASSERT_TRUE(WaitUntil([&] { return service.entered.load() == 1; }));
    std::thread b = Requester([&] {
        secondId = ThreadLib_GetCurrentThreadId();
        second = Service::Post(&service, 1, 21);
    });
    ASSERT_TRUE(WaitUntil([&] { return secondId && ThreadLib_GetThreadState(secondId) == kThreadAwaitingReply; }));
    EXPECT_EQ(service.Stop(), 1);  // ends the busy worker and drops the pending request
    b.join();
    a.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    gate.Open();  // the ended worker never answers
    EXPECT_EQ(service.entered.load(), 1);
}

TEST(ServiceTest, AThrowingHandlerIsReportedAndItsRequestStaysUnanswered) {
    struct Thrower : Service {
        using Service::Service;
        std::int32_t HandleRequest(std::uint32_t, std::int32_t, std::intptr_t*) override {
            throw std::runtime_error("handler failed");
        }
    };
    sys::ScopedDebugCapture capture;
    Thrower service("s", 3, 1);
    ASSERT_EQ(service.Start(7), 1);
    std::intptr_t answer = -1;
    std::thread requester = Requester([&] { answer = Service::Post(&service, 1, 13); });
    ASSERT_TRUE(WaitUntil([&] { return !capture.Events().empty(); }));
    const auto events = capture.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, "ThreadLib");
    EXPECT_EQ(events[0].message, "ThreadLib::Thread Exception::Service::Worker_MultiPool_ThreadFunc");
    EXPECT_EQ(service.Stop(), 1);  // releases the requester nobody answered
    requester.join();
    EXPECT_EQ(answer, 0);
}

TEST(ServiceTest, PauseEndsIdlePoolWorkers) {
    Doubler service("s", 4, 3);
    ASSERT_EQ(service.Start(7), 1);
    EXPECT_EQ(Service::Post(&service, 1, 3), 6);
    // The worker has asked for more work and waits, unanswered, as an idle worker.
    ASSERT_TRUE(WaitUntil([&] {
        return service.lastWorker && ThreadLib_GetThreadState(service.lastWorker) == kThreadAwaitingReply;
    }));
    EXPECT_EQ(service.GetWorkerCount(), 1u);
    ASSERT_EQ(service.Pause(), 1);
    EXPECT_EQ(service.GetWorkerCount(), 0u);
    EXPECT_EQ(Service::Post(&service, 1, 3), 0);
    EXPECT_EQ(service.Stop(), 1);
}

}  // namespace
