// Bitmaps to matrices and back, the widening of results and the narrowing of
// 16-bit inputs.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "common/pimage/effects/opencv_bridge.h"
#include "common/pimage/filters/tests/test_images.h"

namespace {

TEST(OpenCVBridge, ChannelOrderRowOrderAndRoundTrip) {
    // 64-bit: R 1000, G 2000, B 3000, A 65535 at the top-left pixel (the
    // bitmap's last scan line).
    CDIBPtr deep = ft::Make(3, 2, 64, [](int x, int y, int c) {
        if (x == 0 && y == 1) return std::vector<unsigned>{1000, 2000, 3000, 65535}[c];
        return 7u;
    });
    cv::Mat m = DIBToMat(deep);
    ASSERT_EQ(m.type(), CV_16UC4);
    EXPECT_EQ(m.at<cv::Vec4w>(0, 0), cv::Vec4w(3000, 2000, 1000, 65535));
    EXPECT_TRUE(ft::SamePixels(MatToDIB(m), deep));
    CDIBPtr c24 = ft::Make(4, 3, 24, [](int x, int y, int c) { return static_cast<unsigned>(x * 40 + y * 7 + c); });
    cv::Mat m24 = DIBToMat(c24);
    EXPECT_EQ(m24.at<cv::Vec3b>(0, 1), cv::Vec3b(40 + 14, 40 + 14 + 1, 40 + 14 + 2));  // top row = scan line 2
    EXPECT_TRUE(ft::SamePixels(MatToDIB(m24), c24));
}

TEST(OpenCVBridge, WideningAndRefusals) {
    cv::Mat bgr(1, 1, CV_8UC3, cv::Scalar(10, 20, 30));
    CDIBPtr wide = MatToDIBWithType(bgr, CV_16UC4);
    ASSERT_EQ(wide->GetBitCount(), 64);
    EXPECT_EQ(ft::Get(wide, 0, 0, 0), 7680u);  // R
    EXPECT_EQ(ft::Get(wide, 0, 0, 1), 5120u);
    EXPECT_EQ(ft::Get(wide, 0, 0, 2), 2560u);
    EXPECT_EQ(ft::Get(wide, 0, 0, 3), 65280u);
    CDIBPtr four = MatToDIBWithType(bgr, CV_8UC4);
    ASSERT_EQ(four->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(four, 0, 0, 3), 255u);
    // Other combinations convert as they are.
    EXPECT_EQ(MatToDIBWithType(cv::Mat(2, 2, CV_8UC4, cv::Scalar::all(1)), CV_8UC3)->GetBitCount(), 32);
    CDIBPtr grey = MatToDIBWithType(cv::Mat(2, 2, CV_8UC1, cv::Scalar(9)), CV_8UC3);
    ASSERT_EQ(grey->GetBitCount(), 8);
    EXPECT_EQ(grey->GetPalette()[128].rgbRed, 128);
    EXPECT_EQ(grey->GetPalette()[128].rgbBlue, 128);

    EXPECT_TRUE(DIBToMat(CDIBPtr()).empty());
    EXPECT_TRUE(DIBToMat(ft::MakeConst(2, 2, 16, 5)).empty());
    EXPECT_TRUE(MatToDIB(cv::Mat(2, 2, CV_32FC3)).IsEmpty());
    cv::Mat wider(4, 6, CV_8UC3, cv::Scalar::all(3));
    EXPECT_TRUE(MatToDIB(wider.colRange(1, 3)).IsEmpty());  // not continuous
    EXPECT_THROW(ToGrayMat(cv::Mat(2, 2, CV_8UC1)), cv::Exception);
}

TEST(OpenCVBridge, SixteenBitInputsNarrowToNearestEven) {
    CDIBPtr deep = ft::Make(3, 1, 64, [](int x, int, int c) {
        const unsigned v[3] = {65535, 384, 128};
        return c == 3 ? 65535u : v[x];
    });
    std::vector<cv::Mat> mats;
    int type = -1;
    ConvertMergeInputs({ft::MakeConst(1, 1, 24, 1), deep}, mats, type);
    EXPECT_EQ(type, CV_16UC4);  // the last input, before narrowing
    ASSERT_EQ(mats[1].type(), CV_8UC4);
    EXPECT_EQ(mats[1].at<cv::Vec4b>(0, 0)[0], 255);
    EXPECT_EQ(mats[1].at<cv::Vec4b>(0, 1)[0], 2);
    EXPECT_EQ(mats[1].at<cv::Vec4b>(0, 2)[0], 0);
    mats.clear();
    ConvertMergeInputs({}, mats, type);
    EXPECT_EQ(type, CV_8UC3);
}

}  // namespace
