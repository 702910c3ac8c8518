// The layers the multi-layer operations (auto-align, focus blend, HDR merge)
// work on: the selected, visible raster layers of a document, top layer
// first, with their images at their own depth, their indices and, for the
// operations that need them, relative exposure times from the camera values
// stored with each layer.
#pragma once

#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/layers/em_multi_layer_manager.h"

// (anySelection or selected) and visible and neither adjustment nor text.
bool IsMergeableLayer(const CEMLayerPtr& layer, bool anySelection);

// Appends the eligible layers' images (and indices), top layer first.
void GetSelectedLayerImages(const CEMMultiLayerManager& document, std::vector<CDIBPtr>& images,
                            std::vector<int>* indices = nullptr);

// The same, and the exposure times when at least two layers were collected
// and every one carries camera values; true when times were produced (the
// output is left untouched otherwise).
bool GetSelectedLayerImagesAndExposures(const CEMMultiLayerManager& document, std::vector<CDIBPtr>& images,
                                        std::vector<int>* indices, std::vector<float>& exposures);

// Relative exposure times (only their ratios matter): the shutter speeds
// scaled by the f-numbers of an aperture bracket, or by the ISO values
// otherwise; empty when the lists differ in length or hold a zero.
std::vector<float> ComputeRelativeExposureTimes(const std::vector<float>& shutterSpeeds,
                                                const std::vector<double>& fNumbers,
                                                const std::vector<unsigned>& isoValues);
