#include "core/util/delta_timer.h"

#include "platform/system/eventlog.h"

DeltaTimer::DeltaTimer(std::string label) : label_(std::move(label)), start_(std::chrono::steady_clock::now()) {}

DeltaTimer::~DeltaTimer() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    sys::DebugOut("%s: %5d ms", label_.c_str(), static_cast<int>(ms));
}
