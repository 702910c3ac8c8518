// Which 8-bit row kernel serves a key, written once for the portable and the
// AVX2 kernels: Rows::Make<Op, DstBytes, SrcBytes> is the kernel of a pixel
// operation on pixels of those sizes, Rows::Has(mode) whether the set has
// kernels for a mode. In the instruction set's namespace, like the formulas
// it instantiates (blend_lanes.h).
#pragma once

#include "common/pimage/layers/blend_formulas.h"
#include "common/pimage/layers/blend_rows.h"

namespace blend_rows {
inline namespace TOLVEX_BLEND_ISA {

template <class Rows>
struct KernelTable {
    // 3-byte pixels into 3-byte ones, or 4-byte destinations.
    template <class Op>
    static Kernel Bytes(int dstBytes, int srcBytes) {
        if (dstBytes == 3) return Rows::template Make<Op, 3, 3>;
        return srcBytes == 3 ? Rows::template Make<Op, 4, 3> : Rows::template Make<Op, 4, 4>;
    }

    static Kernel For(const KernelKey& key) {
        using namespace blend_lanes;
        switch (key.family) {
            case Family::kNormal8:
                if (key.dstBytes == 3 || key.channels == 3) return Bytes<NormalOp8<3, 0>>(key.dstBytes, key.dstBytes);
                switch (key.alphaMode) {
                    case 0: return Rows::template Make<NormalOp8<4, 0>, 4, 4>;
                    case 2: return Rows::template Make<NormalOp8<4, 2>, 4, 4>;
                    case 3: return Rows::template Make<NormalOp8<4, 3>, 4, 4>;
                    default: return Rows::template Make<NormalOp8<4, -1>, 4, 4>;
                }
            case Family::kNormalOver8: return Bytes<NormalOverOp8>(4, key.srcBytes);
            case Family::kNormalOverFull8: return Bytes<NormalOverFullOp8>(4, key.srcBytes);
            case Family::kOver8:
                return WithMode(
                    key.mode,
                    [&]<int Mode>() -> Kernel {
                        if constexpr (!Rows::Has(Mode)) return nullptr;
                        else return Bytes<OverOp8<Mode>>(4, key.srcBytes);
                    },
                    []() -> Kernel { return nullptr; });
            case Family::kColour8:
                return WithMode(
                    key.mode,
                    [&]<int Mode>() -> Kernel {
                        if constexpr (!Rows::Has(Mode)) return nullptr;
                        else if (key.dstBytes == 3) return Rows::template Make<ColourOp8<Mode, 3>, 3, 3>;
                        else if (key.channels == 4) return Rows::template Make<ColourOp8<Mode, 4>, 4, 4>;
                        else return Rows::template Make<ColourOp8<Mode, 3>, 4, 4>;
                    },
                    []() -> Kernel { return nullptr; });
        }
        return nullptr;
    }
};

}  // namespace TOLVEX_BLEND_ISA
}  // namespace blend_rows
