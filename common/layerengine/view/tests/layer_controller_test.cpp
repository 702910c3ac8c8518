// View-tool layers under the controller's mouse handling, and the layout and
// pictures of the drawing cursors (no display needed: no windows are made).
#include "common/layerengine/view/drawing_cursors.h"
#include "common/layerengine/view/layer_engine.h"
#include "common/layerengine/view/layer_view.h"
#include "common/pimage/bitmap/dib_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// A w x h 32-bit picture of one colour (B, G, R, A).
CDIBPtr Solid32(int w, int h, std::array<std::uint8_t, 4> bgra) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::copy(bgra.begin(), bgra.end(), dib->GetScanLine(y) + x * 4);
    return dib;
}

// Hears what the layer's handler and the tool's listener are told.
struct Recorder : CLayerHandler, CLayerInputListener {
    std::vector<std::string> events;
    POINT click{-1, -1};
    void OnMoveBegin(const RECT&) override { events.push_back("move begin"); }
    void OnMove(const RECT&) override { events.push_back("moved"); }
    void OnMoveEnd(const RECT&) override { events.push_back("move end"); }
    void OnResizeBegin(const RECT&) override { events.push_back("resize begin"); }
    void OnResize(const RECT&) override { events.push_back("resized"); }
    void OnResizeEnd(const RECT&) override { events.push_back("resize end"); }
    void OnLayerDoubleClick(POINT p) override { click = p; }
    void OnButtonDown(UINT, POINT) override { events.push_back("down"); }
    void OnButtonUp(UINT, POINT) override { events.push_back("up"); }
};

// A picture at the bottom (resizes stay within it), a movable box with a
// frame, a box that does not move, one that cannot be picked, and a small
// masked box on top whose left half is masked at 25, its right half at 26.
struct FactoryFirst {
    FactoryFirst() { CreateDIBFactory(); }
};

struct Fixture : FactoryFirst {
    // One handler serves several layers: it outlives them.
    Recorder rec;
    CLayerView view;
    CLayerManager manager{&view};
    CImageLayerContent background{Solid32(400, 400, {10, 10, 10, 255}), CDIBPtr()};
    CImageLayerContent boxA{Solid32(40, 30, {0, 255, 0, 255}), CDIBPtr()};
    CImageLayerContent boxB{Solid32(50, 50, {255, 0, 0, 255}), CDIBPtr()};
    CImageLayerContent boxC{Solid32(20, 20, {0, 0, 255, 255}), CDIBPtr()};
    CImageLayerContent masked{Solid32(10, 10, {9, 9, 9, 255}), CDIBPtr()};
    CLayer *bottom, *a, *b, *c, *top;
    Fixture() {
        manager.CreateCanvas(400, 400, 32);
        bottom = manager.AddLayer(&background, nullptr, false);
        bottom->m_selectable = 0;
        a = manager.AddLayer(&boxA, &rec, false);
        a->AddFlags(CLayer::kMovable | CLayer::kShowFrame);
        a->SetPosition(10, 10);
        b = manager.AddLayer(&boxB, &rec, false);
        b->SetPosition(100, 100);
        c = manager.AddLayer(&boxC, &rec, false);
        c->SetPosition(300, 300);
        c->m_selectable = 0;
        CDIBPtr mask = GetDIBFactory()->GetGrayDIB(10, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) mask->GetScanLine(y)[x] = x < 5 ? 25 : 26;
        masked.m_mask = mask;
        top = manager.AddLayer(&masked, nullptr, false);
        top->SetPosition(20, 20);
        manager.GetController()->m_listener = &rec;
    }
};

TEST(LayerController, SelectingMovingAndResizing) {
    Fixture f;
    CLayerController& controller = *f.manager.GetController();
    // The topmost layer hit wins; a mask value of 25 misses, 26 hits; a
    // layer's right and bottom edges lie outside it.
    EXPECT_EQ(f.manager.HitTest({27, 25}), f.top);
    EXPECT_EQ(f.manager.HitTest({22, 25}), f.a);
    EXPECT_EQ(f.manager.HitTest({149, 149}), f.b);
    EXPECT_EQ(f.manager.HitTest({150, 150}), f.bottom);

    // A click on a layer that cannot be picked changes nothing.
    controller.OnLButtonDown(0, f.view.ImageToView(POINT{310, 310}));
    EXPECT_EQ(controller.m_tracked, nullptr);
    EXPECT_FALSE(f.c->IsSelected());
    // A click on a layer that does not move selects it without a drag.
    controller.OnLButtonDown(0, f.view.ImageToView(POINT{120, 120}));
    EXPECT_EQ(controller.m_tracked, f.b);
    EXPECT_TRUE(f.b->IsSelected());
    EXPECT_EQ(controller.m_dragging, 0);
    controller.OnLButtonUp(0, f.view.ImageToView(POINT{120, 120}));

    // A movable layer: selected alone, dragged at zoom 2 by image pixels.
    f.view.SetZoom(2, 1);
    ASSERT_EQ(f.view.GetZoomFactor(), 2.0);
    f.rec.events.clear();
    const POINT press = f.view.ImageToView(POINT{15, 15});
    controller.OnLButtonDown(0, press);
    EXPECT_EQ(controller.m_tracked, f.a);
    EXPECT_TRUE(f.a->IsSelected());
    EXPECT_FALSE(f.b->IsSelected());
    EXPECT_EQ(controller.m_dragging, 1);
    controller.OnMouseMove(0, {press.x + 10, press.y + 6});  // by (5, 3) image pixels
    EXPECT_EQ(f.a->GetBounds().left, 15);
    EXPECT_EQ(f.a->GetBounds().top, 13);
    EXPECT_EQ(f.view.GetTransformRect().left, 15);
    controller.OnLButtonUp(0, {press.x + 10, press.y + 6});
    EXPECT_EQ(controller.m_dragging, 0);
    EXPECT_EQ(f.rec.events, (std::vector<std::string>{"move begin", "down", "moved", "move end", "up"}));

    // A press on the right handle of the tracked layer's frame resizes it:
    // the right edge moves, nothing else.
    const RECT v = f.view.ImageRectToView(f.a->GetBounds());
    const POINT right{v.right, (v.top + v.bottom) / 2};
    EXPECT_EQ(f.view.HitTestTransformHandle(right), 5);
    f.rec.events.clear();
    controller.OnLButtonDown(0, right);
    EXPECT_EQ(controller.m_resizing, 1);
    controller.OnMouseMove(0, {right.x + 20, right.y + 8});
    EXPECT_EQ(f.a->GetBounds().right, 55 + 10);
    EXPECT_EQ(f.a->GetBounds().left, 15);
    EXPECT_EQ(f.a->GetBounds().bottom, 43);
    controller.OnLButtonUp(0, {right.x + 20, right.y});
    EXPECT_EQ(f.rec.events, (std::vector<std::string>{"resize begin", "down", "resized", "resize end", "up"}));

    // A double click reaches the layer relative to its corner.
    controller.OnLButtonDblClk(0, f.view.ImageToView(POINT{20, 20}));
    EXPECT_EQ(f.rec.click.x, 5);
    EXPECT_EQ(f.rec.click.y, 7);

    // Selecting from the tool, and the frame without a tracked layer.
    controller.SelectLayer(f.b);
    EXPECT_TRUE(f.b->IsSelected());
    EXPECT_FALSE(f.a->IsSelected());
    controller.SelectLayer(nullptr);
    controller.UpdateTransformRect();
    const RECT none = f.view.GetTransformRect();
    EXPECT_TRUE(none.right <= none.left || none.bottom <= none.top);
}

int Alpha(const gfx::BitmapPtr& b, int x, int y) { return b->Data()[y * b->Stride() + x * 4 + 3]; }

TEST(DrawingCursors, Layout) {
    CreateDIBFactory();
    const sys::SIZE monitor{1920, 1080};
    // A window side is capped by the larger side of the monitor.
    EXPECT_EQ(CursorWindowSize({1000, 1000}, monitor).cx, 1000);
    EXPECT_EQ(CursorWindowSize({3000, 3000}, monitor).cx, 1920);
    EXPECT_EQ(CursorWindowSize({3000, 3000}, monitor).cy, 1920);

    // A feather margin grows the window and keeps the brush centred.
    CDrawingCursor brush;
    brush.SetButtonDownForTesting(0);
    ASSERT_TRUE(brush.Create(nullptr, {5, 300, 105, 400}, 20, {0, 0, 140, 140}, CDIBPtr{}, monitor, false));
    EXPECT_EQ(brush.GetWindowRect().left, 0);  // moved back onto the screen
    EXPECT_EQ(brush.GetWindowSize().cx, 140);
    EXPECT_EQ(brush.GetDrawRect().left, 20);
    EXPECT_EQ(brush.GetDrawRect().right, 120);
    // The outline pens show on the picture, the hatched ring of the wider
    // tip too, and nothing outside them.
    const gfx::BitmapPtr& img = brush.GetImage();
    ASSERT_TRUE(img);
    EXPECT_GT(Alpha(img, 23, 70), 0);  // left of the circle, on the outline
    EXPECT_GT(Alpha(img, 3, 70) + Alpha(img, 3, 72) + Alpha(img, 3, 74), 0);  // the hatched ring
    EXPECT_EQ(Alpha(img, 2, 2), 0);
    EXPECT_EQ(Alpha(img, 70, 70), 0);  // the middle stays clear without a brush
    // Fading keeps the picture and only remembers the alpha to show it with.
    brush.Fade(300);
    EXPECT_EQ(brush.GetFade(), 255);
    brush.Fade(128);
    EXPECT_EQ(brush.GetFade(), 128);
    EXPECT_GT(Alpha(img, 23, 70), 0);

    // A brush tip from a 32-bit brush: alpha scaled by the soft disc.
    CDIBPtr dot = Solid32(32, 32, {40, 80, 160, 255});
    const gfx::BitmapPtr tip = MakeBrushTipImage(dot, {0, 0, 64, 64}, {0, 0, 80, 80});
    ASSERT_TRUE(tip);
    EXPECT_GT(Alpha(tip, 16, 16), 200);  // the middle: opaque
    EXPECT_EQ(Alpha(tip, 0, 0), 0);      // the corner: outside the disc
    EXPECT_EQ(tip->Data()[16 * tip->Stride() + 16 * 4 + 2], 160);
    // No tip from a brush that has no alpha.
    EXPECT_FALSE(MakeBrushTipImage(GetDIBFactory()->GetDIB(32, 32, 24), {0, 0, 64, 64}, {0, 0, 80, 80}));
    EXPECT_FALSE(MakeBrushTipImage(CDIBPtr{}, {0, 0, 64, 64}, {0, 0, 80, 80}));

    // The brush cursor shows the tip while no stroke is painted, in the
    // brush's colour inside the rings; during a stroke none is built.
    CDrawingCursor painting;
    painting.SetButtonDownForTesting(1);
    ASSERT_TRUE(painting.Create(nullptr, {100, 100, 164, 164}, 8, {0, 0, 80, 80}, dot, monitor, false));
    EXPECT_FALSE(painting.GetTipImage());
    EXPECT_EQ(Alpha(painting.GetImage(), 40, 40), 0);
    CDrawingCursor resting;
    resting.SetButtonDownForTesting(0);
    ASSERT_TRUE(resting.Create(nullptr, {100, 100, 164, 164}, 8, {0, 0, 80, 80}, dot, monitor, false));
    ASSERT_TRUE(resting.GetTipImage());
    const std::uint8_t* middle = resting.GetImage()->Data() + 40 * resting.GetImage()->Stride() + 40 * 4;
    EXPECT_GT(middle[3], 200);
    EXPECT_NEAR(middle[2] * 255 / std::max<int>(1, middle[3]), 160, 3);  // red, premultiplied back
    EXPECT_NEAR(middle[0] * 255 / std::max<int>(1, middle[3]), 40, 3);

    // The clone-and-heal cursor makes room for the source circle and draws
    // it while a stroke is painted.
    CCloneHealCursor heal;
    heal.SetButtonDownForTesting(1);
    const POINT dest{500, 400};
    ASSERT_TRUE(heal.Create(nullptr, {450, 350, 550, 450}, 0, {0, 0, 100, 100}, CDIBPtr{}, monitor, &dest, {400, 380},
                            1.0, false));
    EXPECT_GE(heal.GetWindowSize().cx, 100 + 100 / 2);
    EXPECT_GE(heal.GetSourceRect().left, 0);
    EXPECT_LT(heal.GetSourceRect().left, heal.GetDrawRect().left);
    EXPECT_EQ(heal.GetWindowRect().left + heal.GetDrawRect().left, 450);  // the brush stays in place
    EXPECT_EQ(heal.GetCursorRect().left, heal.GetInnerRect().left);
    const RECT& s = heal.GetSourceRect();
    const int sy = (s.top + s.bottom) / 2;
    int onSource = 0;
    for (int x = s.left; x < s.left + 6; ++x) onSource += Alpha(heal.GetImage(), x, sy);
    EXPECT_GT(onSource, 0);
    // A source too far for the monitor: the plain brush window.
    CCloneHealCursor far;
    far.SetButtonDownForTesting(0);
    ASSERT_TRUE(far.Create(nullptr, {450, 350, 550, 450}, 0, {0, 0, 100, 100}, CDIBPtr{}, monitor, &dest, {-3000, 380},
                           1.0, false));
    EXPECT_EQ(far.GetWindowSize().cx, 100);
    EXPECT_EQ(far.GetSourceRect().right, 0);

    // The gradient cursor's grips: no midpoint or rotation grip on a
    // gradient 50 pixels long or shorter; the hot grip filled.
    CGradientCursor gradient(nullptr, false);
    gradient.Resize({400, 300});
    using G = CGradientCursor;
    struct Case {
        POINT a, b;
        int radial;
        std::vector<int> grips;
    } cases[] = {
        {{100, 100}, {130, 140}, 0, {G::kHandleA, G::kHandleB}},  // 50 long
        {{100, 100}, {200, 180}, 0, {G::kHandleA, G::kHandleB, G::kMidpoint, G::kRotation}},
        {{100, 100}, {200, 180}, 1, {G::kHandleC, G::kHandleD, G::kHandleA, G::kHandleB, G::kMidpoint, G::kRotation}},
    };
    for (const Case& k : cases) {
        gradient.m_radial = k.radial;
        gradient.SetPoints(k.a, k.b, {220, 60}, {80, 220}, 0);
        EXPECT_EQ(gradient.GetGrips(), k.grips) << k.b.x << " radial " << k.radial;
    }
    // Inside A's grip, off the gradient's line and its guide: open until
    // the grip is hot.
    gradient.m_radial = 0;
    gradient.SetPoints({100, 100}, {200, 180}, {220, 60}, {80, 220}, 0);
    EXPECT_EQ(Alpha(gradient.GetImage(), 106, 110), 0);
    gradient.SetHighlightedHandle(G::kHandleA);
    EXPECT_GT(Alpha(gradient.GetImage(), 106, 110), 0);
}

}  // namespace
