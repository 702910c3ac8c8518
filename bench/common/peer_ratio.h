// Ratios ours / peer from one run of a bench program. Every benchmark runs
// several times with the repetitions of all benchmarks interleaved at random,
// so that a change of load on the machine falls on both sides of a pair
// alike; then each pair's median times (and fastest) are divided and
// printed. The command line is Google Benchmark's; --benchmark_repetitions
// and --benchmark_enable_random_interleaving given there win over the
// defaults here.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench_peer {

// Benchmarks by name without the suffixes Google Benchmark adds
// ("BM_Blur/10", not "BM_Blur/10/real_time"); `what` says how the work was
// matched.
struct Pair {
    std::string ours;
    std::string peer;
    std::string what;
};

namespace detail {

inline double Milliseconds(const benchmark::BenchmarkReporter::Run& run) {
    const double t = run.GetAdjustedRealTime();
    switch (run.time_unit) {
        case benchmark::kNanosecond: return t * 1e-6;
        case benchmark::kMicrosecond: return t * 1e-3;
        case benchmark::kMillisecond: return t;
        case benchmark::kSecond: return t * 1e3;
    }
    return t;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Repetitions' times by benchmark, kept as they are reported.
struct Times {
    std::map<std::string, std::vector<double>> times;
    void Keep(const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
        for (const auto& run : runs) {
            if (run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration || run.error_occurred) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            times[name].push_back(Milliseconds(run));
        }
    }
};

// The report in the format asked for (console or json), keeping times.
template <class Base>
class Reporter : public Base {
public:
    explicit Reporter(Times& t) : times_(t) {}
    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        times_.Keep(runs);
        Base::ReportRuns(runs);
    }

private:
    Times& times_;
};

inline std::string FlagValue(int argc, char** argv, const char* flag) {
    const std::size_t n = std::strlen(flag);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
    return {};
}

inline bool Given(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
}

}  // namespace detail

// Runs the registered benchmarks and prints the ratio of each pair whose two
// sides ran. `then`: regular expressions of benchmarks kept out of the
// interleaved run and run after it, one after another in this order, when
// the command line names no filter (steps that depend on one another, such
// as a save and then its load; they should ask for one repetition). Returns
// the process exit code.
inline int Main(int argc, char** argv, const std::vector<Pair>& pairs, int repetitions = 5,
                const std::vector<std::string>& then = {}) {
    const bool filtered =
        detail::Given(argc, argv, "--benchmark_filter") || detail::Given(argc, argv, "--benchmark_list_tests");
    std::vector<std::string> extra;
    if (!detail::Given(argc, argv, "--benchmark_repetitions"))
        extra.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
    if (!detail::Given(argc, argv, "--benchmark_enable_random_interleaving"))
        extra.push_back("--benchmark_enable_random_interleaving=true");
    std::vector<char*> args(argv, argv + argc);
    for (std::string& e : extra) args.insert(args.begin() + 1, e.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    detail::Times kept;
    const std::string format = detail::FlagValue(argc, argv, "--benchmark_format");
    detail::Reporter<benchmark::ConsoleReporter> console(kept);
    detail::Reporter<benchmark::JSONReporter> json(kept);
    benchmark::BenchmarkReporter* reporter = &console;
    if (format == "json") reporter = &json;
    if (filtered || then.empty()) {
        benchmark::RunSpecifiedBenchmarks(reporter);
    } else {
        std::string others = "-";
        for (const std::string& t : then) others += (others.size() > 1 ? "|" : "") + ("(" + t + ")");
        benchmark::RunSpecifiedBenchmarks(reporter, others);
        for (const std::string& t : then) benchmark::RunSpecifiedBenchmarks(reporter, t);
    }
    benchmark::Shutdown();

    // Beside a machine-read report the ratios go to the error stream.
    std::FILE* out = reporter == &console ? stdout : stderr;
    bool header = false;
    for (const Pair& p : pairs) {
        const auto ours = kept.times.find(p.ours), peer = kept.times.find(p.peer);
        if (ours == kept.times.end() || peer == kept.times.end()) continue;
        if (!header) {
            std::fprintf(out, "\nRatios ours / peer, wall-clock medians of interleaved repetitions (fastest in brackets):\n");
            header = true;
        }
        const double om = detail::Median(ours->second), pm = detail::Median(peer->second);
        const double of = *std::min_element(ours->second.begin(), ours->second.end());
        const double pf = *std::min_element(peer->second.begin(), peer->second.end());
        std::fprintf(out, "  %-34s %6.2fx (%5.2fx)  ours %.1f ms, %s %.1f ms, %zu/%zu runs\n    %s\n", p.ours.c_str(),
                     om / pm, of / pf, om, p.peer.c_str(), pm, ours->second.size(), peer->second.size(), p.what.c_str());
    }
    std::fflush(out);
    return 0;
}

}  // namespace bench_peer
