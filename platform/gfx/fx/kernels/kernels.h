// Kernels: the pixel programs that draw transforms run. Each gets the tiles
// of its inputs (covering what the transform asked for), the constant block
// exactly as the effect laid it out, and the output tile to fill.
#pragma once

#include "platform/gfx/core/image.h"

#include <string_view>

namespace gfx {

class ResourceTexture;

struct KernelArgs {
    const uint8_t* constants = nullptr;
    size_t constantSize = 0;
    const Tile* const* inputs = nullptr;
    uint32_t inputCount = 0;
    // The whole extent of each input (what texture coordinates run over).
    const RectL* inputBounds = nullptr;
    // Lookup textures the transform set on its draw information.
    const class ResourceTexture* const* textures = nullptr;
    uint32_t textureCount = 0;
    Tile* out = nullptr;
};
using KernelFn = void (*)(const KernelArgs&);

// The kernel of that name, or null.
KernelFn FindKernel(std::string_view name);

}  // namespace gfx
