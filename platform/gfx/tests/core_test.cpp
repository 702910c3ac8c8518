#include "platform/gfx/core/image.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gfx {
namespace {

TEST(Matrix3x2, TransformInvertAndCompose) {
    const Matrix3x2F m = Matrix3x2F::Scale(2, 3) * Matrix3x2F::Translation(10, 20);
    const Point2F p = m.TransformPoint({1, 1});
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 23);
    Matrix3x2F inv = m;
    ASSERT_TRUE(inv.Invert());
    const Point2F q = inv.TransformPoint(p);
    EXPECT_NEAR(q.x, 1, 1e-6);
    EXPECT_NEAR(q.y, 1, 1e-6);
    Matrix3x2F singular{1, 2, 2, 4, 0, 0};
    EXPECT_FALSE(singular.Invert());
    // 90 degrees clockwise in a y-down space sends +x to +y.
    const Point2F r = Matrix3x2F::Rotation(90).TransformPoint({1, 0});
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
}

TEST(ImageView, RowOrderAndFormatsRoundTrip) {
    // A 2x2 bottom-up BGRA view: memory row 0 is the bottom image row.
    uint8_t px[2][8] = {{10, 20, 30, 255, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}};
    ImageView v{&px[0][0], 8, 2, 2, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied}, true};
    float row[8];
    LoadRow(v, 1, 0, 1, row);  // image row 1 = memory row 0
    EXPECT_FLOAT_EQ(row[0], 30 / 255.0f);
    EXPECT_FLOAT_EQ(row[2], 10 / 255.0f);
    EXPECT_FLOAT_EQ(row[3], 1.0f);
    LoadRow(v, 0, 0, 2, row);
    StoreRow(v, 0, 0, 2, row);
    EXPECT_EQ(px[1][0], 1);
    EXPECT_EQ(px[1][7], 8);

    // Ignored alpha reads opaque; alpha-only reads as black with alpha.
    v.format.alphaMode = AlphaMode::Ignore;
    LoadRow(v, 0, 0, 1, row);
    EXPECT_FLOAT_EQ(row[3], 1.0f);
    uint8_t a8[1] = {51};
    ImageView m{a8, 1, 1, 1, {DxgiFormat::A8_UNorm, AlphaMode::Premultiplied}, false};
    LoadRow(m, 0, 0, 1, row);
    EXPECT_FLOAT_EQ(row[0], 0);
    EXPECT_FLOAT_EQ(row[3], 0.2f);
}

TEST(ImageView, StoreRoundsAndLimits) {
    struct Case {
        float in;
        uint8_t out8;
        uint16_t out16;
    } cases[] = {{-0.5f, 0, 0}, {0.0f, 0, 0}, {0.5f, 128, 32768}, {1.0f, 255, 65535}, {2.0f, 255, 65535},
                 {NAN, 0, 0}};
    for (const auto& c : cases) {
        uint8_t b[4];
        uint16_t w[4];
        const float in[4] = {c.in, c.in, c.in, 1.0f};
        StoreRow({b, 4, 1, 1, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied}}, 0, 0, 1, in);
        StoreRow({reinterpret_cast<uint8_t*>(w), 8, 1, 1, {DxgiFormat::R16G16B16A16_UNorm, AlphaMode::Premultiplied}},
                 0, 0, 1, in);
        EXPECT_EQ(b[0], c.out8) << c.in;
        EXPECT_EQ(w[0], c.out16) << c.in;
    }
}

TEST(Bitmap, CreateCopyAndReject) {
    EXPECT_EQ(Bitmap::Create({0, 4}, {DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied}), nullptr);
    EXPECT_EQ(Bitmap::Create({4, 4}, {DxgiFormat::Unknown, AlphaMode::Premultiplied}), nullptr);
    auto b = Bitmap::Create({3, 2}, {DxgiFormat::A8_UNorm, AlphaMode::Premultiplied});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Stride() % 16, 0);
    const uint8_t src[2][3] = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(b->CopyFromMemory(nullptr, src, 3), S_OK);
    EXPECT_EQ(b->Data()[b->Stride() + 2], 6);
    const RectU tooBig{0, 0, 4, 2};
    EXPECT_EQ(b->CopyFromMemory(&tooBig, src, 3), E_INVALIDARG);
    EXPECT_EQ(b->CopyFromMemory(nullptr, src, 2), E_INVALIDARG);  // pitch shorter than a row
}

}  // namespace
}  // namespace gfx
