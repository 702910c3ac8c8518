// A scoped timer for the debugger output: when it goes out of scope it
// writes its label and the milliseconds it lived ("label:    12 ms").
#pragma once

#include <chrono>
#include <string>

class DeltaTimer {
public:
    explicit DeltaTimer(std::string label);
    ~DeltaTimer();
    DeltaTimer(const DeltaTimer&) = delete;
    DeltaTimer& operator=(const DeltaTimer&) = delete;

private:
    std::string label_;
    std::chrono::steady_clock::time_point start_;
};
