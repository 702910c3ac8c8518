#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/child_process.h"
#include "core/threads/thread_lib.h"
#include "platform/system/eventlog.h"

namespace {

// Waits (without sleeping) until a registered thread reaches `state`.
bool WaitForState(std::uint32_t id, std::int32_t state) {
    for (long spins = 0; spins < 200000000; ++spins) {
        if (ThreadLib_GetThreadState(id) == state) return true;
        std::this_thread::yield();
    }
    return false;
}

std::uint32_t ReturnSeven(void*) { return 7; }

TEST(ThreadLibTest, BucketOfHashesTheIdWithTheGoldenRatio) {
    struct Case {
        std::uint32_t id;
        std::uint32_t bucket;
    };
    for (const Case& c : {Case{8, 1}, Case{1234, 22}, Case{4096, 23}, Case{99999, 17}, Case{7, 0}})
        EXPECT_EQ(ThreadLib_BucketOf(c.id, 31), c.bucket) << c.id;
}

TEST(ThreadLibTest, CreatedThreadsWaitSuspendedUntilResumed) {
    std::atomic<bool> ran{false};
    auto body = [](void* p) -> std::uint32_t {
        static_cast<std::atomic<bool>*>(p)->store(true);
        return 7;
    };
    const std::uint32_t id = ThreadLib_CreateThread(body, &ran, 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(ThreadLib_GetThreadState(id), kThreadSuspended);
    EXPECT_TRUE(ThreadLib_IsThreadAlive(id));
    EXPECT_TRUE(ThreadLib_SetThreadName(id, "BrowserThreadFunc"));
    EXPECT_EQ(ThreadLib_GetThreadName(id), "BrowserThreadFunc");
    ThreadHandle handle = ThreadLib_GetThreadHandle(id);
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(handle.HasEnded());
    ASSERT_TRUE(ThreadLib_ResumeThread(id));
    ASSERT_TRUE(handle.Wait());
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(handle.ExitCode(), 7u);
    EXPECT_FALSE(ThreadLib_IsThreadAlive(id));  // its exit path freed the record
    EXPECT_FALSE(ThreadLib_ResumeThread(id));
}

TEST(ThreadLibTest, ResumeOnlyAppliesToSuspendedThreads) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto body = [](void* p) -> std::uint32_t {
        static_cast<std::shared_future<void>*>(p)->wait();
        return 0;
    };
    const std::uint32_t id = ThreadLib_CreateThread(body, &gate, 0);
    ASSERT_TRUE(ThreadLib_ResumeThread(id));
    EXPECT_EQ(ThreadLib_GetThreadState(id), kThreadRunning);
    EXPECT_FALSE(ThreadLib_ResumeThread(id));  // running: false, nothing changes
    EXPECT_EQ(ThreadLib_GetThreadState(id), kThreadRunning);
    EXPECT_TRUE(ThreadLib_SuspendThread(id));
    EXPECT_TRUE(ThreadLib_ResumeThreadUnchecked(id));
    EXPECT_EQ(ThreadLib_GetThreadState(id), kThreadRunning);
    ThreadHandle handle = ThreadLib_GetThreadHandle(id);
    release.set_value();
    EXPECT_TRUE(handle.Wait());
}

TEST(ThreadLibTest, StackSizeIsAskedInKilobytes) {
    auto body = [](void* p) -> std::uint32_t {
        pthread_attr_t attr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
        }
        *static_cast<std::size_t*>(p) = size;
        return 0;
    };
    std::size_t withSize = 0, withDefault = 0;
    const std::uint32_t a = ThreadLib_CreateThreadEx(body, &withSize, 256, 0);
    const std::uint32_t b = ThreadLib_CreateThreadEx(body, &withDefault, 0, 0);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ThreadHandle ha = ThreadLib_GetThreadHandle(a), hb = ThreadLib_GetThreadHandle(b);
    ThreadLib_ResumeThread(a);
    ThreadLib_ResumeThread(b);
    ha.Wait();
    hb.Wait();
    EXPECT_EQ(withSize, 262144u);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    std::size_t defaultSize = 0;
    pthread_attr_getstacksize(&attr, &defaultSize);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(withDefault, defaultSize);
}

TEST(ThreadLibTest, PriorityLevelsMapToTheLowestToHighestRange) {
    const std::uint32_t id = ThreadLib_CreateThread(&ReturnSeven, nullptr, 0);
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(ThreadLib_SetThreadPriority(id, 5));
    EXPECT_FALSE(ThreadLib_SetThreadPriority(id, -1));
    ASSERT_TRUE(ThreadLib_SetThreadPriority(id, 0));
    EXPECT_EQ(ThreadLib_GetThreadPriority(id), -2);
    errno = 0;
    EXPECT_EQ(getpriority(PRIO_PROCESS, id), 10);
    EXPECT_FALSE(ThreadLib_SetThreadPriority(1, 2));  // not registered
    ThreadHandle h = ThreadLib_GetThreadHandle(id);
    ThreadLib_ResumeThread(id);
    h.Wait();
}

TEST(ThreadLibTest, AttachAndExitForForeignThreads) {
    std::thread([] {
        EXPECT_TRUE(ThreadLib_AttachCurrentThread());
        EXPECT_FALSE(ThreadLib_AttachCurrentThread());
        EXPECT_EQ(ThreadLib_GetThreadState(ThreadLib_GetCurrentThreadId()), kThreadRunning);
        EXPECT_TRUE(ThreadLib_ExitThread());
        EXPECT_FALSE(ThreadLib_ExitThread());
        EXPECT_FALSE(ThreadLib_IsThreadAlive(ThreadLib_GetCurrentThreadId()));
    }).join();
}

TEST(ThreadLibTest, CreatedThreadsRunUnderTheLibraryLanguage) {
    sys::LANGID seen = 0;
    auto body = [](void* p) -> std::uint32_t {
        *static_cast<sys::LANGID*>(p) = ThreadLib_GetThreadLocale();
        return 0;
    };
    const std::uint32_t id = ThreadLib_CreateThread(body, &seen, 0);
    ThreadHandle h = ThreadLib_GetThreadHandle(id);
    ThreadLib_ResumeThread(id);
    h.Wait();
    EXPECT_EQ(seen, 1033);
}

// ---- rendezvous ----------------------------------------------------------------

struct Echo {
    std::uint32_t sender = 0;
    std::int32_t code = 0;
    bool tokenSignalled = false;
    std::int32_t senderStateBeforeReply = -1;
    std::uint32_t expectedSender = 0;
};

// Receives once and answers with code + 100.
std::uint32_t EchoOnce(void* p) {
    auto* e = static_cast<Echo*>(p);
    ThreadMessage message;
    e->sender = ThreadLib_Receive(&message);
    e->code = message.code;
    e->tokenSignalled = message.token.TimedWait(0);
    e->senderStateBeforeReply = ThreadLib_GetThreadState(e->sender);
    message.code += 100;
    message.data = &e->code;
    ThreadLib_ReplyToSender(e->sender, &message);
    return 0;
}

TEST(ThreadLibTest, SendToUnknownIdOrWithoutMessageFailsAtOnce) {
    ThreadMessage message;
    message.code = 5;
    EXPECT_EQ(ThreadLib_Send(1, &message), 0u);
    EXPECT_EQ(message.code, 5);
    EXPECT_EQ(ThreadLib_GetThreadState(ThreadLib_GetCurrentThreadId()), kThreadRunning);
    EXPECT_EQ(ThreadLib_Send(ThreadLib_GetCurrentThreadId(), nullptr), 0u);
    EXPECT_EQ(ThreadLib_Receive(nullptr), 0u);
    EXPECT_FALSE(ThreadLib_Reply(1, 2, &message));
    std::thread([] {
        ThreadMessage m;
        EXPECT_EQ(ThreadLib_Receive(&m), 0u);  // an unregistered caller
    }).join();
}

TEST(ThreadLibTest, ReceiveTakesAQueuedSenderWithoutBlocking) {
    Echo echo;
    const std::uint32_t receiver = ThreadLib_CreateThread(&EchoOnce, &echo, 0);
    ThreadHandle h = ThreadLib_GetThreadHandle(receiver);
    const std::uint32_t self = ThreadLib_GetCurrentThreadId();
    // The receiver is still suspended: the sender queues (state 3). A helper
    // resumes the receiver once the sender is queued.
    std::thread resumer([&] {
        ASSERT_TRUE(WaitForState(self, kThreadSendQueued));
        ThreadLib_ResumeThread(receiver);
    });
    ThreadMessage message;
    message.code = 9;
    EXPECT_EQ(ThreadLib_Send(receiver, &message), receiver);
    resumer.join();
    EXPECT_EQ(message.code, 109);
    EXPECT_EQ(message.data, &echo.code);
    EXPECT_EQ(echo.sender, self);
    EXPECT_EQ(echo.code, 9);
    EXPECT_FALSE(echo.tokenSignalled);  // a queued sender needs no token
    EXPECT_EQ(echo.senderStateBeforeReply, kThreadAwaitingReply);
    EXPECT_EQ(ThreadLib_GetThreadState(self), kThreadRunning);
    h.Wait();
}

TEST(ThreadLibTest, SendToAReceivingThreadDeliversDirectly) {
    Echo echo;
    const std::uint32_t receiver = ThreadLib_CreateThread(&EchoOnce, &echo, 0);
    ThreadHandle h = ThreadLib_GetThreadHandle(receiver);
    ThreadLib_ResumeThread(receiver);
    ASSERT_TRUE(WaitForState(receiver, kThreadReceiving));
    ThreadMessage message;
    message.code = 1;
    EXPECT_EQ(ThreadLib_Send(receiver, &message), receiver);
    EXPECT_EQ(message.code, 101);
    EXPECT_TRUE(echo.tokenSignalled);  // the receiver granted its block before blocking
    EXPECT_EQ(echo.senderStateBeforeReply, kThreadAwaitingReply);
    h.Wait();
}

struct Gatekeeper {
    std::uint32_t sender = 0;
    sys::BOOL wrongReplier = 1;
    sys::BOOL notWaiting = 1;
    std::uint32_t other = 0;
};

TEST(ThreadLibTest, ReplyChecksReplierAndSenderState) {
    Gatekeeper g;
    g.other = ThreadLib_GetCurrentThreadId();
    auto body = [](void* p) -> std::uint32_t {
        auto* k = static_cast<Gatekeeper*>(p);
        ThreadMessage message;
        k->sender = ThreadLib_Receive(&message);
        message.code = 42;
        // A replier that is not the sender's target, and a thread that is not waiting.
        k->wrongReplier = ThreadLib_Reply(k->sender, k->other, &message);
        k->notWaiting = ThreadLib_Reply(ThreadLib_GetCurrentThreadId(), ThreadLib_GetCurrentThreadId(), &message);
        ThreadLib_ReplyToSender(k->sender, &message);
        return 0;
    };
    std::thread client([&] {
        ASSERT_TRUE(ThreadLib_AttachCurrentThread());
        const std::uint32_t server = ThreadLib_CreateThread(body, &g, 0);
        ThreadHandle h = ThreadLib_GetThreadHandle(server);
        ThreadLib_ResumeThread(server);
        ThreadMessage message;
        EXPECT_EQ(ThreadLib_Send(server, &message), server);
        EXPECT_EQ(message.code, 42);
        h.Wait();
        ThreadLib_ExitThread();
    });
    client.join();
    EXPECT_FALSE(g.wrongReplier);
    EXPECT_FALSE(g.notWaiting);
}

TEST(ThreadLibTest, SendersAreReleasedWhenTheirTargetEnds) {
    std::promise<void> finish;
    std::shared_future<void> gate = finish.get_future().share();
    auto body = [](void* p) -> std::uint32_t {
        static_cast<std::shared_future<void>*>(p)->wait();
        return 0;
    };
    const std::uint32_t target = ThreadLib_CreateThread(body, &gate, 0);
    ThreadLib_ResumeThread(target);
    const std::uint32_t self = ThreadLib_GetCurrentThreadId();
    std::thread ender([&] {
        ASSERT_TRUE(WaitForState(self, kThreadSendQueued));
        finish.set_value();
    });
    ThreadMessage message;
    message.code = 3;
    int payload = 0;
    message.data = &payload;
    EXPECT_EQ(ThreadLib_Send(target, &message), self);  // released, not answered
    EXPECT_EQ(message.code, 3);
    EXPECT_EQ(message.data, &payload);
    ender.join();
    EXPECT_EQ(ThreadLib_GetThreadState(self), kThreadRunning);
}

TEST(ThreadLibTest, TerminateEndsAReceivingThreadAndReleasesItsSenders) {
    struct Holder {
        std::uint32_t received = 0;
    } holder;
    auto body = [](void* p) -> std::uint32_t {
        ThreadMessage message;
        // Takes one message and never answers it, then waits for another.
        static_cast<Holder*>(p)->received = ThreadLib_Receive(&message);
        ThreadLib_Receive(&message);
        return 5;
    };
    const std::uint32_t victim = ThreadLib_CreateThread(body, &holder, 1);
    ThreadHandle h = ThreadLib_GetThreadHandle(victim);
    ThreadLib_ResumeThread(victim);
    const std::uint32_t self = ThreadLib_GetCurrentThreadId();
    std::thread killer([&] {
        // Our Send was taken (state 5) and the victim waits in its second Receive.
        ASSERT_TRUE(WaitForState(self, kThreadAwaitingReply));
        ASSERT_TRUE(WaitForState(victim, kThreadReceiving));
        EXPECT_TRUE(ThreadLib_TerminateThread(victim));
    });
    ThreadMessage message;
    message.code = 8;
    EXPECT_EQ(ThreadLib_Send(victim, &message), self);
    killer.join();
    EXPECT_TRUE(h.Wait());
    EXPECT_EQ(h.ExitCode(), 0u);
    EXPECT_FALSE(ThreadLib_IsThreadAlive(victim));
    EXPECT_FALSE(ThreadLib_TerminateThread(victim));
    EXPECT_EQ(holder.received, self);
}

TEST(ThreadLibTest, TerminatingASuspendedThreadNeverRunsIt) {
    std::atomic<bool> ran{false};
    auto body = [](void* p) -> std::uint32_t {
        static_cast<std::atomic<bool>*>(p)->store(true);
        return 1;
    };
    const std::uint32_t id = ThreadLib_CreateThread(body, &ran, 0);
    ThreadHandle h = ThreadLib_GetThreadHandle(id);
    EXPECT_TRUE(ThreadLib_TerminateThread(id));
    EXPECT_TRUE(h.Wait());
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(h.ExitCode(), 0u);
}

// ---- exceptions ----------------------------------------------------------------

std::uint32_t Throws(void*) { throw std::runtime_error("boom"); }

TEST(ThreadLibTest, ExceptionsAreReportedToTheEventLogUnderTheReportFlag) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::string longName(2000, 'n');
    const Case cases[] = {
        {"", "ThreadLib::Thread Exception::"},
        {"Import Thread", "ThreadLib::Thread Exception::Import Thread"},
        {longName, "ThreadLib::Thread Exception::" + std::string(1023 - 29, 'n')},
    };
    for (const Case& c : cases) {
        sys::ScopedDebugCapture capture;
        const std::uint32_t id = ThreadLib_CreateThread(&Throws, nullptr, 1);
        if (!c.name.empty()) ThreadLib_SetThreadName(id, c.name);
        ThreadHandle h = ThreadLib_GetThreadHandle(id);
        ThreadLib_ResumeThread(id);
        ASSERT_TRUE(h.Wait());
        EXPECT_EQ(h.ExitCode(), 0u);
        auto events = capture.Events();
        ASSERT_EQ(events.size(), 1u) << c.name.size();
        EXPECT_EQ(events[0].source, "ThreadLib");
        EXPECT_EQ(events[0].type, sys::EVENTLOG_ERROR_TYPE);
        EXPECT_EQ(events[0].category, 0);
        EXPECT_EQ(events[0].eventId, 0u);
        EXPECT_EQ(events[0].message, c.expected);
    }
}

TEST(ThreadLibTest, ThreadTableStaysConsistentUnderConcurrentCreateAndExit) {
    constexpr int kCreators = 15;
    constexpr int kEach = 40;
    std::atomic<int> ran{0};
    std::vector<std::uint32_t> ids[kCreators];
    auto body = [](void* p) -> std::uint32_t {
        static_cast<std::atomic<int>*>(p)->fetch_add(1);
        return 3;
    };
    std::vector<std::thread> creators;
    for (int c = 0; c < kCreators; ++c) {
        creators.emplace_back([&, c] {
            ThreadLib_AttachCurrentThread();
            std::vector<ThreadHandle> handles;
            for (int i = 0; i < kEach; ++i) {
                const std::uint32_t id = ThreadLib_CreateThread(body, &ran, 0);
                ASSERT_NE(id, 0u);
                ThreadLib_SetThreadName(id, "worker " + std::to_string(i));
                handles.push_back(ThreadLib_GetThreadHandle(id));
                ASSERT_TRUE(ThreadLib_ResumeThread(id));
                ids[c].push_back(id);
            }
            for (auto& h : handles) {
                ASSERT_TRUE(h.Wait());
                EXPECT_EQ(h.ExitCode(), 3u);
            }
            ThreadLib_ExitThread();
        });
    }
    for (auto& t : creators) t.join();
    EXPECT_EQ(ran.load(), kCreators * kEach);
    for (auto& list : ids)
        for (std::uint32_t id : list) EXPECT_EQ(ThreadLib_GetThreadState(id), -1) << id;
}

// ---- library phases (each in its own process) ------------------------------------

TEST(ThreadLibPhasesTest, CallsBeforeInitBlockUntilInit) { EXPECT_EQ(RunInChildProcess("threadlib-before-init"), 0); }

TEST(ThreadLibPhasesTest, ShutdownFreesTheTableAndLaterCallsFail) {
    EXPECT_EQ(RunInChildProcess("threadlib-shutdown"), 0);
}

}  // namespace
