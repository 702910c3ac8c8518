// The core of the inpainting filter: fills the hole of a mask in a 24-bit
// image with patches copied from the image's own known area, most urgent
// front point first, steered by an edge map and an isophote map that follow
// the filling; and the patch search that finds each source.
#pragma once

#include <vector>

#include "common/pimage/effects/inpaint.h"
#include "common/pimage/effects/inpaint_front.h"

// 1 when the front was worked off (output filled, pairs recorded in the
// filter, the mask as it was); 0 on failure or cancel.
int IP_Inpaint(CInpaintD& filter, const CDIBPtr& output, const CDIBPtr& source, const CDIBPtr& mask,
               const CInpaintDParams& params);

// A 24-bit map of structure: shrunk, blurred, edge-preserving smoothed,
// Sobel, thresholded and enlarged again. Steps that cannot run on a tiny
// picture give a black map of the source's size; empty only when even that
// cannot be had.
CDIBPtr BuildEdgeMap(const CDIBPtr& source, const CInpaintDParams& params);
// Per pixel (-A, B) of two thresholded directional responses of the grey
// image (each 0 or -255, 0 or 255).
bool BuildIsophoteMap(const CDIBPtr& grey, std::vector<InpaintPair>& pairs, int level);
// The target grown by a tenth on each side when that leaves clearly fewer
// hole pixels on its outline.
InpaintPatch GrowTargetPatch(const InpaintPatch& target, const CDIBPtr& mask);
// Hole pixels on the rectangle's outline (clamped to the mask).
int CountHoleBorderPixels(const CDIBPtr& mask, InpaintPatch rect);
// Pastes the source pixels at the target through a feathered copy of the
// mask, then labels the target's hole pixels with the fill value.
void PastePatch(const InpaintPatch& target, const CDIBPtr& image, const CDIBPtr& sourcePixels, const CDIBPtr& mask,
                const CDIBPtr& targetMask, int fillValue);

// The best source for a target: the known area's position whose pixels best
// continue the target's known surroundings; the empty patch when none.
InpaintPatch FindBestPatch(CInpaintD& filter, const InpaintPatch& target, const CDIBPtr& image,
                           const CDIBPtr& mask, const CDIBPtr& referenceMask, bool refine, int refineX, int refineY,
                           const InpaintPatch& candidate);
// The weighted log distance over the target's known pixels; the largest
// float when the candidate covers the reference hole or passes the threshold.
float PatchDistance(InpaintStats& stats, const CDIBPtr& TP, const CDIBPtr& CP, const CDIBPtr& TM, const CDIBPtr& CM,
                    const CDIBPtr& WB, float threshold);
float GetKnownUnknownDiffError(const CDIBPtr& CP, const CDIBPtr& TP, const CDIBPtr& TM, float base);
// Integer means of the pixels where the mask is 0; false without any.
bool MeanKnownColour(const CDIBPtr& TP, const CDIBPtr& TM, std::uint8_t bgr[3]);
void RemoveHoleEdges(const CDIBPtr& TE, const CDIBPtr& ME);
CDIBPtr BuildMatchWeights(const CDIBPtr& WB, const CDIBPtr& TE);
