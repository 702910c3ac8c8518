#include "common/pimage/gpu/gpu_layer_compositing.h"
#include "platform/gfx/tests/test_util.h"

#include <gtest/gtest.h>

namespace pgpu {
namespace {

using namespace gfx;

struct Fixture : ::testing::Test {
    void SetUp() override {
        InitDirect2DManager();
        w = GetDirect2DManager()->CreateDirect2DDeviceContext(false);
        dc = w->GetDeviceContext();
    }
    BitmapPtr Bgra(uint32_t width, uint32_t height, std::array<uint8_t, 4> bgra) {
        std::vector<uint8_t> px(size_t(width) * height * 4);
        for (size_t i = 0; i < px.size(); i += 4) std::copy(bgra.begin(), bgra.end(), px.begin() + long(i));
        return dc->CreateBitmap({width, height}, px.data(), width * 4, BitmapProperties{});
    }
    BitmapPtr Mask(uint32_t width, uint32_t height, std::function<uint8_t(uint32_t, uint32_t)> f) {
        std::vector<uint8_t> px(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) px[y * width + x] = f(x, y);
        BitmapProperties props;
        props.pixelFormat = {DxgiFormat::A8_UNorm, AlphaMode::Premultiplied};
        return dc->CreateBitmap({width, height}, px.data(), width, props);
    }
    static std::array<uint8_t, 4> At(const BitmapPtr& b, uint32_t x, uint32_t y) {
        const uint8_t* p = b->Data() + y * b->Stride() + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    Direct2DContextPtr w;
    DeviceContextPtr dc;
};

using LayerCompositing = Fixture;

TEST_F(LayerCompositing, NormalLayerIsSourceOverWithOpacity) {
    D2DLayerCompositeParams p;
    p.wrapper = w;
    p.base = Bgra(8, 4, {255, 0, 0, 255});   // blue
    p.layer = Bgra(8, 4, {0, 0, 255, 255});  // red
    p.layerPremultiplied = p.basePremultiplied = 1;
    p.layerSize = p.layerBitmapSize = {8, 4};
    p.opacity = 0.5f;
    w->BeginDraw();
    auto out = CompositeLayerD2D(p);
    ASSERT_EQ(w->EndDraw(), S_OK);
    ASSERT_TRUE(out);
    // The layer is drawn at half opacity into an 8-bit bitmap first (alpha 128).
    EXPECT_EQ(At(out, 3, 2), (std::array<uint8_t, 4>{127, 0, 128, 255}));
    // Multiply (program mode 2) goes through the blend effect.
    p.blendMode = 2;
    p.opacity = 1;
    w->BeginDraw();
    out = CompositeLayerD2D(p);
    w->EndDraw();
    EXPECT_EQ(At(out, 3, 2), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    // Nothing to draw: no result.
    p.layer = nullptr;
    EXPECT_FALSE(CompositeLayerD2D(p));
}

TEST_F(LayerCompositing, MaskAndTransform) {
    D2DLayerCompositeParams p;
    p.wrapper = w;
    p.base = Bgra(8, 4, {0, 0, 0, 255});
    p.layer = Bgra(8, 4, {255, 255, 255, 255});
    p.layerPremultiplied = p.basePremultiplied = 1;
    p.layerSize = p.layerBitmapSize = {8, 4};
    p.mask = Mask(8, 4, [](uint32_t x, uint32_t) { return x < 4 ? 255 : 0; });
    w->BeginDraw();
    auto out = CompositeLayerD2D(p);
    w->EndDraw();
    EXPECT_EQ(At(out, 1, 1)[0], 255);
    EXPECT_EQ(At(out, 6, 1)[0], 0);
    // Moved two pixels right, mask and all.
    p.transform = Matrix3x2F::Translation(2, 0);
    w->BeginDraw();
    out = CompositeLayerD2D(p);
    w->EndDraw();
    EXPECT_EQ(At(out, 1, 1)[0], 0);
    EXPECT_EQ(At(out, 5, 1)[0], 255);
    EXPECT_EQ(At(out, 6, 1)[0], 0);
}

TEST_F(LayerCompositing, AdjustmentChainAndCropHandsIntermediateBack) {
    D2DLayerCompositeParams p;
    p.wrapper = w;
    p.base = Bgra(8, 4, {40, 80, 120, 255});
    p.basePremultiplied = 1;
    auto inv = CreateBuiltinEffect(CLSID_TableTransfer);
    const float table[2] = {1, 0};
    for (uint32_t i : {TRANSFER_PROP_RED_TABLE, TRANSFER_PROP_GREEN_TABLE, TRANSFER_PROP_BLUE_TABLE})
        inv->SetValue(i, PropertyType::Blob, table, sizeof table);
    p.effects = std::make_shared<std::vector<D2DEffectNode>>(std::vector<D2DEffectNode>{{inv, 0}});
    p.reuse = 1;
    p.hasOutputRect = 1;
    p.outputRect = {0, 0, 8, 4};
    p.cropToOutputRect = 1;
    w->BeginDraw();
    auto out = CompositeLayerD2D(p);
    ASSERT_TRUE(out);
    EXPECT_EQ(w->ReturnedCount(), 2u);  // the pooled layer drawing and its cropped copy
    w->EndDraw();
    EXPECT_EQ(At(out, 2, 2), (std::array<uint8_t, 4>{215, 175, 135, 255}));
}

TEST_F(LayerCompositing, MaskedImagesAndMasks) {
    auto image = Bgra(4, 4, {200, 200, 200, 255});
    // A mask twice as wide: the image is not scaled, the mask is stretched.
    auto wide = Mask(8, 8, [](uint32_t x, uint32_t) { return x < 4 ? 255 : 0; });
    w->BeginDraw();
    auto out = RenderMaskedImageD2D(image, w, wide, {4, 4}, 1.0f, nullptr, true, 0);
    w->EndDraw();
    ASSERT_TRUE(out);
    EXPECT_EQ(At(out, 0, 0)[0], 200);
    EXPECT_EQ(At(out, 3, 0)[3], 0);
    // Without a mask: a plain fill at the opacity.
    w->BeginDraw();
    out = RenderMaskedImageD2D(image, w, nullptr, {4, 4}, 0.5f, nullptr, true, 0);
    w->EndDraw();
    EXPECT_EQ(At(out, 2, 2), (std::array<uint8_t, 4>{100, 100, 100, 128}));

    // Blur 0 without flip: the source itself; a flip turns the rows over.
    auto rows = Mask(2, 3, [](uint32_t, uint32_t y) { return uint8_t(y * 100); });
    EXPECT_EQ(CreateBlurredMaskBitmap(rows, w, 0, false), rows);
    w->BeginDraw();
    auto flipped = CreateBlurredMaskBitmap(rows, w, 0, true);
    w->EndDraw();
    ASSERT_TRUE(flipped);
    EXPECT_EQ(flipped->GetPixelFormat().format, DxgiFormat::A8_UNorm);
    EXPECT_EQ(flipped->Data()[0], 200);
    EXPECT_EQ(flipped->Data()[2 * flipped->Stride()], 0);

    // Blend of two images, mode 0: source-over.
    w->BeginDraw();
    auto blended = BlendD2DImages(Bgra(2, 2, {0, 0, 255, 255}), Bgra(2, 2, {255, 0, 0, 128}), w, 0, {2, 2},
                                  DxgiFormat::B8G8R8A8_UNorm);
    w->EndDraw();
    EXPECT_EQ(At(blended, 1, 1), (std::array<uint8_t, 4>{255, 0, 127, 255}));
}

}  // namespace
}  // namespace pgpu
