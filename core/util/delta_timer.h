// DeltaTimer: a scoped timer. It starts when made and, when it goes, writes
// its name and the milliseconds that passed to the debugger output.
#pragma once

#include <chrono>
#include <string>

class DeltaTimer {
public:
    explicit DeltaTimer(std::string name = "DeltaTimer");
    ~DeltaTimer();
    DeltaTimer(const DeltaTimer&) = delete;
    DeltaTimer& operator=(const DeltaTimer&) = delete;

private:
    std::string name_;
    std::chrono::steady_clock::time_point start_;
};

