// Focus blending: a focus series (aligned photos of one scene focused at
// different distances, of one size) merged into one image sharp wherever any
// of them is sharp. Sharpness is measured per pixel in every image; a hard
// composite takes each pixel from the sharpest image (the choice smoothed),
// a soft one mixes the images in proportion to their sharpness, and the two
// are combined by a weighted geometric mean.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "common/pimage/effects/opencv_bridge.h"

// The blended image; null for images of different sizes, more than 256
// images, a cancel or no image at all.
CDIBPtr FocusBlendLayerImages(const std::vector<CDIBPtr>& images, LayerMergeProgress& progress);

// Sharpness of a CV_8UC3 image: the dilated magnitude of the Laplacian of
// the equalised, smoothed grey image (CV_64F, larger = sharper).
cv::Mat ComputeFocusMap(const cv::Mat& image);
// Each pixel from the image sharpest there, the choice smoothed along the
// borders between regions.
cv::Mat ComposeSharpestPixels(const std::vector<cv::Mat>& images, const std::vector<cv::Mat>& maps);
// The images mixed in proportion to their sharpness. Where no image shows
// any sharpness (a flat area wider than the measure's reach in every image)
// the images are mixed in equal parts rather than giving black.
cv::Mat ComposeFocusWeighted(const std::vector<cv::Mat>& images, const std::vector<cv::Mat>& maps);
