#include "common/pimage/layers/blend_rows.h"

#include <algorithm>
#include <cmath>

#include "common/pimage/layers/blend_formulas.h"
#include "common/pimage/layers/blend_kernel_table.h"
#include "platform/system/cpu.h"

using namespace blend_lanes;

namespace blend_rows {

bool& UseAvx2() {
    static bool use = sys::ProcessorHasAvx2();
    return use;
}

namespace {

// ---- portable kernels: one pixel after another ----------------------------------------

template <class Op, int DstChannels, int SrcChannels, class T>
void PortableRow(std::uint8_t* dst, const std::uint8_t* src, const std::int32_t* weight, int count, const int* level) {
    constexpr int kOpaque = sizeof(T) == 1 ? kM8 : kM16;
    auto* d = reinterpret_cast<T*>(dst);
    const auto* s = reinterpret_cast<const T*>(src);
    const Op op{};
    for (int i = 0; i < count; ++i, d += DstChannels, s += SrcChannels) {
        const int w = weight[i];
        if (w == 0) continue;
        int dv[4], sv[4];
        LoadPixel<DstChannels>(dv, d, kOpaque);
        LoadPixel<SrcChannels>(sv, s, kOpaque);
        op(dv, sv, w, level);
        StorePixel<DstChannels>(d, dv);
    }
}

// The portable 8-bit kernels: every effective mode but Dissolve.
struct PortableRows {
    template <class Op, int DstBytes, int SrcBytes>
    static constexpr Kernel Make = &PortableRow<Op, DstBytes, SrcBytes, std::uint8_t>;
    static constexpr bool Has(int mode) {
        return mode != kBlendDissolve && EffectiveMode(mode, kColour8) == mode;
    }
};

// ---- weights -----------------------------------------------------------------------------

enum WeightKind {
    kWeightColour8,  // 24 and 32 bits: k * op / 255
    kWeightGrey,     // 8- and 16-bit grey: k * f rounded to nearest
    kWeight64,       // k * op / 65535
    kWeightMask,     // the source mask itself
};

template <bool Wide>
inline int MaskAt(const std::uint8_t* row, int i) {
    if constexpr (Wide) return reinterpret_cast<const std::uint16_t*>(row)[i];
    else return row[i];
}

// Coverage from the masks, as the pixel loop has always combined them.
// `maskMax` is the coverage without masks; GreyByte: the 8-bit grey rule.
template <int Kind, bool Dm, bool Sm, bool Wide, bool GreyByte, bool WideImage>
void Weights(const std::uint8_t* dm, const std::uint8_t* sm, int count, const WeightParams& p, std::int32_t* out) {
    const int max = WideImage ? kM16 : kM8;
    for (int i = 0; i < count; ++i) {
        int k;
        if constexpr (Dm && Sm) {
            const int dv = MaskAt<Wide>(dm, i), sv = MaskAt<Wide>(sm, i);
            if constexpr (GreyByte) k = static_cast<int>(std::lround(static_cast<float>(sv) * static_cast<float>(dv) / 255.0f));
            else if constexpr (WideImage) k = static_cast<int>((static_cast<long long>(sv) * dv) >> 16);
            else k = (sv * dv) >> 8;
        } else if constexpr (Dm) {
            k = MaskAt<Wide>(dm, i);
        } else if constexpr (Sm) {
            k = MaskAt<Wide>(sm, i);
        } else {
            k = max;
        }
        if constexpr (Kind == kWeightColour8) out[i] = k * p.op / 255;
        else if constexpr (Kind == kWeightGrey) out[i] = static_cast<int>(std::lround(static_cast<float>(k * p.f)));
        else if constexpr (Kind == kWeight64) out[i] = static_cast<int>(static_cast<long long>(k) * p.op / 65535);
        else out[i] = k;
    }
}

template <int Kind, bool GreyByte, bool WideImage>
WeightFn PickWeights(bool dm, bool sm, bool wide) {
    if (dm && sm)
        return wide ? &Weights<Kind, true, true, true, GreyByte, WideImage> : &Weights<Kind, true, true, false, GreyByte, WideImage>;
    if (dm) return wide ? &Weights<Kind, true, false, true, GreyByte, WideImage> : &Weights<Kind, true, false, false, GreyByte, WideImage>;
    if (sm) return wide ? &Weights<Kind, false, true, true, GreyByte, WideImage> : &Weights<Kind, false, true, false, GreyByte, WideImage>;
    return &Weights<Kind, false, false, false, GreyByte, WideImage>;
}

// ---- the kernels of the other depths (one pixel after another) -------------------------

// The grey kernel of a mode for values of T (Op<Mode> blends one); none for
// Dissolve.
template <template <int> class Op, class T>
Kernel GreyKernel(int mode, PixelKind kind) {
    return WithMode(
        EffectiveMode(mode, kind),
        []<int Mode>() -> Kernel {
            if constexpr (Mode == kBlendDissolve) return nullptr;
            else return &PortableRow<Op<Mode>, 1, 1, T>;
        },
        []() -> Kernel { return nullptr; });
}

Kernel Kernel64(int mode, int alphaMode) {
    if (mode == kBlendNormal) {
        switch (alphaMode) {
            case 0: return &PortableRow<NormalOp16<0>, 4, 4, std::uint16_t>;
            case 1: return &PortableRow<NormalOp16<1>, 4, 4, std::uint16_t>;
            case 2: return &PortableRow<NormalOp16<2>, 4, 4, std::uint16_t>;
            case 3: return &PortableRow<NormalOp16<3>, 4, 4, std::uint16_t>;
            default: return &PortableRow<NormalOp16<-1>, 4, 4, std::uint16_t>;
        }
    }
    return WithMode(
        EffectiveMode(mode, kColour16),
        [alphaMode]<int Mode>() -> Kernel {
            if constexpr (Mode == kBlendDissolve) return nullptr;
            else if (alphaMode == 1) return &PortableRow<OverOp16<Mode>, 4, 4, std::uint16_t>;
            else if (alphaMode == 2) return &PortableRow<ColourOp16<Mode, 4>, 4, 4, std::uint16_t>;
            else return &PortableRow<ColourOp16<Mode, 3>, 4, 4, std::uint16_t>;
        },
        []() -> Kernel { return nullptr; });
}

}  // namespace

Kernel PortableKernel(const KernelKey& key) { return KernelTable<PortableRows>::For(key); }

Kernel ChooseKernel(const KernelKey& key) {
    if (UseAvx2())
        if (Kernel k = VectorKernel(key)) return k;
    return PortableKernel(key);
}

Kernel ModeKernel8(int mode, int bytes, int alphaMode) {
    KernelKey key;
    key.mode = EffectiveMode(mode, kColour8);
    if (key.mode == kBlendDissolve) return nullptr;
    key.dstBytes = key.srcBytes = bytes;
    key.alphaMode = alphaMode;
    if (bytes == 4 && alphaMode == 1) {
        key.family = Family::kOver8;
    } else {
        key.family = Family::kColour8;
        key.channels = bytes == 4 && alphaMode == 2 ? 4 : 3;
    }
    return ChooseKernel(key);
}

Row Row::Choose(const RowSpec& spec) {
    Row row;
    const int bpp = spec.bpp;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64) return row;
    if (spec.srcBpp != bpp && !(spec.srcBpp == 24 && bpp == 32 && spec.alphaMode == 1)) return row;
    const bool wide = bpp == 16 || bpp == 64;
    const int max = wide ? kM16 : kM8;
    const int opacity = std::clamp(spec.opacity, 0, 100);
    row.params_.op = opacity * max / 100;
    row.params_.f = static_cast<double>(row.params_.op) / max;
    const int mode = (spec.mode < 0 || spec.mode > 27) ? kBlendNormal : spec.mode;
    if (mode == kBlendDissolve) return row;
    row.dstBytes_ = bpp / 8;
    row.srcBytes_ = spec.srcBpp / 8;
    row.maskBytes_ = spec.maskWide ? 2 : 1;
    const bool dm = spec.dstMask, sm = spec.srcMask;
    // Normal through the source's own mask takes the mask as the weight; for
    // grey pixels it also rounds differently.
    const bool maskedNormal = opacity == 100 && mode == kBlendNormal && !dm && sm;

    if (bpp == 8 || bpp == 16) {
        if (maskedNormal) {
            row.kernel_ = bpp == 8 ? &PortableRow<GreyMaskedOp8, 1, 1, std::uint8_t>
                                   : &PortableRow<GreyMaskedOp16, 1, 1, std::uint16_t>;
            row.weights_ = PickWeights<kWeightMask, false, false>(false, true, spec.maskWide);
        } else {
            row.kernel_ = bpp == 8 ? GreyKernel<GreyOp8, std::uint8_t>(mode, kGrey8)
                                   : GreyKernel<GreyOp16, std::uint16_t>(mode, kGrey16);
            row.weights_ = bpp == 8 ? PickWeights<kWeightGrey, true, false>(dm, sm, spec.maskWide)
                                    : PickWeights<kWeightGrey, false, true>(dm, sm, spec.maskWide);
        }
        return row;
    }
    if (bpp == 64) {
        row.kernel_ = Kernel64(mode, spec.alphaMode);
        row.weights_ = PickWeights<kWeight64, false, true>(dm, sm, spec.maskWide);
        return row;
    }

    KernelKey key;
    key.mode = mode;
    key.dstBytes = row.dstBytes_;
    key.srcBytes = row.srcBytes_;
    key.alphaMode = spec.alphaMode;
    if (bpp == 24) {
        key.family = mode == kBlendNormal ? Family::kNormal8 : Family::kColour8;
        key.channels = 3;
        row.level_ = spec.level;
    } else if (spec.alphaMode == 1) {
        if (mode != kBlendNormal) key.family = Family::kOver8;
        else if (!dm && !sm && row.params_.op == kM8) key.family = Family::kNormalOverFull8;
        else key.family = Family::kNormalOver8;
    } else if (mode == kBlendNormal) {
        key.family = Family::kNormal8;
        key.channels = 4;
    } else {
        key.family = Family::kColour8;
        key.channels = spec.alphaMode == 2 ? 4 : 3;
    }
    row.weights_ = PickWeights<kWeightColour8, false, false>(dm, sm, spec.maskWide);
    row.kernel_ = ChooseKernel(key);
    return row;
}

void Row::Run(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* dstMask, const std::uint8_t* srcMask,
              int count) const {
    // Pieces small enough for their weights to stay in the first-level cache.
    constexpr int kPiece = 512;
    alignas(32) std::int32_t weight[kPiece];
    for (int at = 0; at < count; at += kPiece) {
        const int n = std::min(kPiece, count - at);
        weights_(dstMask ? dstMask + static_cast<std::ptrdiff_t>(at) * maskBytes_ : nullptr,
                 srcMask ? srcMask + static_cast<std::ptrdiff_t>(at) * maskBytes_ : nullptr, n, params_, weight);
        kernel_(dst + static_cast<std::ptrdiff_t>(at) * dstBytes_, src + static_cast<std::ptrdiff_t>(at) * srcBytes_,
                weight, n, level_);
    }
}

}  // namespace blend_rows
