// HDR merge of pictures of one scene taken at different exposures: the
// camera response is calibrated from the pictures (Debevec), they are merged
// into a radiance map with it (Debevec), the map is tone-mapped (Drago), and
// areas blown out in most of the pictures are pushed back to white.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "common/pimage/effects/opencv_bridge.h"

// The merged picture, or null when the lists do not match, the sizes differ,
// there is no picture or the run was cancelled.
CDIBPtr HDRBlendLayerImages(const std::vector<CDIBPtr>& images, const std::vector<float>& exposures,
                            LayerMergeProgress& progress);
// The same without progress; with `align` the pictures are aligned
// (median-threshold bitmaps) after the response was calibrated.
CDIBPtr HDRMergeAlignedImages(const std::vector<CDIBPtr>& images, const std::vector<float>& exposures, bool align);
// Per pixel the share of pictures whose grey value exceeds 250 where at
// least 0.6 of them do, else 0; smoothed (CV_64FC1).
cv::Mat ComputeHighlightMask(const std::vector<cv::Mat>& images);
