// Perspective correction and free-angle rotation actions, and the rotation
// geometry they share with the rotate dialog.
#include <gtest/gtest.h>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/filters/transform/free_angle_rotate.h"
#include "common/vezidur/actions/geometry_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

using at::ReadsFromText;
using at::Replaced;
using at::Written;

TEST(RotationGeometry, AngleHelpers) {
    EXPECT_DOUBLE_EQ(NormalizeRotationAngle(10), 350);
    EXPECT_DOUBLE_EQ(NormalizeRotationAngle(-30), 30);
    EXPECT_DOUBLE_EQ(NormalizeRotationAngle(360), 0);
    EXPECT_FLOAT_EQ(AddQuarterTurns(1, 10), 100);
    EXPECT_FLOAT_EQ(AddQuarterTurns(-1, 10), 280);
    const std::pair<double, int> quarters[] = {{45, 0}, {46, 1}, {135, 2}, {225, 2}, {226, 3}, {315, 0}, {-80, 3}};
    for (const auto& [x, q] : quarters) EXPECT_EQ(GetQuarterTurns(x), q) << x;
    EXPECT_FLOAT_EQ(GetResidualAngle(100), 10);
    EXPECT_FLOAT_EQ(GetResidualAngle(350), -10);
    EXPECT_FLOAT_EQ(GetResidualAngle(200), 20);
    EXPECT_TRUE(IsRightAngle(270.005));
    EXPECT_FALSE(IsRightAngle(269.995));
    EXPECT_TRUE(IsRightAngle(-180));
    EXPECT_DOUBLE_EQ(RoundToDecimals(1.2345, 2), 1.23);
    EXPECT_DOUBLE_EQ(RoundToDecimals(1.25, 1), 1.3);
}

TEST(RotationGeometry, SizesAndCrops) {
    sys::SIZE size{};
    RECT crop{0, 0, 0, 0};
    ComputeRotatedSizeAndCrop(true, {40, 30}, size, crop, 270);  // a quarter turn
    EXPECT_EQ(size.cx, 30);
    EXPECT_EQ(size.cy, 40);
    EXPECT_EQ(crop.right, 0);

    ComputeRotatedSizeAndCrop(false, {40, 30}, size, crop, 350);
    const sys::SIZE bounding = CFreeAngleRotate::RotatedSize(40, 30, 10);
    EXPECT_EQ(size.cx, bounding.cx);
    EXPECT_EQ(crop.right, 0);

    ComputeRotatedSizeAndCrop(true, {400, 300}, size, crop, 350);
    EXPECT_GT(crop.right - crop.left, 2);
    EXPECT_GT(crop.left, 0);
    EXPECT_LE(crop.right, CFreeAngleRotate::RotatedSize(400, 300, 10).cx);
    EXPECT_EQ(size.cx, crop.right - crop.left);
    EXPECT_EQ(size.cy, crop.bottom - crop.top);
    EXPECT_LT(size.cx, 400);

    // Too small a picture has no crop worth keeping: the canvas stays.
    RECT none{0, 0, 0, 0};
    ComputeRotatedSizeAndCrop(true, {3, 3}, size, none, 320);
    EXPECT_EQ(none.right, 0);
    const sys::SIZE small = CFreeAngleRotate::RotatedSize(3, 3, 40);
    EXPECT_EQ(size.cx, small.cx);
}

TEST(RotateAngleAction, RoundTripAndResetOnFailure) {
    const RotateAngleSettings s{0x102030, 12.5, 1, 0};
    CRotateAngleAction written(s);
    const std::string text = Written(written);
    CRotateAngleAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    EXPECT_EQ(read.GetSettings(), s);
    EXPECT_FALSE(read.UsesTransparentBackground());
    for (const std::string& bad : {Replaced(text, "<AutoCrop>1</AutoCrop>", "<AutoCrop>2</AutoCrop>"),
                                   Replaced(text, "<Angle>12.500000000000</Angle>", "<Angle>nan</Angle>"),
                                   Replaced(text, "<Color>1056816</Color>", "<Color>-1</Color>")}) {
        CRotateAngleAction failed(s);
        EXPECT_FALSE(ReadsFromText(bad, failed));
        EXPECT_EQ(failed.GetSettings(), RotateAngleSettings{});
    }
}

CDIBPtr FreeRotate(const CDIBPtr& source, double angle, int smoothing, int color = 0, int transparent = 1) {
    CFreeAngleRotateParams p;
    p.Angle = angle;
    p.Interpolation = 2;
    p.Background = static_cast<std::uint32_t>(color);
    p.Smoothing = smoothing;
    p.TransparentBackground = transparent;
    return CFreeAngleRotate().Apply(source, p);
}

TEST(RotateAngleAction, RightAnglesTurnLosslessly) {
    const CDIBPtr source = at::Pattern(20, 12, 24);
    const std::pair<double, int> cases[] = {{90, 90}, {89.995, 90}, {180, 180}, {0, 0}, {270, 270}};
    for (const auto& [angle, quarter] : cases) {
        SCOPED_TRACE(angle);
        CRotateAngleAction action({0, angle, 0, 1});
        const CDIBPtr direct = RotateDIB90(source, quarter);
        ASSERT_FALSE(direct.IsEmpty());
        EXPECT_TRUE(at::SameBytes(action.RunFilter(source), direct));
    }
    // Just past a right angle: the free rotation, edges smoothed.
    CRotateAngleAction near({0, 90.005, 0, 1});
    EXPECT_TRUE(at::SameBytes(near.RunFilter(source), FreeRotate(source, 90.005, 1)));
}

TEST(RotateAngleAction, TiltedAutoCropTurnsAQuarterFirst) {
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr source = at::Pattern(60, 40, bpp);
        CRotateAngleAction plain({0x0000FF, 100, 0, 0});
        EXPECT_TRUE(at::SameBytes(plain.RunFilter(source), FreeRotate(source, 100, 1, 0x0000FF, 0)));

        CRotateAngleAction cropped({0x0000FF, 100, 1, 0});
        sys::SIZE size{};
        RECT crop{0, 0, 0, 0};
        ComputeRotatedSizeAndCrop(true, {60, 40}, size, crop, 260);
        ASSERT_GT(crop.right, crop.left);
        const CDIBPtr turned = FreeRotate(RotateDIB90(source, -90), 190, 0, 0x0000FF, 0);
        CCropParams c(crop);
        const CDIBPtr direct = CCrop().Apply(turned, c);
        ASSERT_FALSE(direct.IsEmpty());
        const CDIBPtr viaAction = cropped.RunFilter(source);
        EXPECT_EQ(viaAction->GetWidth(), size.cx);
        EXPECT_TRUE(at::SameBytes(viaAction, direct));
    }
}

TEST(RotateAngleAction, PaletteImagesComeBackInTheirFormat) {
    const CDIBPtr palette = ConvertDIBToFormat(at::Pattern(16, 10, 24), kDIB_Pal8);
    ASSERT_FALSE(palette.IsEmpty());
    CRotateAngleAction action({0, 30, 0, 0});
    const CDIBPtr out = action.RunFilter(palette);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetPixelFormat(), kDIB_Pal8);
}

CPerspectiveCorrectionParams Quad() {
    CPerspectiveCorrectionParams p;
    p.PerspectiveQuadrilateral = {{4, 2}, {36, 5}, {38, 27}, {2, 29}};
    p.Rect = {0, 0, 40, 30};
    p.Color = 0x00FF00;
    p.AntialiasBorder = 1;
    p.quality = 1;
    p.UseRegions = 1;
    return p;
}

TEST(PerspectiveCorrectionAction, RoundTripAndTruncatedCorners) {
    const CPerspectiveCorrectionParams q = Quad();
    CPerspectiveCorrectionAction written(&q);
    EXPECT_EQ(written.GetParams().UseRegions, 0);
    std::string text = Written(written);
    CPerspectiveCorrectionAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    CPerspectiveCorrectionParams expected = q;
    expected.UseRegions = 0;
    CPerspectiveCorrectionParams got = read.GetParams();
    static_cast<CFilterParams&>(got) = expected;
    EXPECT_TRUE(got.Equals(expected));

    CPerspectiveCorrectionAction truncated;
    ASSERT_TRUE(ReadsFromText(Replaced(text, "<X>36</X>", "<X>12.7</X>"), truncated));
    EXPECT_EQ(truncated.GetParams().PerspectiveQuadrilateral[1].x, 12);

    // A failure keeps what was read before it; the common fields reset.
    CPerspectiveCorrectionAction failed;
    EXPECT_FALSE(ReadsFromText(Replaced(text, "<quality>1</quality>", "<quality>7</quality>"), failed));
    EXPECT_EQ(failed.GetParams().Color, 0x00FF00u);
    EXPECT_EQ(failed.GetParams().ProgressCallback, nullptr);
}

TEST(PerspectiveCorrectionAction, ApplyRunsTheWarp) {
    const CPerspectiveCorrectionParams q = Quad();
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr source = at::Pattern(40, 30, bpp);
        CPerspectiveCorrectionAction action(&q);
        CPerspectiveCorrectionParams p = q;
        p.UseRegions = 0;
        const CDIBPtr direct = CPerspectiveCorrection().Apply(source, p);
        ASSERT_FALSE(direct.IsEmpty());
        EXPECT_TRUE(at::SameBytes(action.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), direct));
    }
}

}  // namespace
