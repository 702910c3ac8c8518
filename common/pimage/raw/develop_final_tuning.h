// CDevelopTuningPartIII: the last tonal touches of a developed image in one
// parallel pass: clarity (local contrast against a blurred copy, globally
// and through the tuning groups' masks), soft focus, the post-crop
// vignette, and for colour images a colour conversion (transfer table,
// 3 x 3 matrix, transfer table), the clipping warning and the mask overlay
// of the selected tuning adjustment. 8-bit grey, 16-bit grey, 24-bit and
// 64-bit images.
#pragma once

#include <array>
#include <vector>

#include "common/pimage/filters/framework/filter_params.h"
#include "common/pimage/filters/framework/image_filter.h"
#include "platform/system/wintypes.h"

class CDevelopParams;

class CDevelopTuningPartIIIParams : public CFilterParamsT<CDevelopTuningPartIIIParams> {
public:
    double ClarityStrength = 0;
    int ClarityRadius = 50;
    double SoftFocusStrength = 0;
    double SoftFocusBrightness = 0;
    double SoftFocusContrast = 0;
    double SoftFocusTonalWidth = 0.5;
    int ClippingWarning = 0;
    int ClippingLow = 0;
    int ClippingHigh = 255;
    int ShowOverlay = 0;
    // Transfer curve kinds of BuildTransferCurveTable.
    int TransferTypeA = 1;
    int TransferTypeB = 0;
    // The conversion matrix; used when ColorMatrixRows and ColorMatrixCols
    // are not 0 (its 3 x 3 part).
    int ColorMatrixRows = 0;
    int ColorMatrixCols = 0;
    std::array<std::array<double, 3>, 3> ColorMatrix{};
    double VignetteStrength = 0;
    double VignetteRadius = 0.5;
    double VignetteFeathering = 0.5;
    double VignetteRoundness = 0;
    sys::SIZE ReferenceSize{0, 0};     // the full image
    sys::RECT ImageRect{0, 0, 0, 0};   // where this image lies in it
    sys::RECT CropRect{0, 0, 0, 0};    // the area processed and the vignette's frame
    const CDevelopParams* DevelopSettings = nullptr;
};

// Fills the pass's settings from the develop settings: clarity, soft focus
// and the post-crop vignette, and the clarity radius from the image size.
void FillTuningPartIIIParams(const CDevelopParams& settings, sys::SIZE imageSize, CDevelopTuningPartIIIParams& p);

class CDevelopTuningPartIII : public CImageFilter {
public:
    CDevelopTuningPartIII();
    ~CDevelopTuningPartIII() override;

    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;
    int GetFilterId() const override { return 52; }
    bool SupportsAlpha(const CFilterParams&) const override { return false; }

private:
    template <class T>
    bool Pass(const CDIBPtr& source, const CDIBPtr& work, const CDevelopTuningPartIIIParams& p);
    void EnsureTables(int n);

    double m_progress[4] = {0, 0, 0, 1.0};
    std::vector<double> m_contrastWeight;  // W[v]
    std::vector<double> m_sine;            // T[i]
    std::vector<int> m_transferA;
    std::vector<int> m_transferB;
};
