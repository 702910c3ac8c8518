#include "catalog/engine/query_result_queue.h"

#include <cstring>

namespace cat {

void CQueryResultQueue::FreePayload(int kind, void* payload) {
    if (!payload) return;
    switch (kind) {
        case 0: case 1: case 2: case 3: case 11:
            delete static_cast<CQueryPayload*>(payload);
            break;
        case 9:
            delete static_cast<CQueryStringListPayload*>(payload);
            break;
        case 12:
            delete static_cast<CQueryIdMapPayload*>(payload);
            break;
        case 4: case 5: case 6: case 7: case 8: case 10: case 13:
            delete static_cast<std::string*>(payload);
            break;
        default:
            break;  // unknown kinds are the caller's to free
    }
}

bool CQueryResultQueue::Push(void* payload, int status, int progress) {
    std::unique_lock<std::mutex> lock(lock_);
    const std::uint64_t closings = closings_;
    for (;;) {
        if (!open_ || closings_ != closings) return false;
        if (list_.size() < kCapacity) break;
        ++waitingProducers_;
        spaceAvailable_.wait(lock);
        --waitingProducers_;
    }
    list_.push_back(CQueryResult{payload, status, progress});
    dataAvailable_.notify_one();
    return true;
}

bool CQueryResultQueue::Pop(void*& payload, int& status, int& progress) {
    std::unique_lock<std::mutex> lock(lock_);
    // A closed queue stays closed: the reader of a cancelled or ended
    // operation must not wait for reports that never come.
    const std::uint64_t closings = closings_;
    for (;;) {
        if (!open_ || closings_ != closings) return false;
        if (!list_.empty()) break;
        ++waitingConsumers_;
        dataAvailable_.wait(lock);
        --waitingConsumers_;
    }
    const CQueryResult r = list_.front();
    list_.pop_front();
    spaceAvailable_.notify_one();
    payload = r.payload;
    status = r.status;
    progress = r.progress;
    return true;
}

bool CQueryResultQueue::Close() {
    std::deque<CQueryResult> unread;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (!open_) return false;
        open_ = false;
        ++closings_;
        unread.swap(list_);
        dataAvailable_.notify_all();
        spaceAvailable_.notify_all();
    }
    for (const CQueryResult& r : unread) FreePayload(kind_, r.payload);
    return true;
}

bool CQueryResultQueue::IsOpen() const {
    std::lock_guard<std::mutex> lock(lock_);
    return open_;
}

int CQueryResultQueue::WaitingConsumers() const {
    std::lock_guard<std::mutex> lock(lock_);
    return waitingConsumers_;
}

int CQueryResultQueue::WaitingProducers() const {
    std::lock_guard<std::mutex> lock(lock_);
    return waitingProducers_;
}

std::size_t CQueryResultQueue::Count() const {
    std::lock_guard<std::mutex> lock(lock_);
    return list_.size();
}

std::string CQueryHandle::Pack() const {
    const CQueryHandle* self = this;
    std::string field(sizeof self, '\0');
    std::memcpy(field.data(), &self, sizeof self);
    return field;
}

CQueryHandle* CQueryHandle::Unpack(const std::string& field) {
    if (field.size() != sizeof(CQueryHandle*)) return nullptr;
    CQueryHandle* h = nullptr;
    std::memcpy(&h, field.data(), sizeof h);
    return h;
}

}  // namespace cat
