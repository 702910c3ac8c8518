// Swap chains for windows: a back buffer the device context draws into, and
// a presenter (installed by the window) that copies it, or the dirty parts of
// it, to the screen.
#pragma once

#include "platform/gfx/fx/device_context.h"

#include <functional>
#include <vector>

namespace gfx {

enum class SwapEffect : uint32_t { Discard = 0, Sequential = 1, FlipSequential = 3, FlipDiscard = 4 };

struct PresentParameters {
    std::vector<sys::RECT> dirtyRects;  // none: the whole buffer
};

// What a window gives its swap chain: its client size and the code that puts
// pixels on the screen (the back buffer and the dirty rectangles; none means
// all of it).
struct WindowTarget {
    std::function<SizeU()> clientSize;
    std::function<void(const Bitmap& backBuffer, const std::vector<sys::RECT>& dirty)> present;
};

class SwapChain {
public:
    // Width and height 0 take the window's client size.
    static std::shared_ptr<SwapChain> Create(const WindowTarget& window, uint32_t width, uint32_t height,
                                             uint32_t bufferCount, SwapEffect effect);
    BitmapPtr GetBuffer(uint32_t index) const { return index == 0 ? back_ : nullptr; }
    // bufferCount 0 keeps the count; sizes 0 take the client size. Fails while
    // someone else still holds the back buffer.
    HRESULT ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height);
    HRESULT Present1(uint32_t syncInterval, uint32_t flags, const PresentParameters& params);
    uint32_t GetLastPresentCount() const { return presents_; }
    uint32_t BufferCount() const { return bufferCount_; }
    SwapEffect Effect() const { return effect_; }

private:
    WindowTarget window_;
    BitmapPtr back_;
    uint32_t bufferCount_ = 2;
    SwapEffect effect_ = SwapEffect::Sequential;
    uint32_t presents_ = 0;
};
using SwapChainPtr = std::shared_ptr<SwapChain>;

}  // namespace gfx
