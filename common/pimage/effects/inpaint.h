// CInpaintD: removes the part of a photo that a mask selects and fills it
// with the photo's own texture (smart fill). It crops the photo to the hole
// and a margin, pre-fills the hole with a blurred colour, shrinks the crop
// for large holes, fills the hole patch by patch on the small copy
// (IP_Inpaint), replays the patch pairs on the full-size crop, repairs the
// pixels no patch reached, restores the known pixels and clones the repaired
// crop back into the photo seamlessly.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "common/pimage/effects/inpaint_front.h"
#include "common/pimage/filters/framework/image_filter.h"

class CInpaintDParams : public CFilterParamsT<CInpaintDParams> {
public:
    // The common fields, and the settings derived from the mask's size.
    void Init() override;
    bool Equals(const CFilterParams& other) const override;

    CDIBPtr Mask;            // 8-bit grey of the photo's size; 128 and above: remove
    int PatchSize = 5;       // odd, at least 5
    int EdgeThreshold = 50;  // level of the edge and isophote maps
    int MatcherDisabled = 0;
};

// The run's own settings for the core: the patch size from the mask's
// smaller side b (max(b / 8, 5), made odd) and the edge threshold 50, with
// the caller's progress callback.
std::shared_ptr<CInpaintDParams> MakeInpaintParams(const CDIBPtr& mask, const CFilterParams& caller);

// Diagnostic counters of one run (updated from the search's workers).
struct InpaintStats {
    std::atomic<int> loopsAttempted{0};
    std::atomic<int> thumbnailAborts{0};
    std::atomic<int> thresholdAborts{0};
    std::atomic<int> selectionAborts{0};
    std::atomic<int> knownUnknownRuns{0};
    std::atomic<int> lowestAccepted{2147483647};
    std::atomic<int> highestAccepted{0};
    std::atomic<int> adjacentLookups{0};
    std::atomic<int> patchLookups{0};
};

class CInpaintD : public CImageFilter {
public:
    CInpaintD();
    CDIBPtr Run(const CDIBPtr& source, CFilterParams& params) override;

    CDIBPtr Thumbnail;
    std::shared_ptr<InpaintStats> Stats = std::make_shared<InpaintStats>();
    InpaintPatch CurrentTarget;
    std::vector<InpaintPatch> TargetPatches;
    std::vector<InpaintPatch> SourcePatches;
    int ShrinkFactor = 1;

    // 1, 2, 4 or 8 by the photo's size and the hole's pixel count.
    static int ChooseShrinkFactor(int width, int height, long long holePixels);
};

// Hole pixels (mask non-zero) that no patch reached take the pixel before
// them in their row, or in the last eight rows of the buffer the pixel of
// the row below; 24, 32 or 64-bit images of the mask's size.
void FillLeftoverPixels(const CDIBPtr& image, const CDIBPtr& mask);
