#include "platform/gfx/draw/canvas.h"

#include <gtest/gtest.h>

namespace gfx::draw {
namespace {

struct CanvasTest : ::testing::Test {
    void SetUp() override {
        target = Bitmap::Create({20, 10}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied});
        canvas = Canvas::Create(target);
        ASSERT_TRUE(canvas);
    }
    std::array<int, 4> At(int x, int y) const {
        const uint8_t* p = target->Data() + y * target->Stride() + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    BitmapPtr target;
    std::unique_ptr<Canvas> canvas;
};

TEST_F(CanvasTest, FillsStrokesAndClips) {
    canvas->Clear({0, 0, 0, 0});
    canvas->FillRectangle({2, 2, 6, 6}, Brush::Solid({1, 0, 0, 1}));
    EXPECT_EQ(At(3, 3), (std::array<int, 4>{0, 0, 255, 255}));  // red in BGRA
    EXPECT_EQ(At(6, 3)[3], 0);
    // Half-transparent blue over it: premultiplied source-over.
    Brush blue = Brush::Solid({0, 0, 1, 1});
    blue.opacity = 0.5f;
    canvas->FillRectangle({2, 2, 4, 4}, blue);
    const auto p = At(2, 2);
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_NEAR(p[2], 127, 1);
    EXPECT_EQ(p[3], 255);
    // A 2-pixel line along y = 8 covers rows 7 and 8 exactly.
    canvas->DrawLine({0, 8}, {20, 8}, Brush::Solid({0, 1, 0, 1}), 2);
    EXPECT_EQ(At(10, 7)[1], 255);
    EXPECT_EQ(At(10, 8)[1], 255);
    EXPECT_EQ(At(10, 6)[3], 0);
    // Nothing outside a clip.
    canvas->PushClip({10, 0, 12, 10});
    canvas->FillRectangle({0, 0, 20, 6}, Brush::Solid({1, 1, 1, 1}));
    canvas->PopClip();
    EXPECT_EQ(At(11, 0)[3], 255);
    EXPECT_EQ(At(12, 0)[3], 0);
}

TEST(CanvasCoverage, ShapesOnAnAlphaOnlyBitmapLandAsTheBrushAlpha) {
    BitmapPtr mask = Bitmap::Create({12, 8}, {DxgiFormat::A8_UNorm, AlphaMode::Premultiplied});
    auto canvas = Canvas::Create(mask);
    ASSERT_TRUE(canvas);
    canvas->SetAntialias(false);
    canvas->FillRectangle({2, 1, 5, 4}, Brush::Solid({1, 1, 1, 1}));
    canvas->FillEllipse({9, 4}, 2, 2, Brush::Solid({1, 1, 1, 0.5f}));
    canvas->Flush();
    auto at = [&](int x, int y) { return int(mask->Data()[y * mask->Stride() + x]); };
    EXPECT_EQ(at(3, 2), 255);
    EXPECT_EQ(at(5, 2), 0);  // right edge exclusive
    EXPECT_EQ(at(9, 4), 128);
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_FALSE(Canvas::Create(Bitmap::Create({4, 4}, {DxgiFormat::R16G16B16A16_UNorm, AlphaMode::Premultiplied})));
}

TEST_F(CanvasTest, GradientsAndPaths) {
    canvas->SetAntialias(false);
    canvas->FillRectangle({0, 0, 20, 10},
                          Brush::Linear({0, 0}, {20, 0}, {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}}));
    EXPECT_LT(At(0, 5)[0], 10);
    EXPECT_NEAR(At(10, 5)[0], 134, 3);  // sampled at x = 10.5
    EXPECT_GT(At(19, 5)[0], 245);
    // A triangle under a transform moving it 10 right.
    Path tri;
    tri.MoveTo({0, 0});
    tri.LineTo({8, 0});
    tri.LineTo({0, 8});
    tri.Close();
    canvas->Clear({0, 0, 0, 0});
    canvas->SetTransform(Matrix3x2F::Translation(10, 0));
    canvas->FillPath(tri, Brush::Solid({1, 1, 1, 1}));
    EXPECT_EQ(At(11, 1)[3], 255);
    EXPECT_EQ(At(1, 1)[3], 0);
    EXPECT_EQ(At(17, 7)[3], 0);  // beyond the hypotenuse
    // Radial: the centre takes the first stop.
    canvas->SetTransform({});
    canvas->FillEllipse({5, 5}, 4, 4, Brush::Radial({5, 5}, 4, 4, {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}));
    EXPECT_GT(At(5, 5)[2], 200);
}

}  // namespace
}  // namespace gfx::draw
