// A first-in first-out store of byte tuples, indexed by a hash table on each
// of its first K tuple positions, for many readers and one writer at a time.
// Every result is a copy; no caller ever holds a pointer into the store.
#pragma once

#include <cstdint>
#include <vector>

#include "core/threads/byte_tuple.h"
#include "core/threads/semaphore.h"

class KeyedTupleStore {
public:
    KeyedTupleStore(std::uint32_t keys, std::uint32_t buckets);
    KeyedTupleStore(const KeyedTupleStore&) = delete;
    KeyedTupleStore& operator=(const KeyedTupleStore&) = delete;
    ~KeyedTupleStore();

    // Sum of (i + 1) x byte[i] in unsigned 32-bit arithmetic, modulo `buckets`.
    static std::uint32_t Hash(const ByteBuffer& value, std::uint32_t buckets);

    // Stores a copy; false when the tuple has fewer than K positions or
    // memory runs out.
    bool Insert(const ByteTuple& tuple);
    // Removes the first tuple (in insertion order within its bucket) whose
    // position `key` equals `value`; an empty tuple when none or key >= K.
    ByteTuple Remove(std::uint32_t key, const ByteBuffer& value);
    ByteTuple FindCopy(std::uint32_t key, const ByteBuffer& value);
    // When a tuple matches: true, `found` set and `existing` a copy of it.
    // Otherwise inserts `tuple` and returns the insertion's result with
    // `found` clear. False when key >= K.
    bool FindOrInsert(std::uint32_t key, const ByteBuffer& value, const ByteTuple& tuple, ByteTuple* existing,
                      bool* found);
    std::vector<ByteTuple> RemoveAll();
    std::vector<ByteTuple> GetAll();
    std::uint32_t GetCount();

    std::uint32_t KeyCount() const { return keys_; }
    std::uint32_t BucketCount() const { return buckets_; }

private:
    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();
    PtrList& Bucket(std::uint32_t key, const ByteBuffer& value);
    ByteTuple* Lookup(std::uint32_t key, const ByteBuffer& value);
    bool InsertLocked(const ByteTuple& tuple);
    void UnlinkFromBuckets(ByteTuple* stored);

    std::uint32_t keys_;
    std::uint32_t count_ = 0;
    std::uint32_t buckets_;
    std::vector<std::vector<PtrList>> index_;
    PtrList all_;
    std::int32_t readers_ = 0;
    Semaphore readersLock_;
    Semaphore tableLock_;
};

// The base of the program's blocking queues: a list of items, a lock and a
// signal, and an open flag. Derived queues add their push and pop operations.
class SyncQueue {
public:
    SyncQueue();
    SyncQueue(const SyncQueue&) = delete;
    SyncQueue& operator=(const SyncQueue&) = delete;
    virtual ~SyncQueue();

    bool IsOpen();

protected:
    PtrList items_;
    Semaphore lock_;
    Semaphore signal_;
    std::int32_t open_ = 0;
};
