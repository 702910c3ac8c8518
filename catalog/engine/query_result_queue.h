// The queue between a long catalog operation on a worker thread and the
// thread that asked for it: a bounded (two records), blocking first-in
// first-out queue of progress and result records. Closing the queue cancels
// the operation: the worker's next push fails.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cat {

// Base of result objects carried by the queue (payload kinds 0-3 and 11).
class CQueryPayload {
public:
    virtual ~CQueryPayload() = default;
};

// Payload kinds: what a payload points at, so that unread ones can be freed.
//   0, 1, 2, 3, 11            CQueryPayload*
//   9                         CQueryStringListPayload*
//   12                        CQueryIdMapPayload*
//   4, 5, 6, 7, 8, 10, 13     std::string* (a progress text)
//   above 13                  nothing is freed
using CQueryStringListPayload = std::pair<std::vector<std::string>, std::string>;
using CQueryIdMapPayload = std::map<std::int64_t, std::int64_t>;

// Status of a record while the operation goes on; the final record holds 513
// or the operation's result code.
inline constexpr int QUERY_IN_PROGRESS = 0;

struct CQueryResult {
    void* payload = nullptr;  // not owned by the record
    int status = QUERY_IN_PROGRESS;
    int progress = 0;
};

class CQueryResultQueue {
public:
    static constexpr std::size_t kCapacity = 2;

    explicit CQueryResultQueue(int payloadKind) : kind_(payloadKind) {}
    // Unread records are not freed here (only Close frees them).
    ~CQueryResultQueue() = default;
    CQueryResultQueue(const CQueryResultQueue&) = delete;
    CQueryResultQueue& operator=(const CQueryResultQueue&) = delete;

    // Waits while two records are unread. False when the queue is (or gets)
    // closed: the payload stays with the caller.
    bool Push(void* payload, int status, int progress);
    // Waits for a record; the payload passes to the caller. False at once
    // when the queue is closed, and when it is closed while waiting.
    bool Pop(void*& payload, int& status, int& progress);
    // Empties (freeing unread payloads by kind) and closes the queue, waking
    // every waiting thread. False when it was closed already.
    bool Close();

    bool IsOpen() const;
    std::size_t Count() const;
    int PayloadKind() const { return kind_; }
    // Threads now waiting for a record, and for room.
    int WaitingConsumers() const;
    int WaitingProducers() const;
    // Frees a payload of the given kind.
    static void FreePayload(int kind, void* payload);

private:
    mutable std::mutex lock_;
    std::condition_variable dataAvailable_;
    std::condition_variable spaceAvailable_;
    std::deque<CQueryResult> list_;
    bool open_ = true;
    int kind_;
    int waitingConsumers_ = 0;
    int waitingProducers_ = 0;
    // Bumped by Close, so that a waiter woken by it gives up even when the
    // queue has been opened again in between.
    std::uint64_t closings_ = 0;
};

// The request layer's record of one running operation and its queue.
struct CQueryHandle {
    CQueryResultQueue* queue = nullptr;  // owned
    std::uint32_t threadId = 0;
    int secondsLeft = 0;  // -1 while the requester reads; counted down by the time-out thread
    std::mutex lock;      // guards secondsLeft

    ~CQueryHandle() { delete queue; }

    // The handle travels as one 8-byte field holding its address.
    std::string Pack() const;
    // Null unless the field is exactly 8 bytes.
    static CQueryHandle* Unpack(const std::string& field);
};

}  // namespace cat
