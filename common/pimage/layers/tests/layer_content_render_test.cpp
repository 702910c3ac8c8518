// Text layers and layer effects in the document composite: the graphics
// renderer and the processor composite both draw a text layer's glyphs; the
// renderer draws a layer's active effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "common/pimage/filters/framework/resample.h"
#include "common/pimage/layers/layer_effects.h"
#include "common/pimage/layers/layer_renderer.h"
#include "common/pimage/layers/tests/layer_test_util.h"
#include "common/pimage/layers/tests/layer_test_fixtures.h"

namespace {

using namespace layer_test;

struct Dark {
    int count = 0;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;  // top-down
};

// Pixels whose blue channel is below 128 in columns [x0, x1).
Dark DarkPixels(const CDIBPtr& dib, int x0 = 0, int x1 = 1 << 30) {
    Dark d;
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (int x = std::max(0, x0); x < std::min(dib->GetWidth(), x1); ++x)
            if (At(dib, x, y, 0) < 128) {
                ++d.count;
                d.left = std::min(d.left, x), d.right = std::max(d.right, x);
                d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
            }
    return d;
}

class LayerContentRenderTest : public RendererTest {
protected:
    static constexpr int W = 160, H = 80;
    // A white document with a text layer "HH" centred at (cx, cy) above it.
    CEMLayerPtr WhiteWithText(int cx, int cy) {
        doc->SetSize(W, H);
        auto bg = std::make_shared<CEMLayer>();
        bg->SetImage(Solid(W, H, 24, 255));
        doc->InsertLayer(bg, 0);
        auto settings = std::make_shared<CTextLayerSettings>("HH", 40);
        settings->SetFont("Liberation Sans", 400, 5, 0, {0, 0xFFFFFFFF});
        settings->SetTransform({1, 0, 0, 1, static_cast<float>(cx), static_cast<float>(cy)});
        auto text = std::make_shared<CEMLayer>();
        text->SetTextSettings(settings);
        text->SetName("HH");
        doc->InsertLayer(text, 1);
        return text;
    }
};

TEST_F(LayerContentRenderTest, TextLayerDrawsItsGlyphsInBothComposites) {
    auto text = WhiteWithText(100, 40);
    const CDIBPtr gpu = renderer.RenderCompositeDIB();
    const CDIBPtr cpu = doc->RenderComposite();
    ASSERT_TRUE(gpu);
    ASSERT_TRUE(cpu);
    for (const CDIBPtr& out : {gpu, cpu}) {
        SCOPED_TRACE(out == gpu ? "renderer" : "processor");
        const Dark d = DarkPixels(out);
        ASSERT_GT(d.count, 100) << "black glyphs on white";
        EXPECT_NEAR((d.left + d.right) / 2.0, 100, 4) << "centred on the text's place";
        EXPECT_NEAR((d.top + d.bottom) / 2.0, 40, 6);
        EXPECT_LT(d.right - d.left, 70);
        EXPECT_EQ(At(out, 5, 5, 0), 255) << "white away from the text";
        EXPECT_EQ(At(out, 5, 5, 3), 255);
    }
    int worst = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(At(gpu, x, y, c) - At(cpu, x, y, c)));
    EXPECT_LE(worst, 3) << "both composites agree";

    // The layer's mask (document-sized) hides the left half of the text; its
    // opacity thins the rest.
    CDIBPtr mask = Solid(W, H, 8, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 100; ++x) mask->GetScanLine(y)[x] = 0;
    text->SetMask(mask);
    text->SetOpacity(40);
    doc->GetLayerBlendingCache()->InvalidateFrom(0, 0);
    for (const CDIBPtr& out : {renderer.RenderCompositeDIB(), doc->RenderComposite()}) {
        ASSERT_TRUE(out);
        EXPECT_EQ(DarkPixels(out, 0, 100).count, 0);
        EXPECT_EQ(DarkPixels(out).count, 0) << "40% black over white stays light";
        int lightest = 255;
        for (int y = 0; y < H; ++y)
            for (int x = 100; x < W; ++x) lightest = std::min(lightest, At(out, x, y, 0));
        EXPECT_NEAR(lightest, 255 * 0.6, 3) << "glyph cores at 40%";
    }
}

TEST_F(LayerContentRenderTest, HiddenOrEmptyTextLayerLeavesTheDocument) {
    auto text = WhiteWithText(80, 40);
    text->GetTextSettings()->DeleteText(0, 2);
    EXPECT_EQ(DarkPixels(renderer.RenderCompositeDIB()).count, 0);
    EXPECT_EQ(DarkPixels(doc->RenderComposite()).count, 0);
    text->GetTextSettings()->InsertText(0, "HH", text->GetTextSettings()->GetDefaultFormat());
    EXPECT_GT(DarkPixels(doc->RenderComposite()).count, 0);
    text->SetVisible(false);
    EXPECT_EQ(DarkPixels(renderer.RenderCompositeDIB()).count, 0);
    EXPECT_EQ(DarkPixels(doc->RenderComposite()).count, 0);
}

TEST_F(LayerContentRenderTest, DropShadowFallsWhereItsAngleSays) {
    constexpr int S = 40;
    struct Case {
        float angle;
        int shadowX, shadowY;  // a pixel inside the shadow only
        int clearX, clearY;    // the mirrored place, which stays white
    } cases[] = {
        {90, 12, 22, 12, 2},   // y points down: below the square
        {270, 12, 2, 12, 22},  // above
        {0, 22, 12, 2, 12},    // to the right
        {180, 2, 12, 22, 12},  // to the left
    };
    doc->SetSize(S, S);
    auto bg = std::make_shared<CEMLayer>();
    bg->SetImage(Solid(S, S, 24, 255));
    doc->InsertLayer(bg, 0);
    // An opaque red square [10, 16) on a transparent layer.
    CDIBPtr square = Solid(S, S, 32, 0);
    for (int y = 10; y < 16; ++y)
        for (int x = 10; x < 16; ++x) {
            std::uint8_t* p = square->GetScanLine(S - 1 - y) + x * 4;
            p[2] = p[3] = 255;
        }
    auto top = std::make_shared<CEMLayer>();
    top->SetImage(square);
    doc->InsertLayer(top, 1);

    CLayerEffectStack stack;
    auto& drop = dynamic_cast<CLayerEffectDropShadow&>(*stack.GetEffect(LAYER_EFFECT_DROP_SHADOW));
    drop.IsActive = true;
    drop.BlurRadius = 0;
    drop.Distance = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        drop.Angle = c.angle;
        top->EffectValues() = LayerEffectsToStyleValues(stack);
        doc->GetLayerBlendingCache()->InvalidateFrom(0, 0);
        const CDIBPtr out = renderer.RenderCompositeDIB();
        ASSERT_TRUE(out);
        EXPECT_EQ(At(out, 12, 12, 2), 255) << "the layer stays red";
        EXPECT_EQ(At(out, 12, 12, 0), 0);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_LE(At(out, c.shadowX, c.shadowY, ch), 2) << "black shadow";
            EXPECT_EQ(At(out, c.clearX, c.clearY, ch), 255) << "nothing on the other side";
            EXPECT_EQ(At(out, 30, 30, ch), 255);
        }
    }

    // Switched off, the layer draws as it is.
    drop.IsActive = false;
    top->EffectValues() = LayerEffectsToStyleValues(stack);
    const CDIBPtr plain = renderer.RenderCompositeDIB();
    ASSERT_TRUE(plain);
    for (const Case& c : cases) EXPECT_EQ(At(plain, c.shadowX, c.shadowY, 0), 255);
}

// Ink of a pixel of a composite (straight alpha): how dark and how opaque.
int Ink(const CDIBPtr& dib, int x, int y) { return At(dib, x, y, 3) * (255 - At(dib, x, y, 0)) / 255; }

struct InkProfile {
    long long total = 0;  // summed ink
    int solid = 0;        // pixels at least 90% inked
    int edge = 0;         // partly inked pixels, 10% to 90%: the glyphs' soft rim
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;  // of pixels at least half inked
};

InkProfile ProfileOf(const CDIBPtr& dib) {
    InkProfile p;
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (int x = 0; x < dib->GetWidth(); ++x) {
            const int ink = Ink(dib, x, y);
            p.total += ink;
            if (ink >= 230) ++p.solid;
            else if (ink > 25) ++p.edge;
            if (ink >= 128) {
                p.left = std::min(p.left, x), p.right = std::max(p.right, x);
                p.top = std::min(p.top, y), p.bottom = std::max(p.bottom, y);
            }
        }
    return p;
}

// A document of w x h holding "HH" at `size` points centred at (cx, cy), over
// a white layer unless textAlone.
std::shared_ptr<CEMMultiLayerManager> TextDocument(int w, int h, float size, float cx, float cy, bool textAlone) {
    auto d = std::make_shared<CEMMultiLayerManager>();
    d->SetSize(w, h);
    if (!textAlone) {
        auto bg = std::make_shared<CEMLayer>();
        bg->SetImage(Solid(w, h, 24, 255));
        d->InsertLayer(bg, 0);
    }
    auto settings = std::make_shared<CTextLayerSettings>("HH", size);
    settings->SetFont("Liberation Sans", 400, 5, 0, {0, 0xFFFFFFFF});
    settings->SetTransform({1, 0, 0, 1, cx, cy});
    auto text = std::make_shared<CEMLayer>();
    text->SetTextSettings(settings);
    d->InsertLayer(text, d->GetLayerCount());
    return d;
}

// A zoomed render lays the text out at the zoom: its glyph edges are as
// sharp as those of a document drawn at twice the size with twice the font
// size, not the soft rim of a resampled document-sized rendering.
TEST_F(LayerContentRenderTest, ZoomedTextKeepsSharpGlyphEdges) {
    constexpr int w = 120, h = 60;
    struct Case {
        const char* what;
        bool textAlone;  // the text layer is the base layer
        RECT part;       // of the zoomed document
    } cases[] = {
        {"over a white layer, whole", false, {0, 0, 2 * w, 2 * h}},
        {"over a white layer, a part", false, {60, 20, 200, 110}},
        {"as the base layer, whole", true, {0, 0, 2 * w, 2 * h}},
        {"as the base layer, a part", true, {60, 20, 200, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEMLayerRenderer zoomed, reference;
        auto small = TextDocument(w, h, 30, 60, 30, c.textAlone);
        auto big = TextDocument(2 * w, 2 * h, 60, 120, 60, c.textAlone);
        zoomed.SetDocument(small);
        reference.SetDocument(big);
        const gfx::SizeU twice{2 * w, 2 * h};
        const CDIBPtr got = zoomed.RenderDocumentToDIB(twice, c.part);
        const CDIBPtr want = reference.RenderDocumentToDIB(twice, c.part);
        ASSERT_TRUE(got);
        ASSERT_TRUE(want);
        ASSERT_EQ(got->GetWidth(), c.part.right - c.part.left);
        ASSERT_EQ(got->GetHeight(), c.part.bottom - c.part.top);
        const InkProfile g = ProfileOf(got), r = ProfileOf(want);
        ASSERT_GT(r.solid, 500);
        EXPECT_NEAR(static_cast<double>(g.total), static_cast<double>(r.total), 0.03 * r.total);
        EXPECT_NEAR(g.solid, r.solid, 0.05 * r.solid);
        EXPECT_LE(g.edge, r.edge * 1.15 + 10) << "as few soft rim pixels as the large document";
        // The same glyphs in the same places (hinting may move an edge by a
        // pixel).
        EXPECT_NEAR(g.left, r.left, 2);
        EXPECT_NEAR(g.right, r.right, 2);
        EXPECT_NEAR(g.top, r.top, 2);
        EXPECT_NEAR(g.bottom, r.bottom, 2);
        zoomed.SetDocument(nullptr);
        reference.SetDocument(nullptr);
    }
    // The layer's document-sized mask follows the zoom and the part: it
    // hides the text left of x = 60 of the document.
    {
        auto masked = TextDocument(w, h, 30, 60, 30, false);
        CDIBPtr mask = Solid(w, h, 8, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 60; ++x) mask->GetScanLine(y)[x] = 0;
        masked->GetLayer(1)->SetMask(mask);
        CEMLayerRenderer r;
        r.SetDocument(masked);
        const CDIBPtr out = r.RenderDocumentToDIB(gfx::SizeU{2 * w, 2 * h}, RECT{60, 20, 200, 110});
        ASSERT_TRUE(out);
        int leftInk = 0, rightInk = 0;
        for (int y = 0; y < out->GetHeight(); ++y)
            // The mask is enlarged by the windowed sinc, which rings by a
            // few levels beside its edge: a trace of the outlined glyphs
            // there is not the text showing.
            for (int x = 0; x < out->GetWidth(); ++x) (x < 59 ? leftInk : rightInk) += Ink(out, x, y) > 16;
        EXPECT_EQ(leftInk, 0);
        EXPECT_GT(rightInk, 300);
        r.SetDocument(nullptr);
    }

    // Resampling the document-sized rendering would double the rim: check
    // the profile tells them apart.
    auto small = TextDocument(w, h, 30, 60, 30, false);
    CEMLayerRenderer r1;
    r1.SetDocument(small);
    const CDIBPtr one = r1.RenderCompositeDIB();
    ASSERT_TRUE(one);
    const CDIBPtr upscaled = ResampleImage(one, 2 * w, 2 * h);
    auto big = TextDocument(2 * w, 2 * h, 60, 120, 60, false);
    CEMLayerRenderer r2;
    r2.SetDocument(big);
    EXPECT_GT(ProfileOf(upscaled).edge, ProfileOf(r2.RenderCompositeDIB()).edge * 1.4);
    r1.SetDocument(nullptr);
    r2.SetDocument(nullptr);
}

}  // namespace
