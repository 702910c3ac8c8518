// The one way pixels pass between bitmaps and OpenCV matrices for the layer
// operations that compute with OpenCV (auto-align, focus blend, HDR merge,
// seamless cloning), the progress-and-cancel record those operations take,
// and their shared input and output steps.
//
// Matrix row 0 is the picture's top row (the bitmap's last scan line).
// 8-bit grey bitmaps are CV_8UC1, 24-bit CV_8UC3 (B, G, R), 32-bit CV_8UC4
// (B, G, R, A), 64-bit CV_16UC4 with the bitmap's R and B exchanged (the
// bitmap stores R, G, B, A). No other format is converted.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "common/pimage/bitmap/dib.h"

struct LayerMergeProgress {
    std::function<void(int)> Step;         // position n (the handler knows its total)
    std::function<void(int, int)> Report;  // position and total
    std::atomic<bool>* Cancel = nullptr;   // set by the caller's handlers, read between stages

    void CallReport(int position, int total) const {
        if (Report) Report(position, total);
    }
    void CallStep(int n) const {
        if (Step) Step(n);
    }
    bool IsCancelled() const { return Cancel && Cancel->load(); }
};

// A new matrix with the bitmap's pixels; empty for a null handle, a format
// outside the four or an OpenCV error.
cv::Mat DIBToMat(const CDIBPtr& dib);
// A new bitmap with the matrix's pixels; null for a matrix that is not
// continuous, of another type, or when the allocation fails.
CDIBPtr MatToDIB(cv::Mat mat);
// Widens m towards the requested type (three to four channels with alpha
// 255, 8 to 16 bits per channel as v x 256) and converts it.
CDIBPtr MatToDIBWithType(const cv::Mat& m, int requestedType);
// BGR or BGRA to one grey channel with OpenCV's luma weights.
cv::Mat ToGrayMat(const cv::Mat& m);

// The input step: each bitmap to a matrix, 16-bit matrices narrowed to 8 bits
// (v / 256, rounded to nearest, halves to even); `inputType` is the type of
// the last input before narrowing (CV_8UC3 without inputs).
void ConvertMergeInputs(const std::vector<CDIBPtr>& images, std::vector<cv::Mat>& mats, int& inputType);
