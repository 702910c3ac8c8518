#include "core/util/delta_timer.h"

#include "platform/system/eventlog.h"

DeltaTimer::DeltaTimer(std::string name) : name_(std::move(name)), start_(std::chrono::steady_clock::now()) {}

DeltaTimer::~DeltaTimer() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    sys::DebugOut("%s: %5d ms", name_.c_str(), static_cast<int>(ms.count()));
}

