// CConvolve: a square integer kernel over a 24-bit image, each colour channel
// on its own, then divided (by the divisor, or by the kernel's own sum when
// the divisor is 0 or 1 and the sum is neither 0 nor 1), biased and clamped.
// Rows are walked in storage order, so a kernel's first row weighs the pixels
// below the target as the picture is shown. Pixels nearer an edge than half
// the kernel read the nearest edge pixel for taps outside the picture; with
// RestoreEdges that band is copied back from the source afterwards.
#pragma once

#include <vector>

#include "common/pimage/filters/framework/image_filter.h"

class CConvolveParams : public CFilterParamsT<CConvolveParams> {
public:
    CConvolveParams();
    bool Equals(const CFilterParams& other) const override;

    // Row-major, a square count of elements (3 x 3, 5 x 5, 7 x 7 from every
    // caller; larger than kMaxSize x kMaxSize is refused).
    std::vector<int> Matrix;
    int DivisionFactor = 1;
    int Bias = 0;
    int RestoreEdges = 0;
    int InitialMatrix[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
};

class CConvolve : public CImageFilter {
public:
    static constexpr int kFilterId = 4;
    static constexpr int kNameStringId = 8142;
    static constexpr int kMaxSize = 31;

    CConvolve() = default;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    int GetNameStringId() const override { return kNameStringId; }

    // 1 when every row was computed; 0 for a kernel whose element count is
    // not an odd square (or is too large), an image smaller than the kernel,
    // or a cancel. Both images 24-bit of one size.
    static int Convolve(const CDIBPtr& output, const CDIBPtr& source, const CConvolveParams& params);
    // The same for any odd element count: a count that is not a square uses
    // its leading (2h + 1)^2 elements (h = half the truncated square root)
    // and is refused when it has fewer; sums are normalised by the sum of
    // all its elements.
    static int Convolve24(const CDIBPtr& output, const CDIBPtr& source, const CConvolveParams& params);

private:
    static int ConvolveSquare(const CDIBPtr& output, const CDIBPtr& source, const CConvolveParams& params, int size,
                              const std::vector<int>& sumOf);
};
