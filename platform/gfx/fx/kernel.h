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
    // Lookup textures the transform set on its draw information, by slot:
    // textures[i] is slot i (null for a slot left empty).
    const class ResourceTexture* const* textures = nullptr;
    uint32_t textureCount = 0;
    Tile* out = nullptr;

    // The texture of a slot, or null.
    const ResourceTexture* Texture(uint32_t slot) const {
        return slot < textureCount && textures ? textures[slot] : nullptr;
    }
};
using KernelFn = void (*)(const KernelArgs&);

// Per-pixel kernels: each output pixel depends only on the pixel of input 0
// at the same place (and on the constants and lookup textures). Besides the
// tile form they have a row form, through which the renderer runs them inside
// a fused run of per-pixel images (one pass over the rows, no tile of their
// own). A row holds premultiplied RGBA floats; (x, y) is its first pixel.
struct PixelRowArgs {
    const uint8_t* constants = nullptr;
    size_t constantSize = 0;
    const class ResourceTexture* const* textures = nullptr;
    uint32_t textureCount = 0;
    // The whole extent of input 0.
    RectL inputBounds{};

    const ResourceTexture* Texture(uint32_t slot) const {
        return slot < textureCount && textures ? textures[slot] : nullptr;
    }
};
using PixelRowFn = void (*)(const PixelRowArgs&, float* px, int32_t count, int32_t x, int32_t y);

// Registers fn under name, replacing a kernel registered before under it.
// False (nothing registered) for an empty name or a null function. Safe to
// call while other threads render.
bool RegisterKernel(std::string_view name, KernelFn fn);

// The kernel of that name, or null.
KernelFn FindKernel(std::string_view name);

// Registers a per-pixel kernel: its tile form under the kernel table and its
// row form beside it. Registering a plain kernel under the name later drops
// the row form.
bool RegisterPixelKernel(std::string_view name, KernelFn tile, PixelRowFn row);
// The row form of a per-pixel kernel, or null (unknown or not per-pixel).
PixelRowFn FindPixelRow(std::string_view name);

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

template <class F>
struct RowConstantsOf;
template <class C>
struct RowConstantsOf<void (*)(const PixelRowArgs&, const C&, float*, int32_t, int32_t, int32_t)> {
    using type = C;
};

template <auto Fn>
void RunRowWithConstants(const PixelRowArgs& args, float* px, int32_t count, int32_t x, int32_t y) {
    using Constants = typename RowConstantsOf<decltype(Fn)>::type;
    Constants block{};
    if (args.constants && args.constantSize)
        std::memcpy(&block, args.constants, std::min(sizeof block, args.constantSize));
    Fn(args, block, px, count, x, y);
}

// The tile form of a row kernel: input 0 at the output's place, row by row.
template <auto Fn>
void RunRowsOverTile(const KernelArgs& args) {
    Tile& out = *args.out;
    const Tile* in = args.inputCount ? args.inputs[0] : nullptr;
    PixelRowArgs row;
    row.constants = args.constants;
    row.constantSize = args.constantSize;
    row.textures = args.textures;
    row.textureCount = args.textureCount;
    row.inputBounds = args.inputBounds ? args.inputBounds[0] : (in ? in->rect : RectL{});
    const int32_t w = out.Width();
    for (int32_t y = out.rect.top; y < out.rect.bottom; ++y) {
        float* d = out.Row(y);
        for (int32_t x = out.rect.left; x < out.rect.right; ++x) {
            const float* p = in ? in->At(x, y) : nullptr;
            float* o = d + size_t(x - out.rect.left) * 4;
            if (p) std::memcpy(o, p, 16);
            else o[0] = o[1] = o[2] = o[3] = 0;
        }
        RunRowWithConstants<Fn>(row, d, w, out.rect.left, y);
    }
}

}  // namespace detail

// Registers a per-pixel kernel written as a row operation on a typed
// constant block,
//
//     void Tint(const gfx::PixelRowArgs&, const TintConstants& k, float* px,
//               int32_t count, int32_t x, int32_t y);
//     gfx::RegisterPixelKernel<&Tint>("Tint");
//
// which gives both its tile form and its row form.
template <auto Fn>
bool RegisterPixelKernel(std::string_view name) {
    using Constants = typename detail::RowConstantsOf<decltype(Fn)>::type;
    static_assert(std::is_trivially_copyable_v<Constants> && std::is_standard_layout_v<Constants>,
                  "a constant block is plain bytes: a trivially copyable, standard-layout struct");
    return RegisterPixelKernel(name, &detail::RunRowsOverTile<Fn>, &detail::RunRowWithConstants<Fn>);
}

// Registers a kernel written against a typed constant block (see above).
template <auto Fn>
bool RegisterKernel(std::string_view name) {
    using Constants = typename detail::KernelConstantsOf<decltype(Fn)>::type;
    static_assert(std::is_trivially_copyable_v<Constants> && std::is_standard_layout_v<Constants>,
                  "a constant block is plain bytes: a trivially copyable, standard-layout struct");
    return RegisterKernel(name, &detail::RunWithConstants<Fn>);
}

}  // namespace gfx
