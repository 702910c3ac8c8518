#include "common/pimage/filters/convolution/convolve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "common/pimage/filters/convolution/convolution_presets.h"
#include "common/pimage/filters/framework/filter_rows.h"

// Matrix is declared before InitialMatrix, so it is filled in the body, once
// InitialMatrix holds its values.
CConvolveParams::CConvolveParams() { Matrix.assign(std::begin(InitialMatrix), std::end(InitialMatrix)); }

bool CConvolveParams::Equals(const CFilterParams& other) const {
    const auto* o = dynamic_cast<const CConvolveParams*>(&other);
    return o && o->Matrix == Matrix && o->DivisionFactor == DivisionFactor && o->Bias == Bias &&
           o->RestoreEdges == RestoreEdges && std::equal(std::begin(InitialMatrix), std::end(InitialMatrix),
                                                         std::begin(o->InitialMatrix));
}

namespace {

// How a channel sum becomes a byte: divided (truncating toward zero) when a
// divisor was decided, plus the bias, clamped to 0 .. 255.
struct Finish {
    bool divide;
    int divisor;
    long long bias;
};

// One non-zero kernel entry: which padded row, the byte offset in it, the weight.
struct Tap {
    int row;
    int offset;
    int weight;
};

inline std::uint8_t Clamp255(long long q) { return static_cast<std::uint8_t>(q < 0 ? 0 : (q > 255 ? 255 : q)); }

// One output row from the padded source rows (each `half` pixels of edge
// replicated on both sides): the samples in tiles of kTile, each tile's sums
// kept in registers across all taps. Sums in Acc: int32 when no sum can leave
// the int32 range, else int64.
constexpr int kTile = 32;

template <class Acc>
[[gnu::always_inline]] inline void FinishTile(const Acc* acc, int n, const Finish& fin, std::uint8_t* out) {
    if (!fin.divide) {
        for (int j = 0; j < n; ++j) out[j] = Clamp255(static_cast<long long>(acc[j]) + fin.bias);
    } else if constexpr (sizeof(Acc) == 4) {
        // A quotient of two 32-bit integers is exact through double division
        // (truncated toward zero); the bias and the limits are exact in doubles.
        const double d = fin.divisor, bias = static_cast<double>(fin.bias);
        for (int j = 0; j < n; ++j) {
            const double q = static_cast<double>(static_cast<int>(static_cast<double>(acc[j]) / d)) + bias;
            out[j] = static_cast<std::uint8_t>(static_cast<int>(std::min(std::max(q, 0.0), 255.0)));
        }
    } else {
        for (int j = 0; j < n; ++j) out[j] = Clamp255(static_cast<long long>(acc[j]) / fin.divisor + fin.bias);
    }
}

// Sums of 32-bit lanes, the portable form.
[[gnu::always_inline]] inline void ConvolveRowBody32(const std::uint8_t* const* rows, const Tap* taps, int tapCount,
                                                     int samples, const Finish& fin, std::uint8_t* out) {
    for (int base = 0; base < samples; base += kTile) {
        const int n = std::min(kTile, samples - base);
        std::int32_t acc[kTile] = {};
        for (int t = 0; t < tapCount; ++t) {
            const std::uint8_t* p = rows[taps[t].row] + taps[t].offset + base;
            const std::int32_t k = taps[t].weight;
            if (n == kTile)
                for (int j = 0; j < kTile; ++j) acc[j] += k * static_cast<std::int32_t>(p[j]);
            else
                for (int j = 0; j < n; ++j) acc[j] += k * static_cast<std::int32_t>(p[j]);
        }
        FinishTile(acc, n, fin, out + base);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same with AVX2: taps in pairs through 16-bit multiply-adds (every
// weight fits 16 bits; a sample times a weight plus another such product is
// exact in 32 bits), 32 samples per tile in four registers.
[[gnu::target("avx2")]] void ConvolveRowPairsAvx2(const std::uint8_t* const* rows, const Tap* taps, int tapCount,
                                                  int samples, const Finish& fin, std::uint8_t* out) {
    alignas(32) std::int32_t acc[kTile];
    int base = 0;
    for (; base + kTile <= samples; base += kTile) {
        __m256i lo0 = _mm256_setzero_si256(), hi0 = lo0, lo1 = lo0, hi1 = lo0;
        for (int t = 0; t < tapCount; t += 2) {
            const std::uint8_t* pa = rows[taps[t].row] + taps[t].offset + base;
            const bool pair = t + 1 < tapCount;
            const std::uint8_t* pb = pair ? rows[taps[t + 1].row] + taps[t + 1].offset + base : pa;
            const int kb = pair ? taps[t + 1].weight : 0;
            const __m256i k = _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(kb) << 16) |
                                                                 (static_cast<unsigned>(taps[t].weight) & 0xFFFFu)));
            const __m256i a0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa)));
            const __m256i b0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb)));
            const __m256i a1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + 16)));
            const __m256i b1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16)));
            lo0 = _mm256_add_epi32(lo0, _mm256_madd_epi16(_mm256_unpacklo_epi16(a0, b0), k));
            hi0 = _mm256_add_epi32(hi0, _mm256_madd_epi16(_mm256_unpackhi_epi16(a0, b0), k));
            lo1 = _mm256_add_epi32(lo1, _mm256_madd_epi16(_mm256_unpacklo_epi16(a1, b1), k));
            hi1 = _mm256_add_epi32(hi1, _mm256_madd_epi16(_mm256_unpackhi_epi16(a1, b1), k));
        }
        // The unpacks work within 128-bit halves: samples 0-3 and 8-11 in the
        // low sums, 4-7 and 12-15 in the high ones.
        auto* a = reinterpret_cast<__m256i*>(acc);
        _mm256_store_si256(a, _mm256_permute2x128_si256(lo0, hi0, 0x20));
        _mm256_store_si256(a + 1, _mm256_permute2x128_si256(lo0, hi0, 0x31));
        _mm256_store_si256(a + 2, _mm256_permute2x128_si256(lo1, hi1, 0x20));
        _mm256_store_si256(a + 3, _mm256_permute2x128_si256(lo1, hi1, 0x31));
        FinishTile(acc, kTile, fin, out + base);
    }
    if (base < samples) {
        const std::uint8_t* shifted[CConvolve::kMaxSize];
        for (int r = 0; r < CConvolve::kMaxSize; ++r) shifted[r] = rows[r] ? rows[r] + base : nullptr;
        ConvolveRowBody32(shifted, taps, tapCount, samples - base, fin, out + base);
    }
}
#endif

// Sums of 64 bits for kernels whose sums could leave the 32-bit range.
[[gnu::always_inline]] inline void ConvolveRowBody64(const std::uint8_t* const* rows, const Tap* taps, int tapCount,
                                                     int samples, const Finish& fin, std::uint8_t* out) {
    for (int base = 0; base < samples; base += kTile) {
        const int n = std::min(kTile, samples - base);
        std::int64_t acc[kTile] = {};
        for (int t = 0; t < tapCount; ++t) {
            const std::uint8_t* p = rows[taps[t].row] + taps[t].offset + base;
            const std::int64_t k = taps[t].weight;
            for (int j = 0; j < n; ++j) acc[j] += k * static_cast<std::int64_t>(p[j]);
        }
        FinishTile(acc, n, fin, out + base);
    }
}

TOLVEX_ROW_CLONES void ConvolveRow32(const std::uint8_t* const* rows, const Tap* taps, int tapCount, int samples,
                                     const Finish& fin, std::uint8_t* out) {
    ConvolveRowBody32(rows, taps, tapCount, samples, fin, out);
}

TOLVEX_ROW_CLONES void ConvolveRow64(const std::uint8_t* const* rows, const Tap* taps, int tapCount, int samples,
                                     const Finish& fin, std::uint8_t* out) {
    ConvolveRowBody64(rows, taps, tapCount, samples, fin, out);
}

// Source row `y` with `half` pixels of edge replicated at both ends.
void PadRow(const std::uint8_t* src, int width, int half, std::uint8_t* dst) {
    for (int i = 0; i < half; ++i) std::memcpy(dst + 3 * i, src, 3);
    std::memcpy(dst + 3 * half, src, static_cast<std::size_t>(3) * width);
    for (int i = 0; i < half; ++i) std::memcpy(dst + 3 * (half + width + i), src + 3 * (width - 1), 3);
}

bool ConvolvePass(const CDIBPtr& output, const CDIBPtr& source, const CConvolveParams& p, int size,
                  const Finish& fin, bool narrow) {
    const int w = source->GetWidth(), h = source->GetHeight(), half = size / 2;
    const int samples = 3 * w;
    const std::size_t padded = static_cast<std::size_t>(3) * (w + 2 * half);
    std::vector<Tap> taps;
    bool short16 = true;
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            if (const int k = p.Matrix[static_cast<std::size_t>(r) * size + c]) {
                taps.push_back({r, 3 * c, k});
                short16 = short16 && k >= -32768 && k <= 32767;
            }
#if defined(__x86_64__) || defined(__i386__)
    const bool pairs = narrow && short16 && __builtin_cpu_supports("avx2");
#else
    const bool pairs = false;
#endif
    return par::For(h, 0, [&](par::BlockContext& block) {
        // A ring of padded source rows: slot sy % size holds row sy, so each
        // source row is padded once per block.
        std::vector<std::uint8_t> buffer(padded * size);
        std::vector<int> held(static_cast<std::size_t>(size), -1);
        const std::uint8_t* rows[CConvolve::kMaxSize] = {};
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            for (int r = 0; r < size; ++r) {
                const int sy = std::clamp(y - half + r, 0, h - 1);
                const int slot = sy % size;
                std::uint8_t* dst = buffer.data() + padded * slot;
                if (held[slot] != sy) {
                    PadRow(source->GetScanLine(sy), w, half, dst);
                    held[slot] = sy;
                }
                rows[r] = dst;
            }
            const int count = static_cast<int>(taps.size());
#if defined(__x86_64__) || defined(__i386__)
            if (pairs)
                ConvolveRowPairsAvx2(rows, taps.data(), count, samples, fin, output->GetScanLine(y));
            else
#endif
            if (narrow)
                ConvolveRow32(rows, taps.data(), count, samples, fin, output->GetScanLine(y));
            else
                ConvolveRow64(rows, taps.data(), count, samples, fin, output->GetScanLine(y));
            if (p.ProgressCallback && block.IsFirst() && p.ProgressCallback(p.ProgressUserData, y, h) == 0)
                block.Cancel();
        }
    });
}

}  // namespace

int CConvolve::Convolve(const CDIBPtr& output, const CDIBPtr& source, const CConvolveParams& p) {
    const std::size_t n = p.Matrix.size();
    const int size = static_cast<int>(std::sqrt(static_cast<double>(n)));
    if (n % 2 == 0 || static_cast<std::size_t>(size) * size != n) return 0;
    return ConvolveSquare(output, source, p, size, p.Matrix);
}

int CConvolve::Convolve24(const CDIBPtr& output, const CDIBPtr& source, const CConvolveParams& p) {
    // An odd count that is not a square: its leading (2h + 1)^2 elements,
    // h = half the truncated square root; a count too small for them is
    // refused. The normalising sum covers every element.
    const std::size_t n = p.Matrix.size();
    if (n % 2 == 0) return 0;
    const int side = 2 * (static_cast<int>(std::sqrt(static_cast<double>(n))) / 2) + 1;
    const std::size_t used = static_cast<std::size_t>(side) * side;
    if (used > n) return 0;
    CConvolveParams square = p;
    square.Matrix.assign(p.Matrix.begin(), p.Matrix.begin() + static_cast<std::ptrdiff_t>(used));
    return ConvolveSquare(output, source, square, side, p.Matrix);
}

int CConvolve::ConvolveSquare(const CDIBPtr& output, const CDIBPtr& source, const CConvolveParams& p, int size,
                              const std::vector<int>& sumOf) {
    if (output.IsEmpty() || source.IsEmpty() || source->GetBitCount() != 24 || output->GetBitCount() != 24 ||
        !output->SameSize(source))
        return 0;
    if (size < 1 || size > kMaxSize) return 0;
    const int w = source->GetWidth(), h = source->GetHeight(), half = size / 2;
    if (w < size || h < size) return 0;

    // The kernel's sum as the 32-bit total it is (wrapping like one).
    long long total = 0, magnitude = 0;
    for (int k : sumOf) total += k;
    for (int k : p.Matrix) magnitude += std::llabs(static_cast<long long>(k));
    const int S = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(total)));
    Finish fin{false, 1, p.Bias};
    if (p.DivisionFactor != 0 && p.DivisionFactor != 1) fin = {true, p.DivisionFactor, p.Bias};
    else if (S != 0 && S != 1) fin = {true, S, p.Bias};

    // Sums that cannot leave the int32 range are kept in 32 bits.
    const bool narrow = magnitude * 255 <= 2147483647LL;
    const bool ok = ConvolvePass(output, source, p, size, fin, narrow);
    if (!ok) return 0;
    if (!p.RestoreEdges || half == 0) return 1;
    const std::size_t rowBytes = static_cast<std::size_t>(3) * w, edgeBytes = static_cast<std::size_t>(3) * half;
    return ForEachFilterRow(0, h, h, p.ProgressCallback, p.ProgressUserData, [&](int y) {
               const std::uint8_t* s = source->GetScanLine(y);
               std::uint8_t* o = output->GetScanLine(y);
               if (y < half || y >= h - half) {
                   std::memcpy(o, s, rowBytes);
               } else {
                   std::memcpy(o, s, edgeBytes);
                   std::memcpy(o + rowBytes - edgeBytes, s + rowBytes - edgeBytes, edgeBytes);
               }
           })
               ? 1
               : 0;
}

CDIBPtr CConvolve::Run(const CDIBPtr& source, CFilterParams& params) {
    auto* p = dynamic_cast<CConvolveParams*>(&params);
    if (!p || source.IsEmpty()) return {};
    SetCurrentSource(source);
    CDIBPtr out = AllocateLike(source, source->GetWidth(), source->GetHeight());
    if (!out.IsEmpty() && !Convolve24(out, source, *p)) out.Release();
    ReleaseSource();
    return out;
}

// ---- the edge cache of CImageFilter ---------------------------------------------

CDIBPtr CImageFilter::GetEdgeCache(const ConvolutionKernel& kernel, FilterProgressCallback callback, void* userData) {
    return GetEdgeCache(kernel.PresetId, [&](const CDIBPtr& source) {
        CConvolve convolve;
        CConvolveParams params;
        const int size = std::clamp(kernel.Size, 0, 7);
        params.Matrix.assign(kernel.Matrix, kernel.Matrix + size * size);
        params.DivisionFactor = kernel.DivisionFactor;
        params.Bias = kernel.Bias;
        params.ProgressCallback = callback;
        params.ProgressUserData = userData;
        return convolve.Apply(source, params);
    });
}
