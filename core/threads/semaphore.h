// The semaphore wrapper used as the non-re-entrant lock of the thread
// library, of every observer hub and of the keyed tuple store, and the
// doubly linked pointer list those keep their records in.
#pragma once

#include <cstdint>
#include <memory>

namespace core_detail {
struct SemaphoreState;
}

// A counting semaphore. It has no destructor of its own: the owner closes it.
// Copies share the underlying semaphore (a waiter keeps it alive while it waits).
struct Semaphore {
    std::shared_ptr<core_detail::SemaphoreState> handle;
    std::int32_t initialCount = 0;
    std::int32_t maximumCount = 0;

    // Initial count 0, maximum 1.
    bool CreateSingle() { return Create(0, 1); }
    bool Create(std::int32_t initial, std::int32_t maximum);
    // Infinite wait; true when signalled.
    bool Wait();
    // True when signalled within `milliseconds`.
    bool TimedWait(std::uint32_t milliseconds);
    // True when the count was raised by one (false at the maximum).
    bool Release();
    void Close();
    bool IsValid() const { return handle != nullptr; }
};

// Doubly linked list of untyped pointers; owns its nodes, never the items.
class PtrList {
public:
    struct Node {
        void* item;
        Node* prev;
        Node* next;
    };

    PtrList() = default;
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;
    ~PtrList() { Clear(); }

    bool Append(void* item);
    // Removes the head and returns its item; null when empty.
    void* RemoveHead();
    void* RemoveTail();
    // Removes the first node (from the head) holding `item`.
    bool Remove(void* item);
    void Unlink(Node* node);
    void Clear();

    Node* Head() const { return head_; }
    Node* Tail() const { return tail_; }
    std::uint32_t Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    bool Contains(const void* item) const;

private:
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    std::uint32_t count_ = 0;
};
