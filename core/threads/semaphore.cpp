#include "core/threads/semaphore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace core_detail {

struct SemaphoreState {
    std::mutex mutex;
    std::condition_variable cv;
    std::int32_t count = 0;
    std::int32_t maximum = 1;
};

}  // namespace core_detail

bool Semaphore::Create(std::int32_t initial, std::int32_t maximum) {
    if (maximum <= 0 || initial < 0 || initial > maximum) return false;
    auto state = std::shared_ptr<core_detail::SemaphoreState>(new (std::nothrow) core_detail::SemaphoreState);
    if (!state) return false;
    state->count = initial;
    state->maximum = maximum;
    handle = std::move(state);
    initialCount = initial;
    maximumCount = maximum;
    return true;
}

bool Semaphore::Wait() {
    auto state = handle;
    if (!state) return false;
    std::unique_lock<std::mutex> lock(state->mutex);
    state->cv.wait(lock, [&] { return state->count > 0; });
    --state->count;
    return true;
}

bool Semaphore::TimedWait(std::uint32_t milliseconds) {
    auto state = handle;
    if (!state) return false;
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return state->count > 0; }))
        return false;
    --state->count;
    return true;
}

bool Semaphore::Release() {
    auto state = handle;
    if (!state) return false;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->count >= state->maximum) return false;
        ++state->count;
    }
    state->cv.notify_one();
    return true;
}

void Semaphore::Close() { handle.reset(); }

bool PtrList::Append(void* item) {
    Node* node = new (std::nothrow) Node{item, tail_, nullptr};
    if (!node) return false;
    if (tail_) tail_->next = node;
    else head_ = node;
    tail_ = node;
    ++count_;
    return true;
}

void PtrList::Unlink(Node* node) {
    if (node->prev) node->prev->next = node->next;
    else head_ = node->next;
    if (node->next) node->next->prev = node->prev;
    else tail_ = node->prev;
    --count_;
    delete node;
}

void* PtrList::RemoveHead() {
    if (!head_) return nullptr;
    void* item = head_->item;
    Unlink(head_);
    return item;
}

void* PtrList::RemoveTail() {
    if (!tail_) return nullptr;
    void* item = tail_->item;
    Unlink(tail_);
    return item;
}

bool PtrList::Remove(void* item) {
    for (Node* n = head_; n; n = n->next) {
        if (n->item == item) {
            Unlink(n);
            return true;
        }
    }
    return false;
}

bool PtrList::Contains(const void* item) const {
    for (Node* n = head_; n; n = n->next)
        if (n->item == item) return true;
    return false;
}

void PtrList::Clear() {
    while (head_) Unlink(head_);
}
