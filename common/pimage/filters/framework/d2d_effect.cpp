#include "common/pimage/filters/framework/d2d_effect.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::shared_ptr<CDirect2DManager> g_manager;
}  // namespace

void SetDirect2DManager(std::shared_ptr<CDirect2DManager> manager) {
    std::lock_guard lk(g_lock);
    g_manager = std::move(manager);
}

std::shared_ptr<CDirect2DManager> GetDirect2DManager() {
    std::lock_guard lk(g_lock);
    return g_manager;
}

void ApplyD2DEffectToDIB(CImageFilter*, CDIBPtr& result, const CDIBPtr& source, sys::SIZE size,
                         const D2DGraphFunction& graph) {
    result.Release();
    if (source.IsEmpty() || !graph || size.cx <= 0 || size.cy <= 0) return;
    auto manager = GetDirect2DManager();
    if (!manager) return;
    try {
        result = manager->RunEffectGraph(source, size, graph);
    } catch (...) {
        result.Release();
    }
}
