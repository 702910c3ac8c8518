#include "common/pimage/effects/hdr_merge.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

namespace {

// Steps 1 to 4 of both entries: the working BGR images, or false.
bool PrepareWorkingImages(const std::vector<CDIBPtr>& images, const std::vector<float>& exposures,
                          std::vector<cv::Mat>& working, int& inputType) {
    if (exposures.size() != images.size() || images.empty()) return false;
    std::vector<cv::Mat> mats;
    ConvertMergeInputs(images, mats, inputType);
    for (const cv::Mat& m : mats) {
        cv::Mat bgr;
        cv::cvtColor(m, bgr, cv::COLOR_BGRA2BGR);
        working.push_back(bgr);
    }
    for (const cv::Mat& m : working)
        if (m.rows != working[0].rows || m.cols != working[0].cols) return false;
    return true;
}

// The stages after calibration; `progress` may be null (no reports, no cancel).
CDIBPtr MergeAndToneMap(const std::vector<cv::Mat>& working, const std::vector<float>& exposures,
                        const cv::Mat& response, int inputType, LayerMergeProgress* progress) {
    auto stage = [&](int n) {
        if (!progress) return true;
        progress->CallStep(n);
        return !progress->IsCancelled();
    };
    cv::Mat radiance;
    cv::createMergeDebevec()->process(working, radiance, exposures, response);
    if (!stage(2)) return {};
    cv::Mat T;
    cv::createTonemapDrago(1.2f, 0.7f, 0.85f)->process(radiance, T);
    const cv::Mat W(T.size(), T.type(), cv::Scalar(1, 1, 1));
    const cv::Mat M = ComputeHighlightMask(working);
    if (!stage(3)) return {};
    cv::Mat R = cv::Mat::zeros(W.size(), W.type());
    R.forEach<cv::Vec3f>([&](cv::Vec3f& r, const int* pos) {
        const float m = static_cast<float>(M.at<double>(pos[0], pos[1]));
        const cv::Vec3f& t = T.at<cv::Vec3f>(pos[0], pos[1]);
        const cv::Vec3f& w = W.at<cv::Vec3f>(pos[0], pos[1]);
        for (int c = 0; c < 3; ++c) r[c] = w[c] * m + t[c] * (1.0f - m);
    });
    if (!stage(4)) return {};
    R.convertTo(R, R.type(), 255.0);
    cv::Mat bytes;
    R.convertTo(bytes, CV_8UC3, 1.0);
    return MatToDIBWithType(bytes, inputType);
}

}  // namespace

cv::Mat ComputeHighlightMask(const std::vector<cv::Mat>& images) {
    std::vector<cv::Mat> indicators;
    for (const cv::Mat& image : images) {
        const cv::Mat G = ToGrayMat(image);
        cv::Mat B = cv::Mat::zeros(G.size(), CV_64FC1);
        B.forEach<double>([&](double& b, const int* pos) {
            if (G.at<std::uint8_t>(pos[0], pos[1]) > 250) b = 1.0;
        });
        indicators.push_back(B);
    }
    cv::Mat M = cv::Mat::ones(indicators[0].size(), CV_64FC1);
    const double count = static_cast<double>(indicators.size());
    M.forEach<double>([&](double& m, const int* pos) {
        double s = 0;
        for (const cv::Mat& B : indicators) s += B.at<double>(pos[0], pos[1]);
        s /= count;
        m = s < 0.6 ? 0.0 : s;
    });
    cv::GaussianBlur(M, M, cv::Size(31, 31), 0, 0);
    return M;
}

CDIBPtr HDRBlendLayerImages(const std::vector<CDIBPtr>& images, const std::vector<float>& exposures,
                            LayerMergeProgress& progress) {
    std::vector<cv::Mat> working;
    int inputType = CV_8UC3;
    if (!PrepareWorkingImages(images, exposures, working, inputType)) return {};
    progress.CallReport(0, 5);
    if (progress.IsCancelled()) return {};
    cv::Mat response;
    cv::createCalibrateDebevec(70, 10.0f, false)->process(working, response, exposures);
    progress.CallStep(1);
    if (progress.IsCancelled()) return {};
    return MergeAndToneMap(working, exposures, response, inputType, &progress);
}

CDIBPtr HDRMergeAlignedImages(const std::vector<CDIBPtr>& images, const std::vector<float>& exposures, bool align) {
    std::vector<cv::Mat> working;
    int inputType = CV_8UC3;
    if (!PrepareWorkingImages(images, exposures, working, inputType)) return {};
    cv::Mat response;
    cv::createCalibrateDebevec(70, 10.0f, false)->process(working, response, exposures);
    if (align) {
        std::vector<cv::Mat> aligned;
        cv::createAlignMTB(6, 4, true)->process(working, aligned, exposures, response);
        working = aligned;
    }
    return MergeAndToneMap(working, exposures, response, inputType, nullptr);
}
