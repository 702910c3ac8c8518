#include "common/pimage/gpu/window_target.h"

#include <algorithm>

namespace pgpu {

using namespace gfx;

bool CreateSwapChainBitmap(const SwapChainPtr& swapChain, const Direct2DContextPtr& wrapper, BitmapPtr& target) {
    if (!swapChain || !wrapper || !wrapper->GetDeviceContext()) return false;
    target.reset();
    target = swapChain->GetBuffer(0);
    if (!target) {
        CheckD2DResult(E_FAIL, __FILE__, __LINE__, "CreateSwapChainBitmap");
        return false;
    }
    return true;
}

Direct2DContextPtr CreateDirect2DDeviceContextForWindow(const WindowTarget& window, BitmapPtr& target,
                                                        SwapChainPtr& swapChain, SwapEffect effect) {
    auto manager = GetDirect2DManager();
    auto wrapper = manager ? manager->CreateDirect2DDeviceContext(false) : nullptr;
    if (!wrapper) return nullptr;
    swapChain.reset();
    swapChain = SwapChain::Create(window, 0, 0, 2, effect);
    if (!swapChain) {
        CheckD2DResult(E_FAIL, __FILE__, __LINE__, "CDirect2DManager::CreateDirect2DDeviceContextForWindow");
        return nullptr;
    }
    target.reset();
    if (!CreateSwapChainBitmap(swapChain, wrapper, target)) return nullptr;
    wrapper->GetDeviceContext()->SetTarget(target);
    return wrapper;
}

HRESULT UpdateRegionOnScreen(const SwapChainPtr& swapChain, const sys::RECT* region, const sys::RECT* bounds,
                             bool* full) {
    if (!swapChain) return E_FAIL;
    sys::RECT r{};
    if (region && bounds) {
        r.left = std::max(region->left, bounds->left);
        r.top = std::max(region->top, bounds->top);
        r.right = std::min(region->right, bounds->right);
        r.bottom = std::min(region->bottom, bounds->bottom);
    }
    PresentParameters params;
    const bool partial = r.right > r.left && r.bottom > r.top && swapChain->GetLastPresentCount() > 0;
    if (partial) params.dirtyRects.push_back(r);
    if (full) *full = !partial;
    const HRESULT hr = swapChain->Present1(1, 0, params);
    CheckD2DResult(hr, __FILE__, __LINE__, "UpdateRegionOnScreen");
    return hr;
}

}  // namespace pgpu
