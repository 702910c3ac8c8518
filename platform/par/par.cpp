#include "platform/par/par.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <climits>

namespace par {

namespace {
std::mutex g_limitMutex;
std::unique_ptr<tbb::global_control> g_limit;
}  // namespace

int GetMaxThreads() {
    const auto allowed = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    const int arena = tbb::this_task_arena::max_concurrency();
    return std::max(1, static_cast<int>(std::min<size_t>(allowed, static_cast<size_t>(std::max(arena, 1)))));
}

void SetMaxThreads(int threads) {
    std::lock_guard lock(g_limitMutex);
    g_limit.reset();
    if (threads > 0)
        g_limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                        static_cast<size_t>(threads));
}

// ---- progress -------------------------------------------------------------------

bool ProgressCtl::Report() { return Report(Done(), Total()); }

bool ProgressCtl::Report(long long done, long long total) {
    if (!ShouldContinue()) return false;
    if (!callback_) return true;
    int percent = 0;
    if (total > 0) percent = static_cast<int>(std::clamp(done * 100 / total, 0LL, 100LL));
    if (!callback_(Progress{done, total, percent})) Cancel();
    return ShouldContinue();
}

bool BlockContext::Step(long long rows) const {
    progress_->Advance(rows);
    if (index_ == 0 && progress_->HasCallback()) return progress_->Report();
    return progress_->ShouldContinue();
}

std::byte* BlockContext::ScratchBuffer(size_t bytes) {
    if (buffer_.size() < bytes) buffer_.resize(bytes);
    return buffer_.data();
}

// ---- loops ------------------------------------------------------------------------

bool For(long long rows, long long blockRows, const std::function<void(BlockContext&)>& body,
         ProgressCtl* progress) {
    ProgressCtl local;
    ProgressCtl* ctl = progress ? progress : &local;
    if (rows <= 0 || !body) return ctl->ShouldContinue();
    if (ctl->Total() == 0) ctl->SetTotal(rows);

    // Block boundaries.
    long long count;
    if (blockRows > 0) {
        count = (rows + blockRows - 1) / blockRows;
    } else {
        count = std::min<long long>(GetMaxThreads(), rows);
    }
    count = std::min<long long>(count, INT_MAX);
    const int k = static_cast<int>(count);
    auto range = [&](int i, long long& begin, long long& end) {
        if (blockRows > 0) {
            begin = std::min(rows, static_cast<long long>(i) * blockRows);
            end = i == k - 1 ? rows : std::min(rows, begin + blockRows);
        } else {
            const long long q = rows / k;
            const long long r = rows % k;
            begin = i * q + std::min<long long>(i, r);
            end = begin + q + (i < r ? 1 : 0);
        }
    };
    auto runBlock = [&](int i) {
        long long begin, end;
        range(i, begin, end);
        BlockContext block(i, k, begin, end, ctl);
        body(block);
    };

    if (k == 1) {
        runBlock(0);
        return ctl->ShouldContinue();
    }
    // The waiting caller only picks up work of this loop (isolation), so a
    // nested loop never runs an outer block on top of its own block 0.
    tbb::this_task_arena::isolate([&] {
        tbb::task_group others;
        others.run([&] {
            tbb::parallel_for(tbb::blocked_range<int>(1, k, 1), [&](const tbb::blocked_range<int>& r) {
                for (int i = r.begin(); i != r.end(); ++i) runBlock(i);
            });
        });
        try {
            runBlock(0);
        } catch (...) {
            ctl->Cancel();
            others.wait();
            throw;
        }
        others.wait();
    });
    return ctl->ShouldContinue();
}

bool ForRows(long long rows, const std::function<void(long long row, BlockContext&)>& body, ProgressCtl* progress,
             long long blockRows) {
    return For(
        rows, blockRows,
        [&](BlockContext& block) {
            for (long long row = block.begin(); row < block.end(); ++row) {
                if (!block.Continue()) break;
                body(row, block);
                block.Step(1);
            }
        },
        progress);
}

crt::Rand BlockRand(std::uint32_t runSeed, int blockIndex) {
    return crt::Rand(runSeed + static_cast<std::uint32_t>(blockIndex) * 0x9E3779B9u);
}

// ---- tasks ------------------------------------------------------------------------

namespace detail {

TaskCore::~TaskCore() { group.wait(); }

void TaskCore::Run(std::function<void()> fn) {
    group.run([this, fn = std::move(fn)] {
        fn();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        cv.notify_all();
    });
}

void TaskCore::Wait() { group.wait(); }

bool TaskCore::WaitFor(unsigned milliseconds) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return done; });
}

bool TaskCore::Ready() {
    std::lock_guard lock(mutex);
    return done;
}

}  // namespace detail

}  // namespace par
