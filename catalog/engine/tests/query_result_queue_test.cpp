// The bounded result queue between a long catalog operation and its requester.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "catalog/engine/query_result_queue.h"

namespace cat {
namespace {

struct Counted : CQueryPayload {
    explicit Counted(int& n) : freed(n) {}
    ~Counted() override { ++freed; }
    int& freed;
};

TEST(QueryResultQueue, RecordsComeOutInOrderAndAThirdPushWaitsForAPop) {
    CQueryResultQueue q(20);
    int a = 1, b = 2, c = 3;
    ASSERT_TRUE(q.Push(&a, 0, 10));
    ASSERT_TRUE(q.Push(&b, 0, 20));
    std::atomic<bool> pushed{false};
    std::thread producer([&] {
        pushed = q.Push(&c, 513, 100);
    });
    while (q.WaitingProducers() == 0) std::this_thread::yield();
    EXPECT_EQ(2u, q.Count());
    EXPECT_FALSE(pushed.load());  // still held: two records are unread
    void* p = nullptr;
    int status = -1, progress = -1;
    ASSERT_TRUE(q.Pop(p, status, progress));
    EXPECT_EQ(&a, p);
    EXPECT_EQ(10, progress);
    producer.join();
    EXPECT_TRUE(pushed.load());
    ASSERT_TRUE(q.Pop(p, status, progress));
    EXPECT_EQ(&b, p);
    ASSERT_TRUE(q.Pop(p, status, progress));
    EXPECT_EQ(&c, p);
    EXPECT_EQ(513, status);
    EXPECT_EQ(100, progress);
}

TEST(QueryResultQueue, CloseCancelsTheProducerAndFreesUnreadPayloads) {
    int freed = 0;
    CQueryResultQueue q(0);
    ASSERT_TRUE(q.Push(new Counted(freed), 0, 1));
    ASSERT_TRUE(q.Push(new Counted(freed), 0, 2));
    Counted* third = new Counted(freed);
    std::atomic<int> answer{-1};
    std::thread producer([&] { answer = q.Push(third, 0, 3) ? 1 : 0; });
    while (q.WaitingProducers() == 0) std::this_thread::yield();
    EXPECT_TRUE(q.Close());
    producer.join();
    EXPECT_EQ(0, answer.load());  // the blocked push is woken and fails
    EXPECT_EQ(2, freed);          // the unread two are freed, the refused one is the caller's
    EXPECT_FALSE(q.Push(third, 0, 4));
    EXPECT_EQ(2, freed);
    delete third;
    EXPECT_FALSE(q.Close());

    // Kinds of text and string-list payloads are freed by Close too (the
    // sanitizer builds see a leak otherwise); unknown kinds are left alone.
    CQueryResultQueue texts(9);
    ASSERT_TRUE(texts.Push(new CQueryStringListPayload({"a", "b"}, "c"), 0, 0));
    EXPECT_TRUE(texts.Close());
    int unknown = 0;
    CQueryResultQueue raw(14);
    ASSERT_TRUE(raw.Push(&unknown, 0, 0));
    EXPECT_TRUE(raw.Close());
}

TEST(QueryResultQueue, PopOnAClosedQueueEndsAtOnceAndCloseReleasesAWaitingReader) {
    CQueryResultQueue q(20);
    int v = 7;
    ASSERT_TRUE(q.Push(&v, 0, 10));
    ASSERT_TRUE(q.Close());
    void* p = nullptr;
    int status = 0, progress = 0;
    // A cancelled operation's reader gets nothing, and the queue stays shut.
    EXPECT_FALSE(q.Pop(p, status, progress));
    EXPECT_FALSE(q.IsOpen());
    EXPECT_FALSE(q.Push(&v, 513, 100));

    // A consumer waiting on an empty queue is released by Close.
    CQueryResultQueue open(20);
    std::atomic<bool> got{true};
    std::thread waiter([&] { got = open.Pop(p, status, progress); });
    while (open.WaitingConsumers() == 0) std::this_thread::yield();
    EXPECT_TRUE(open.Close());
    waiter.join();
    EXPECT_FALSE(got.load());
}

TEST(QueryHandle, PacksItsAddressIntoOneEightByteField) {
    CQueryHandle h;
    h.queue = new CQueryResultQueue(4);
    const std::string field = h.Pack();
    ASSERT_EQ(8u, field.size());
    EXPECT_EQ(&h, CQueryHandle::Unpack(field));
    EXPECT_EQ(nullptr, CQueryHandle::Unpack(field.substr(0, 4)));
    EXPECT_EQ(nullptr, CQueryHandle::Unpack(field + "x"));
}

}  // namespace
}  // namespace cat
