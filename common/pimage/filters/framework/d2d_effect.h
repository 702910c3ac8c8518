// ApplyD2DEffectToDIB: runs an effect graph of the graphics layer on a bitmap.
// Without a Direct2D manager every effect run gives an empty result: there is
// no processor fallback.
#pragma once

#include <functional>
#include <memory>

#include "common/pimage/bitmap/dib.h"

class CImageFilter;

namespace gfx {
class Image;
}

// The off-screen drawing context an effect graph is built on.
namespace pgpu {
class CDirect2DContextWrapper;
}
using CDirect2DContextWrapper = pgpu::CDirect2DContextWrapper;

// Builds the effect graph over the uploaded input; null = nothing to draw.
using D2DGraphFunction =
    std::function<std::shared_ptr<gfx::Image>(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                              const std::shared_ptr<gfx::Image>& input)>;

// Runs the graph on an off-screen context of the process-wide Direct2D
// manager (pgpu::InitDirect2DManager): uploads the source, draws the graph's
// output onto a blank target of `size` (16 bits per channel for 64-bit
// sources) and reads it back (32-bit BGRA, or 64-bit RGBA for 64-bit sources).
// Leaves `result` empty when there is no manager or context, the bitmaps
// cannot be had, the graph gives nothing or drawing fails.
void ApplyD2DEffectToDIB(CImageFilter* filter, CDIBPtr& result, const CDIBPtr& source, sys::SIZE size,
                         const D2DGraphFunction& graph);
