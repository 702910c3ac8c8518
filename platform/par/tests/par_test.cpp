#include "platform/par/par.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Restores the default thread limit after a test changes it.
struct ThreadLimit {
    explicit ThreadLimit(int n) { par::SetMaxThreads(n); }
    ~ThreadLimit() { par::SetMaxThreads(0); }
};

std::uint64_t Mix(long long row) {
    std::uint64_t x = static_cast<std::uint64_t>(row) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    return x * 0xBF58476D1CE4E5B9ull;
}

TEST(ParFor, FifteenThreadsGiveTheSerialResult) {
    ThreadLimit limit(15);
    ASSERT_LE(par::GetMaxThreads(), 15);
    const long long rows = 100003;  // not a multiple of the block count

    std::vector<std::uint64_t> serial(rows), parallel(rows, 0);
    for (long long r = 0; r < rows; ++r) serial[r] = Mix(r);

    const auto caller = std::this_thread::get_id();
    std::thread::id block0Thread;
    std::vector<int> rowsSeen(rows, 0);
    EXPECT_TRUE(par::ForRows(rows, [&](long long r, par::BlockContext& b) {
        if (b.IsFirst()) block0Thread = std::this_thread::get_id();
        parallel[r] = Mix(r);
        ++rowsSeen[r];
    }));
    EXPECT_EQ(parallel, serial);
    EXPECT_EQ(std::count(rowsSeen.begin(), rowsSeen.end(), 1), rows);  // every row exactly once
    EXPECT_EQ(block0Thread, caller);

    // Per-block totals combined in block order equal the serial sum.
    const std::uint64_t serialSum = std::accumulate(serial.begin(), serial.end(), std::uint64_t{0});
    const std::uint64_t sum = par::ForReduce(
        rows, 0, std::uint64_t{0},
        [](par::BlockContext& b, std::uint64_t& acc) {
            for (long long r = b.begin(); r < b.end(); ++r) acc += Mix(r);
        },
        [](std::uint64_t a, std::uint64_t b) { return a + b; });
    EXPECT_EQ(sum, serialSum);
}

TEST(ParFor, FixedBlocksMakeFloatingPointTotalsIndependentOfThreads) {
    auto run = [] {
        return par::ForReduce(
            200000, 4096, 0.0f,
            [](par::BlockContext& b, float& acc) {
                for (long long r = b.begin(); r < b.end(); ++r) acc += 1.0f / static_cast<float>(r + 1);
            },
            [](float a, float b) { return a + b; });
    };
    float one, many;
    {
        ThreadLimit limit(1);
        one = run();
    }
    {
        ThreadLimit limit(15);
        many = run();
        EXPECT_EQ(run(), many);
    }
    EXPECT_EQ(one, many);  // bit for bit
}

TEST(ParFor, SplitsRowsIntoBlocks) {
    struct Case {
        long long rows;
        long long blockRows;
        int threads;
        std::vector<long long> sizes;
    };
    const Case cases[] = {
        {10, 0, 4, {3, 3, 2, 2}},  // static split: the first rows % blocks are one longer
        {3, 0, 8, {1, 1, 1}},      // never more blocks than rows
        {10, 4, 2, {4, 4, 2}},     // fixed block size, the last one short
        {8, 8, 4, {8}},
        {1, 0, 4, {1}},
        {0, 0, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, block " << c.blockRows << ", " << c.threads << " threads");
        ThreadLimit limit(c.threads);
        if (c.blockRows == 0 && static_cast<int>(c.sizes.size()) > par::GetMaxThreads()) GTEST_SKIP();
        std::mutex m;
        std::vector<std::pair<long long, long long>> ranges(c.sizes.size(), {-1, -1});
        int calls = 0;
        par::For(c.rows, c.blockRows, [&](par::BlockContext& b) {
            std::lock_guard lock(m);
            ++calls;
            ASSERT_EQ(b.count(), static_cast<int>(c.sizes.size()));
            ranges[b.index()] = {b.begin(), b.end()};
        });
        ASSERT_EQ(calls, static_cast<int>(c.sizes.size()));
        long long next = 0;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(ranges[i].first, next);
            EXPECT_EQ(ranges[i].second - ranges[i].first, c.sizes[i]);
            next = ranges[i].second;
        }
    }
}

TEST(ParFor, CancelFromProgressStopsEveryBlock) {
    ThreadLimit limit(15);
    const int blocks = par::GetMaxThreads();
    const long long perBlock = 1000;
    const long long rows = perBlock * blocks;

    // Blocks other than 0 do one row, then hold until the cancel has happened,
    // so every one of them is provably still mid-way when it is told to stop.
    std::mutex m;
    std::condition_variable cv;
    bool cancelled = false;
    std::vector<long long> done(blocks, 0);

    par::ProgressCtl progress;
    progress.SetCallback([&](const par::Progress& p) {
        if (p.done < 3) return true;
        // The held blocks may only look at the flag once it is cleared.
        progress.Cancel();
        std::lock_guard lock(m);
        cancelled = true;
        cv.notify_all();
        return false;
    });
    const bool finished = par::ForRows(
        rows,
        [&](long long, par::BlockContext& b) {
            ++done[b.index()];
            if (!b.IsFirst() && done[b.index()] == 1) {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return cancelled; });
            }
        },
        &progress);

    EXPECT_FALSE(finished);
    EXPECT_FALSE(progress.ShouldContinue());
    EXPECT_LE(done[0], 3);
    for (int i = 1; i < blocks; ++i) EXPECT_LE(done[i], 1) << "block " << i;
    EXPECT_LT(progress.Done(), rows);
}

TEST(ParFor, ProgressIsReportedOnTheCallerOnlyAndNeverGoesDown) {
    ThreadLimit limit(15);
    const auto caller = std::this_thread::get_id();
    std::vector<par::Progress> seen;
    bool otherThread = false;
    par::ProgressCtl progress([&](const par::Progress& p) {
        if (std::this_thread::get_id() != caller) otherThread = true;
        seen.push_back(p);
        return true;
    });
    const long long rows = 30000;
    EXPECT_TRUE(par::ForRows(rows, [](long long, par::BlockContext&) {}, &progress));
    EXPECT_FALSE(otherThread);
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_LE(seen[i - 1].done, seen[i].done);
        EXPECT_LE(seen[i - 1].percent, seen[i].percent);
    }
    for (const auto& p : seen) {
        EXPECT_EQ(p.total, rows);
        EXPECT_GE(p.percent, 0);
        EXPECT_LE(p.percent, 100);
        EXPECT_LE(p.done, rows);
    }
    EXPECT_EQ(progress.Done(), rows);

    // A second pass on the same control keeps counting toward the shared total.
    progress.SetTotal(2 * rows);
    seen.clear();
    EXPECT_TRUE(par::ForRows(rows, [](long long, par::BlockContext&) {}, &progress));
    EXPECT_EQ(progress.Done(), 2 * rows);
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.front().done, rows);
}

TEST(ParFor, NestedLoopsGiveTheSerialResult) {
    ThreadLimit limit(15);
    const long long outer = 40, inner = 2000;
    std::vector<std::uint64_t> sums(outer, 0);
    par::ForRows(outer, [&](long long o, par::BlockContext&) {
        sums[o] = par::ForReduce(
            inner, 0, std::uint64_t{0},
            [&](par::BlockContext& b, std::uint64_t& acc) {
                for (long long r = b.begin(); r < b.end(); ++r) acc += Mix(o * inner + r);
            },
            [](std::uint64_t a, std::uint64_t b) { return a + b; });
    });
    for (long long o = 0; o < outer; ++o) {
        std::uint64_t expect = 0;
        for (long long r = 0; r < inner; ++r) expect += Mix(o * inner + r);
        EXPECT_EQ(sums[o], expect) << o;
    }
}

TEST(ParFor, OneThreadRunsEveryBlockOnTheCaller) {
    ThreadLimit limit(1);
    EXPECT_EQ(par::GetMaxThreads(), 1);
    const auto caller = std::this_thread::get_id();
    std::set<std::thread::id> threads;
    par::For(100, 10, [&](par::BlockContext&) { threads.insert(std::this_thread::get_id()); });
    EXPECT_EQ(threads, std::set<std::thread::id>{caller});
}

TEST(ParFor, BlockRandIsRepeatablePerBlock) {
    ThreadLimit limit(15);
    auto draw = [] {
        std::vector<int> out(5000);
        par::For(static_cast<long long>(out.size()), 500, [&](par::BlockContext& b) {
            crt::Rand rng = par::BlockRand(7, b.index());
            for (long long r = b.begin(); r < b.end(); ++r) out[r] = rng.Next();
        });
        return out;
    };
    EXPECT_EQ(draw(), draw());
}

TEST(ParAsync, ReturnsValuesAndErrors) {
    auto value = par::Async([] { return 6 * 7; });
    EXPECT_EQ(value.Get(), 42);
    EXPECT_TRUE(value.Ready());

    auto failing = par::Async([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_THROW(failing.Get(), std::runtime_error);

    int sideEffect = 0;
    auto nothing = par::Async([&] { sideEffect = 5; });
    nothing.Wait();
    EXPECT_EQ(sideEffect, 5);
}

TEST(ParAsync, TimedWaitSeesARunningTask) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    auto task = par::Async([&] {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
        return 1;
    });
    // The task may only start when a worker picks it up; it cannot finish
    // before it is released either way.
    EXPECT_FALSE(task.WaitFor(20));
    EXPECT_FALSE(task.Ready());
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    EXPECT_EQ(task.Get(), 1);
}

TEST(ParAsync, TasksStartedInsideALoopFinish) {
    ThreadLimit limit(4);
    std::vector<int> results(16, 0);
    par::ForRows(16, [&](long long r, par::BlockContext&) {
        auto t = par::Async([r] { return static_cast<int>(r * r); });
        results[r] = t.Get();
    });
    for (int r = 0; r < 16; ++r) EXPECT_EQ(results[r], r * r);
}

}  // namespace
