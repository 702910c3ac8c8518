#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/threads/byte_tuple.h"
#include "core/threads/keyed_tuple_store.h"

namespace {

ByteTuple MakeTuple(std::uint32_t a, std::uint32_t b, std::uint32_t tag = 0) {
    ByteTuple t(3);
    t.Set(0, ByteBuffer::Of(a));
    t.Set(1, ByteBuffer::Of(b));
    t.Set(2, ByteBuffer::Of(tag));
    return t;
}

TEST(ByteTupleTest, ValueTypesCopyAndCompare) {
    WString s("abc");
    s = s;  // self-assignment keeps the string
    EXPECT_EQ(s.str(), "abc");
    WString none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.GetLength(), 0u);
    EXPECT_EQ((s + "def").str(), "abcdef");

    EXPECT_TRUE(ByteBuffer() == ByteBuffer());
    const std::uint8_t bytes[] = {1, 2, 3};
    ByteBuffer b(bytes, 3);
    ByteBuffer c(bytes, 2);
    EXPECT_FALSE(b == c);
    c = b;
    EXPECT_TRUE(b == c);
    ASSERT_TRUE(c.Resize(5));
    EXPECT_EQ(c.Length(), 5u);
    EXPECT_EQ(c.Data()[0], 0);  // resized buffers start zeroed

    ByteTuple t(2);
    EXPECT_TRUE(t.Set(1, b));
    EXPECT_FALSE(t.Set(2, b));
    EXPECT_EQ(t.Get(1), b);
    EXPECT_EQ(t.Get(7).Length(), 0u);
    ByteTuple copy = t;
    EXPECT_EQ(copy.Get(1), b);
}

TEST(KeyedTupleStoreTest, HashIsTheWeightedByteSum) {
    const std::uint8_t one[] = {1, 0, 0, 0};
    const std::uint8_t oneTwo[] = {1, 2};
    const std::uint8_t big[] = {255, 255};
    EXPECT_EQ(KeyedTupleStore::Hash(ByteBuffer(one, 4), 23), 1u);
    EXPECT_EQ(KeyedTupleStore::Hash(ByteBuffer(oneTwo, 2), 23), 5u);
    EXPECT_EQ(KeyedTupleStore::Hash(ByteBuffer(oneTwo, 2), 4), 1u);
    EXPECT_EQ(KeyedTupleStore::Hash(ByteBuffer(big, 2), 1000), (255u + 510u) % 1000u);
    EXPECT_EQ(KeyedTupleStore::Hash(ByteBuffer(), 23), 0u);
}

TEST(KeyedTupleStoreTest, FindsByEveryKeyAndRemovesInInsertionOrder) {
    KeyedTupleStore store(2, 7);
    ASSERT_TRUE(store.Insert(MakeTuple(5, 100, 1)));
    ASSERT_TRUE(store.Insert(MakeTuple(5, 200, 2)));  // same key 0: both stored
    ASSERT_TRUE(store.Insert(MakeTuple(6, 300, 3)));
    EXPECT_EQ(store.GetCount(), 3u);

    EXPECT_EQ(store.FindCopy(1, ByteBuffer::Of(300u)).Get(2).As<std::uint32_t>(), 3u);
    EXPECT_TRUE(store.FindCopy(1, ByteBuffer::Of(999u)).IsEmpty());
    EXPECT_TRUE(store.FindCopy(2, ByteBuffer::Of(5u)).IsEmpty());  // key index not below K

    ByteTuple removed = store.Remove(0, ByteBuffer::Of(5u));
    EXPECT_EQ(removed.Get(2).As<std::uint32_t>(), 1u);  // the one inserted first
    EXPECT_TRUE(store.FindCopy(1, ByteBuffer::Of(100u)).IsEmpty());  // gone from every key
    EXPECT_EQ(store.FindCopy(0, ByteBuffer::Of(5u)).Get(2).As<std::uint32_t>(), 2u);
    EXPECT_TRUE(store.Remove(3, ByteBuffer::Of(5u)).IsEmpty());

    bool found = true;
    ByteTuple existing;
    EXPECT_TRUE(store.FindOrInsert(0, ByteBuffer::Of(6u), MakeTuple(6, 0, 9), &existing, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(existing.Get(2).As<std::uint32_t>(), 3u);
    EXPECT_TRUE(store.FindOrInsert(0, ByteBuffer::Of(7u), MakeTuple(7, 0, 4), &existing, &found));
    EXPECT_FALSE(found);
    EXPECT_FALSE(store.FindOrInsert(2, ByteBuffer::Of(7u), MakeTuple(7, 0, 4), &existing, &found));

    std::vector<ByteTuple> all = store.GetAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Get(2).As<std::uint32_t>(), 2u);
    EXPECT_EQ(all[2].Get(2).As<std::uint32_t>(), 4u);
    std::vector<ByteTuple> drained = store.RemoveAll();
    EXPECT_EQ(drained.size(), 3u);
    EXPECT_EQ(store.GetCount(), 0u);
    EXPECT_TRUE(store.GetAll().empty());
    EXPECT_TRUE(store.FindCopy(0, ByteBuffer::Of(6u)).IsEmpty());
}

TEST(KeyedTupleStoreTest, TuplesShorterThanTheKeysAreRefused) {
    KeyedTupleStore store(4, 3);
    EXPECT_FALSE(store.Insert(ByteTuple(2)));
    EXPECT_EQ(store.GetCount(), 0u);
}

TEST(KeyedTupleStoreTest, ConcurrentWritersAndReadersKeepTheStoreConsistent) {
    KeyedTupleStore store(2, 13);
    constexpr int kThreads = 6;
    constexpr int kPerThread = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::uint32_t id = static_cast<std::uint32_t>(t * kPerThread + i);
                ASSERT_TRUE(store.Insert(MakeTuple(id, id * 2)));
                ASSERT_EQ(store.FindCopy(1, ByteBuffer::Of(id * 2)).Get(0).As<std::uint32_t>(), id);
                if (i % 2) {
                    ASSERT_FALSE(store.Remove(0, ByteBuffer::Of(id)).IsEmpty());
                }
                store.GetCount();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(store.GetCount(), static_cast<std::uint32_t>(kThreads * kPerThread / 2));
    EXPECT_EQ(store.GetAll().size(), static_cast<std::size_t>(kThreads * kPerThread / 2));
}

}  // namespace
