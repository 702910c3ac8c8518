// Non-local-means denoising of one grey plane (8 or 16 bits) on a Laplacian
// pyramid: a multistage median prefilter, then from the coarsest scale to
// the finest a thresholded non-local-means pass (patches alike or not per
// displacement of a half search disc; alike pairs average each other) and
// a move of each pixel toward its mean by a factor of its brightness (luma)
// or of its distance from neutral (colour difference).
#pragma once

#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/filters/framework/filter_params.h"

enum NLMAccumulation { kAccumulatePixelPairs = 0, kAccumulatePatch = 1 };
enum NLMTableForm { kTableBrightness = 0, kTableDistanceFromNeutral = 1 };

// In place; false when cancelled.
bool NLMDenoiseLevel(const CDIBPtr& image, double strength, double blend, double searchRadius, int patchRadius,
                     int accumulation, bool tableFlag, int tableForm, FilterProgressCallback callback, void* userData,
                     double start, double end);

// A new plane (or the input when there is nothing to do); empty on a cancel
// or a plane of another depth.
CDIBPtr PyramidNLMDenoisePlane(const CDIBPtr& plane, double a, double b, double c, int patchRadius,
                               double searchRadius, int accumulation, bool tableFlag, int levelsWanted,
                               double falloff, int tableForm, FilterProgressCallback callback, void* userData,
                               double start, double end, bool inPlace);

CDIBPtr DenoiseLumaPlane(const CDIBPtr& plane, double h, double blend, double medianBlend, bool tableFlag,
                         bool visualise, FilterProgressCallback callback, void* userData, double start, double end,
                         bool inPlace);
CDIBPtr DenoiseChromaPlane(const CDIBPtr& plane, double o, double blend, double medianBlend, bool tableFlag,
                           bool visualise, FilterProgressCallback callback, void* userData, double start, double end,
                           bool inPlace);

// Replaces the plane by mid-grey plus `finestGain` times its finest detail
// band plus `otherGain` times the others; false on failure or cancel.
bool AmplifyFinestDetail(CDIBPtr& plane, int otherGain, int finestGain, FilterProgressCallback callback,
                         void* userData);
