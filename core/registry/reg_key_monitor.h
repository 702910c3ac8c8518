// Watches a registry key and everything below it on its own thread and calls
// back once for each burst of changes (values set, keys added or removed),
// also when another process made them.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

#include "platform/system/wintypes.h"

class RegKeyMonitor {
public:
    using Callback = void (*)(std::uintptr_t userValue);
    // Longest subkey path accepted (in UTF-16 units); longer paths are refused.
    static constexpr std::size_t kMaxSubkeyUnits = 259;

    RegKeyMonitor() = default;
    RegKeyMonitor(const RegKeyMonitor&) = delete;
    RegKeyMonitor& operator=(const RegKeyMonitor&) = delete;
    virtual ~RegKeyMonitor();

    // 1 when the monitor thread runs and watches (every change after Start
    // returns is seen); 0 when the root or subkey is missing,
    // the path is too long, the monitor already runs, or the event or thread
    // cannot be created. The callback runs on the monitor's thread.
    int Start(sys::HKEY root, const char* subkey, Callback callback, std::uintptr_t userValue);
    // Stops the thread and waits for it. Never call it from the callback.
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

private:
    void Run(std::promise<void>* armed);

    std::thread thread_;
    sys::HANDLE stopEvent_ = nullptr;
    std::atomic<std::int32_t> stopFlag_{0};
    sys::HKEY root_ = nullptr;
    std::string subkey_;
    Callback callback_ = nullptr;
    std::uintptr_t userValue_ = 0;
};
