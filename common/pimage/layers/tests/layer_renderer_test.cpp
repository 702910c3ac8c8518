#include "common/pimage/layers/layer_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "common/pimage/layers/tests/layer_test_util.h"
#include "common/pimage/layers/tests/layer_test_fixtures.h"

namespace {

using namespace layer_test;

// A 32-bit picture whose pixels come from f(x, y) (top-down) as B, G, R, A.
CDIBPtr Picture(int w, int h, const std::function<std::array<int, 4>(int, int)>& f) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 32);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dib->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const auto c = f(x, y);
            for (int k = 0; k < 4; ++k) row[x * 4 + k] = static_cast<std::uint8_t>(c[k]);
        }
    }
    return dib;
}

CDIBPtr GreyMask(int w, int h, const std::function<int(int, int)>& f) {
    CDIBPtr dib = GetDIBFactory()->GetGrayDIB(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dib->GetScanLine(h - 1 - y)[x] = static_cast<std::uint8_t>(f(x, y));
    return dib;
}

class LayerRendererTest : public RendererTest {
protected:
    CEMLayerPtr Add(const CDIBPtr& image, int blend = 0, int opacity = 100) {
        auto layer = std::make_shared<CEMLayer>();
        layer->SetImage(image);
        layer->SetBlendMode(blend);
        layer->SetOpacity(opacity);
        doc->InsertLayer(layer, doc->GetLayerCount());
        return layer;
    }
    // Renders through the graphics path and checks it against the processor
    // composite, colour compared where the pixel is not transparent.
    void ExpectMatchesReference(int tolerance, const char* what) {
        CDIBPtr gpu = renderer.RenderCompositeDIB();
        CDIBPtr cpu = doc->RenderComposite();
        ASSERT_TRUE(gpu) << what;
        ASSERT_TRUE(cpu) << what;
        ASSERT_EQ(gpu->GetWidth(), cpu->GetWidth());
        ASSERT_EQ(gpu->GetHeight(), cpu->GetHeight());
        int bad = 0;
        for (int y = 0; y < cpu->GetHeight() && bad < 5; ++y)
            for (int x = 0; x < cpu->GetWidth() && bad < 5; ++x) {
                const int a = At(cpu, x, y, 3);
                for (int c = a ? 0 : 3; c < 4; ++c)
                    if (std::abs(At(gpu, x, y, c) - At(cpu, x, y, c)) > tolerance) {
                        ADD_FAILURE() << what << ": (" << x << "," << y << ") channel " << c << " gpu "
                                      << At(gpu, x, y, c) << " cpu " << At(cpu, x, y, c);
                        ++bad;
                    }
            }
    }
};

auto Gradient(int seed) {
    return [seed](int x, int y) -> std::array<int, 4> {
        return {(x * 37 + seed) % 256, (y * 53 + seed * 3) % 256, (x * y * 11 + seed) % 256, 255};
    };
}

TEST_F(LayerRendererTest, MatchesTheProcessorComposite) {
    struct Case {
        const char* name;
        std::function<void()> build;
        // The graphics path keeps layers premultiplied in 8 bits, so faint
        // layer pixels come back with a few levels of rounding.
        int tolerance = 3;
    } cases[] = {
        {"one opaque layer", [&] { Add(Picture(9, 7, Gradient(1))); }},
        {"multiply at 60% through a mask",
         [&] {
             Add(Picture(9, 7, Gradient(2)));
             auto top = Add(Picture(9, 7, Gradient(12)), 2, 60);
             top->SetMask(GreyMask(9, 7, [](int x, int) { return x < 4 ? 255 : 90; }));
         }},
        {"translucent pixels at 60% through a mask",
         [&] {
             Add(Picture(9, 7, Gradient(2)));
             auto top = Add(Picture(9, 7, [](int x, int y) { return std::array<int, 4>{200, 90, 30, 40 + x * 20 + y}; }),
                            0, 60);
             top->SetMask(GreyMask(9, 7, [](int x, int) { return x < 4 ? 255 : 90; }));
         },
         8},
        {"screen and difference",
         [&] {
             Add(Picture(9, 7, Gradient(3)));
             Add(Picture(9, 7, Gradient(7)), 1, 100);
             Add(Picture(9, 7, Gradient(11)), 6, 80);
         }},
        {"small layer moved by its transform",
         [&] {
             Add(Picture(9, 7, Gradient(4)));
             auto small = Add(Picture(3, 2, [](int x, int y) { return std::array<int, 4>{255, x * 100, y * 200, 255}; }));
             small->SetTransform(LayerMatrix{1, 0, 0, 1, 2, 1});
         }},
        {"hidden layer and switched-off mask",
         [&] {
             Add(Picture(9, 7, Gradient(5)));
             Add(Picture(9, 7, Gradient(6)))->SetVisible(false);
             auto masked = Add(Picture(9, 7, Gradient(8)), 0, 100);
             masked->SetMask(GreyMask(9, 7, [](int, int) { return 0; }));
             masked->SetMaskSwitch(0);
         }},
        {"invert adjustment through half a mask",
         [&] {
             Add(Picture(9, 7, Gradient(9)));
             auto adj = std::make_shared<CEMLayer>();
             adj->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
             adj->SetMask(GreyMask(9, 7, [](int, int y) { return y < 3 ? 255 : 0; }));
             doc->InsertLayer(adj, 1);
         }},
        {"posterize at 50% in screen mode",
         [&] {
             Add(Picture(9, 7, Gradient(10)));
             auto adj = std::make_shared<CEMLayer>();
             adj->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerPosterizeSettings>());
             adj->SetOpacity(50);
             adj->SetBlendMode(1);
             doc->InsertLayer(adj, 1);
         }},
        {"levels then curves then gradient map through a mask",
         [&] {
             Add(Picture(9, 7, Gradient(14)));
             auto levels = std::make_shared<CAdjustmentLayerLevelsSettings>();
             levels->Params = {{"BlackPointRGB", "40"}, {"WhitePointRGB", "210"}, {"GammaRed", "1.8"}};
             auto adj = std::make_shared<CEMLayer>();
             adj->SetAdjustmentSettings(levels);
             doc->InsertLayer(adj, 1);
             auto curves = std::make_shared<CAdjustmentLayerCurvesSettings>();
             curves->Tables[1] = {1.0f, 0.0f};
             auto adj2 = std::make_shared<CEMLayer>();
             adj2->SetAdjustmentSettings(curves);
             adj2->SetOpacity(70);
             doc->InsertLayer(adj2, 2);
             auto adj3 = std::make_shared<CEMLayer>();
             adj3->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerGradientMapSettings>());
             adj3->SetMask(GreyMask(9, 7, [](int x, int) { return x < 5 ? 255 : 0; }));
             doc->InsertLayer(adj3, 3);
         }},
        {"translucent pixels in multiply, screen and darken",
         [&] {
             Add(Picture(9, 7, Gradient(13)));
             auto translucent = [](int seed) {
                 return [seed](int x, int y) {
                     return std::array<int, 4>{(x * 29 + seed) % 256, (y * 41 + seed) % 256, 120, 30 + x * 20 + y * 3};
                 };
             };
             Add(Picture(9, 7, translucent(1)), 2, 100);
             Add(Picture(9, 7, translucent(2)), 1, 80);
             Add(Picture(9, 7, translucent(3)), 7, 100);
         },
         4},
        {"white balance, split tone and low light (curve and none)",
         [&] {
             auto adjust = [&](std::shared_ptr<CAdjustmentLayerSettings> settings, int opacity) {
                 auto adj = std::make_shared<CEMLayer>();
                 adj->SetAdjustmentSettings(std::move(settings));
                 adj->SetOpacity(opacity);
                 doc->InsertLayer(adj, doc->GetLayerCount());
             };
             Add(Picture(9, 7, Gradient(15)));
             auto wb = std::make_shared<CAdjustmentLayerWhiteBalanceSettings>();
             wb->Params = {{"TemperatureOffset", "-0.6"}, {"TintOffset", "0.3"}};
             adjust(wb, 100);
             auto split = std::make_shared<CAdjustmentLayerSplitToneSettings>();
             split->Params = {{"ShadowsHue", "200"}, {"ShadowsSaturation", "60"}, {"HighlightsHue", "40"},
                              {"HighlightsSaturation", "35"}, {"Balance", "-30"}};
             adjust(split, 100);
             auto night = std::make_shared<CAdjustmentLayerLowLightSettings>();
             for (int i = 0; i < 256; ++i) night->Curve[size_t(i)] = std::sqrt(i / 255.0f);
             adjust(night, 50);
             adjust(std::make_shared<CAdjustmentLayerLowLightSettings>(), 40);
         }},
        {"translucent multiply over a translucent layer",
         [&] {
             Add(Picture(9, 7, [](int x, int) { return std::array<int, 4>{40, 160, 220, 60 + x * 20}; }));
             Add(Picture(9, 7, [](int, int y) { return std::array<int, 4>{200, 90, 30, 70 + y * 25}; }), 2, 100);
         },
         4},
    };
    for (const auto& c : cases) {
        doc->RemoveAllLayers();
        c.build();
        ExpectMatchesReference(c.tolerance, c.name);
    }
}

TEST_F(LayerRendererTest, DetailAndLookAdjustmentsReachBothComposites) {
    // A flat grey picture under white balance and a blur: both composites
    // apply them alike, and so they do with a vignette on top; the pixels
    // show each rule.
    Add(Picture(9, 7, [](int, int) { return std::array<int, 4>{100, 100, 100, 255}; }));
    auto addAdjustment = [&](std::shared_ptr<CAdjustmentLayerSettings> s) {
        auto adj = std::make_shared<CEMLayer>();
        adj->SetAdjustmentSettings(std::move(s));
        doc->InsertLayer(adj, doc->GetLayerCount());
    };
    auto warm = std::make_shared<CAdjustmentLayerWhiteBalanceSettings>();
    warm->Params["TemperatureOffset"] = "0.5";
    addAdjustment(warm);
    addAdjustment(std::make_shared<CAdjustmentLayerBlurSettings>());
    ExpectMatchesReference(2, "white balance and blur");
    addAdjustment(std::make_shared<CAdjustmentLayerVignetteSettings>());
    ExpectMatchesReference(2, "white balance, blur and vignette");
    const CDIBPtr outs[] = {renderer.RenderCompositeDIB(), doc->RenderComposite()};
    for (const CDIBPtr& out : outs) {
        ASSERT_TRUE(out);
        // Red x 1.25 and blue x 0.75 of 100.
        EXPECT_GT(At(out, 4, 3, 2) - At(out, 4, 3, 0), 40) << "warmed by the white balance";
        EXPECT_EQ(At(out, 4, 3, 3), 255);
        EXPECT_LT(At(out, 0, 0, 2), At(out, 4, 3, 2)) << "corner darkened by the vignette";
    }
}

TEST_F(LayerRendererTest, ClippedLayerShowsOnlyWhereItsBaseCovers) {
    Add(Picture(8, 4, [](int, int) { return std::array<int, 4>{0, 0, 0, 255}; }));
    // Base: opaque on the left half only.
    Add(Picture(8, 4, [](int x, int) { return std::array<int, 4>{0, 255, 0, x < 4 ? 255 : 0}; }));
    Add(Picture(8, 4, [](int, int) { return std::array<int, 4>{0, 0, 255, 255}; }))->SetClipped(true);
    ExpectMatchesReference(2, "clipping group");
    CDIBPtr out = renderer.RenderCompositeDIB();
    ASSERT_TRUE(out);
    EXPECT_EQ(At(out, 1, 1, 2), 255) << "red over the base";
    EXPECT_EQ(At(out, 6, 1, 2), 0) << "black where the base is transparent";

    // A hidden clipped layer is skipped; a hidden base takes its group with it.
    doc->SetLayerVisible(2, false);
    EXPECT_EQ(At(renderer.RenderCompositeDIB(), 1, 1, 1), 255);
    doc->SetLayerVisible(2, true);
    doc->SetLayerVisible(1, false);
    EXPECT_EQ(At(renderer.RenderCompositeDIB(), 1, 1, 2), 0);
}

TEST_F(LayerRendererTest, UnmappedBlendModesDrawAsDarkenOrScreen) {
    auto render = [&](int mode) {
        doc->RemoveAllLayers();
        Add(Picture(4, 4, [](int, int) { return std::array<int, 4>{40, 160, 90, 255}; }));
        Add(Picture(4, 4, [](int, int) { return std::array<int, 4>{120, 60, 200, 255}; }), mode);
        return renderer.RenderCompositeDIB();
    };
    CDIBPtr darken = render(7), mode27 = render(27), screen = render(1), mode28 = render(28);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(At(mode27, 1, 1, c), At(darken, 1, 1, c));
        EXPECT_EQ(At(mode28, 1, 1, c), At(screen, 1, 1, c));
    }
}

TEST_F(LayerRendererTest, NoBaseLayerGivesATransparentPicture) {
    auto adj = std::make_shared<CEMLayer>();
    adj->SetImage(Picture(5, 5, Gradient(1)));
    adj->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
    doc->InsertLayer(adj, 0);
    doc->SetDocumentSize(5, 5);
    CDIBPtr out = renderer.RenderCompositeDIB();
    ASSERT_TRUE(out);
    EXPECT_EQ(At(out, 2, 2, 3), 0);
    CEMLayerRenderer none;
    EXPECT_FALSE(none.RenderCompositeDIB());
}

TEST_F(LayerRendererTest, LayerCacheResumesAboveTheStoredLayer) {
    auto bottom = Add(Picture(4, 4, [](int, int) { return std::array<int, 4>{10, 10, 10, 255}; }));
    Add(Picture(4, 4, [](int x, int) { return std::array<int, 4>{200, 200, 200, x < 2 ? 255 : 0}; }));
    Add(Picture(4, 4, [](int, int) { return std::array<int, 4>{0, 0, 0, 0}; }));
    doc->SelectLayerAt(2, 0);

    pgpu::Direct2DContextPtr ctx;
    gfx::DeviceContextPtr dc;
    ASSERT_TRUE(pgpu::GetOffscreenD2DContext(ctx, dc, false));
    const gfx::SizeU size{4, 4};
    const RECT rect{0, 0, 4, 4};
    auto render = [&] {
        ctx->BeginDraw();
        gfx::BitmapPtr b = renderer.RenderComposite(ctx, size, rect, true);
        EXPECT_GE(ctx->EndDraw(), 0);
        return ctx->GetDIBFromD2DBitmap(b, true);
    };
    render();
    auto cache = doc->GetLayerBlendingCache();
    EXPECT_EQ(cache->GetLayerIndex(), 1) << "stored after the layer below the active one";

    // Pixels changed behind the document's back are not seen: the cache serves.
    std::memset(bottom->GetImage()->GetScanLine(0), 255, 16);
    EXPECT_EQ(At(render(), 3, 3, 0), 10);
    // A property change above the stored layer keeps the cache...
    doc->SetLayerOpacity(2, 50);
    EXPECT_EQ(cache->GetLayerIndex(), 1);
    // ...one at or below it drops it, and the new pixels show.
    doc->SetLayerBlendMode(0, 0);
    EXPECT_EQ(cache->GetLayerIndex(), -1);
    EXPECT_EQ(At(render(), 3, 3, 0), 255);
}

TEST_F(LayerRendererTest, DocumentOperationsInvalidateTheCaches) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool layerCacheKept;
    } cases[] = {
        {"select", [&] { doc->SelectLayerAt(3, 0); }, true},
        {"rename", [&] { doc->SetLayerName("x", 0); }, true},
        {"opacity above", [&] { doc->SetLayerOpacity(3, 10); }, true},
        {"visible at", [&] { doc->SetLayerVisible(2, false); }, false},
        {"transform below", [&] { doc->SetLayerTransform(0, LayerMatrix{1, 0, 0, 1, 1, 0}); }, false},
        {"insert above", [&] { doc->InsertLayer(Solid(4, 4, 32, 1), 3); }, true},
        {"delete at", [&] { doc->DeleteLayer(2); }, false},
        {"move", [&] { doc->MoveLayer(3, 1); }, false},
        {"duplicate", [&] { doc->DuplicateLayer(1); }, false},
        {"merge down", [&] { doc->MergeDown(3, Solid(4, 4, 32, 1), {}); }, false},
        {"reset transforms", [&] { doc->ResetAllTransforms(); }, false},
    };
    pgpu::Direct2DContextPtr ctx;
    gfx::DeviceContextPtr dc;
    ASSERT_TRUE(pgpu::GetOffscreenD2DContext(ctx, dc, false));
    for (const auto& c : cases) {
        doc->RemoveAllLayers();
        for (int i = 0; i < 4; ++i) Add(Solid(4, 4, 32, 255));
        auto layers = doc->GetLayerBlendingCache(), composite = doc->GetCompositeBlendingCache();
        ctx->BeginDraw();
        gfx::BitmapPtr b =
            ctx->GetBlankD2DBitmap({4, 4}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::BITMAP_OPTIONS_TARGET, false);
        layers->Store(b, ctx, 2, RECT{0, 0, 4, 4}, {4, 4}, false);
        composite->Store(b, ctx, 3, RECT{0, 0, 4, 4}, {4, 4}, false);
        ctx->EndDraw();
        c.change();
        EXPECT_EQ(layers->GetLayerIndex() == 2, c.layerCacheKept) << c.name;
        const bool compositeKept = std::string(c.name) == "select" || std::string(c.name) == "rename";
        EXPECT_EQ(composite->GetLayerIndex() == 3, compositeKept) << c.name;
    }
}

class BlendingCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        pgpu::InitDirect2DManager();
        ASSERT_TRUE(pgpu::GetOffscreenD2DContext(ctx, dc, false));
    }
    void TearDown() override { DestroyDIBFactory(); }
    gfx::BitmapPtr Bitmap(std::uint32_t w, std::uint32_t h) {
        return ctx->GetBlankD2DBitmap({w, h}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::BITMAP_OPTIONS_TARGET, false);
    }
    pgpu::Direct2DContextPtr ctx;
    gfx::DeviceContextPtr dc;
};

TEST_F(BlendingCacheTest, HitsOnlyForTheSameContextRectangleAndSize) {
    CEMLayerBlendingCache cache;
    const RECT r{0, 0, 8, 8};
    EXPECT_EQ(cache.GetLayerIndex(), -1);
    EXPECT_FALSE(cache.Get(ctx, r, {8, 8}));

    auto bitmap = Bitmap(8, 8);
    cache.Store(bitmap, ctx, 4, r, {8, 8}, false);
    EXPECT_EQ(cache.Get(ctx, r, {8, 8}), bitmap);
    EXPECT_FALSE(cache.Get(ctx, RECT{0, 0, 8, 7}, {8, 8}));
    EXPECT_FALSE(cache.Get(ctx, r, {8, 7}));
    pgpu::Direct2DContextPtr other;
    gfx::DeviceContextPtr otherDc;
    ASSERT_TRUE(pgpu::GetOffscreenD2DContext(other, otherDc, false));
    ASSERT_NE(other, ctx);
    EXPECT_FALSE(cache.Get(other, r, {8, 8}));

    cache.InvalidateFrom(2, 0);
    EXPECT_EQ(cache.GetLayerIndex(), 4) << "kind 2 never clears";
    cache.InvalidateFrom(0, 5);
    EXPECT_EQ(cache.GetLayerIndex(), 4) << "above the stored layer";
    cache.InvalidateFrom(1, 4);
    EXPECT_EQ(cache.GetLayerIndex(), -1);
    EXPECT_FALSE(cache.Get(ctx, r, {8, 8}));
}

TEST_F(BlendingCacheTest, PreviewHasItsSmallerSideAt300) {
    struct Case {
        std::uint32_t w, h;
        int pw, ph;
    } cases[] = {{600, 400, 450, 300}, {200, 100, 600, 300}};
    CEMLayerBlendingCache cache;
    for (const auto& c : cases) {
        ctx->BeginDraw();
        cache.Store(Bitmap(c.w, c.h), ctx, 0, RECT{0, 0, 1, 1}, {c.w, c.h}, true);
        ctx->EndDraw();
        CDIBPtr preview = cache.GetPreview();
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->GetWidth(), c.pw);
        EXPECT_EQ(preview->GetHeight(), c.ph);
    }
    ctx->BeginDraw();
    cache.Store(Bitmap(10, 10), ctx, 0, RECT{0, 0, 1, 1}, {10, 10}, false);
    ctx->EndDraw();
    EXPECT_FALSE(cache.GetPreview()) << "a store without preview drops the old one";
}

}  // namespace

namespace {

class LayerEffectsCompositeTest : public LayerRendererTest {
protected:
    // A white background under a red square (columns 4-9, rows 3-8 from the
    // top) on a clear layer that casts a hard black shadow 4 pixels down.
    void BuildShadowedSquare(float shadowOpacity) {
        doc->SetSize(20, 16);
        Add(Picture(20, 16, [](int, int) { return std::array<int, 4>{255, 255, 255, 255}; }));
        auto top = Add(Picture(20, 16, [](int x, int y) {
            const bool in = x >= 4 && x <= 9 && y >= 3 && y <= 8;
            return in ? std::array<int, 4>{0, 0, 255, 255} : std::array<int, 4>{0, 0, 0, 0};
        }));
        CLayerEffectStack stack;
        auto& drop = dynamic_cast<CLayerEffectDropShadow&>(*stack.GetEffect(LAYER_EFFECT_DROP_SHADOW));
        drop.IsActive = true;
        drop.BlurRadius = 0;
        drop.Distance = 4;
        drop.Angle = 90;
        drop.Opacity = shadowOpacity;
        doc->SetLayerEffects(doc->GetLayerCount() - 1, stack);
        ASSERT_FALSE(top->EffectValues().empty());
    }
};

TEST_F(LayerEffectsCompositeTest, DropShadowIsDrawnAlikeByBothComposites) {
    struct Case {
        float opacity;
        int shadowLevel;  // expected grey under the shadow, white mixed with black
    } cases[] = {{100, 0}, {50, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        doc->RemoveAllLayers();
        BuildShadowedSquare(c.opacity);
        ExpectMatchesReference(3, "drop shadow");
        const CDIBPtr outs[] = {renderer.RenderCompositeDIB(), doc->RenderComposite()};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k == 0 ? "renderer" : "processor");
            const CDIBPtr& out = outs[k];
            ASSERT_TRUE(out);
            // The square itself stays red over its own shadow.
            EXPECT_EQ(At(out, 6, 5, 2), 255);
            EXPECT_LE(At(out, 6, 5, 0), 3);
            // Below the square (rows 9-12) the shadow falls on the white.
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(At(out, 6, 11, ch), c.shadowLevel, 3) << "channel " << ch;
            EXPECT_EQ(At(out, 6, 11, 3), 255);
            // Past the shadow and beside the square the background shows.
            EXPECT_EQ(At(out, 6, 14, 0), 255);
            EXPECT_EQ(At(out, 15, 5, 0), 255);
            EXPECT_EQ(At(out, 2, 11, 0), 255);
        }
    }
}

TEST_F(LayerEffectsCompositeTest, SwitchedOffEffectsLeaveTheLayerAsItIs) {
    BuildShadowedSquare(100);
    CLayerEffectStack stack = doc->GetLayerEffects(1);
    stack.GetEffect(LAYER_EFFECT_DROP_SHADOW)->IsActive = false;
    doc->SetLayerEffects(1, stack);
    ExpectMatchesReference(3, "no active effect");
    CDIBPtr out = doc->RenderComposite();
    ASSERT_TRUE(out);
    EXPECT_EQ(At(out, 6, 11, 0), 255) << "no shadow under the square";
}

}  // namespace
