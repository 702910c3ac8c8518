#include "platform/gfx/d2d/swap_chain.h"

#include <algorithm>

namespace gfx {

namespace {

SizeU Resolve(const WindowTarget& w, uint32_t width, uint32_t height) {
    SizeU s{width, height};
    if ((s.width == 0 || s.height == 0) && w.clientSize) {
        const SizeU c = w.clientSize();
        if (s.width == 0) s.width = c.width;
        if (s.height == 0) s.height = c.height;
    }
    return s;
}

BitmapPtr MakeBuffer(SizeU s) {
    return Bitmap::Create({std::max(1u, s.width), std::max(1u, s.height)},
                          {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Ignore}, BITMAP_OPTIONS_TARGET);
}

}  // namespace

std::shared_ptr<SwapChain> SwapChain::Create(const WindowTarget& window, uint32_t width, uint32_t height,
                                             uint32_t bufferCount, SwapEffect effect) {
    if (bufferCount == 0 || bufferCount > 16) return nullptr;
    auto sc = std::make_shared<SwapChain>();
    sc->window_ = window;
    sc->bufferCount_ = bufferCount;
    sc->effect_ = effect;
    sc->back_ = MakeBuffer(Resolve(window, width, height));
    return sc->back_ ? sc : nullptr;
}

HRESULT SwapChain::ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height) {
    if (back_.use_count() > 1) return D2DERR_WRONG_STATE;  // the old target is still held
    auto b = MakeBuffer(Resolve(window_, width, height));
    if (!b) return E_OUTOFMEMORY;
    back_ = std::move(b);
    if (bufferCount) bufferCount_ = bufferCount;
    return S_OK;
}

HRESULT SwapChain::Present1(uint32_t, uint32_t, const PresentParameters& params) {
    if (window_.present) window_.present(*back_, params.dirtyRects);
    ++presents_;
    return S_OK;
}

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

}  // namespace gfx
