// Compositing one bitmap onto another on the processor: a source placed at
// an offset, blended into a destination with a blend mode, an opacity, an
// optional mask on either side, an optional clip rectangle and one of the
// four alpha treatments (see blend_pixel.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"

struct BlendParams {
    std::int32_t alphaMode = 0;
    std::int32_t x = 0;  // destination column of the source's left edge
    std::int32_t y = 0;  // destination row (from the top) of the source's top edge
    std::int32_t mode = 0;
    std::int32_t opacity = 100;  // percent
    const RECT* clip = nullptr;  // destination coordinates from the top, right/bottom exclusive
    const std::int32_t* overlayLevel = nullptr;  // mix level of mode 27 (24-bit pixels only)
};

// Blends src into dst in place; converts src to dst's format first when they
// differ (that conversion reports progress). 1 on success, 0 on failure.
int BlendImage(const CDIBPtr& dst, const CDIBPtr& dstMask, const CDIBPtr& src, const CDIBPtr& srcMask,
               const BlendParams& params, ProgressProc progress = nullptr, void* user = nullptr);

// A new bitmap: a copy of dst with src blended into it. 8-bit masks are
// widened for 16-bit-per-channel images. Empty on failure or cancel.
CDIBPtr CompositeImages(const CDIBPtr& dst, const CDIBPtr& dstMask, const CDIBPtr& src,
                        const CDIBPtr& srcMask, const BlendParams& params, ProgressProc progress = nullptr,
                        void* user = nullptr);

// The engine: 1 when the blend ran to its end, 0 on rejected input or cancel.
int BlendImagesCore(const CDIBPtr& dst, const CDIBPtr& dstMask, const CDIBPtr& src, const CDIBPtr& srcMask,
                    const BlendParams& params, ProgressProc progress = nullptr, void* user = nullptr);

// A map of each colour channel's values (alpha is left as it is).
using ColourMap = std::array<std::uint8_t, 256>;

// One source of a stack (see BlendImageStack).
struct BlendStackLayer {
    CDIBPtr src;
    CDIBPtr srcMask;
    CDIBPtr dstMask;
    BlendParams params;  // a clip rectangle must outlive the call
    // When set, the source is the destination as the layers below left it,
    // its colours through the map (src is unused): row by row, so that no
    // copy of the whole destination is made. 24- and 32-bit destinations.
    std::shared_ptr<const ColourMap> map;
};

// Blends the layers into dst in order, with the result of BlendImage called
// for each in turn, but a band of dst's rows at a time through all the
// layers, so that the band stays in cache. A source of another format is
// converted first, except a 24-bit one into 32 bits over both alphas, which
// is read as it is (opaque). A layer whose inputs are refused is left out.
// 1 when every layer blended, else 0.
int BlendImageStack(const CDIBPtr& dst, const std::vector<BlendStackLayer>& layers);

// Sources queued for one destination, blended band by band (BlendImageStack)
// when the destination is next needed as it stands.
class BlendQueue {
public:
    explicit BlendQueue(CDIBPtr dst) : dst_(std::move(dst)) {}
    BlendQueue(const BlendQueue&) = delete;
    BlendQueue& operator=(const BlendQueue&) = delete;
    ~BlendQueue() { Flush(); }

    // Queues a blend as BlendImage would run it. `own` marks a source made for
    // this blend alone (a conversion, a copy): the queue holds at most one
    // such bitmap, blending what it holds before it takes a second.
    void Add(const CDIBPtr& dstMask, const CDIBPtr& src, const CDIBPtr& srcMask, const BlendParams& params,
             bool own = false);
    // Queues the destination as it will stand, its colours through `map`,
    // blended into itself (BlendStackLayer::map).
    void AddMapped(std::shared_ptr<const ColourMap> map, const CDIBPtr& srcMask, const BlendParams& params);
    // Blends everything queued; 1 when every source blended.
    int Flush();

private:
    void Queue(BlendStackLayer layer);

    struct Entry {
        BlendStackLayer layer;
        RECT clip{};
        bool hasClip = false;
    };
    CDIBPtr dst_;
    std::vector<Entry> entries_;
    bool holdsOwn_ = false;
    int result_ = 1;
};
