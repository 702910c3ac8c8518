// Kernels: the pixel programs that draw transforms run, registered by name.
// A shader file names the kernel it stands for; the renderer looks the kernel
// up when a transform's draw information selects that shader. Each run gets
// the tiles of its inputs (covering what the transform asked for), the
// constant block the effect set, and the output tile to fill.
//
// This layer only keeps the table: the kernels belong to whoever registers
// them. A kernel is written against its constant block as a struct,
//
//     struct TintConstants { float red, green, blue; };
//     void Tint(const gfx::KernelArgs& args, const TintConstants& k);
//     gfx::RegisterKernel<&Tint>("Tint");
//
// and receives the block copied into a zeroed struct: a shorter block leaves
// the remaining members zero, a longer one is cut at the struct's size.
#pragma once

#include "platform/gfx/core/image.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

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

// Registers fn under name, replacing a kernel registered before under it.
// False (nothing registered) for an empty name or a null function. Safe to
// call while other threads render.
bool RegisterKernel(std::string_view name, KernelFn fn);

// The kernel of that name, or null.
KernelFn FindKernel(std::string_view name);

namespace detail {

template <class F>
struct KernelConstantsOf;
template <class C>
struct KernelConstantsOf<void (*)(const KernelArgs&, const C&)> {
    using type = C;
};

template <auto Fn>
void RunWithConstants(const KernelArgs& args) {
    using Constants = typename KernelConstantsOf<decltype(Fn)>::type;
    Constants block{};
    if (args.constants && args.constantSize)
        std::memcpy(&block, args.constants, std::min(sizeof block, args.constantSize));
    Fn(args, block);
}

}  // namespace detail

// Registers a kernel written against a typed constant block (see above).
template <auto Fn>
bool RegisterKernel(std::string_view name) {
    using Constants = typename detail::KernelConstantsOf<decltype(Fn)>::type;
    static_assert(std::is_trivially_copyable_v<Constants> && std::is_standard_layout_v<Constants>,
                  "a constant block is plain bytes: a trivially copyable, standard-layout struct");
    return RegisterKernel(name, &detail::RunWithConstants<Fn>);
}

}  // namespace gfx
