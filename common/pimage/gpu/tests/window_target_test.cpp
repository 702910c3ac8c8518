#include "common/pimage/gpu/window_target.h"

#include <gtest/gtest.h>

namespace pgpu {
namespace {

using namespace gfx;

TEST(SwapChain, WindowContextDrawsAndPresentsDirtyParts) {
    InitDirect2DManager();
    SizeU client{64, 32};
    std::vector<std::vector<sys::RECT>> presented;
    uint8_t firstPixelBlue = 0;
    WindowTarget window{[&] { return client; },
                        [&](const Bitmap& b, const std::vector<sys::RECT>& dirty) {
                            presented.push_back(dirty);
                            firstPixelBlue = b.Data()[0];
                        }};
    BitmapPtr target;
    SwapChainPtr chain;
    auto w = CreateDirect2DDeviceContextForWindow(window, target, chain, SwapEffect::Sequential);
    ASSERT_TRUE(w && chain && target);
    EXPECT_EQ(target->GetPixelSize(), client);
    EXPECT_EQ(w->GetDeviceContext()->GetTarget(), target);
    w->BeginDraw();
    const ColorF blue{0, 0, 1, 1};
    w->GetDeviceContext()->Clear(&blue);
    ASSERT_EQ(w->EndDraw(), S_OK);

    // First present: whole buffer, whatever the region.
    bool full = false;
    const sys::RECT region{10, 10, 100, 20}, bounds{0, 0, 64, 32}, empty{5, 5, 5, 9};
    EXPECT_EQ(UpdateRegionOnScreen(chain, &region, &bounds, &full), S_OK);
    EXPECT_TRUE(full);
    EXPECT_TRUE(presented.back().empty());
    EXPECT_EQ(firstPixelBlue, 255);
    // Then the region clipped to the bounds.
    EXPECT_EQ(UpdateRegionOnScreen(chain, &region, &bounds, &full), S_OK);
    EXPECT_FALSE(full);
    ASSERT_EQ(presented.back().size(), 1u);
    EXPECT_EQ(presented.back()[0].right, 64);
    // An empty region: full again.
    EXPECT_EQ(UpdateRegionOnScreen(chain, &empty, &bounds, &full), S_OK);
    EXPECT_TRUE(full);
    EXPECT_EQ(UpdateRegionOnScreen(nullptr, &region, &bounds, &full), E_FAIL);

    // Resize: drop the target first, resize to the new client size, remake it.
    client = {80, 40};
    EXPECT_EQ(chain->ResizeBuffers(0, 0, 0), D2DERR_WRONG_STATE);  // still held
    w->GetDeviceContext()->SetTarget(nullptr);
    target.reset();
    ASSERT_EQ(chain->ResizeBuffers(0, 0, 0), S_OK);
    EXPECT_EQ(chain->BufferCount(), 2u);
    ASSERT_TRUE(CreateSwapChainBitmap(chain, w, target));
    EXPECT_EQ(target->GetPixelSize(), client);
}

}  // namespace
}  // namespace pgpu
