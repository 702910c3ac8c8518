// Row functions of the blend: what BlendImagesCore does to a run of pixels of
// one row, chosen once per blend from the depth, the mode, the alpha
// treatment, the opacity and the masks, so that nothing is decided per pixel.
//
// A row is blended in two steps: the weight of every pixel (opacity and
// masks, 0 leaves the pixel alone), then the kernel of the mode over the
// pixels. For 8-bit colour the kernels run eight pixels at a time with AVX2
// where the processor has it; the portable kernels give the same pixels.
#pragma once

#include <cstdint>

namespace blend_rows {

// One kernel: blends `count` source pixels into as many destination pixels
// (both at their first pixel) by their weights.
using Kernel = void (*)(std::uint8_t* dst, const std::uint8_t* src, const std::int32_t* weight, int count,
                        const int* level);
// The weights of `count` pixels from the masks at their first pixel (null
// when absent).
struct WeightParams;
using WeightFn = void (*)(const std::uint8_t* dstMask, const std::uint8_t* srcMask, int count, const WeightParams& p,
                          std::int32_t* out);

struct WeightParams {
    int op = 0;      // opacity as a weight, 0 .. 255 or 0 .. 65535
    double f = 0.0;  // op / maximum
};

// What to blend, as BlendImagesCore sees it once the inputs are checked.
struct RowSpec {
    int bpp = 0;            // of the destination: 8, 16 (grey 16), 24, 32 or 64
    int srcBpp = 0;         // of the source: as bpp, or 24 into 32
    int mode = 0;           // 0 .. 27 (any other blends as Normal)
    int alphaMode = 0;
    int opacity = 100;      // percent
    bool dstMask = false;   // present
    bool srcMask = false;
    bool maskWide = false;  // masks of 16 bits
    const int* level = nullptr;
    bool inPlaceOrder = false;  // source and destination memory overlap: one pixel after another
};

class Row {
public:
    // The row function for spec; Valid() false where none exists (1- and
    // 4-bit pixels, Dissolve, a 24-bit source into 32 bits other than over
    // both alphas): the caller blends those pixel by pixel.
    static Row Choose(const RowSpec& spec);
    bool Valid() const { return kernel_ != nullptr; }

    // Blends `count` pixels; dst, src and the masks point at their first.
    void Run(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* dstMask, const std::uint8_t* srcMask,
             int count) const;

private:
    Kernel kernel_ = nullptr;
    WeightFn weights_ = nullptr;
    WeightParams params_;
    const int* level_ = nullptr;
    int dstBytes_ = 0, srcBytes_ = 0, maskBytes_ = 1;
};

// What a kernel does, for the two choosers.
enum class Family {
    kColour8,          // a mode on the colours (Channels 3) or on all four (4)
    kNormal8,          // Normal without "over"
    kNormalOver8,      // Normal over both alphas
    kNormalOverFull8,  // the same at full weight without masks
    kOver8,            // a mode over both alphas
};
struct KernelKey {
    Family family = Family::kColour8;
    int mode = 0;        // effective, not Dissolve
    int dstBytes = 4;    // 3 or 4
    int srcBytes = 4;    // 3 or 4
    int channels = 3;    // kColour8: 3 or 4; kNormal8: 3 or 4
    int alphaMode = 0;   // kNormal8 with 4 channels: 0, 2, 3, or anything else
};

// The AVX2 kernel for key; null where there is none (the HSL modes) or the
// processor lacks AVX2.
Kernel VectorKernel(const KernelKey& key);
// The portable kernel; never null for an 8-bit key.
Kernel PortableKernel(const KernelKey& key);

// The kernel for key: the AVX2 one where allowed and present, else the
// portable one; null for Dissolve.
Kernel ChooseKernel(const KernelKey& key);
// The kernel BlendMode8 amounts to for a mode on pixels of `bytes` bytes (3:
// colours; 4: by the alpha treatment); null for Dissolve, whose draws follow
// the pixel order.
Kernel ModeKernel8(int mode, int bytes, int alphaMode);

// Runs kernel over `count` pixels in pieces, the weight of pixel i being
// weightOf(i) (0 leaves it alone).
template <class WeightOf>
void RunKernel(Kernel kernel, std::uint8_t* dst, int dstBytes, const std::uint8_t* src, int srcBytes, int count,
               const int* level, WeightOf&& weightOf) {
    constexpr int kPiece = 512;
    alignas(32) std::int32_t weight[kPiece];
    for (int at = 0; at < count; at += kPiece) {
        const int n = count - at < kPiece ? count - at : kPiece;
        for (int i = 0; i < n; ++i) weight[i] = weightOf(at + i);
        kernel(dst + static_cast<long long>(at) * dstBytes, src + static_cast<long long>(at) * srcBytes, weight, n,
               level);
    }
}

// Whether the AVX2 kernels may run (the processor has AVX2); tests turn it
// off to compare the portable kernels with them.
bool& UseAvx2();

}  // namespace blend_rows
