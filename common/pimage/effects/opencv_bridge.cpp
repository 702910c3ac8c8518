#include "common/pimage/effects/opencv_bridge.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

#include "common/pimage/bitmap/dib_factory.h"

namespace {

int MatTypeOf(DIBPixelFormat format) {
    switch (format) {
        case kDIB_Gray8: return CV_8UC1;
        case kDIB_BGR24: return CV_8UC3;
        case kDIB_BGRA32: return CV_8UC4;
        case kDIB_RGBA64: return CV_16UC4;
        default: return -1;
    }
}

// Four 16-bit channels per pixel with the first and third exchanged (the
// bitmap's R, G, B, A to the matrix's B, G, R, A and back).
void SwapFirstAndThird(const std::uint16_t* s, std::uint16_t* d, int pixels) {
    for (int x = 0; x < pixels; ++x, s += 4, d += 4) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = s[3];
    }
}

}  // namespace

cv::Mat DIBToMat(const CDIBPtr& dib) {
    if (dib.IsEmpty()) return {};
    const int type = MatTypeOf(dib->GetPixelFormat());
    if (type < 0) return {};
    const int w = dib->GetWidth(), h = dib->GetHeight();
    cv::Mat m;
    try {
        m.create(h, w, type);
    } catch (const cv::Exception&) {
        return {};
    }
    const size_t rowBytes = static_cast<size_t>(w) * m.elemSize();
    for (int i = 0; i < h; ++i) {
        const std::uint8_t* src = dib->GetScanLine(h - 1 - i);
        if (type == CV_16UC4) {
            SwapFirstAndThird(reinterpret_cast<const std::uint16_t*>(src), m.ptr<std::uint16_t>(i), w);
        } else {
            std::memcpy(m.ptr(i), src, rowBytes);
        }
    }
    return m;
}

CDIBPtr MatToDIB(cv::Mat mat) {
    if (!mat.isContinuous()) return {};
    int bits = 0;
    switch (mat.type()) {
        case CV_8UC1: bits = 8; break;
        case CV_8UC3: bits = 24; break;
        case CV_8UC4: bits = 32; break;
        case CV_16UC4: bits = 64; break;
        default: return {};
    }
    auto factory = GetDIBFactory();
    if (!factory || mat.empty()) return {};
    CDIBPtr dib = factory->GetDIB(mat.cols, mat.rows, bits);
    if (dib.IsEmpty()) return dib;
    const int h = mat.rows, w = mat.cols;
    const size_t rowBytes = static_cast<size_t>(w) * mat.elemSize();
    for (int i = 0; i < h; ++i) {
        std::uint8_t* dst = dib->GetScanLine(h - 1 - i);
        if (bits == 64) {
            SwapFirstAndThird(mat.ptr<std::uint16_t>(i), reinterpret_cast<std::uint16_t*>(dst), w);
        } else {
            std::memcpy(dst, mat.ptr(i), rowBytes);
        }
    }
    return dib;
}

CDIBPtr MatToDIBWithType(const cv::Mat& m, int requestedType) {
    cv::Mat work = m;
    if (work.type() == CV_8UC3 && (requestedType == CV_8UC4 || requestedType == CV_16UC4)) {
        cv::Mat four;
        cv::cvtColor(work, four, cv::COLOR_BGR2BGRA);
        work = four;
    }
    if (requestedType == CV_16UC3 || requestedType == CV_16UC4) {
        cv::Mat wide;
        work.convertTo(wide, CV_MAKETYPE(CV_16U, work.channels()), 256.0, 0.0);
        work = wide;
    }
    return MatToDIB(work);
}

cv::Mat ToGrayMat(const cv::Mat& m) {
    cv::Mat grey;
    cv::cvtColor(m, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

void ConvertMergeInputs(const std::vector<CDIBPtr>& images, std::vector<cv::Mat>& mats, int& inputType) {
    inputType = CV_8UC3;
    for (const CDIBPtr& image : images) {
        cv::Mat m = DIBToMat(image);
        inputType = m.empty() ? inputType : m.type();
        if (m.type() == CV_16UC4 && !m.empty()) {
            cv::Mat narrow;
            m.convertTo(narrow, CV_8UC4, 0.00390625, 0.0);
            m = narrow;
        }
        mats.push_back(m);
    }
}
