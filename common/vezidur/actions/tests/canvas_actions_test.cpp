// Crop, resize and canvas-size actions: recorded values mapped onto the
// image in hand, the elements, and the runs of the filters they wrap.
#include <gtest/gtest.h>

#include "common/vezidur/actions/canvas_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

using qel::CXMLNode;

using at::ReadsFromText;
using at::Replaced;
using at::Written;

CCropActionParams Recorded(RECT crop, RECT full) {
    CCropActionParams p;
    p.Crop = crop;
    p.Full = full;
    return p;
}

TEST(CropAction, RectangleMappedOntoTheImageInHand) {
    StepImageScaling half;
    half.Scaled = 1;
    half.ScaleX = half.ScaleY = 0.5;
    struct Case {
        RECT crop, full;
        sys::SIZE image;
        const StepImageScaling* scaling;
        RECT expected;
    } cases[] = {
        // Moved to the proportional centre, its size kept, shifted back in.
        {{100, 100, 500, 400}, {0, 0, 1000, 800}, {500, 400}, nullptr, {0, 0, 400, 300}},
        {{100, 100, 500, 400}, {0, 0, 1000, 800}, {500, 400}, &half, {50, 50, 250, 200}},
        {{100, 100, 500, 400}, {0, 0, 1000, 800}, {1000, 800}, nullptr, {100, 100, 500, 400}},
        // Larger than the image: clipped to it.
        {{0, 0, 900, 700}, {0, 0, 1000, 800}, {300, 200}, nullptr, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image.cx);
        CCropActionParams out;
        ASSERT_TRUE(MapCropRect(Recorded(c.crop, c.full), c.image, c.scaling, out));
        EXPECT_EQ(out.Crop.left, c.expected.left);
        EXPECT_EQ(out.Crop.top, c.expected.top);
        EXPECT_EQ(out.Crop.right, c.expected.right);
        EXPECT_EQ(out.Crop.bottom, c.expected.bottom);
        EXPECT_EQ(out.Full.right, c.full.right);
    }
    CCropActionParams out;
    EXPECT_FALSE(MapCropRect(Recorded({0, 0, 1, 1}, {0, 0, 2, 2}), {0, 5}, nullptr, out));
    // A recorded whole image without size maps nothing (and never divides by 0).
    EXPECT_FALSE(MapCropRect(Recorded({0, 0, 1, 1}, {0, 0, 0, 0}), {10, 10}, nullptr, out));
}

TEST(CropAction, ElementAndRun) {
    const CCropActionParams p = Recorded({4, 3, 20, 15}, {0, 0, 40, 30});
    CCropAction written(&p);
    const std::string text = Written(written);
    CCropAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    EXPECT_TRUE(read.GetParams().Equals(p));
    CCropAction failed;
    EXPECT_FALSE(ReadsFromText(Replaced(text, "<Full><Left>0</Left>", "<Full>"), failed));
    // On a picture of half the size the crop keeps its size around the
    // proportional centre.
    for (int bpp : {24, 32, 64}) {
        const CDIBPtr source = at::Pattern(20, 15, bpp);
        CCropParams c(RECT{0, 0, 16, 12});
        const CDIBPtr direct = CCrop().Apply(source, c);
        ASSERT_FALSE(direct.IsEmpty());
        EXPECT_TRUE(at::SameBytes(read.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), direct)) << bpp;
    }
}

TEST(ResizeAction, SizesByMode) {
    const sys::SIZE big{100000, 100000};
    auto sized = [&](sys::SIZE image, auto set) {
        CResizeParams p;
        set(p);
        sys::SIZE s{0, 0};
        EXPECT_TRUE(ComputeResizedSize(image, big, p, s));
        return s;
    };
    EXPECT_EQ(sized({200, 100}, [](CResizeParams& p) { p.Mode = 1, p.PercentWidth = p.PercentHeight = 1; }).cx, 3);
    const sys::SIZE print = sized({600, 400}, [](CResizeParams& p) {
        p.Mode = 2, p.ActualWidth = 4, p.ActualHeight = 2, p.UnitRatio = 1, p.Resolution = 300;
    });
    EXPECT_EQ(print.cx, 1200);
    EXPECT_EQ(print.cy, 600);
    const sys::SIZE pixels = sized({600, 400}, [](CResizeParams& p) { p.PixelWidth = 301, p.PixelHeight = 0; });
    EXPECT_EQ(pixels.cx, 301);
    EXPECT_EQ(pixels.cy, 3);
    // Within the maximum.
    CResizeParams p;
    p.Mode = 1, p.PercentWidth = p.PercentHeight = 1000;
    sys::SIZE s{0, 0};
    ASSERT_TRUE(ComputeResizedSize({600, 400}, {5000, 5000}, p, s));
    EXPECT_EQ(s.cx, 5000);
    p.Mode = 3;
    s = {7, 7};
    EXPECT_FALSE(ComputeResizedSize({600, 400}, big, p, s));
    EXPECT_EQ(s.cx, 7);
    const sys::SIZE max = GetMaxResizeSize(24, 100, 100);
    EXPECT_GE(max.cx, 5000);
}

TEST(ResizeAction, ElementAndRun) {
    CResizeParams p;
    p.Mode = 1;
    p.PercentWidth = 50;
    p.PercentHeight = 75;
    p.Filter = 6;
    p.Sharpen = 2;
    CResizeAction written(&p);
    CResizeAction read;
    ASSERT_TRUE(ReadsFromText(Written(written), read));
    CResizeParams got = read.GetParams();
    static_cast<CFilterParams&>(got) = p;
    EXPECT_TRUE(got.Equals(p));
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr source = at::Pattern(40, 24, bpp);
        CResampleParams r(20, 18, 6);
        r.Sharpen = 1.0f;
        r.SharpenInt = 1;
        EXPECT_EQ(read.ResampleParams(source).Width, 20);
        const CDIBPtr direct = CResample().Apply(source, r);
        ASSERT_FALSE(direct.IsEmpty());
        EXPECT_TRUE(at::SameBytes(read.ApplyToImage(source, nullptr, nullptr, nullptr, nullptr), direct));
    }
}

CResizeCanvasParams Canvas() {
    CResizeCanvasParams p;
    p.FilteredImageSize = {30, 20};
    p.Background = 0x0000FF;
    p.Alpha = 200;
    p.LeftMargin = 4;
    p.BottomMargin = 3;
    return p;
}

TEST(ResizeCanvasAction, ElementScalingAndFill) {
    const CResizeCanvasParams canvas = Canvas();
    CResizeCanvasAction written(&canvas);
    const std::string text = Written(written);
    CResizeCanvasAction read;
    ASSERT_TRUE(ReadsFromText(text, read));
    CResizeCanvasParams got = read.GetParams();
    static_cast<CFilterParams&>(got) = canvas;
    EXPECT_TRUE(got.Equals(canvas));
    CResizeCanvasAction failed;
    EXPECT_FALSE(ReadsFromText(Replaced(text, "<Alpha>200</Alpha>", "<Alpha>70000</Alpha>"), failed));

    const CDIBPtr source = at::Pattern(10, 8, 32);
    StepImageScaling doubled;
    doubled.Scaled = 1;
    doubled.UnscaledSize = {5, 4};
    CResizeCanvasParams p;
    ASSERT_TRUE(read.RunParams(source, &doubled, p));
    EXPECT_EQ(p.FilteredImageSize.cx, 60);
    EXPECT_EQ(p.LeftMargin, 8);
    EXPECT_EQ(p.SourceSize.cx, 10);
    doubled.UnscaledSize = {0, 0};
    EXPECT_FALSE(read.RunParams(source, &doubled, p));
    auto context = std::make_shared<StepImageScaling>(doubled);
    EXPECT_TRUE(read.ApplyToImage(source, nullptr, nullptr, nullptr, context).IsEmpty());

    StepImageScaling layer;
    EXPECT_EQ(CResizeCanvasAction::FillMode(nullptr), 0);
    EXPECT_EQ(CResizeCanvasAction::FillMode(&layer), 0);
    layer.ActiveLayer = false;
    EXPECT_EQ(CResizeCanvasAction::FillMode(&layer), 3);
    layer.LayerChannel = 1;
    EXPECT_EQ(CResizeCanvasAction::FillMode(&layer), 1);
}

TEST(ResizeCanvasAction, RunsTheCanvasFilterWithItsFill) {
    const CResizeCanvasParams canvas = Canvas();
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBPtr source = at::Pattern(10, 8, bpp);
        for (bool active : {true, false}) {
            auto context = std::make_shared<StepImageScaling>();
            context->ActiveLayer = active;
            CResizeCanvasAction action(&canvas);
            CResizeCanvasParams p = canvas;
            p.SourceSize = {10, 8};
            CExpandImage filter;
            filter.BackgroundMode = active ? 0 : 3;
            filter.SetCaching(0);
            const CDIBPtr direct = filter.Apply(source, p);
            ASSERT_FALSE(direct.IsEmpty());
            EXPECT_EQ(direct->GetWidth(), 30);
            EXPECT_TRUE(at::SameBytes(action.ApplyToImage(source, nullptr, nullptr, nullptr, context), direct));
        }
    }
}

}  // namespace
