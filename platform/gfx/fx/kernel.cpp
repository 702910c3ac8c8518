#include "platform/gfx/fx/kernel.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace gfx {

namespace {

struct KernelTable {
    std::shared_mutex mutex;
    std::map<std::string, KernelFn, std::less<>> kernels;
    std::map<std::string, PixelRowFn, std::less<>> rows;
};

KernelTable& Table() {
    static KernelTable table;
    return table;
}

}  // namespace

bool RegisterKernel(std::string_view name, KernelFn fn) {
    if (name.empty() || !fn) return false;
    KernelTable& t = Table();
    std::unique_lock lock(t.mutex);
    t.kernels.insert_or_assign(std::string(name), fn);
    const auto row = t.rows.find(name);
    if (row != t.rows.end()) t.rows.erase(row);
    return true;
}

bool RegisterPixelKernel(std::string_view name, KernelFn tile, PixelRowFn row) {
    if (name.empty() || !tile || !row) return false;
    KernelTable& t = Table();
    std::unique_lock lock(t.mutex);
    t.kernels.insert_or_assign(std::string(name), tile);
    t.rows.insert_or_assign(std::string(name), row);
    return true;
}

PixelRowFn FindPixelRow(std::string_view name) {
    KernelTable& t = Table();
    std::shared_lock lock(t.mutex);
    const auto it = t.rows.find(name);
    return it == t.rows.end() ? nullptr : it->second;
}

KernelFn FindKernel(std::string_view name) {
    KernelTable& t = Table();
    std::shared_lock lock(t.mutex);
    const auto it = t.kernels.find(name);
    return it == t.kernels.end() ? nullptr : it->second;
}

}  // namespace gfx
