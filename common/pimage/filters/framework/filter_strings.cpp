#include "common/pimage/filters/framework/filter_strings.h"

#include <atomic>

namespace {
std::atomic<FilterStringLoader> g_loader{nullptr};
}  // namespace

void SetFilterStringLoader(FilterStringLoader loader) { g_loader.store(loader); }

bool LoadFilterString(unsigned int id, std::string* out) {
    FilterStringLoader loader = g_loader.load();
    if (!loader || !out) return false;
    std::string text;
    if (!loader(id, &text) || text.empty()) return false;
    *out = std::move(text);
    return true;
}
