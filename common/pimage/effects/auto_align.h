// Aligning layer images of one scene to one another before they are combined
// pixel by pixel: by perspective (every image matched to the first by a
// homography from OpenCV's enhanced-correlation estimator on a coarse-to-fine
// pyramid, then warped onto the first image's canvas) or by exposure
// (OpenCV's median-threshold-bitmap alignment, which tolerates different
// exposures). Both return one aligned bitmap per input, in input order, or
// nothing on failure or cancel.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "common/pimage/effects/opencv_bridge.h"

std::vector<CDIBPtr> AutoAlignLayerImages(const std::vector<CDIBPtr>& images, LayerMergeProgress& progress);
std::vector<CDIBPtr> AlignLayerImagesByExposure(const std::vector<CDIBPtr>& images,
                                                const std::vector<float>& exposures, LayerMergeProgress& progress);

// The perspective method's core on 8-bit matrices; the first is the reference.
std::vector<cv::Mat> AlignImagesECC(const std::vector<cv::Mat>& images, LayerMergeProgress& progress,
                                    std::atomic<bool>* cancel);
// Halves a grey image while the last level is at least 300 x 300; coarsest first.
std::vector<cv::Mat> BuildHalvingPyramid(const cv::Mat& grey);
// One ECC refinement of the warp (3 x 3 CV_32F homography from template
// coordinates to input coordinates); the warp as it was when ECC fails.
cv::Mat RefineHomographyECC(const cv::Mat& templ, const cv::Mat& input, const cv::Mat& warp);
