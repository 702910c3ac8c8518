#include "common/pimage/filters/convolution/convolve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/pimage/filters/convolution/convolution_presets.h"
#include "common/pimage/filters/framework/filter_rows.h"

CConvolveParams::CConvolveParams() : Matrix(std::begin(InitialMatrix), std::end(InitialMatrix)) {}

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

// One output row from `size` padded source rows (each `half` pixels of edge
// replicated on both sides), sums in Acc (int32 when no sum can leave the
// int32 range, else int64).
template <class Acc>
void ConvolveRow(const std::uint8_t* const* rows, const int* matrix, int size, int samples, const Finish& fin,
                 Acc* acc, std::uint8_t* out) {
    std::fill(acc, acc + samples, Acc{0});
    for (int r = 0; r < size; ++r) {
        const std::uint8_t* row = rows[r];
        for (int c = 0; c < size; ++c) {
            const Acc k = matrix[r * size + c];
            if (k == 0) continue;
            const std::uint8_t* p = row + 3 * c;
            for (int i = 0; i < samples; ++i) acc[i] += k * static_cast<Acc>(p[i]);
        }
    }
    if (fin.divide) {
        // A 32-bit quotient is exact through double division.
        const double d = fin.divisor;
        for (int i = 0; i < samples; ++i) {
            long long q;
            if constexpr (sizeof(Acc) == 4) q = static_cast<int>(static_cast<double>(acc[i]) / d);
            else q = static_cast<long long>(acc[i]) / fin.divisor;
            q += fin.bias;
            out[i] = static_cast<std::uint8_t>(q < 0 ? 0 : (q > 255 ? 255 : q));
        }
    } else {
        for (int i = 0; i < samples; ++i) {
            const long long q = static_cast<long long>(acc[i]) + fin.bias;
            out[i] = static_cast<std::uint8_t>(q < 0 ? 0 : (q > 255 ? 255 : q));
        }
    }
}

// Source row `y` with `half` pixels of edge replicated at both ends.
void PadRow(const std::uint8_t* src, int width, int half, std::uint8_t* dst) {
    for (int i = 0; i < half; ++i) std::memcpy(dst + 3 * i, src, 3);
    std::memcpy(dst + 3 * half, src, static_cast<std::size_t>(3) * width);
    for (int i = 0; i < half; ++i) std::memcpy(dst + 3 * (half + width + i), src + 3 * (width - 1), 3);
}

template <class Acc>
bool ConvolvePass(const CDIBPtr& output, const CDIBPtr& source, const CConvolveParams& p, int size,
                  const Finish& fin) {
    const int w = source->GetWidth(), h = source->GetHeight(), half = size / 2;
    const int samples = 3 * w;
    const std::size_t padded = static_cast<std::size_t>(3) * (w + 2 * half);
    return par::For(h, 0, [&](par::BlockContext& block) {
        std::vector<std::uint8_t> buffer(padded * size);
        std::vector<Acc> sums(static_cast<std::size_t>(samples));
        const std::uint8_t* rows[CConvolve::kMaxSize];
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            if (!block.Continue()) return;
            const int y = static_cast<int>(yy);
            for (int r = 0; r < size; ++r) {
                const int sy = std::clamp(y - half + r, 0, h - 1);
                std::uint8_t* dst = buffer.data() + padded * r;
                PadRow(source->GetScanLine(sy), w, half, dst);
                rows[r] = dst;
            }
            ConvolveRow<Acc>(rows, p.Matrix.data(), size, samples, fin, sums.data(), output->GetScanLine(y));
            if (p.ProgressCallback && block.IsFirst() && p.ProgressCallback(p.ProgressUserData, y, h) == 0)
                block.Cancel();
        }
    });
}

}  // namespace

int CConvolve::Convolve(const CDIBPtr& output, const CDIBPtr& source, const CConvolveParams& p) {
    if (output.IsEmpty() || source.IsEmpty() || source->GetBitCount() != 24 || output->GetBitCount() != 24 ||
        !output->SameSize(source))
        return 0;
    const std::size_t n = p.Matrix.size();
    if (n % 2 == 0) return 0;
    const int size = static_cast<int>(std::sqrt(static_cast<double>(n)));
    if (static_cast<std::size_t>(size) * size != n || size > kMaxSize) return 0;
    const int w = source->GetWidth(), h = source->GetHeight(), half = size / 2;
    if (w < size || h < size) return 0;

    // The kernel's sum as the 32-bit total it is (wrapping like one).
    long long total = 0, magnitude = 0;
    for (int k : p.Matrix) {
        total += k;
        magnitude += std::llabs(static_cast<long long>(k));
    }
    const int S = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(total)));
    Finish fin{false, 1, p.Bias};
    if (p.DivisionFactor != 0 && p.DivisionFactor != 1) fin = {true, p.DivisionFactor, p.Bias};
    else if (S != 0 && S != 1) fin = {true, S, p.Bias};

    // Sums that cannot leave the int32 range are kept in 32 bits.
    const bool narrow = magnitude * 255 <= 2147483647LL;
    const bool ok = narrow ? ConvolvePass<std::int32_t>(output, source, p, size, fin)
                           : ConvolvePass<std::int64_t>(output, source, p, size, fin);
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
    if (!out.IsEmpty() && !Convolve(out, source, *p)) out.Release();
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
