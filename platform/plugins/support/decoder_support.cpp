#include "platform/plugins/support/decoder_support.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#define SUPPORT_EXPORT __attribute__((visibility("default")))

namespace {

constexpr std::uint64_t kMinimumDefault = std::uint64_t{256} << 20;

std::uint64_t DefaultTotal() {
    if (const char* mb = std::getenv("TOLVEX_DECODE_MEMORY_MB")) {
        const long long v = std::atoll(mb);
        if (v > 0) return static_cast<std::uint64_t>(v) << 20;
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::uint64_t{2} << 30;
    const std::uint64_t half = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
    return half < kMinimumDefault ? kMinimumDefault : half;
}

struct Budget {
    std::mutex lock;
    std::condition_variable returned;
    std::uint64_t total = DefaultTotal();
    std::uint64_t used = 0;
};

Budget& State() {
    static Budget* budget = new Budget();  // never destroyed: decodes may outlive static destruction
    return *budget;
}

struct Abandoned {
    std::mutex lock;
    std::vector<void*> states;
};

Abandoned& AbandonedStates() {
    static Abandoned* abandoned = new Abandoned();
    return *abandoned;
}

}  // namespace

extern "C" {

SUPPORT_EXPORT int tolvex_decode_budget_take(std::uint64_t bytes, std::uint32_t waitMilliseconds) {
    Budget& b = State();
    std::unique_lock<std::mutex> lk(b.lock);
    if (bytes > b.total) return 0;
    const auto fits = [&] { return b.used + bytes <= b.total; };
    if (!b.returned.wait_for(lk, std::chrono::milliseconds(waitMilliseconds), fits)) return 0;
    b.used += bytes;
    return 1;
}

SUPPORT_EXPORT void tolvex_decode_budget_give(std::uint64_t bytes) {
    Budget& b = State();
    {
        std::lock_guard<std::mutex> lk(b.lock);
        b.used = bytes > b.used ? 0 : b.used - bytes;
    }
    b.returned.notify_all();
}

SUPPORT_EXPORT std::uint64_t tolvex_decode_budget_total() {
    Budget& b = State();
    std::lock_guard<std::mutex> lk(b.lock);
    return b.total;
}

SUPPORT_EXPORT std::uint64_t tolvex_decode_budget_in_use() {
    Budget& b = State();
    std::lock_guard<std::mutex> lk(b.lock);
    return b.used;
}

SUPPORT_EXPORT void tolvex_decode_budget_set_total(std::uint64_t bytes) {
    Budget& b = State();
    {
        std::lock_guard<std::mutex> lk(b.lock);
        b.total = bytes ? bytes : DefaultTotal();
    }
    b.returned.notify_all();
}

SUPPORT_EXPORT void tolvex_decode_abandon(void* state) {
    Abandoned& a = AbandonedStates();
    std::lock_guard<std::mutex> lk(a.lock);
    a.states.push_back(state);
}

SUPPORT_EXPORT std::uint64_t tolvex_decode_abandoned_count() {
    Abandoned& a = AbandonedStates();
    std::lock_guard<std::mutex> lk(a.lock);
    return a.states.size();
}

}
