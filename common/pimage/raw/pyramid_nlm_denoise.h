// CPyramidNLMDenoise: the noise-reduction filter. A colour image is split
// into a luma plane and two colour-difference planes, each plane denoised on
// its Laplacian pyramid by the thresholded non-local-means pass, and the
// planes joined again; grey images are one plane. A lighter second denoise
// can be blended back where the source has edges (detail preservation). For
// interactive previews three intermediate images are kept with the settings
// that made them. The filter can also show the removed noise or the detail
// mask, or hand the whole job to the GPU denoise effect.
#pragma once

#include "common/pimage/filters/framework/filter_params.h"
#include "common/pimage/filters/framework/image_filter.h"

class CPyramidNLMDenoiseParams : public CFilterParamsT<CPyramidNLMDenoiseParams> {
public:
    bool Equals(const CFilterParams& other) const override;

    float Zoom = 1.0f;
    float LumaAmount = 0.0f;
    float LumaStrength = 1.0f;
    float ColorAmount = 0.0f;
    float ColorStrength = 1.0f;
    int VisualizeLumaNoise = 0;
    int VisualizeColorNoise = 0;
    int VisualizeDetailMask = 0;
    float PreserveDetail = 0.0f;
    float PreserveDetailThreshold = 0.5f;
    int UseGPUEffect = 0;
    int InteractivePreview = 0;
};

// One intermediate image with the settings that made it.
class CCachedDIBWithParams {
public:
    virtual void Set(CDIBPtr image, const CPyramidNLMDenoiseParams* params) = 0;
    virtual CDIBPtr Get(const CPyramidNLMDenoiseParams* params) const = 0;
    virtual void Clear() { m_image.Release(); }

protected:
    ~CCachedDIBWithParams() = default;
    CDIBPtr m_image;
};

// The denoised image, handed out as deep copies.
class CCachedDIBWithParamsNoiseRemoved : public CCachedDIBWithParams {
public:
    void Set(CDIBPtr image, const CPyramidNLMDenoiseParams* params) override;
    CDIBPtr Get(const CPyramidNLMDenoiseParams* params) const override;

private:
    double m_key[5] = {};
};

// The detail image (made with luma amount 0.5).
class CCachedDIBWithParamsDetailPreserve : public CCachedDIBWithParams {
public:
    void Set(CDIBPtr image, const CPyramidNLMDenoiseParams* params) override;
    CDIBPtr Get(const CPyramidNLMDenoiseParams* params) const override;

private:
    double m_key[4] = {};
};

// The blurred detail mask.
class CCachedDIBWithParamsPreserveDetailMask : public CCachedDIBWithParams {
public:
    void Set(CDIBPtr image, const CPyramidNLMDenoiseParams* params) override;
    CDIBPtr Get(const CPyramidNLMDenoiseParams* params) const override;

private:
    double m_key[3] = {};
};

// The gradient magnitude of a 24-bit image's blurred grey copy above
// threshold x 255, times gain; 8-bit, borders 0. Empty on failure.
CDIBPtr BuildEdgeMask(const CDIBPtr& source, float blurRadius, double gain, double thresholdFraction);

class CPyramidNLMDenoise : public CImageFilter {
public:
    CPyramidNLMDenoise();
    ~CPyramidNLMDenoise() override;

    void SetCaching(int keep) override;
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return 51; }
    int GetNameStringId() const override { return 8159; }
    bool SupportsAlpha(const CFilterParams&) const override { return true; }

    CDIBPtr DenoiseColorImage(const CDIBPtr& source, double h, double lumaBlend, double medianBlend, double o,
                              double colorBlend, bool visualizeLuma, bool visualizeColor,
                              FilterProgressCallback callback, void* userData, double start, double end, bool inPlace,
                              bool storeSlots);
    CDIBPtr ApplyDetailPreservation(const CDIBPtr& source, const CDIBPtr& denoised,
                                    const CPyramidNLMDenoiseParams& p);
    CDIBPtr GetPreserveDetailMask(const CDIBPtr& source, const CPyramidNLMDenoiseParams& p);
    CDIBPtr GetDetailImage(const CDIBPtr& source, const CPyramidNLMDenoiseParams& p);

    const CDIBPtr& BlueSlot() const { return m_blueSlot; }
    const CDIBPtr& RedSlot() const { return m_redSlot; }

private:
    CCachedDIBWithParamsDetailPreserve m_detailCache;
    CCachedDIBWithParamsNoiseRemoved m_denoisedCache;
    CCachedDIBWithParamsPreserveDetailMask m_maskCache;
    CDIBPtr m_blueSlot;
    CDIBPtr m_redSlot;
    // Set on the nested detail run, whose slots hold the outer run's planes;
    // every other run starts with empty slots, so that planes of an earlier
    // picture are never taken for this one's.
    bool m_slotsFromOuterRun = false;
};
