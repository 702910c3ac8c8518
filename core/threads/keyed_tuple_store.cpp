#include "core/threads/keyed_tuple_store.h"

#include <new>

KeyedTupleStore::KeyedTupleStore(std::uint32_t keys, std::uint32_t buckets)
    : keys_(keys), buckets_(buckets == 0 ? 1 : buckets) {
    index_.resize(keys_);
    for (auto& key : index_) key = std::vector<PtrList>(buckets_);
    readersLock_.CreateSingle();
    tableLock_.CreateSingle();
    readersLock_.Release();
    tableLock_.Release();
}

KeyedTupleStore::~KeyedTupleStore() {
    while (void* item = all_.RemoveHead()) delete static_cast<ByteTuple*>(item);
    index_.clear();
    readersLock_.Close();
    tableLock_.Close();
}

std::uint32_t KeyedTupleStore::Hash(const ByteBuffer& value, std::uint32_t buckets) {
    std::uint32_t sum = 0;
    const std::uint8_t* bytes = value.Data();
    for (std::uint32_t i = 0; i < value.Length(); ++i) sum += (i + 1) * static_cast<std::uint32_t>(bytes[i]);
    return buckets ? sum % buckets : 0;
}

// The readers-writer scheme of the thread table (thread_lib.cpp): the first
// reader takes the table lock for all readers while it keeps the readers
// count locked; writers take the table lock alone.
void KeyedTupleStore::ReadLock() {
    readersLock_.Wait();
    if (readers_++ == 0) tableLock_.Wait();
    readersLock_.Release();
}

void KeyedTupleStore::ReadUnlock() {
    readersLock_.Wait();
    if (--readers_ == 0) tableLock_.Release();
    readersLock_.Release();
}

void KeyedTupleStore::WriteLock() { tableLock_.Wait(); }

void KeyedTupleStore::WriteUnlock() { tableLock_.Release(); }

PtrList& KeyedTupleStore::Bucket(std::uint32_t key, const ByteBuffer& value) {
    return index_[key][Hash(value, buckets_)];
}

ByteTuple* KeyedTupleStore::Lookup(std::uint32_t key, const ByteBuffer& value) {
    PtrList& bucket = Bucket(key, value);
    PtrList::Node* node = bucket.Head();
    while (node) {
        PtrList::Node* next = node->next;
        auto* tuple = static_cast<ByteTuple*>(node->item);
        if (!tuple) {
            bucket.Unlink(node);  // readers share this walk only under the table lock
        } else if (const ByteBuffer* at = tuple->At(key); at && *at == value) {
            return tuple;
        }
        node = next;
    }
    return nullptr;
}

void KeyedTupleStore::UnlinkFromBuckets(ByteTuple* stored) {
    for (std::uint32_t k = 0; k < keys_; ++k) Bucket(k, *stored->At(k)).Remove(stored);
}

bool KeyedTupleStore::InsertLocked(const ByteTuple& tuple) {
    if (tuple.Size() < keys_) return false;
    auto* copy = new (std::nothrow) ByteTuple(tuple);
    if (!copy || copy->Size() != tuple.Size()) {
        delete copy;
        return false;
    }
    std::uint32_t k = 0;
    for (; k < keys_; ++k) {
        if (!Bucket(k, *copy->At(k)).Append(copy)) break;
    }
    if (k < keys_ || !all_.Append(copy)) {
        for (std::uint32_t j = 0; j < k; ++j) Bucket(j, *copy->At(j)).Remove(copy);
        delete copy;
        return false;
    }
    ++count_;
    return true;
}

bool KeyedTupleStore::Insert(const ByteTuple& tuple) {
    WriteLock();
    const bool ok = InsertLocked(tuple);
    WriteUnlock();
    return ok;
}

ByteTuple KeyedTupleStore::Remove(std::uint32_t key, const ByteBuffer& value) {
    if (key >= keys_) return ByteTuple();
    WriteLock();
    ByteTuple result;
    if (ByteTuple* stored = Lookup(key, value)) {
        UnlinkFromBuckets(stored);
        all_.Remove(stored);
        result = std::move(*stored);
        delete stored;
        --count_;
    }
    WriteUnlock();
    return result;
}

ByteTuple KeyedTupleStore::FindCopy(std::uint32_t key, const ByteBuffer& value) {
    if (key >= keys_) return ByteTuple();
    // Lookups may unlink empty nodes; the writer side keeps that walk exclusive.
    ReadLock();
    ByteTuple result;
    {
        PtrList& bucket = Bucket(key, value);
        for (PtrList::Node* node = bucket.Head(); node; node = node->next) {
            auto* tuple = static_cast<ByteTuple*>(node->item);
            if (!tuple) continue;
            if (const ByteBuffer* at = tuple->At(key); at && *at == value) {
                result = *tuple;
                break;
            }
        }
    }
    ReadUnlock();
    return result;
}

bool KeyedTupleStore::FindOrInsert(std::uint32_t key, const ByteBuffer& value, const ByteTuple& tuple,
                                   ByteTuple* existing, bool* found) {
    if (found) *found = false;
    if (key >= keys_) return false;
    WriteLock();
    bool ok;
    if (ByteTuple* stored = Lookup(key, value)) {
        if (existing) *existing = *stored;
        if (found) *found = true;
        ok = true;
    } else {
        ok = InsertLocked(tuple);
    }
    WriteUnlock();
    return ok;
}

std::vector<ByteTuple> KeyedTupleStore::RemoveAll() {
    WriteLock();
    std::vector<ByteTuple> result;
    result.reserve(count_);
    while (void* item = all_.RemoveHead()) {
        auto* stored = static_cast<ByteTuple*>(item);
        UnlinkFromBuckets(stored);
        result.push_back(std::move(*stored));
        delete stored;
    }
    count_ = 0;
    WriteUnlock();
    return result;
}

std::vector<ByteTuple> KeyedTupleStore::GetAll() {
    ReadLock();
    std::vector<ByteTuple> result;
    result.reserve(count_);
    for (PtrList::Node* node = all_.Head(); node; node = node->next)
        result.push_back(*static_cast<ByteTuple*>(node->item));
    ReadUnlock();
    return result;
}

std::uint32_t KeyedTupleStore::GetCount() {
    ReadLock();
    const std::uint32_t n = count_;
    ReadUnlock();
    return n;
}

SyncQueue::SyncQueue() {
    lock_.CreateSingle();
    signal_.CreateSingle();
    lock_.Release();
}

SyncQueue::~SyncQueue() {
    signal_.Close();
    lock_.Close();
    items_.Clear();
}

bool SyncQueue::IsOpen() {
    lock_.Wait();
    const bool open = open_ != 0;
    lock_.Release();
    return open;
}
