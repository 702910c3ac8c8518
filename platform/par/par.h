// Parallel row loops and tasks over oneTBB, shaped after the static-schedule
// loops the image code is written for.
//
// For splits the rows [0, n) into blocks and runs every block once, block 0 on
// the calling thread and the others on worker threads, and returns when all
// are done. Blocks share one ProgressCtl: an atomic progress counter every
// block advances, and a continue flag every block looks at between rows. Only
// block 0 calls the progress callback, so the callback runs on the caller's
// thread and sees a count that never goes down; a callback returning false
// clears the continue flag and every block stops at its next row.
//
// Without a block size the rows are split the way a static schedule splits
// them: as many contiguous blocks as GetMaxThreads() (never more than rows),
// the first n % blocks of them one row longer. Results that depend on the
// block boundaries (floating-point sums, per-block random sequences) therefore
// depend on the thread count unless a fixed block size is given.
//
// Nested loops are safe: an inner For splits its own rows, and a thread
// waiting for its blocks only runs work of the same loop meanwhile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include <oneapi/tbb/task_group.h>

#include "platform/par/crt_rand.h"

namespace par {

// The most threads a loop uses (the caller included). SetMaxThreads(0) goes
// back to the machine's default. Process-wide.
int GetMaxThreads();
void SetMaxThreads(int threads);

struct Progress {
    long long done;   // the counter
    long long total;  // as set on the ProgressCtl (or the row count of the loop)
    int percent;      // done * 100 / total, 0 .. 100
};

// Returns false to cancel.
using ProgressCallback = std::function<bool(const Progress&)>;

// Progress counter, total and continue flag shared by the blocks of one or
// more loops (a two-pass filter keeps one for both passes).
class ProgressCtl {
public:
    ProgressCtl() = default;
    explicit ProgressCtl(ProgressCallback callback, long long total = 0)
        : callback_(std::move(callback)), total_(total) {}
    ProgressCtl(const ProgressCtl&) = delete;
    ProgressCtl& operator=(const ProgressCtl&) = delete;

    void SetCallback(ProgressCallback callback) { callback_ = std::move(callback); }
    bool HasCallback() const { return static_cast<bool>(callback_); }
    void SetTotal(long long total) { total_ = total; }
    long long Total() const { return total_; }

    // Adds to the counter (atomically); returns the new count.
    long long Advance(long long rows = 1) { return done_.fetch_add(rows, std::memory_order_relaxed) + rows; }
    long long Done() const { return done_.load(std::memory_order_relaxed); }

    bool ShouldContinue() const { return continue_.load(std::memory_order_relaxed); }
    void Cancel() { continue_.store(false, std::memory_order_relaxed); }
    // Counter to 0, continue flag set.
    void Reset() {
        done_ = 0;
        continue_ = true;
    }

    // Calls the callback with the counter (or with the given values); a false
    // answer cancels. Returns the continue flag. Call it from block 0 only.
    bool Report();
    bool Report(long long done, long long total);

private:
    ProgressCallback callback_;
    std::atomic<long long> total_{0};
    std::atomic<long long> done_{0};
    std::atomic<bool> continue_{true};
};

// What a block knows about itself.
class BlockContext {
public:
    BlockContext(int index, int count, long long begin, long long end, ProgressCtl* progress)
        : index_(index), count_(count), begin_(begin), end_(end), progress_(progress) {}
    BlockContext(const BlockContext&) = delete;
    BlockContext& operator=(const BlockContext&) = delete;

    int index() const { return index_; }
    int count() const { return count_; }  // blocks in this loop
    long long begin() const { return begin_; }
    long long end() const { return end_; }  // one past the last row
    bool IsFirst() const { return index_ == 0; }
    ProgressCtl& progress() const { return *progress_; }

    // The shared continue flag; look at it before each row.
    bool Continue() const { return progress_->ShouldContinue(); }
    void Cancel() const { progress_->Cancel(); }
    // After finishing rows: advances the shared counter; block 0 then reports
    // the counter to the callback. Returns the continue flag.
    bool Step(long long rows = 1) const;

    // A per-block buffer of at least `bytes` bytes (zero-filled when first
    // made), kept for the life of the block.
    std::byte* ScratchBuffer(size_t bytes);
    // A per-block value-initialised T, kept for the life of the block.
    template <class T>
    T& Scratch() {
        if (!scratch_) scratch_ = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(scratch_.get());
    }

private:
    int index_;
    int count_;
    long long begin_;
    long long end_;
    ProgressCtl* progress_;
    std::vector<std::byte> buffer_;
    std::shared_ptr<void> scratch_;
};

// Runs body once per block. Without a ProgressCtl the loop uses a private
// one (the body can still cancel through its context). A ProgressCtl whose
// total is 0 gets the row count as its total. Returns the continue flag: false
// when the loop was cancelled. blockRows 0 = static split (see above).
bool For(long long rows, long long blockRows, const std::function<void(BlockContext&)>& body,
         ProgressCtl* progress = nullptr);

// Row by row: body(row, block) for every row of every block while the
// continue flag is set; after each row the counter goes up by one and block 0
// reports.
bool ForRows(long long rows, const std::function<void(long long row, BlockContext&)>& body,
             ProgressCtl* progress = nullptr, long long blockRows = 0);

// Per-block totals: each block starts from `identity` and accumulates into its
// own T; the totals are then combined in block order (identity first), so the
// result does not depend on which block finished first.
template <class T, class Body, class Combine>
T ForReduce(long long rows, long long blockRows, const T& identity, Body&& body, Combine&& combine,
            ProgressCtl* progress = nullptr) {
    std::vector<std::optional<T>> totals;
    std::mutex sizing;
    For(
        rows, blockRows,
        [&](BlockContext& block) {
            {
                std::lock_guard lock(sizing);
                if (totals.size() < static_cast<size_t>(block.count())) totals.resize(block.count());
                totals[block.index()].emplace(identity);
            }
            T& acc = *totals[block.index()];  // the vector does not grow again
            body(block, acc);
        },
        progress);
    T result = identity;
    for (auto& t : totals) {
        if (t) result = combine(std::move(result), std::move(*t));
    }
    return result;
}

// A generator for one block, seeded from the run's seed and the block index:
// seed = runSeed + blockIndex * 0x9E3779B9 (mod 2^32). Block 0 thus draws the
// same sequence as srand(runSeed) on one thread, and the other blocks start
// far apart in the sequence space.
crt::Rand BlockRand(std::uint32_t runSeed, int blockIndex);

// ---- tasks --------------------------------------------------------------------

namespace detail {
struct TaskCore {
    TaskCore() = default;
    ~TaskCore();  // waits for the task
    TaskCore(const TaskCore&) = delete;
    TaskCore& operator=(const TaskCore&) = delete;
    void Run(std::function<void()> fn);
    void Wait();                        // helps run it when it has not started
    bool WaitFor(unsigned milliseconds);  // false on time-out
    bool Ready();

    tbb::task_group group;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};
}  // namespace detail

// A running task's result. Get rethrows what the function threw. Destroying
// the last copy of a Task waits for it.
template <class T>
class Task {
public:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    bool Ready() const { return state_->core.Ready(); }
    void Wait() const { state_->core.Wait(); }
    bool WaitFor(unsigned milliseconds) const { return state_->core.WaitFor(milliseconds); }
    T Get() const {
        Wait();
        if (state_->error) std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<T>) return *state_->value;
    }

    template <class Fn>
    static Task Start(Fn fn) {
        Task t;
        t.state_ = std::make_shared<State>();
        State* s = t.state_.get();
        s->core.Run([s, fn = std::move(fn)]() mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    fn();
                    s->value.emplace();
                } else {
                    s->value.emplace(fn());
                }
            } catch (...) {
                s->error = std::current_exception();
            }
        });
        return t;
    }

private:
    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        detail::TaskCore core;  // last member: destroyed (waited for) first
    };
    std::shared_ptr<State> state_;
};

template <class Fn>
auto Async(Fn fn) -> Task<std::invoke_result_t<Fn&>> {
    return Task<std::invoke_result_t<Fn&>>::Start(std::move(fn));
}

}  // namespace par
