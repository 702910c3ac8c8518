#include "platform/par/crt_rand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/par/par.h"

namespace {

TEST(CrtRand, MatchesTheWindowsRuntimeSequence) {
    crt::srand(1);
    const std::vector<int> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected) EXPECT_EQ(crt::rand(), e);

    // Without srand a thread starts as if seeded with 1; each thread has its own state.
    crt::srand(12345);
    crt::rand();
    int first = -1;
    std::thread([&] { first = crt::rand(); }).join();
    EXPECT_EQ(first, 41);

    crt::Rand r(0);
    EXPECT_EQ(r.Next(), 38);  // (2531011 >> 16) & 0x7FFF
}

TEST(CrtRand, StaysInRange) {
    crt::Rand r(7);
    int lo = crt::kRandMax, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        const int v = r.Next();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, crt::kRandMax);
}

TEST(CrtRand, BlockRandBlockZeroFollowsTheRunSeedAndBlocksDiffer) {
    crt::Rand serial(99);
    crt::Rand block0 = par::BlockRand(99, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(block0.Next(), serial.Next());

    crt::Rand b1 = par::BlockRand(99, 1), b2 = par::BlockRand(99, 2), again = par::BlockRand(99, 1);
    EXPECT_NE(b1.State(), b2.State());
    EXPECT_EQ(b1.Next(), again.Next());
}

TEST(CrtRand, DiscardLandsWhereSingleDrawsLand) {
    for (std::uint64_t n : {0ull, 1ull, 2ull, 7ull, 1000ull, 123457ull}) {
        crt::Rand stepped(12345), jumped(12345);
        for (std::uint64_t i = 0; i < n; ++i) stepped.Next();
        jumped.Discard(n);
        EXPECT_EQ(jumped.State(), stepped.State()) << n;
    }
    // The state has period 2^32: a full turn comes back.
    crt::Rand r(77);
    r.Discard(1ull << 32);
    EXPECT_EQ(r.State(), 77u);
}

}  // namespace
