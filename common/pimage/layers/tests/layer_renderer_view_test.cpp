// The renderer's view side: parts and scales of the document, the live
// bitmaps of a stroke, its switches, the liquify preview, linked layers and
// adjustment effect chains.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "common/pimage/layers/adjustment_effect_chain.h"
#include "common/pimage/layers/layer_renderer.h"
#include "common/pimage/layers/tests/layer_test_fixtures.h"
#include "common/pimage/layers/tests/layer_test_util.h"
#include "platform/gfx/fx/builtin/builtin.h"

namespace {

using namespace layer_test;
using Colour = std::array<int, 4>;  // B, G, R, A

CDIBPtr Picture(int w, int h, const std::function<Colour(int, int)>& f) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 32);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dib->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const Colour c = f(x, y);
            for (int k = 0; k < 4; ++k) row[x * 4 + k] = static_cast<std::uint8_t>(c[k]);
        }
    }
    return dib;
}

CDIBPtr Flat(int w, int h, Colour c) {
    return Picture(w, h, [c](int, int) { return c; });
}

CDIBPtr GreyMask(int w, int h, const std::function<int(int, int)>& f) {
    CDIBPtr dib = GetDIBFactory()->GetGrayDIB(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dib->GetScanLine(h - 1 - y)[x] = static_cast<std::uint8_t>(f(x, y));
    return dib;
}

Colour PixelOf(const CDIBPtr& dib, int x, int y) {
    return {At(dib, x, y, 0), At(dib, x, y, 1), At(dib, x, y, 2), At(dib, x, y, 3)};
}

void ExpectColour(const CDIBPtr& dib, int x, int y, Colour want, int tolerance, const std::string& what) {
    ASSERT_TRUE(dib) << what;
    const Colour got = PixelOf(dib, x, y);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], tolerance) << what << " at (" << x << "," << y << ") channel " << c;
}

constexpr Colour kBlue{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kRed{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

class RendererViewTest : public RendererTest {
public:
    void SetUp() override {
        RendererTest::SetUp();
        ASSERT_TRUE(pgpu::GetOffscreenD2DContext(ctx, dc, false));
    }
    CEMLayerPtr Add(const CDIBPtr& image, int blend = 0, int opacity = 100) {
        auto layer = std::make_shared<CEMLayer>();
        layer->SetImage(image);
        layer->SetBlendMode(blend);
        layer->SetOpacity(opacity);
        doc->InsertLayer(layer, doc->GetLayerCount());
        return layer;
    }
    // Renders on the test's own context and reads the result back.
    CDIBPtr Render(gfx::SizeU size, RECT rect, int last = -1) {
        ctx->BeginDraw();
        gfx::BitmapPtr b = renderer.RenderComposite(ctx, size, rect, false, last);
        EXPECT_GE(ctx->EndDraw(), 0);
        return b ? ctx->GetDIBFromD2DBitmap(b, true) : CDIBPtr();
    }
    CDIBPtr RenderWhole() {
        const sys::SIZE ds = doc->GetDocumentSize();
        return Render({static_cast<std::uint32_t>(ds.cx), static_cast<std::uint32_t>(ds.cy)}, RECT{0, 0, ds.cx, ds.cy});
    }
    gfx::BitmapPtr Upload(const CDIBPtr& dib, bool mask = false) {
        return ctx->GetD2DBitmapFromDIB(dib, false, mask, !mask);
    }
    pgpu::Direct2DContextPtr ctx;
    gfx::DeviceContextPtr dc;
};

// A 16 x 12 document: a white background with a blue left half, a green 4 x 2
// layer moved to (8, 6), and a red layer shown only through the rows 0-3 of
// its mask. Every area is aligned on even pixels, so a half-scale render has
// whole-pixel areas too.
void BuildBlocks(RendererViewTest& t, CEMMultiLayerManager& doc) {
    t.Add(Picture(16, 12, [](int x, int) { return x < 8 ? kBlue : kWhite; }));
    auto small = t.Add(Flat(4, 2, kGreen));
    small->SetTransform(LayerMatrix{1, 0, 0, 1, 8, 6});
    auto red = t.Add(Flat(16, 12, kRed));
    red->SetMask(GreyMask(16, 12, [](int, int y) { return y < 4 ? 255 : 0; }));
    doc.SetDocumentSize(16, 12);
}

TEST_F(RendererViewTest, PartsAndScalesOfTheDocument) {
    BuildBlocks(*this, *doc);
    const CDIBPtr whole = RenderWhole();
    ASSERT_TRUE(whole);
    struct Probe {
        int x, y;  // in document pixels
        Colour want;
    };
    const Probe probes[] = {{1, 1, kRed}, {12, 2, kRed}, {2, 8, kBlue}, {13, 8, kWhite}, {9, 6, kGreen},
                            {11, 7, kGreen}, {12, 6, kWhite}, {9, 9, kWhite}};
    for (const auto& p : probes) ExpectColour(whole, p.x, p.y, p.want, 0, "whole");

    struct Case {
        const char* name;
        gfx::SizeU size;
        RECT rect;
        int tolerance;
    } cases[] = {
        {"part at full size", {16, 12}, RECT{4, 2, 14, 10}, 0},
        // Resampling mixes a little of the neighbouring areas in.
        {"whole at half size", {8, 6}, RECT{0, 0, 8, 6}, 20},
        {"part at half size", {8, 6}, RECT{2, 1, 7, 5}, 20},
        {"part at double size", {32, 24}, RECT{8, 4, 28, 20}, 20},
    };
    for (const auto& c : cases) {
        const CDIBPtr out = Render(c.size, c.rect);
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(out->GetWidth(), c.rect.right - c.rect.left) << c.name;
        EXPECT_EQ(out->GetHeight(), c.rect.bottom - c.rect.top) << c.name;
        const float s = static_cast<float>(c.size.width) / 16.0f;
        for (const auto& p : probes) {
            // The centre of the probed document pixel in the output.
            const int x = static_cast<int>((p.x + 0.5f) * s) - c.rect.left;
            const int y = static_cast<int>((p.y + 0.5f) * s) - c.rect.top;
            if (x < 0 || y < 0 || x >= out->GetWidth() || y >= out->GetHeight()) continue;
            // Keep away from the edges of the areas, where resampling mixes.
            if (s < 1 && (p.x % 2 == 1 || p.y % 2 == 1)) continue;
            ExpectColour(out, x, y, p.want, c.tolerance, c.name);
        }
    }
    EXPECT_FALSE(Render({16, 12}, RECT{20, 0, 30, 5})) << "a rectangle outside the document";
    EXPECT_FALSE(Render({16, 12}, RECT{4, 4, 4, 8})) << "an empty rectangle";
}

TEST_F(RendererViewTest, LiveBitmapsStandForTheActiveLayersTarget) {
    Add(Flat(8, 8, kBlack));
    auto top = Add(Flat(8, 8, kRed));
    top->SetMask(GreyMask(8, 8, [](int, int) { return 255; }));
    doc->SelectLayerAt(1, 0);
    ASSERT_EQ(doc->GetEditTarget(), 0);

    struct Case {
        const char* name;
        std::function<void()> set;
        int editTarget;
        Colour left, right;  // at (1, 4) and (6, 4)
    } cases[] = {
        {"nothing live", [] {}, 0, kRed, kRed},
        {"live image for the image (a quarter size stroke bitmap)",
         [&] { renderer.SetLiveImage(Upload(Flat(4, 4, kGreen))); }, 0, kGreen, kGreen},
        {"live mask at half resolution hides the right half",
         [&] { renderer.SetLiveMask(Upload(GreyMask(4, 4, [](int x, int) { return x < 2 ? 255 : 0; }), true)); },
         0, kRed, kBlack},
        {"live image for the mask",
         [&] { renderer.SetLiveImage(Upload(GreyMask(8, 8, [](int x, int) { return x < 4 ? 0 : 255; }), true)); },
         1, kBlack, kRed},
    };
    for (const auto& c : cases) {
        renderer.ClearLiveImages();
        doc->SelectLayerAt(1, c.editTarget);
        c.set();
        const CDIBPtr out = RenderWhole();
        ExpectColour(out, 1, 4, c.left, 1, c.name);
        ExpectColour(out, 6, 4, c.right, 1, c.name);
    }
    // Released, the layer's own pixels show again; another layer is never
    // replaced.
    renderer.ClearLiveImages();
    EXPECT_FALSE(renderer.GetLiveImage());
    EXPECT_FALSE(renderer.GetLiveMask());
    doc->SelectLayerAt(0, 0);
    renderer.SetLiveImage(Upload(Flat(8, 8, kGreen)));
    ExpectColour(RenderWhole(), 3, 3, kRed, 0, "live image of the layer below");
}

TEST_F(RendererViewTest, LayerTargetBitmapsForAPartOfTheDocument) {
    Add(Picture(8, 6, [](int x, int) { return x < 4 ? kBlue : kRed; }));
    auto masked = Add(Flat(8, 6, kGreen));
    masked->SetMask(GreyMask(8, 6, [](int, int y) { return y < 3 ? 255 : 0; }));
    auto adj = std::make_shared<CEMLayer>();
    adj->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
    doc->InsertLayer(adj, 2);
    doc->SelectLayerAt(1, 0);
    doc->AttachLinkedLayer(Flat(8, 6, kWhite), {}, 100, 0);

    struct Case {
        const char* name;
        int index, target;
        bool linked;
        std::function<void()> before;
        bool present;
        int x, y, channel, value;  // a probe of the bitmap read back
    } cases[] = {
        {"image, right part at half size", 0, 0, false, [] {}, true, 1, 1, 2, 255},
        {"mask, top rows", 1, 1, false, [] {}, true, 0, 0, 3, 255},
        {"mask, bottom rows", 1, 1, false, [] {}, true, 0, 2, 3, 0},
        {"mask switched off", 1, 1, false, [&] { masked->SetMaskSwitch(0); }, false, 0, 0, 0, 0},
        {"mask of another size", 1, 1, false, [&] { masked->SetMask(GreyMask(4, 4, [](int, int) { return 9; })); },
         false, 0, 0, 0, 0},
        {"no mask", 0, 1, false, [] {}, false, 0, 0, 0, 0},
        {"adjustment layer has no image", 2, 0, false, [] {}, false, 0, 0, 0, 0},
        {"linked layer's image", 1, 0, true, [] {}, true, 0, 0, 0, 255},
        {"no such layer", 7, 0, false, [] {}, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        c.before();
        int premultiplied = -1;
        ctx->BeginDraw();
        gfx::BitmapPtr b = renderer.GetLayerTargetBitmap(ctx, c.index, c.target, {4, 3}, RECT{2, 0, 4, 3},
                                                         &premultiplied, false, c.linked);
        ASSERT_GE(ctx->EndDraw(), 0);
        EXPECT_EQ(b != nullptr, c.present) << c.name;
        EXPECT_EQ(premultiplied, 0) << c.name;
        if (!b || !c.present) continue;
        EXPECT_EQ(b->GetPixelSize(), (gfx::SizeU{2, 3})) << c.name;
        CDIBPtr back = ctx->GetDIBFromD2DBitmap(b, false);
        ASSERT_TRUE(back) << c.name;
        const int channel = back->GetBitCount() == 8 ? 0 : c.channel;
        EXPECT_NEAR(At(back, c.x, c.y, channel), c.value, 1) << c.name;
    }
    // The active layer's edit target.
    doc->SelectLayerAt(0, 0);
    ctx->BeginDraw();
    EXPECT_TRUE(renderer.GetActiveLayerTargetBitmap(ctx, {8, 6}, RECT{0, 0, 8, 6}));
    ctx->EndDraw();
}

TEST_F(RendererViewTest, HeldObjectsAreReleasedOneByOneOrTogether) {
    auto bitmap = [&] { return Upload(Flat(2, 2, kRed)); };
    struct Case {
        const char* name;
        std::function<void()> release;
        bool image, mask, overlay;
    } cases[] = {
        {"live image", [&] { renderer.ReleaseLiveImage(); }, false, true, true},
        {"live mask", [&] { renderer.ReleaseLiveMask(); }, true, false, true},
        {"overlay", [&] { renderer.ReleaseOverlay(); }, true, true, false},
        {"all", [&] { renderer.ClearLiveImages(); }, false, false, false},
    };
    for (const auto& c : cases) {
        renderer.SetLiveImage(bitmap());
        renderer.SetLiveMask(bitmap());
        renderer.SetOverlay(bitmap());
        c.release();
        EXPECT_EQ(renderer.GetLiveImage() != nullptr, c.image) << c.name;
        EXPECT_EQ(renderer.GetLiveMask() != nullptr, c.mask) << c.name;
        EXPECT_EQ(renderer.GetOverlay() != nullptr, c.overlay) << c.name;
    }
}

TEST_F(RendererViewTest, SwitchesSelectWhereLayerPixelsComeFrom) {
    for (auto s : {CEMLayerRenderer::kFlushAfterEachLayer, CEMLayerRenderer::kScaleRegionRects,
                   CEMLayerRenderer::kFullResolutionPixels})
        EXPECT_EQ(renderer.GetSwitch(s), 1);
    // The layer is black; an operation in progress has processed it into a
    // blue left half and a red right half at full resolution.
    Add(Flat(16, 12, kBlack));
    doc->SetLayerProcessedTarget(Picture(16, 12, [](int x, int) { return x < 8 ? kBlue : kRed; }), 0, 0);

    struct Case {
        const char* name;
        int fullResolution, scaleRects, flush;
        Colour want;
    } cases[] = {
        // The right half of the half-size document is the right half of the
        // processed pixels once the rectangle is scaled into them...
        {"processed, rectangle scaled", 1, 1, 1, kRed},
        {"without flushing after each layer", 1, 1, 0, kRed},
        // ...and their left part when the rectangle is taken as it is.
        {"processed, rectangle unscaled", 1, 0, 1, kBlue},
        // Without the full-resolution switch the document's own pixels show.
        {"document pixels", 0, 1, 1, kBlack},
    };
    for (const auto& c : cases) {
        renderer.SetSwitch(CEMLayerRenderer::kFullResolutionPixels, c.fullResolution);
        renderer.SetSwitch(CEMLayerRenderer::kScaleRegionRects, c.scaleRects);
        renderer.SetSwitch(CEMLayerRenderer::kFlushAfterEachLayer, c.flush);
        const CDIBPtr out = Render({8, 6}, RECT{4, 0, 8, 6});
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(out->GetWidth(), 4);
        ExpectColour(out, 2, 3, c.want, 1, c.name);
    }
}

// A stand-in liquify renderer: its displaced image is one colour, and it
// records the region it was asked for.
class FlatLiquify : public ILiquifyPreview {
public:
    FlatLiquify(pgpu::Direct2DContextPtr ctx, sys::SIZE size, Colour colour)
        : m_ctx(std::move(ctx)), m_size(size), m_colour(colour) {}
    gfx::BitmapPtr CopyDisplacementImageToBitmap(const pgpu::Direct2DContextPtr& context, const RECT& region) override {
        asked = region;
        int w = region.right - region.left, h = region.bottom - region.top;
        if (w <= 0 || h <= 0) w = m_size.cx, h = m_size.cy;
        return context->GetD2DBitmapFromDIB(Flat(w, h, m_colour), false, false, true);
    }
    sys::SIZE GetImageSize() const override { return m_size; }
    RECT asked{-1, -1, -1, -1};

private:
    pgpu::Direct2DContextPtr m_ctx;
    sys::SIZE m_size;
    Colour m_colour;
};

TEST_F(RendererViewTest, LiquifyPreviewShowsWhileItsRendererLives) {
    Add(Flat(16, 12, kBlack));
    Add(Flat(16, 12, kWhite))->SetVisible(false);
    auto liquify = std::make_shared<FlatLiquify>(ctx, sys::SIZE{16, 12}, kGreen);

    struct Case {
        const char* name;
        int index;
        bool exclude;
        bool running;
    } cases[] = {
        {"the liquified layer", 0, false, true},
        {"another layer", 1, false, false},
        {"excluded", 0, true, false},
        {"no such layer", 5, false, false},
    };
    for (const auto& c : cases) {
        doc->BeginLiquify(liquify, c.index == 5 ? 5 : 0);
        const int asked = c.index;
        EXPECT_EQ(doc->IsLiquifyingLayer(asked, c.exclude), c.running) << c.name;
        if (!c.exclude) {
            EXPECT_EQ(doc->GetLiquifyDisplacement(ctx, asked, RECT{0, 0, 4, 4}) != nullptr, c.running) << c.name;
            EXPECT_EQ(doc->GetLiquifySize(asked).cx, c.running ? 16 : 0) << c.name;
        }
    }

    // The renderer shows the displaced pixels, asking for the part drawn in
    // the liquified image's own pixels.
    doc->BeginLiquify(liquify, 0);
    const CDIBPtr out = Render({8, 6}, RECT{4, 0, 8, 6});
    ExpectColour(out, 1, 1, kGreen, 0, "liquify preview");
    EXPECT_EQ(liquify->asked.left, 8);
    EXPECT_EQ(liquify->asked.right, 16);
    EXPECT_EQ(liquify->asked.bottom, 12);
    // Nor is a composite containing the liquified layer kept for later.
    doc->SelectLayerAt(1, 0);
    ctx->BeginDraw();
    EXPECT_TRUE(renderer.RenderComposite(ctx, {16, 12}, RECT{0, 0, 16, 12}, true));
    ctx->EndDraw();
    EXPECT_EQ(doc->GetLayerBlendingCache()->GetLayerIndex(), -1);

    // Moving layers does not move the state; ending it or dropping the
    // renderer stops it.
    doc->EndLiquify();
    EXPECT_FALSE(doc->IsLiquifyingLayer(0));
    ExpectColour(RenderWhole(), 3, 3, kBlack, 0, "after the end");
    doc->BeginLiquify(liquify, 0);
    liquify.reset();
    EXPECT_FALSE(doc->IsLiquifyingLayer(0));
    EXPECT_FALSE(doc->GetLiquifyDisplacement(ctx, 0, RECT{0, 0, 4, 4}));
    EXPECT_EQ(doc->GetLiquifySize(0).cx, 0);
    ExpectColour(RenderWhole(), 3, 3, kBlack, 0, "renderer gone");
}

TEST_F(RendererViewTest, LinkedLayerIsDrawnOnItsHolder) {
    Add(Flat(12, 8, kBlack));
    Add(Flat(12, 8, kBlue))->SetMask(GreyMask(12, 8, [](int x, int) { return x < 6 ? 255 : 0; }));
    doc->SelectLayerAt(1, 0);
    // A red 2 x 2 piece floating on the active layer, moved to (8, 4).
    doc->AttachLinkedLayer(Flat(2, 2, kRed), {}, 100, 0);
    doc->SetLinkedLayerTransform(1, LayerMatrix{1, 0, 0, 1, 8, 4});
    ASSERT_TRUE(doc->HasLinkedLayer(1));

    CDIBPtr out = RenderWhole();
    ExpectColour(out, 2, 2, kBlue, 0, "holder through its mask");
    ExpectColour(out, 9, 2, kBlack, 0, "holder masked out");
    ExpectColour(out, 8, 4, kRed, 0, "linked piece");
    ExpectColour(out, 9, 5, kRed, 0, "linked piece");
    ExpectColour(out, 10, 5, kBlack, 0, "beside the piece");

    // At half size the piece lands at half its offset.
    out = Render({6, 4}, RECT{0, 0, 6, 4});
    ExpectColour(out, 4, 2, kRed, 2, "linked piece at half size");

    // The holder's opacity applies to both.
    doc->SetLayerOpacity(1, 50);
    out = RenderWhole();
    ExpectColour(out, 8, 4, Colour{0, 0, 128, 255}, 2, "piece at half opacity");
    EXPECT_TRUE(doc->RemoveLinkedLayer(1));
    ExpectColour(RenderWhole(), 8, 4, kBlack, 0, "piece removed");
}

// Settings whose effect chain keeps only the green channel, while their
// processor rule inverts: the composite tells which one ran.
class GreenOnlySettings : public CAdjustmentLayerInvertSettings {
public:
    enum Mode { kNull, kEmpty, kChain };
    explicit GreenOnlySettings(Mode mode) : m_mode(mode) {}
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>&,
                                                                     AdjustmentRenderScale& scale) override {
        askedScale = scale.scale;
        if (m_mode == kNull) return nullptr;
        auto chain = std::make_shared<CAdjustmentLayerEffectChain>();
        if (m_mode == kEmpty) return chain;
        auto e = gfx::CreateBuiltinEffect(gfx::CLSID_ColorMatrix);
        gfx::Matrix5x4F m;
        m.m[0][0] = 0;  // red weight of red
        m.m[2][2] = 0;  // blue weight of blue
        e->SetValue(gfx::COLORMATRIX_PROP_COLOR_MATRIX, m);
        chain->Add(e, 0);
        return chain;
    }
    float askedScale = 0;

private:
    Mode m_mode;
};

TEST_F(RendererViewTest, AdjustmentChainRunsOnTheCompositeBeneath) {
    const Colour grey{100, 150, 200, 255};
    struct Case {
        const char* name;
        GreenOnlySettings::Mode mode;
        Colour masked;  // where the adjustment's mask is white
    } cases[] = {
        {"chain", GreenOnlySettings::kChain, Colour{0, 150, 0, 255}},
        {"empty chain: the processor rule", GreenOnlySettings::kEmpty, Colour{155, 105, 55, 255}},
        {"no chain: the processor rule", GreenOnlySettings::kNull, Colour{155, 105, 55, 255}},
    };
    for (const auto& c : cases) {
        doc->RemoveAllLayers();
        Add(Flat(8, 6, grey));
        auto settings = std::make_shared<GreenOnlySettings>(c.mode);
        auto adj = std::make_shared<CEMLayer>();
        adj->SetAdjustmentSettings(settings);
        adj->SetMask(GreyMask(8, 6, [](int x, int) { return x < 4 ? 255 : 0; }));
        doc->InsertLayer(adj, 1);
        const CDIBPtr out = Render({4, 3}, RECT{0, 0, 4, 3});
        ExpectColour(out, 0, 1, c.masked, 1, c.name);
        ExpectColour(out, 3, 1, grey, 1, std::string(c.name) + ", masked out");
        EXPECT_FLOAT_EQ(settings->askedScale, 0.5f) << c.name;
    }
}

// Settings whose effect chain cannot be built on the graphics side, so that
// the renderer runs their processor rule on the composite read back.
template <class Settings>
class ReadBackOnly : public Settings {
public:
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(std::shared_ptr<CDirect2DContextWrapper>&,
                                                                     AdjustmentRenderScale&) override {
        return nullptr;
    }
};

// The processor rule at half scale takes its radii in half-scale pixels: the
// result matches the document-sized render shrunk by two.
TEST_F(RendererViewTest, ReadBackAdjustmentScalesItsRadiiWithTheRender) {
    constexpr int W = 64, H = 48;
    // A dark-light step at x = 32 over a vertical ramp, in 2 x 2 blocks.
    const CDIBPtr picture = Picture(W, H, [](int x, int y) {
        const int v = (x / 2 < 16 ? 70 : 170) + (y / 2) * 2;
        return Colour{v, v, v, 255};
    });
    struct Case {
        const char* name;
        std::function<std::shared_ptr<CAdjustmentLayerSettings>()> make;
        int worst;    // the largest difference of a pixel
        double mean;  // the mean difference
    } cases[] = {
        {"gaussian blur, radius 8",
         [] {
             auto s = std::make_shared<ReadBackOnly<CAdjustmentLayerBlurSettings>>();
             s->SetIntParam("Radius", 8);
             return s;
         },
         2, 0.6},
        {"sharpen, radius 4",
         [] {
             auto s = std::make_shared<ReadBackOnly<CAdjustmentLayerSharpenSettings>>();
             s->SetIntParam("Radius", 4);
             s->SetIntParam("Strength", 30);
             return s;
         },
         // The unsharp-mask effect's overshoot (twice the strength, and
         // half again for the detail) clips on the step edges, where the
         // shrunk render and the shrunk full one part most.
         20, 2.0},
        {"clarity, radius 16",
         [] {
             auto s = std::make_shared<ReadBackOnly<CAdjustmentLayerClaritySettings>>();
             s->SetIntParam("Radius", 16);
             s->SetIntParam("Clarity", 40);
             return s;
         },
         8, 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->RemoveAllLayers();
        Add(picture);
        auto settings = c.make();
        const auto stored = settings->Params;
        auto adj = std::make_shared<CEMLayer>();
        adj->SetAdjustmentSettings(settings);
        doc->InsertLayer(adj, 1);
        const CDIBPtr full = RenderWhole();
        const CDIBPtr half = Render({W / 2, H / 2}, RECT{0, 0, W / 2, H / 2});
        ASSERT_TRUE(full);
        ASSERT_TRUE(half);
        EXPECT_EQ(settings->Params, stored) << "the stored settings are untouched";
        // Shrink the full render by averaging 2 x 2 blocks.
        int worst = 0, changed = 0;
        double total = 0;
        for (int y = 0; y < H / 2; ++y)
            for (int x = 0; x < W / 2; ++x) {
                const int sum = At(full, 2 * x, 2 * y) + At(full, 2 * x + 1, 2 * y) + At(full, 2 * x, 2 * y + 1) +
                                At(full, 2 * x + 1, 2 * y + 1);
                worst = std::max(worst, std::abs(At(half, x, y) - (sum + 2) / 4));
                total += std::abs(At(half, x, y) - (sum + 2) / 4);
                changed += At(half, x, y) != At(picture, 2 * x, 2 * y);
            }
        EXPECT_GT(changed, 50) << "the adjustment ran";
        EXPECT_LE(worst, c.worst);
        EXPECT_LE(total / (W * H / 4), c.mean) << "the halo as wide as in the shrunk render";
    }
}

TEST_F(RendererViewTest, ClippingGroupAboveTheLastLayerLeavesItsBaseAlone) {
    Add(Flat(6, 6, kBlack));
    Add(Picture(6, 6, [](int x, int) { return x < 3 ? kGreen : Colour{0, 0, 0, 0}; }));
    Add(Flat(6, 6, kBlue))->SetClipped(true);
    Add(Flat(6, 6, kRed))->SetClipped(true);
    struct Case {
        int last;
        Colour left;
    } cases[] = {{3, kRed}, {2, kGreen}, {1, kGreen}, {0, kBlack}};
    for (const auto& c : cases) {
        const CDIBPtr out = Render({6, 6}, RECT{0, 0, 6, 6}, c.last);
        ExpectColour(out, 1, 1, c.left, 0, "last " + std::to_string(c.last));
        ExpectColour(out, 4, 1, kBlack, 0, "outside the base, last " + std::to_string(c.last));
    }
    // With the layer above the base active, a render that stops at the base
    // keeps nothing a later full render would take for the whole group.
    doc->SelectLayerAt(2, 0);
    ctx->BeginDraw();
    EXPECT_TRUE(renderer.RenderComposite(ctx, {6, 6}, RECT{0, 0, 6, 6}, true, 1));
    gfx::BitmapPtr all = renderer.RenderComposite(ctx, {6, 6}, RECT{0, 0, 6, 6}, true);
    ASSERT_GE(ctx->EndDraw(), 0);
    ExpectColour(ctx->GetDIBFromD2DBitmap(all, true), 1, 1, kRed, 0, "whole group after a partial render");
}

TEST_F(RendererViewTest, ViewShrinksByItsDisplayScaleAndUsesTheCompositeCache) {
    BuildBlocks(*this, *doc);
    auto compositeCache = doc->GetCompositeBlendingCache();
    ctx->BeginDraw();
    float scale = 0.5f;
    gfx::BitmapPtr first = renderer.RenderView(ctx, {16, 12}, RECT{0, 0, 16, 12}, 3, &scale, true, true, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetPixelSize(), (gfx::SizeU{8, 6}));
    EXPECT_FLOAT_EQ(scale, 0.5f) << "the result is half the rectangle";
    EXPECT_EQ(compositeCache->GetLayerIndex(), 2);
    EXPECT_TRUE(compositeCache->GetPreview()) << "stored with a preview";

    scale = 0.5f;
    gfx::BitmapPtr again = renderer.RenderView(ctx, {16, 12}, RECT{0, 0, 16, 12}, 0, &scale, true, true, false);
    EXPECT_EQ(again, first) << "an unchanged view comes from the cache";
    EXPECT_FLOAT_EQ(scale, 0.5f);
    scale = 0.5f;
    gfx::BitmapPtr fresh = renderer.RenderView(ctx, {16, 12}, RECT{0, 0, 16, 12}, 0, &scale, true, true, true);
    EXPECT_NE(fresh, first) << "skipping the cache renders anew";
    scale = 2.0f;
    gfx::BitmapPtr full = renderer.RenderViewAtDocumentSize(ctx, 0, &scale, true, true, false);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->GetPixelSize(), (gfx::SizeU{16, 12})) << "a scale above 1 shrinks nothing";
    EXPECT_FLOAT_EQ(scale, 1.0f);
    ASSERT_GE(ctx->EndDraw(), 0);
    ExpectColour(ctx->GetDIBFromD2DBitmap(first, true), 1, 4, kBlue, 2, "view");

    // A change clears the composite cache.
    doc->SetLayerOpacity(2, 50);
    EXPECT_EQ(compositeCache->GetLayerIndex(), -1);

    // Nothing to draw: empty when asked so, else a cleared bitmap of the
    // rectangle's size; either way at scale 1.
    doc->RemoveAllLayers();
    doc->SetDocumentSize(16, 12);
    ctx->BeginDraw();
    scale = 0.5f;
    EXPECT_FALSE(renderer.RenderView(ctx, {16, 12}, RECT{0, 0, 10, 6}, 0, &scale, true, true, false));
    EXPECT_FLOAT_EQ(scale, 1.0f);
    scale = 0.5f;
    gfx::BitmapPtr cleared = renderer.RenderView(ctx, {16, 12}, RECT{0, 0, 10, 6}, 0, &scale, false, true, false);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->GetPixelSize(), (gfx::SizeU{10, 6}));
    EXPECT_FLOAT_EQ(scale, 1.0f);
    ctx->EndDraw();
}

// The view's composite of plain layers and adjustments comes from the
// processor; it must show what the graphics layer draws, at any scale and for
// any part, and stand aside for what it cannot show.
TEST_F(RendererViewTest, ProcessorViewCompositeShowsWhatTheGraphicsLayerDraws) {
    BuildBlocks(*this, *doc);
    // A multiplied layer at 60 %, then an inversion of the right quarter.
    auto teal = Add(Flat(16, 12, Colour{0, 128, 128, 255}), 2, 60);
    teal->SetMask(GreyMask(16, 12, [](int x, int) { return x < 4 ? 0 : 255; }));
    auto invert = std::make_shared<CEMLayer>();
    invert->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
    invert->SetMask(GreyMask(16, 12, [](int x, int) { return x >= 12 ? 255 : 0; }));
    doc->InsertLayer(invert, doc->GetLayerCount());
    doc->SetDocumentSize(16, 12);

    auto view = [&](gfx::SizeU size, RECT rect, int processor) {
        renderer.SetSwitch(CEMLayerRenderer::kProcessorViewComposite, processor);
        ctx->BeginDraw();
        gfx::BitmapPtr b = renderer.RenderView(ctx, size, rect, 0, nullptr, true, true, true);
        EXPECT_GE(ctx->EndDraw(), 0);
        return b ? ctx->GetDIBFromD2DBitmap(b, true) : CDIBPtr();
    };
    struct Case {
        gfx::SizeU size;
        RECT rect;
    } cases[] = {{{16, 12}, {0, 0, 16, 12}}, {{16, 12}, {3, 2, 14, 11}}, {{8, 6}, {0, 0, 8, 6}}, {{8, 6}, {2, 1, 7, 5}}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.size.width) + " wide, part from " + std::to_string(c.rect.left) +
                                 "," + std::to_string(c.rect.top);
        const CDIBPtr fast = view(c.size, c.rect, 1), drawn = view(c.size, c.rect, 0);
        ASSERT_TRUE(fast && drawn) << what;
        ASSERT_EQ(fast->GetWidth(), drawn->GetWidth()) << what;
        ASSERT_EQ(fast->GetHeight(), drawn->GetHeight()) << what;
        for (int y = 0; y < fast->GetHeight(); ++y)
            for (int x = 0; x < fast->GetWidth(); ++x) ExpectColour(fast, x, y, PixelOf(drawn, x, y), 2, what);
    }
    // With a layer above the bottom active, the canvas below it is kept: a
    // change to the active layer blends from there and still shows what
    // the graphics layer draws; a change in place below it (told to the
    // document) is not hidden by the kept canvas.
    ASSERT_TRUE(doc->SelectLayerAt(2, 0));
    const gfx::SizeU half{8, 6};
    const RECT all{0, 0, 8, 6};
    view(half, all, 1);
    doc->SetLayerOpacity(2, 40);
    const std::uint64_t draws = doc->GetCompositeDrawCount();
    ExpectColour(view(half, all, 1), 1, 1, PixelOf(view(half, all, 0), 1, 1), 2, "from the kept canvas");
    EXPECT_EQ(doc->GetCompositeDrawCount(), draws) << "a view's part is no document composite";
    const CDIBPtr before = view(half, all, 1);
    CDIBPtr bottom = doc->GetLayer(0)->GetImage(0);
    const std::array<std::uint8_t, 4> green{0, 255, 0, 255};
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) std::memcpy(bottom->GetScanLine(y) + 4 * x, green.data(), 4);
    doc->SetLayerTarget(bottom, 0, 0, false, true);
    const CDIBPtr changed = view(half, all, 1);
    ExpectColour(changed, 1, 5, PixelOf(view(half, all, 0), 1, 5), 2, "after a change below");
    EXPECT_NE(PixelOf(changed, 1, 5), PixelOf(before, 1, 5)) << "the kept canvas was dropped";

    // A part at the document's size is the document's own composite, cut.
    const CDIBPtr whole = doc->RenderComposite();
    const CDIBPtr part = doc->RenderCompositeRegion(sys::SIZE{16, 12}, RECT{5, 3, 11, 9});
    ASSERT_TRUE(part);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(PixelOf(part, x, y), PixelOf(whole, x + 5, y + 3));

    // What the processor composite leaves out sends the view back to the
    // graphics layer.
    teal->SetMaskFeathering(3);
    EXPECT_FALSE(doc->RenderCompositeRegion(sys::SIZE{8, 6}, RECT{0, 0, 8, 6})) << "feathered mask";
    teal->SetMaskFeathering(0);
    EXPECT_TRUE(doc->RenderCompositeRegion(sys::SIZE{8, 6}, RECT{0, 0, 8, 6}));
    teal->SetTransform(LayerMatrix{0, 1, -1, 0, 12, 0});
    EXPECT_FALSE(doc->RenderCompositeRegion(sys::SIZE{8, 6}, RECT{0, 0, 8, 6})) << "turned layer";
    teal->SetTransform(kIdentityMatrix);
    teal->SetClipped(true);
    EXPECT_FALSE(doc->RenderCompositeRegion(sys::SIZE{8, 6}, RECT{0, 0, 8, 6})) << "clipped layer";
}

}  // namespace

namespace {

using namespace layer_test;

class RendererOutputsTest : public RendererViewTest {};

TEST_F(RendererOutputsTest, QueriesAboutTheDocument) {
    CEMLayerRenderer none;
    EXPECT_EQ(none.GetDocumentSize().cx, 0);
    EXPECT_FALSE(none.HasActiveLayerTarget());
    EXPECT_FALSE(none.HasVisibleAdjustmentLayer());
    EXPECT_FALSE(none.AnyLayerTransformed());
    EXPECT_FALSE(none.HasSeveralLayers());

    Add(Flat(6, 4, kBlue));
    EXPECT_FALSE(renderer.HasSeveralLayers());
    EXPECT_EQ(renderer.GetDocumentSize().cx, 6);
    doc->SelectLayerAt(0, 0);
    EXPECT_TRUE(renderer.HasActiveLayerTarget());
    auto adj = std::make_shared<CEMLayer>();
    adj->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
    adj->SetVisible(false);
    doc->InsertLayer(adj, 1);
    EXPECT_TRUE(renderer.HasSeveralLayers());
    EXPECT_FALSE(renderer.HasVisibleAdjustmentLayer()) << "hidden";
    doc->SetLayerVisible(1, true);
    EXPECT_TRUE(renderer.HasVisibleAdjustmentLayer());

    EXPECT_FALSE(renderer.AnyLayerTransformed());
    doc->AttachLinkedLayer(Flat(2, 2, kRed), {}, 100, 0);
    doc->SetLinkedLayerTransform(0, LayerMatrix{1, 0, 0, 1, 0.5f, 0});
    EXPECT_TRUE(renderer.AnyLayerTransformed()) << "a moved linked layer counts";
    doc->SetLinkedLayerTransform(0, kIdentityMatrix);
    doc->SetLayerTransform(0, LayerMatrix{1, 0, 0, 1.0001f, 0, 0});
    EXPECT_TRUE(renderer.AnyLayerTransformed());

    const RECT r = ScaleRect(RECT{1, 2, 3, 5}, 0.5);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 2);
    EXPECT_EQ(r.bottom, 3);
}

TEST_F(RendererOutputsTest, LayerImageThroughItsOpacityAndMask) {
    Add(Flat(6, 4, kBlue), 0, 50)->SetMask(GreyMask(6, 4, [](int x, int) { return x < 3 ? 255 : 0; }));
    auto adj = std::make_shared<CEMLayer>();
    adj->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
    doc->InsertLayer(adj, 1);
    struct Case {
        const char* name;
        int index;
        bool ignoreOpacity, ignoreMask;
        bool present;
        int alphaLeft, alphaRight;
    } cases[] = {
        {"opacity and mask", 0, false, false, true, 128, 0},
        {"mask only", 0, true, false, true, 255, 0},
        {"opacity only", 0, false, true, true, 128, 128},
        {"neither", 0, true, true, true, 255, 255},
        {"adjustment layer", 1, false, false, false, 0, 0},
        {"no such layer", 4, false, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        ctx->BeginDraw();
        gfx::BitmapPtr b = renderer.GetLayerImageWithMask(ctx, c.index, c.ignoreOpacity, c.ignoreMask);
        ASSERT_GE(ctx->EndDraw(), 0);
        EXPECT_EQ(b != nullptr, c.present) << c.name;
        if (!b) continue;
        CDIBPtr back = ctx->GetDIBFromD2DBitmap(b, true);
        ASSERT_TRUE(back);
        EXPECT_NEAR(At(back, 1, 1, 3), c.alphaLeft, 1) << c.name;
        EXPECT_NEAR(At(back, 5, 1, 3), c.alphaRight, 1) << c.name;
        if (c.alphaLeft) {
            EXPECT_NEAR(At(back, 1, 1, 0), 255, 1) << c.name;
        }
    }
}

TEST_F(RendererOutputsTest, LayerWithItsLinkedLayerAsOnePicture) {
    Add(Flat(6, 4, kBlue), 0, 50);
    doc->SelectLayerAt(0, 0);
    EXPECT_FALSE(renderer.RenderLayerWithLinkedLayer(0, true, false)) << "no linked layer";
    doc->AttachLinkedLayer(Flat(2, 2, kRed), {}, 50, 0);
    doc->SetLinkedLayerTransform(0, LayerMatrix{1, 0, 0, 1, 3, 1});

    CDIBPtr out = renderer.RenderLayerWithLinkedLayer(0, true, false);
    ExpectColour(out, 3, 1, kRed, 1, "piece, opacity ignored");
    ExpectColour(out, 1, 1, kBlue, 1, "holder, opacity ignored");
    EXPECT_EQ(doc->GetLayerOpacity(0), 50) << "left as it was";

    out = renderer.RenderLayerWithLinkedLayer(0, false, false);
    ASSERT_TRUE(out);
    EXPECT_NEAR(At(out, 1, 1, 3), 128, 1) << "holder at its opacity";
    // Half red over half blue: alpha 0.75, red two thirds.
    EXPECT_NEAR(At(out, 3, 1, 3), 192, 2) << "piece over it";
    EXPECT_NEAR(At(out, 3, 1, 2), 170, 2) << "piece over it";
    EXPECT_EQ(doc->GetLayerOpacity(0), 100) << "the opacity is baked in";
}

TEST_F(RendererOutputsTest, DIBOfTheActiveTargetAndTheSourceImage) {
    CDIBPtr bottom = Flat(6, 4, Colour{10, 20, 30, 255});
    Add(bottom);
    doc->SelectLayerAt(0, 0);
    ASSERT_TRUE(doc->IsSimpleDocument());
    EXPECT_EQ(renderer.RenderToDIB(), doc->GetActiveLayerTarget(0)) << "a simple document needs no drawing";
    EXPECT_EQ(GetActiveLayerSourceImage(*doc, renderer), doc->GetLayerTarget(0, 0, 0));

    auto adj = std::make_shared<CEMLayer>();
    adj->SetAdjustmentSettings(std::make_shared<CAdjustmentLayerInvertSettings>());
    adj->SetMask(GreyMask(6, 4, [](int, int) { return 255; }));
    doc->InsertLayer(adj, 1);
    Add(Flat(6, 4, kRed), 0, 100);
    doc->SelectLayerAt(1, 1);
    ASSERT_FALSE(doc->IsSimpleDocument());
    ExpectColour(renderer.RenderToDIB(), 2, 2, kRed, 1, "everything");
    ExpectColour(renderer.RenderToDIB(1), 2, 2, Colour{245, 235, 225, 255}, 1, "up to the adjustment");
    ExpectColour(GetActiveLayerSourceImage(*doc, renderer), 2, 2, Colour{245, 235, 225, 255}, 1,
                 "source of an adjustment layer");
    CEMLayerRenderer none;
    EXPECT_FALSE(none.RenderToDIB());
}

TEST_F(RendererOutputsTest, LiveContentBypassesTheCompositeCache) {
    Add(Flat(4, 4, kBlue));
    doc->SelectLayerAt(0, 0);
    auto cache = doc->GetCompositeBlendingCache();
    auto view = [&] {
        ctx->BeginDraw();
        float scale = 1;
        gfx::BitmapPtr b = renderer.RenderView(ctx, {4, 4}, RECT{0, 0, 4, 4}, 2, &scale, true, true, false);
        EXPECT_GE(ctx->EndDraw(), 0);
        return b ? ctx->GetDIBFromD2DBitmap(b, true) : CDIBPtr();
    };
    renderer.SetLiveImage(Upload(Flat(4, 4, kGreen)));
    ExpectColour(view(), 1, 1, kGreen, 0, "stroke shown");
    EXPECT_EQ(cache->GetLayerIndex(), -1) << "not kept";
    renderer.ClearLiveImages();
    ExpectColour(view(), 1, 1, kBlue, 0, "stroke over");
    EXPECT_EQ(cache->GetLayerIndex(), 0);
    renderer.SetLiveImage(Upload(Flat(4, 4, kRed)));
    ExpectColour(view(), 1, 1, kRed, 0, "a kept composite does not hide a new stroke");
}

}  // namespace

namespace {

using namespace layer_test;

TEST_F(RendererViewTest, LayerEffectsFollowTheRenderScale) {
    // A red square (columns 4-11, rows 2-9) casting a hard black shadow 4
    // pixels down over white.
    Add(Flat(24, 20, kWhite));
    auto top = Add(Picture(24, 20, [](int x, int y) {
        return x >= 4 && x <= 11 && y >= 2 && y <= 9 ? kRed : Colour{0, 0, 0, 0};
    }));
    CLayerEffectStack stack;
    auto& drop = dynamic_cast<CLayerEffectDropShadow&>(*stack.GetEffect(LAYER_EFFECT_DROP_SHADOW));
    drop.IsActive = true;
    drop.BlurRadius = 0;
    drop.Distance = 4;
    drop.Angle = 90;
    drop.Opacity = 100;
    doc->SetLayerEffects(1, stack);

    struct Probe {
        int x, y;  // document pixels
        Colour want;
    } probes[] = {{8, 4, kRed}, {8, 12, kBlack}, {8, 16, kWhite}, {16, 6, kWhite}};
    struct Case {
        const char* name;
        gfx::SizeU size;
        RECT rect;
    } cases[] = {{"whole", {24, 20}, RECT{0, 0, 24, 20}},
                 {"half", {12, 10}, RECT{0, 0, 12, 10}},
                 {"part at half", {12, 10}, RECT{2, 1, 10, 9}}};
    for (const auto& c : cases) {
        const CDIBPtr out = Render(c.size, c.rect);
        const float s = static_cast<float>(c.size.width) / 24.0f;
        for (const auto& p : probes)
            ExpectColour(out, static_cast<int>(p.x * s) - c.rect.left, static_cast<int>(p.y * s) - c.rect.top, p.want,
                         24, c.name);
    }
}

}  // namespace

namespace {

using namespace layer_test;

TEST_F(RendererOutputsTest, MergingTwoLayers) {
    struct Case {
        const char* name;
        int upper, lower;
        bool upperShown, lowerShown;
        bool present;
        Colour want;
    } cases[] = {
        // Half red over 60% blue: alpha 0.8; straight blue 0.3 / 0.8, red
        // 0.5 / 0.8.
        {"both shown", 1, 0, true, true, true, Colour{96, 0, 159, 204}},
        {"upper hidden: the lower through its opacity", 1, 0, false, true, true, Colour{255, 0, 0, 153}},
        {"lower hidden: the upper through its opacity", 1, 0, true, false, true, Colour{0, 0, 255, 128}},
        {"both hidden", 1, 0, false, false, false, {}},
        {"no such layer", 2, 0, true, true, false, {}},
    };
    for (const auto& c : cases) {
        doc->RemoveAllLayers();
        Add(Flat(6, 4, kBlue), 0, 60);
        Add(Flat(6, 4, kRed), 0, 50);
        doc->SetLayerVisible(0, c.lowerShown);
        doc->SetLayerVisible(1, c.upperShown);
        const CDIBPtr out = renderer.MergeLayers(c.upper, c.lower);
        EXPECT_EQ(static_cast<bool>(out), c.present) << c.name;
        if (!c.present) {
            EXPECT_EQ(doc->GetLayerOpacity(0), 60) << c.name;
            continue;
        }
        ExpectColour(out, 2, 2, c.want, 2, c.name);
        EXPECT_EQ(doc->GetLayerOpacity(0), 100) << c.name << ": the lower layer's opacity is baked in";
    }
}

TEST_F(RendererOutputsTest, PreviewSizeAndComposite) {
    EXPECT_EQ(renderer.GetPreviewSize(true).cx, 0) << "no active target";
    struct Case {
        int w, h;
        bool whole;
        int pw, ph;
    } cases[] = {{40, 30, true, 400, 300}, {30, 40, true, 300, 400}, {40, 30, false, 40, 30}};
    for (const auto& c : cases) {
        doc->RemoveAllLayers();
        Add(Flat(c.w, c.h, kBlue));
        doc->SetDocumentSize(c.w, c.h);
        doc->SelectLayerAt(0, 0);
        const sys::SIZE s = renderer.GetPreviewSize(c.whole);
        EXPECT_EQ(s.cx, c.pw);
        EXPECT_EQ(s.cy, c.ph);
    }
    // A simple document previews as its target; a layered one as its
    // composite at the preview size, or the composite cache's preview.
    EXPECT_EQ(renderer.GetCompositePreview(false), doc->GetActiveLayerTarget(0));
    Add(Flat(40, 30, kRed), 0, 100)->SetVisible(true);
    doc->SelectLayerAt(0, 0);
    const CDIBPtr drawn = renderer.GetCompositePreview(false);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->GetWidth(), 400);
    ExpectColour(drawn, 10, 10, kRed, 1, "composite preview");
    ctx->BeginDraw();
    float scale = 1;
    ASSERT_TRUE(renderer.RenderViewAtDocumentSize(ctx, 2, &scale, true, true, true));
    ctx->EndDraw();
    EXPECT_EQ(renderer.GetCompositePreview(true), doc->GetCompositeBlendingCache()->GetPreview());
}

TEST_F(RendererOutputsTest, RasterizingTheActiveTextLayer) {
    doc->SetSize(120, 60);
    Add(Flat(120, 60, kWhite));
    auto settings = std::make_shared<CTextLayerSettings>("HH", 30);
    settings->SetFont("Liberation Sans", 400, 5, 0, {0, 0xFFFFFFFF});
    settings->SetTransform({1, 0, 0, 1, 50, 30});
    auto text = std::make_shared<CEMLayer>();
    text->SetTextSettings(settings);
    doc->InsertLayer(text, 1);
    doc->SelectLayerAt(0, 0);
    EXPECT_FALSE(renderer.RasterizeTextLayer(1, false)) << "the active layer is no text layer";
    doc->SelectLayerAt(1, 0);
    EXPECT_FALSE(renderer.RasterizeTextLayer(5, false)) << "no such layer";

    auto covered = [](const CDIBPtr& dib) {
        int n = 0;
        for (int y = 0; y < dib->GetHeight(); ++y)
            for (int x = 0; x < dib->GetWidth(); ++x) n += At(dib, x, y, 3) > 128;
        return n;
    };
    const CDIBPtr plain = renderer.RasterizeTextLayer(1, false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetWidth(), 120);
    const int glyphs = covered(plain);
    EXPECT_GT(glyphs, 50);

    CLayerEffectStack stack;
    auto& drop = dynamic_cast<CLayerEffectDropShadow&>(*stack.GetEffect(LAYER_EFFECT_DROP_SHADOW));
    drop.IsActive = false;
    drop.BlurRadius = 0;
    drop.Distance = 6;
    drop.Angle = 90;
    drop.Opacity = 100;
    doc->SetLayerEffects(1, stack);
    EXPECT_EQ(covered(renderer.RasterizeTextLayer(1, true)), glyphs) << "switched-off effects: the plain text";
    drop.IsActive = true;
    doc->SetLayerEffects(1, stack);
    EXPECT_GT(covered(renderer.RasterizeTextLayer(1, true)), glyphs + 20) << "the shadow adds coverage";
    EXPECT_EQ(covered(renderer.RasterizeTextLayer(1, false)), glyphs) << "effects only when asked";
}

}  // namespace
