// CAntialiasAroundCircle: keeps a centred disc of a 24-bit picture, fills
// everything outside it with one background colour and blends a one-pixel
// rim so that the disc's edge is smooth (the round angle picker's dial). It
// may run in horizontal bands that write one shared result.
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

// (1 - t) a + t b in double precision.
double Lerp(double a, double b, double t);

class CAntialiasAroundCircleParams : public CFilterParamsT<CAntialiasAroundCircleParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    std::uint32_t BackgroundColor = 0;  // red in byte 0, green 1, blue 2
};

class CAntialiasAroundCircle : public CImageFilter {
public:
    static constexpr int kFilterId = 32;
    static constexpr int kNameStringId = 8136;

    CAntialiasAroundCircle() = default;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsBands(const CFilterParams&) const override { return true; }
    bool BandsShareOutput() const override { return true; }
    int GetNameStringId() const override { return kNameStringId; }

    // Rows [first, end) of `result` from `source` (both 24-bit, one size);
    // 1, or 0 for another depth or a cancel.
    static int RenderRows(const CDIBPtr& result, const CDIBPtr& source, const CAntialiasAroundCircleParams& params,
                          int first, int end);
};
