#include "plugins/plugin_guard.h"

#include <csignal>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/system/faultguard.h"

namespace plugguard {
namespace {

std::mutex g_mappingsLock;
std::map<std::uintptr_t, std::size_t> g_mappings;  // begin -> length
thread_local bool t_vanishedSource = false;

bool InMappedSource(const void* address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    std::lock_guard<std::mutex> lk(g_mappingsLock);
    auto it = g_mappings.upper_bound(a);
    if (it == g_mappings.begin()) return false;
    --it;
    return a - it->first < it->second;
}

}  // namespace

bool Call(void (*fn)(void*), void* context) {
    bool threw = false;
    sys::FaultInfo info;
    const sys::DWORD code = sys::RunGuarded(
        [&] {
            try {
                fn(context);
            } catch (...) {
                threw = true;
            }
        },
        &info);
    if (code == 0 && !threw) return true;
    t_vanishedSource = code != 0 && info.signal == SIGBUS && InMappedSource(info.address);
    return false;
}

void RegisterMappedSource(const void* begin, std::size_t length) {
    if (!begin || length == 0) return;
    std::lock_guard<std::mutex> lk(g_mappingsLock);
    g_mappings[reinterpret_cast<std::uintptr_t>(begin)] = length;
}

void UnregisterMappedSource(const void* begin) {
    std::lock_guard<std::mutex> lk(g_mappingsLock);
    g_mappings.erase(reinterpret_cast<std::uintptr_t>(begin));
}

bool LastFaultWasVanishedSource() { return t_vanishedSource; }

}  // namespace plugguard
