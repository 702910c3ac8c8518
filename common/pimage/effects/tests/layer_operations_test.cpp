// The OpenCV layer operations on generated scenes: the layers they take,
// exposure times, auto-align of a shifted copy, focus blend of two
// half-blurred copies and HDR merge of three exposures, each checked by a
// measure.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "common/pimage/effects/auto_align.h"
#include "common/pimage/effects/focus_blend.h"
#include "common/pimage/effects/hdr_merge.h"
#include "common/pimage/effects/layer_selection.h"
#include "common/pimage/filters/tests/test_images.h"
#include "common/pimage/layers/adjustment_settings.h"
#include "common/pimage/text/text_layer_settings.h"

namespace {

// A smooth scene with detail at several scales (BGR, 8 bits).
cv::Mat Scene(int w, int h, unsigned seed = 3) {
    cv::Mat noise(h / 8 + 2, w / 8 + 2, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat scene;
    cv::resize(noise, scene, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
    cv::Mat fine(h, w, CV_8UC3);
    rng.fill(fine, cv::RNG::UNIFORM, 0, 60);
    cv::GaussianBlur(fine, fine, cv::Size(3, 3), 0);
    cv::add(scene, fine, scene);
    return scene;
}

CDIBPtr ToDIB(const cv::Mat& m, int type = CV_8UC3) { return MatToDIBWithType(m, type); }

struct ProgressRecorder {
    std::vector<std::pair<int, int>> reports;
    std::vector<int> steps;
    std::atomic<bool> cancel{false};
    int cancelAtStep = -1;
    bool cancelAtReport = false;
    LayerMergeProgress Record() {
        LayerMergeProgress p;
        p.Report = [this](int a, int b) {
            reports.push_back({a, b});
            if (cancelAtReport) cancel = true;
        };
        p.Step = [this](int n) {
            steps.push_back(n);
            if (n == cancelAtStep) cancel = true;
        };
        p.Cancel = &cancel;
        return p;
    }
};

double Sharpness(const cv::Mat& bgr, const cv::Rect& area) {
    cv::Mat grey, lap;
    cv::cvtColor(bgr(area), grey, cv::COLOR_BGR2GRAY);
    cv::Laplacian(grey, lap, CV_64F);
    cv::Scalar mean, dev;
    cv::meanStdDev(lap, mean, dev);
    return dev[0] * dev[0];
}

// ---- layer selection and exposure times ----

TEST(LayerSelection, SelectedVisibleRasterLayersTopFirst) {
    CEMMultiLayerManager doc;
    for (int i = 0; i < 6; ++i) ASSERT_EQ(doc.InsertLayer(ft::MakeConst(4, 4, 24, 10 * i), i, true), i);
    for (int i : {1, 3, 4, 5}) doc.GetLayer(i)->SetSelected(true);
    doc.GetLayer(4)->SetVisible(false);
    doc.GetLayer(5)->SetTextSettings(std::make_shared<CTextLayerSettings>());
    doc.GetLayer(0)->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
    doc.GetLayer(0)->SetSelected(true);
    std::vector<CDIBPtr> images;
    std::vector<int> indices;
    GetSelectedLayerImages(doc, images, &indices);
    ASSERT_EQ(indices, (std::vector<int>{3, 1}));
    EXPECT_EQ(ft::Get(images[0], 0, 0), 30u);
    EXPECT_TRUE(IsMergeableLayer(doc.GetLayer(2), true));
    EXPECT_FALSE(IsMergeableLayer(doc.GetLayer(2), false));

    // One layer without camera values among those collected: no times, all images.
    auto camera = std::make_shared<LayerCameraSettings>();
    camera->ShutterSpeed = 1.0f / 60;
    camera->FNumber = 8;
    camera->ISO = 100;
    doc.GetLayer(3)->SetCameraSettings(camera);
    doc.GetLayer(2)->SetSelected(true);
    doc.GetLayer(2)->SetCameraSettings(camera);
    std::vector<float> times{42};
    images.clear();
    EXPECT_FALSE(GetSelectedLayerImagesAndExposures(doc, images, nullptr, times));
    EXPECT_EQ(images.size(), 3u);
    EXPECT_EQ(times, std::vector<float>{42});
    doc.GetLayer(1)->SetCameraSettings(camera);
    images.clear();
    EXPECT_TRUE(GetSelectedLayerImagesAndExposures(doc, images, nullptr, times));
    EXPECT_EQ(times.size(), 3u);
}

TEST(LayerSelection, RelativeExposureTimes) {
    struct Case {
        std::vector<float> T;
        std::vector<double> F;
        std::vector<unsigned> I;
        std::vector<float> expect;
    };
    const Case cases[] = {
        // An aperture bracket: T x (Fmax / F)^2.
        {{1 / 60.f, 1 / 60.f, 1 / 60.f}, {4, 5.6, 8}, {100, 100, 100}, {0.0666667f, 0.0340136f, 0.0166667f}},
        // A shutter bracket: the times as they are.
        {{1 / 250.f, 1 / 60.f, 1 / 15.f}, {8, 8, 8}, {200, 200, 200}, {0.004f, 0.0166667f, 0.0666667f}},
        // An ISO bracket: T x I / Imax.
        {{0.01f, 0.01f, 0.01f}, {8, 8, 8}, {100, 400, 1600}, {0.000625f, 0.0025f, 0.01f}},
        // Shutter and aperture both differ: the f-numbers do not enter.
        {{0.01f, 0.02f}, {4, 8}, {100, 100}, {0.01f, 0.02f}},
        // Refusals: a zero, lists of different lengths, empty lists.
        {{0.01f, 0.02f}, {0, 8}, {100, 100}, {}},
        {{0.01f, 0.02f}, {8, 8}, {0, 100}, {}},
        {{0.01f, 0.02f}, {8}, {100, 100}, {}},
        {{}, {}, {}, {}},
        {{std::nanf(""), 0.02f}, {8, 8}, {100, 100}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<float> got = ComputeRelativeExposureTimes(c.T, c.F, c.I);
        ASSERT_EQ(got.size(), c.expect.size());
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.expect[k], c.expect[k] * 1e-4);
    }
}

// ---- auto-align ----

TEST(AutoAlign, ShiftedCopyIsRecoveredWithinHalfAPixel) {
    const cv::Mat ref = Scene(640, 480);
    const double dx = 6.4, dy = -3.7;
    cv::Mat shifted;
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::warpAffine(ref, shifted, move, ref.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    ProgressRecorder rec;
    LayerMergeProgress progress = rec.Record();
    const auto out = AutoAlignLayerImages({ToDIB(ref), ToDIB(shifted)}, progress);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(rec.reports, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(rec.steps, std::vector<int>{0});
    cv::Mat a, b;
    cv::cvtColor(DIBToMat(out[1]), a, cv::COLOR_BGR2GRAY);
    cv::cvtColor(ref, b, cv::COLOR_BGR2GRAY);
    // The shift left between the aligned copy and the reference, inside the overlap.
    const cv::Rect inner(20, 20, 600, 440);
    cv::Mat fa, fb;
    a(inner).convertTo(fa, CV_64F);
    b(inner).convertTo(fb, CV_64F);
    const cv::Point2d left = cv::phaseCorrelate(fb, fa);
    EXPECT_LT(std::hypot(left.x, left.y), 0.5) << left;
    // Before alignment the same measure sees the whole shift.
    cv::Mat fs;
    cv::cvtColor(shifted, a, cv::COLOR_BGR2GRAY);
    a(inner).convertTo(fs, CV_64F);
    EXPECT_GT(std::hypot(cv::phaseCorrelate(fb, fs).x, cv::phaseCorrelate(fb, fs).y), 5.0);
}

TEST(AutoAlign, SmallImagesAlphaSizesProgressAndCancel) {
    // Below 300 pixels there is one level and no estimation: a smaller second
    // image is placed on the reference's canvas, transparent black outside.
    cv::Mat ref(100, 120, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    ref.at<cv::Vec4b>(5, 5) = cv::Vec4b(1, 2, 3, 128);  // partly transparent: becomes 0, 0, 0, 0
    cv::Mat small(50, 60, CV_8UC4, cv::Scalar(40, 50, 60, 255));
    ProgressRecorder rec;
    LayerMergeProgress progress = rec.Record();
    auto out = AutoAlignLayerImages({ToDIB(ref, CV_8UC4), ToDIB(small, CV_8UC4), ToDIB(small, CV_8UC4)}, progress);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(rec.reports, (std::vector<std::pair<int, int>>{{0, 3}}));
    EXPECT_EQ(rec.steps, (std::vector<int>{0, 1}));
    cv::Mat r0 = DIBToMat(out[0]), r1 = DIBToMat(out[1]);
    EXPECT_EQ(r0.at<cv::Vec4b>(5, 5), cv::Vec4b(0, 0, 0, 0));
    EXPECT_EQ(r0.at<cv::Vec4b>(6, 6), cv::Vec4b(10, 20, 30, 255));
    EXPECT_EQ(r1.size(), cv::Size(120, 100));
    EXPECT_EQ(r1.at<cv::Vec4b>(10, 10), cv::Vec4b(40, 50, 60, 255));
    EXPECT_EQ(r1.at<cv::Vec4b>(80, 100), cv::Vec4b(0, 0, 0, 0));
    // Different numbers of pyramid levels: nothing.
    EXPECT_TRUE(AutoAlignLayerImages({ToDIB(Scene(1200, 900)), ToDIB(Scene(500, 400))}, progress).empty());
    // Cancel before the second image: nothing, no warp.
    ProgressRecorder cancelled;
    cancelled.cancelAtReport = true;
    LayerMergeProgress p2 = cancelled.Record();
    EXPECT_TRUE(AutoAlignLayerImages({ToDIB(ref, CV_8UC4), ToDIB(small, CV_8UC4)}, p2).empty());
    EXPECT_TRUE(cancelled.steps.empty());
    // 64-bit layers come back 64-bit, values multiples of 256.
    CDIBPtr deep = ft::Make(40, 30, 64, [](int, int, int c) { return c == 3 ? 65535u : 1000u; });
    out = AutoAlignLayerImages({deep, deep}, progress);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1]->GetBitCount(), 64);
    EXPECT_EQ(ft::Get(out[1], 3, 3, 0), 1024u);  // 1000 / 256 = 3.9 -> 4 -> 1024
}

TEST(AutoAlign, ByExposure) {
    const cv::Mat scene = Scene(200, 150);
    std::vector<CDIBPtr> images;
    for (double gain : {0.5, 1.0, 1.6}) {
        cv::Mat m;
        scene.convertTo(m, -1, gain);
        images.push_back(ToDIB(m));
    }
    ProgressRecorder rec;
    LayerMergeProgress progress = rec.Record();
    EXPECT_TRUE(AlignLayerImagesByExposure(images, {1.0f, 2.0f}, progress).empty());
    EXPECT_TRUE(rec.reports.empty());
    const auto out = AlignLayerImagesByExposure(images, {0.5f, 1.0f, 1.6f}, progress);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(rec.reports, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(rec.steps, (std::vector<int>{0, 1, 2}));
    // Already aligned: nothing moves and nothing is cut.
    EXPECT_TRUE(ft::SamePixels(out[1], images[1]));
}

// ---- focus blend ----

TEST(FocusBlend, TwoHalfBlurredCopiesGiveASharpImage) {
    const cv::Mat sharp = Scene(320, 240, 11);
    cv::Mat blurred;
    cv::GaussianBlur(sharp, blurred, cv::Size(0, 0), 4.0);
    cv::Mat a = sharp.clone(), b = sharp.clone();
    const cv::Rect left(0, 0, 160, 240), right(160, 0, 160, 240);
    blurred(right).copyTo(a(right));
    blurred(left).copyTo(b(left));
    ProgressRecorder rec;
    LayerMergeProgress progress = rec.Record();
    CDIBPtr out = FocusBlendLayerImages({ToDIB(a), ToDIB(b)}, progress);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(rec.reports, (std::vector<std::pair<int, int>>{{0, 4}}));
    EXPECT_EQ(rec.steps, (std::vector<int>{1, 2, 3, 4}));
    const cv::Mat result = DIBToMat(out);
    // Away from the seam (the smoothed choice's reach) each half is as sharp
    // as the original there, and far sharper than the blurred half.
    for (const cv::Rect& area : {cv::Rect(10, 10, 100, 220), cv::Rect(210, 10, 100, 220)}) {
        EXPECT_GT(Sharpness(result, area), 0.8 * Sharpness(sharp, area));
        EXPECT_GT(Sharpness(result, area), 3.0 * Sharpness(blurred, area));
    }
}

TEST(FocusBlend, CompositesSizesProgressAndDepths) {
    const cv::Mat img = Scene(60, 50);
    std::vector<cv::Mat> maps{ComputeFocusMap(img), ComputeFocusMap(img)};
    // Equal focus everywhere: index 0 everywhere, the hard composite is the image.
    EXPECT_EQ(cv::norm(ComposeSharpestPixels({img, img}, maps), img, cv::NORM_INF), 0.0);
    // The soft composite adds two halves rounded separately: 3 -> 2 + 2, 5 -> 2 + 2, 6 -> 3 + 3.
    cv::Mat flat(1, 3, CV_8UC3);
    flat.at<cv::Vec3b>(0, 0) = cv::Vec3b(3, 3, 3);
    flat.at<cv::Vec3b>(0, 1) = cv::Vec3b(5, 5, 5);
    flat.at<cv::Vec3b>(0, 2) = cv::Vec3b(6, 6, 6);
    std::vector<cv::Mat> ones{cv::Mat(1, 3, CV_64F, cv::Scalar(1)), cv::Mat(1, 3, CV_64F, cv::Scalar(1))};
    const cv::Mat soft = ComposeFocusWeighted({flat, flat}, ones);
    EXPECT_EQ(soft.at<cv::Vec3b>(0, 0)[0], 4);
    EXPECT_EQ(soft.at<cv::Vec3b>(0, 1)[0], 4);
    EXPECT_EQ(soft.at<cv::Vec3b>(0, 2)[0], 6);
    // No sharpness anywhere: equal parts rather than black.
    std::vector<cv::Mat> zeros{cv::Mat(1, 3, CV_64F, cv::Scalar(0)), cv::Mat(1, 3, CV_64F, cv::Scalar(0))};
    EXPECT_EQ(ComposeFocusWeighted({flat, flat}, zeros).at<cv::Vec3b>(0, 2)[0], 6);
    // A band taken from image 1 where image 0's and image 2's areas meet.
    cv::Mat m0(40, 80, CV_64F, cv::Scalar(0)), m2(40, 80, CV_64F, cv::Scalar(0)), m1(40, 80, CV_64F, cv::Scalar(0));
    m0(cv::Rect(0, 0, 40, 40)).setTo(1);
    m2(cv::Rect(40, 0, 40, 40)).setTo(1);
    std::vector<cv::Mat> three{cv::Mat(40, 80, CV_8UC3, cv::Scalar::all(10)), cv::Mat(40, 80, CV_8UC3, cv::Scalar::all(100)),
                               cv::Mat(40, 80, CV_8UC3, cv::Scalar::all(200))};
    const cv::Mat hard = ComposeSharpestPixels(three, {m0, m1, m2});
    EXPECT_EQ(hard.at<cv::Vec3b>(20, 2)[0], 10);
    EXPECT_EQ(hard.at<cv::Vec3b>(20, 40)[0], 100);
    EXPECT_EQ(hard.at<cv::Vec3b>(20, 78)[0], 200);

    ProgressRecorder rec;
    LayerMergeProgress progress = rec.Record();
    EXPECT_TRUE(FocusBlendLayerImages({ToDIB(Scene(80, 60)), ToDIB(Scene(80, 61))}, progress).IsEmpty());
    EXPECT_TRUE(rec.reports.empty());
    ProgressRecorder stop;
    stop.cancelAtStep = 2;
    LayerMergeProgress p2 = stop.Record();
    EXPECT_TRUE(FocusBlendLayerImages({ToDIB(img), ToDIB(img)}, p2).IsEmpty());
    EXPECT_EQ(stop.steps, (std::vector<int>{1, 2}));
    CDIBPtr deep = FocusBlendLayerImages({ToDIB(img, CV_16UC4), ToDIB(img, CV_16UC4)}, progress);
    ASSERT_EQ(deep->GetBitCount(), 64);
    EXPECT_EQ(ft::Get(deep, 7, 7, 1) % 256, 0u);
    EXPECT_EQ(ft::Get(deep, 7, 7, 3), 65280u);
}

// ---- HDR merge ----

// Three exposures of one scene of known radiance: a ramp from very dark to
// very bright with steps, as a camera with a gamma response records it.
std::vector<CDIBPtr> Exposures(const std::vector<float>& times, cv::Mat* radianceOut, int type = CV_8UC3) {
    const int w = 240, h = 60;
    cv::Mat radiance(h, w, CV_32F);
    for (int x = 0; x < w; ++x)
        radiance.col(x).setTo(std::pow(2.0, (x / 20) - 6.0) * (1.0 + 0.02 * (x % 20)));  // 12 steps, 2^-6 .. 2^5
    cv::Mat texture = Scene(w, h, 5);
    std::vector<CDIBPtr> out;
    for (float t : times) {
        cv::Mat img(h, w, CV_8UC3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const cv::Vec3b tx = texture.at<cv::Vec3b>(y, x);
                for (int c = 0; c < 3; ++c) {
                    const double e = radiance.at<float>(y, x) * t * (0.8 + 0.4 * tx[c] / 255.0);
                    img.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<uchar>(255.0 * std::pow(std::min(e, 1.0), 1 / 2.2));
                }
            }
        out.push_back(ToDIB(img, type));
    }
    if (radianceOut) *radianceOut = radiance;
    return out;
}

TEST(HDRMerge, ThreeExposuresKeepDetailInShadowsAndHighlights) {
    const std::vector<float> times{0.0625f, 1.0f, 16.0f};
    const auto images = Exposures(times, nullptr);
    ProgressRecorder rec;
    LayerMergeProgress progress = rec.Record();
    CDIBPtr out = HDRBlendLayerImages(images, times, progress);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(rec.reports, (std::vector<std::pair<int, int>>{{0, 5}}));
    EXPECT_EQ(rec.steps, (std::vector<int>{1, 2, 3, 4}));
    // Mean grey of each radiance step: it rises with the radiance all the
    // way, where the middle exposure alone is black below and white above.
    cv::Mat grey, middle;
    cv::cvtColor(DIBToMat(out), grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(DIBToMat(images[1]), middle, cv::COLOR_BGR2GRAY);
    std::vector<double> steps, plain;
    for (int s = 0; s < 12; ++s) {
        steps.push_back(cv::mean(grey(cv::Rect(s * 20 + 4, 0, 12, 60)))[0]);
        plain.push_back(cv::mean(middle(cv::Rect(s * 20 + 4, 0, 12, 60)))[0]);
    }
    for (int s = 1; s < 12; ++s) EXPECT_GT(steps[s], steps[s - 1] + 2.0) << s;
    EXPECT_GT(plain[11] - plain[9], -1.0);
    EXPECT_LT(plain[11] - plain[9], 1.0);  // the middle exposure is clipped there
    // The same picture without progress and without alignment.
    EXPECT_TRUE(ft::SamePixels(HDRMergeAlignedImages(images, times, false), out));
}

TEST(HDRMerge, RefusalsHighlightsDepthsAndCancel) {
    const std::vector<float> times{0.25f, 1.0f};
    ProgressRecorder rec;
    LayerMergeProgress progress = rec.Record();
    auto two = Exposures(times, nullptr);
    EXPECT_TRUE(HDRBlendLayerImages(two, {0.25f, 1.0f, 4.0f}, progress).IsEmpty());
    EXPECT_TRUE(HDRBlendLayerImages({two[0], ft::MakeConst(10, 10, 24, 5)}, times, progress).IsEmpty());
    EXPECT_TRUE(HDRBlendLayerImages({}, {}, progress).IsEmpty());
    EXPECT_TRUE(rec.reports.empty());
    // Blown out in both: white after smoothing.
    cv::Mat bright(80, 80, CV_8UC3, cv::Scalar::all(100));
    bright(cv::Rect(0, 0, 80, 80)).setTo(cv::Scalar::all(253));
    std::vector<cv::Mat> both{bright, bright};
    const cv::Mat mask = ComputeHighlightMask(both);
    EXPECT_DOUBLE_EQ(mask.at<double>(40, 40), 1.0);
    cv::Mat once = bright.clone();
    once.setTo(cv::Scalar::all(100));
    EXPECT_DOUBLE_EQ(ComputeHighlightMask({bright, once}).at<double>(40, 40), 0.0);
    // 32-bit layers: a 32-bit picture with alpha 255; 64-bit: multiples of 256.
    auto four = Exposures(times, nullptr, CV_8UC4);
    CDIBPtr out = HDRBlendLayerImages(four, times, progress);
    ASSERT_EQ(out->GetBitCount(), 32);
    EXPECT_EQ(ft::Get(out, 5, 5, 3), 255u);
    auto deep = Exposures(times, nullptr, CV_16UC4);
    out = HDRBlendLayerImages(deep, times, progress);
    ASSERT_EQ(out->GetBitCount(), 64);
    EXPECT_EQ(ft::Get(out, 100, 30, 0) % 256, 0u);
    // Cancel from the Report handler: nothing, before any OpenCV stage.
    ProgressRecorder stop;
    stop.cancelAtReport = true;
    LayerMergeProgress p2 = stop.Record();
    EXPECT_TRUE(HDRBlendLayerImages(two, times, p2).IsEmpty());
    EXPECT_TRUE(stop.steps.empty());
}

}  // namespace
