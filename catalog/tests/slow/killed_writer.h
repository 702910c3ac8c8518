// The round of a writers-killed test: a child process runs the writer, which
// reports each call to the parent through a pipe (before the call, and again
// once it has answered), and is SIGKILLed after a random while. The parent
// reads back what was reported and replays the acknowledged calls into its
// model; the last call reported without its answer is the one in flight.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace cat::test {

enum Stage : std::uint8_t { kCalling, kDone, kFailed };

// Forks the writer (given the pipe's write end; it never returns) and kills
// it at a moment below maxLifeMicros after the fork. finished: the writer
// ran out of work and left by itself before the kill.
template <class Report, class Writer>
::testing::AssertionResult RunKilledWriter(std::mt19937& rng, int maxLifeMicros, Writer&& writer,
                                           std::vector<Report>& reports, bool& finished) {
    reports.clear();
    finished = false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return ::testing::AssertionFailure() << "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return ::testing::AssertionFailure() << "no fork";
    if (pid == 0) {
        ::close(fds[0]);
        writer(fds[1]);
        ::_exit(3);  // the writer returned
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % static_cast<unsigned>(maxLifeMicros)));
    ::kill(pid, SIGKILL);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return ::testing::AssertionFailure() << "the writer was not reaped";
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) != 0) return ::testing::AssertionFailure() << "the writer stopped by itself";
        finished = true;
    }
    Report r;
    ssize_t n;
    while ((n = ::read(fds[0], &r, sizeof r)) == static_cast<ssize_t>(sizeof r) || (n < 0 && errno == EINTR))
        if (n > 0) reports.push_back(r);
    ::close(fds[0]);
    if (n != 0) return ::testing::AssertionFailure() << "a report cut short";
    return ::testing::AssertionSuccess();
}

// Applies every acknowledged call to the model (model.Apply) in order; seq
// follows the last report, acknowledged counts the calls applied, inFlight
// is the call reported without its answer. A failed call is a failure,
// described by describe(report).
template <class Report, class Model, class Describe>
::testing::AssertionResult ReplayReports(const std::vector<Report>& reports, Model& model, std::uint32_t& seq,
                                         int& acknowledged, std::optional<Report>& inFlight, Describe&& describe) {
    inFlight.reset();
    for (const Report& rep : reports) {
        if (rep.stage == kFailed) return ::testing::AssertionFailure() << describe(rep);
        if (rep.stage == kCalling) {
            inFlight = rep;
        } else {
            model.Apply(rep);
            inFlight.reset();
            ++acknowledged;
        }
        seq = rep.seq + 1;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace cat::test
