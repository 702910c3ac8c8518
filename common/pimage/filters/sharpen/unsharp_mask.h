// CUnsharpMask: sharpens the luma of an image against a Gaussian-blurred copy
// with a gain that rises to the full amount at the threshold and falls to 0 a
// detail width above it; optionally limited to edges by a Sobel edge mask.
// The luma/chroma planes and the blurred luma stay cached between runs with
// the same radius (ReleaseCaches when the source changes).
#pragma once

#include "common/pimage/filters/framework/image_filter.h"

class CDevelopParams;

class CUnsharpMaskParams : public CFilterParamsT<CUnsharpMaskParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    int Amount = 200;     // percent, at least 1
    float Radius = 4.0f;  // blur radius of the luma, pixels
    int Threshold = 0;    // 8-bit units where the gain peaks
    int Detail = 50;      // 0..100: width of the falling part of the gain
    int UseNoCache = 0;   // allows the direct 64-bit path
    int ShowMask = 0;     // show the edge-mask weight as grey
    int MaskAmount = 0;   // 0..100 edge-mask strength
    CDIBPtr MaskSource;   // image the edge mask is computed from (empty: the source)
    int CropMask = 0;     // the source is a cut-out of the mask source
    sys::SIZE MaskSourceSize{0, 0};
    sys::SIZE TargetSize{0, 0};
    RECT SourceRect{0, 0, 0, 0};
    // Set only by the develop pipeline (not owned): local sharpening painted
    // with the detail groups' selective adjustments, and region renders.
    const CDevelopParams* DevelopSettings = nullptr;
    int ShowSelectiveOverlay = 0;  // with DevelopSettings: tint the highlighted mask
    int CopyAlphaChannel = 0;
};

class CUnsharpMask : public CImageFilter {
public:
    static constexpr int kFilterId = 40;

    CUnsharpMask();
    ~CUnsharpMask() override;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return kFilterId; }
    bool SupportsAlpha(const CFilterParams&) const override { return false; }
    void SetCaching(int flag) override;

    void ReleaseCaches();

    // The gain constants of a run (exposed for tests): S, T, shift.
    struct Gain {
        int S, shift;
        long long T, denLow, denHigh, limit;
        int Correct(int v, int b) const;  // the correction c for luma v, blur b
    };
    static Gain MakeGain(const CUnsharpMaskParams& p, bool deep);

    // The luma/chroma row converters of 24-bit pixels, exactly
    // RGBToYCbCr8 and YCbCrToRGB8 with a 3-byte step, sixteen pixels at a
    // time where the processor allows (exposed for tests).
    static void SplitRow24(const std::uint8_t* src, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, int width);
    static void JoinRow24(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst,
                          int width);

    // True for a develop region render: settings attached, their first
    // detail group active and its render rectangle not empty.
    static bool IsDevelopRegionRender(const CUnsharpMaskParams& p);

private:
    struct Stages {
        double b[6];  // stage k runs from b[k-1] to b[k]
    };
    CDIBPtr GetBlurredLuma(const CUnsharpMaskParams& p, const Stages& st);
    bool SharpenLuma(const CDIBPtr& source, const CDIBPtr& output, const CUnsharpMaskParams& p, const Stages& st,
                     bool deep);
    bool SharpenLumaDevelop(const CDIBPtr& source, const CDIBPtr& output, const CDIBPtr& blurred,
                            const CUnsharpMaskParams& p, const Stages& st, bool deep);
    bool SharpenDirect64(const CDIBPtr& source, const CDIBPtr& output, const CUnsharpMaskParams& p,
                         const Stages& st);
    bool BuildEdgeMask(const CDIBPtr& maskSource, const CUnsharpMaskParams& p, const Stages& st);
    bool IsEdgeMaskCurrent(const CDIBPtr& maskSource, const CUnsharpMaskParams& p) const;
    bool BlendThroughEdgeMask(const CDIBPtr& source, const CDIBPtr& result, const CDIBPtr& mask,
                              const CUnsharpMaskParams& p, const Stages& st);

    CDIBPtr m_luma, m_cb, m_cr;
    CDIBPtr m_edgeMask;
    sys::SIZE m_maskKeySize{-1, -1};
    RECT m_maskKeyRect{0, 0, 0, 0};
    int m_maskKeyCrop = 0;
};
