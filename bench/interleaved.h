// Side-by-side timing of our code and a peer doing the same work: rounds that
// alternate which side goes first, each side timed over the same number of
// calls, and per side the median time per call over the rounds. The ratio
// printed is ours / peer.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Comparison {
    std::string name;
    std::function<void()> ours, peer;
    int callsPerRound = 100;
    int rounds = 15;
};

struct ComparisonResult {
    std::string name;
    double oursUs = 0, peerUs = 0;
    double ratio() const { return peerUs > 0 ? oursUs / peerUs : 0; }
};

inline double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Microseconds per call of `f` over `calls` calls.
inline double timeCalls(const std::function<void()>& f, int calls) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / calls;
}

inline ComparisonResult runInterleaved(const Comparison& c) {
    // One untimed round each to warm caches and lazily built state.
    timeCalls(c.ours, c.callsPerRound);
    timeCalls(c.peer, c.callsPerRound);
    std::vector<double> ours, peer;
    for (int r = 0; r < c.rounds; ++r) {
        if (r % 2 == 0) {
            ours.push_back(timeCalls(c.ours, c.callsPerRound));
            peer.push_back(timeCalls(c.peer, c.callsPerRound));
        } else {
            peer.push_back(timeCalls(c.peer, c.callsPerRound));
            ours.push_back(timeCalls(c.ours, c.callsPerRound));
        }
    }
    return {c.name, medianOf(ours), medianOf(peer)};
}

inline void printComparisons(const char* peerName, const std::vector<ComparisonResult>& results) {
    std::printf("\n%-28s %12s %12s %10s\n", "interleaved (per call)", "ours us", (std::string(peerName) + " us").c_str(), "ours/peer");
    for (const ComparisonResult& r : results)
        std::printf("%-28s %12.2f %12.2f %9.2fx\n", r.name.c_str(), r.oursUs, r.peerUs, r.ratio());
    std::fflush(stdout);
}

}  // namespace bench
