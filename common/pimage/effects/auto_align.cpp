#include "common/pimage/effects/auto_align.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/video/tracking.hpp>

#include "platform/system/eventlog.h"

std::vector<cv::Mat> BuildHalvingPyramid(const cv::Mat& grey) {
    std::vector<cv::Mat> levels{grey};
    while (levels.back().cols >= 300 && levels.back().rows >= 300) {
        cv::Mat half;
        cv::resize(levels.back(), half, cv::Size(), 0.5, 0.5, cv::INTER_LINEAR);
        levels.push_back(half);
    }
    std::reverse(levels.begin(), levels.end());
    return levels;
}

cv::Mat RefineHomographyECC(const cv::Mat& templ, const cv::Mat& input, const cv::Mat& warp) {
    cv::Mat w = warp.clone();
    try {
        const cv::TermCriteria criteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 5000,
                                        static_cast<double>(0.0001f));
        // OpenCV 4.6 asks for the Gaussian pre-filter size as well; 1 leaves
        // the images unfiltered, as the five-argument form of earlier
        // versions did.
        cv::findTransformECC(templ, input, w, cv::MOTION_HOMOGRAPHY, criteria, cv::noArray(), 1);
    } catch (const cv::Exception& e) {
        sys::DebugOut("[error]    findTransformECC failed: %s", e.what());
        return warp.clone();
    }
    return w;
}

std::vector<cv::Mat> AlignImagesECC(const std::vector<cv::Mat>& images, LayerMergeProgress& progress,
                                    std::atomic<bool>* cancel) {
    std::vector<cv::Mat> result;
    if (images.empty()) return result;
    result.push_back(images[0]);
    const cv::Mat refGray = ToGrayMat(images[0]);
    const cv::Size refSize = refGray.size();
    const std::vector<cv::Mat> refPyramid = BuildHalvingPyramid(refGray);
    const cv::Mat S = (cv::Mat_<float>(3, 3) << 1, 1, 2, 1, 1, 2, 0.5f, 0.5f, 1);
    for (size_t i = 1; i < images.size(); ++i) {
        if (cancel && cancel->load()) return {};
        const std::vector<cv::Mat> pyramid = BuildHalvingPyramid(ToGrayMat(images[i]));
        cv::Mat W = cv::Mat::eye(3, 3, CV_32F);
        if (pyramid.size() != refPyramid.size()) return {};
        for (size_t j = 0; j + 1 < pyramid.size(); ++j) {
            W = RefineHomographyECC(refPyramid[j], pyramid[j], W);
            W = W.mul(S);
        }
        cv::Mat aligned;
        cv::warpPerspective(images[i], aligned, W, refSize, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                            cv::BORDER_CONSTANT, cv::Scalar::all(0));
        result.push_back(aligned);
        progress.CallStep(static_cast<int>(i) - 1);
    }
    return result;
}

std::vector<CDIBPtr> AutoAlignLayerImages(const std::vector<CDIBPtr>& images, LayerMergeProgress& progress) {
    std::vector<cv::Mat> mats;
    int inputType = CV_8UC3;
    ConvertMergeInputs(images, mats, inputType);
    progress.CallReport(0, static_cast<int>(mats.size()));
    std::vector<cv::Mat> aligned = AlignImagesECC(mats, progress, progress.Cancel);
    std::vector<CDIBPtr> out;
    for (cv::Mat& m : aligned) {
        if (m.type() == CV_8UC4) {
            // The canvas the warp filled, and every pixel blended with it,
            // becomes fully transparent black (the reference's too). The
            // reference is shared with the input list: work on a copy.
            m = m.clone();
            m.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
                if (p[3] != 255) p = cv::Vec4b(0, 0, 0, 0);
            });
        }
        CDIBPtr dib = MatToDIBWithType(m, inputType);
        if (dib.IsEmpty()) return {};
        out.push_back(dib);
    }
    return out;
}

std::vector<CDIBPtr> AlignLayerImagesByExposure(const std::vector<CDIBPtr>& images,
                                                const std::vector<float>& exposures, LayerMergeProgress& progress) {
    if (exposures.size() != images.size()) return {};
    std::vector<cv::Mat> mats;
    int inputType = CV_8UC3;
    ConvertMergeInputs(images, mats, inputType);
    progress.CallReport(0, 2);
    progress.CallStep(0);
    if (progress.IsCancelled()) return {};
    cv::Mat response;
    cv::createCalibrateDebevec(70, 10.0f, false)->process(mats, response, exposures);
    progress.CallStep(1);
    if (progress.IsCancelled()) return {};
    std::vector<cv::Mat> aligned;
    cv::createAlignMTB(6, 4, true)->process(mats, aligned, exposures, response);
    progress.CallStep(2);
    if (progress.IsCancelled()) return {};
    std::vector<CDIBPtr> out;
    for (const cv::Mat& m : aligned) {
        CDIBPtr dib = MatToDIBWithType(m.isContinuous() ? m : m.clone(), inputType);
        if (dib.IsEmpty()) return {};
        out.push_back(dib);
    }
    return out;
}
