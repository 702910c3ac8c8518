// ApplyD2DEffectToDIB: runs an effect graph of the graphics layer on a bitmap.
// The graphics layer installs its manager (SetDirect2DManager); without one
// every effect run gives an empty result, as there is no processor fallback.
#pragma once

#include <functional>
#include <memory>

#include "common/pimage/bitmap/dib.h"

class CImageFilter;

namespace gfx {
class Image;
}

// The off-screen drawing context an effect graph is built on.
class CDirect2DContextWrapper;

// Builds the effect graph over the uploaded input; null = nothing to draw.
using D2DGraphFunction =
    std::function<std::shared_ptr<gfx::Image>(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                              const std::shared_ptr<gfx::Image>& input)>;

// What the graphics layer provides: upload, draw the graph's output onto a
// target of `size` (16 bits per channel for 64-bit sources) and read it back.
class CDirect2DManager {
public:
    virtual ~CDirect2DManager() = default;
    virtual CDIBPtr RunEffectGraph(const CDIBPtr& source, sys::SIZE size, const D2DGraphFunction& graph) = 0;
};

void SetDirect2DManager(std::shared_ptr<CDirect2DManager> manager);
std::shared_ptr<CDirect2DManager> GetDirect2DManager();

// Leaves `result` empty when there is no manager, the graph gives nothing or
// drawing fails.
void ApplyD2DEffectToDIB(CImageFilter* filter, CDIBPtr& result, const CDIBPtr& source, sys::SIZE size,
                         const D2DGraphFunction& graph);
