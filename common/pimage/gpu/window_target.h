// Window targets for device contexts: the swap chain's back buffer as the
// drawing target, and presenting the dirty part of it.
#pragma once

#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "platform/gfx/fx/swap_chain.h"

namespace pgpu {

// The back buffer as the drawing target (alpha ignored): TRUE on success.
bool CreateSwapChainBitmap(const gfx::SwapChainPtr& swapChain, const Direct2DContextPtr& wrapper,
                           gfx::BitmapPtr& target);

// A context for a window: its swap chain and target bitmap land in the
// caller's slots. Empty on failure (the swap-chain slot may be filled).
Direct2DContextPtr CreateDirect2DDeviceContextForWindow(const gfx::WindowTarget& window, gfx::BitmapPtr& target,
                                                        gfx::SwapChainPtr& swapChain, gfx::SwapEffect effect);

// Presents `region` clipped to `bounds` when that is not empty and the chain
// has presented before; else the whole buffer (full = true). E_FAIL without
// a swap chain.
gfx::HRESULT UpdateRegionOnScreen(const gfx::SwapChainPtr& swapChain, const sys::RECT* region, const sys::RECT* bounds,
                                  bool* full);

}  // namespace pgpu
