#include "common/pimage/effects/focus_blend.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/par/par.h"

cv::Mat ComputeFocusMap(const cv::Mat& image) {
    cv::Mat grey = ToGrayMat(image);
    cv::Mat eq;
    cv::equalizeHist(grey, eq);
    for (int i = 0; i < 3; ++i) cv::GaussianBlur(eq, eq, cv::Size(31, 31), 0, 0, cv::BORDER_REFLECT_101);
    cv::Mat lap;
    cv::Laplacian(eq, lap, CV_64F, 31, 1, 0, cv::BORDER_REFLECT_101);
    cv::Mat mag = cv::abs(lap);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(15, 15), cv::Point(-1, -1));
    cv::Mat map;
    cv::dilate(mag, map, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    return map;
}

cv::Mat ComposeSharpestPixels(const std::vector<cv::Mat>& images, const std::vector<cv::Mat>& maps) {
    const int rows = images[0].rows, cols = images[0].cols;
    const int n = static_cast<int>(images.size());
    cv::Mat index(rows, cols, CV_8U);
    par::For(rows, 0, [&](par::BlockContext& block) {
        for (long long y = block.begin(); y < block.end(); ++y) {
            auto* out = index.ptr<std::uint8_t>(static_cast<int>(y));
            for (int x = 0; x < cols; ++x) {
                int best = 0;
                double bestValue = maps[0].at<double>(static_cast<int>(y), x);
                for (int k = 1; k < n; ++k) {
                    const double v = maps[static_cast<size_t>(k)].at<double>(static_cast<int>(y), x);
                    if (v > bestValue) best = k, bestValue = v;
                }
                out[x] = static_cast<std::uint8_t>(best);
            }
        }
    });
    for (int i = 0; i < 3; ++i) cv::GaussianBlur(index, index, cv::Size(31, 31), 0, 0, cv::BORDER_REFLECT_101);
    cv::Mat out = cv::Mat::zeros(images[0].size(), images[0].type());
    for (int k = 0; k < n; ++k) {
        const cv::Mat mask = index == k;  // 255 where the smoothed index names image k
        cv::bitwise_not(images[static_cast<size_t>(k)], out, mask);
    }
    cv::subtract(cv::Scalar(255, 255, 255, 0), out, out);
    return out;
}

cv::Mat ComposeFocusWeighted(const std::vector<cv::Mat>& images, const std::vector<cv::Mat>& maps) {
    const int rows = images[0].rows, cols = images[0].cols;
    const size_t n = images.size();
    cv::Mat out = cv::Mat::zeros(images[0].size(), images[0].type());
    par::For(rows, 0, [&](par::BlockContext& block) {
        std::vector<double> w(n);
        for (long long yy = block.begin(); yy < block.end(); ++yy) {
            const int y = static_cast<int>(yy);
            auto* o = out.ptr<cv::Vec3b>(y);
            for (int x = 0; x < cols; ++x) {
                double s = 0;
                for (size_t k = 0; k < n; ++k) s += (w[k] = maps[k].at<double>(y, x));
                for (size_t k = 0; k < n; ++k) w[k] = s > 0 ? w[k] / s : 1.0 / static_cast<double>(n);
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (size_t k = 0; k < n; ++k) {
                        const double v = images[k].ptr<cv::Vec3b>(y)[x][c] * w[k];
                        sum = std::min(255, sum + std::clamp(static_cast<int>(std::nearbyint(v)), 0, 255));
                    }
                    o[x][c] = static_cast<std::uint8_t>(sum);
                }
            }
        }
    });
    return out;
}

CDIBPtr FocusBlendLayerImages(const std::vector<CDIBPtr>& images, LayerMergeProgress& progress) {
    std::vector<cv::Mat> mats;
    int inputType = CV_8UC3;
    ConvertMergeInputs(images, mats, inputType);
    // Image numbers are kept in 8 bits.
    if (mats.empty() || mats.size() > 256) return {};
    for (cv::Mat& m : mats) {
        if (m.empty()) return {};
        cv::Mat three;
        if (m.channels() == 4)
            cv::cvtColor(m, three, cv::COLOR_BGRA2BGR);
        else
            three = m.clone();
        m = three;
    }
    for (const cv::Mat& m : mats)
        if (m.rows != mats[0].rows || m.cols != mats[0].cols || m.type() != CV_8UC3) return {};
    progress.CallReport(0, 4);
    if (progress.IsCancelled()) return {};
    std::vector<cv::Mat> maps(mats.size());
    par::For(static_cast<long long>(mats.size()), 1, [&](par::BlockContext& block) {
        for (long long k = block.begin(); k < block.end(); ++k)
            maps[static_cast<size_t>(k)] = ComputeFocusMap(mats[static_cast<size_t>(k)]);
    });
    progress.CallStep(1);
    if (progress.IsCancelled()) return {};
    cv::Mat hard = ComposeSharpestPixels(mats, maps);
    progress.CallStep(2);
    if (progress.IsCancelled()) return {};
    cv::Mat soft = ComposeFocusWeighted(mats, maps);
    progress.CallStep(3);
    if (progress.IsCancelled()) return {};
    mats.clear();
    maps.clear();
    cv::Mat h64, s64;
    hard.convertTo(h64, CV_64FC3, 0.00392156862745098);
    soft.convertTo(s64, CV_64FC3, 0.00392156862745098);
    cv::pow(h64, 0.7, h64);
    cv::pow(s64, 0.3, s64);
    cv::Mat result = h64.mul(s64);
    progress.CallStep(4);
    if (progress.IsCancelled()) return {};
    cv::Mat bytes;
    result.convertTo(bytes, CV_8UC3, 255.0);
    return MatToDIBWithType(bytes, inputType);
}
