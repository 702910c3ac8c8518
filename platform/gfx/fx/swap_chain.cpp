#include "platform/gfx/fx/swap_chain.h"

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

}  // namespace gfx
