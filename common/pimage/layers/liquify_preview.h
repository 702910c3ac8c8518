// What the document needs of a running liquify renderer: the displaced
// pixels of a region as a bitmap on the caller's drawing context, and the
// size of the image being liquified. The liquify renderer implements it; the
// document keeps only a weak reference, so the renderer's owner alone decides
// how long it lives.
#pragma once

#include "common/pimage/gpu/direct2d_context_wrapper.h"
#include "common/pimage/bitmap/dib.h"

class ILiquifyPreview {
public:
    virtual ~ILiquifyPreview() = default;
    // The displaced image inside region (top-down, in the liquified image's
    // pixels) as a bitmap of the context, the region's size, rows stored
    // bottom row first like every layer bitmap; an empty region gives the
    // whole image. Null when nothing can be produced.
    virtual gfx::BitmapPtr CopyDisplacementImageToBitmap(const pgpu::Direct2DContextPtr& context,
                                                         const RECT& region) = 0;
    // Width and height of the image being liquified; (0, 0) while unknown.
    virtual sys::SIZE GetImageSize() const = 0;
};
