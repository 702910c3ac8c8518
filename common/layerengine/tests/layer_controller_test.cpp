// View-tool layers under the controller's mouse handling, zoomed drawing of
// images, and the layout of the drawing cursors (no display needed).
#include "common/layerengine/drawing_cursors.h"
#include "common/layerengine/layer_controller.h"
#include "common/layerengine/zoomed_image_drawer.h"
#include "common/pimage/bitmap/dib_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Recorder : CLayerContent, CLayerHandler {
    std::vector<std::string> events;
    sys::POINT click{-1, -1};
    void OnMoveBegin(const sys::RECT&) override { events.push_back("move begin"); }
    void OnMoved(const sys::RECT&) override { events.push_back("moved"); }
    void OnMoveEnd(const sys::RECT&) override { events.push_back("move end"); }
    void OnResizeBegin(const sys::RECT&) override { events.push_back("resize begin"); }
    void OnResized(const sys::RECT&) override { events.push_back("resized"); }
    void OnResizeEnd(const sys::RECT&) override { events.push_back("resize end"); }
    void OnContentClick(sys::POINT p) override { click = p; }
    void OnButtonDown(unsigned, sys::POINT) override { events.push_back("down"); }
    void OnButtonUp(unsigned, sys::POINT) override { events.push_back("up"); }
};

struct Fixture {
    CLayerView view;
    CLayerManager manager;
    CLayerController controller{&view, &manager};
    CLayer a{{10, 10}, {40, 30}};
    CLayer b{{100, 100}, {50, 50}, 0};  // not movable
    CLayer c{{300, 300}, {20, 20}};     // disabled
    Recorder rec;
    int redraws = 0;
    Fixture() {
        manager.m_redraw = [this] { ++redraws; };
        for (CLayer* l : {&a, &b, &c}) {
            manager.AddLayer(l);
            l->m_content = &rec;
        }
        c.m_enabled = false;
        controller.m_handler = &rec;
    }
};

TEST(LayerController, SelectingMovingAndResizing) {
    Fixture f;
    // The hit area reaches 25 pixels past a layer; the topmost one wins.
    CLayer over{{20, 20}, {20, 20}};
    f.manager.AddLayer(&over);
    EXPECT_EQ(f.manager.HitTest({30, 30}), &over);
    f.manager.RemoveLayer(&over);
    EXPECT_EQ(f.manager.HitTest({30, 30}), &f.a);
    EXPECT_EQ(f.manager.HitTest({170, 170}), &f.b);
    EXPECT_EQ(f.manager.HitTest({176, 176}), nullptr);

    // A click on a disabled layer changes nothing.
    f.controller.OnLButtonDown(0, {310, 310});
    EXPECT_EQ(f.controller.GetActiveLayer(), nullptr);
    EXPECT_FALSE(f.c.m_selected);
    // A click on a layer that does not move selects it without capturing.
    f.controller.OnLButtonDown(0, {120, 120});
    EXPECT_EQ(f.controller.GetActiveLayer(), &f.b);
    EXPECT_TRUE(f.b.m_selected);
    EXPECT_FALSE(f.view.HasMouseCapture());
    EXPECT_FALSE(f.controller.IsDragging());
    f.controller.OnLButtonUp(0, {120, 120});

    // A movable layer: selected alone, dragged at zoom 2 by image pixels.
    f.view.m_zoom = 2.0;
    f.rec.events.clear();
    f.controller.OnLButtonDown(0, {30, 30});  // image (15, 15)
    EXPECT_EQ(f.controller.GetActiveLayer(), &f.a);
    EXPECT_TRUE(f.a.m_selected);
    EXPECT_FALSE(f.b.m_selected);
    EXPECT_TRUE(f.view.HasMouseCapture());
    f.controller.OnMouseMove(0, {40, 36});  // image (20, 18): by (5, 3)
    EXPECT_EQ(f.a.GetRect().left, 15);
    EXPECT_EQ(f.a.GetRect().top, 13);
    ASSERT_TRUE(f.view.HasTracker());
    EXPECT_EQ(f.view.GetTracker().left, 15);
    f.controller.OnLButtonUp(0, {40, 36});
    EXPECT_FALSE(f.view.HasMouseCapture());
    EXPECT_EQ(f.rec.events, (std::vector<std::string>{"move begin", "down", "moved", "move end", "up"}));

    // A press on a grip of the active layer resizes it: the right grip moves
    // the right edge only.
    const sys::RECT v = f.view.ImageToView(f.a.GetRect());
    const sys::POINT right{v.right, (v.top + v.bottom) / 2};
    EXPECT_EQ(f.view.HitTestGrip(right), CLayerView::kRight);
    f.rec.events.clear();
    f.controller.OnLButtonDown(0, right);
    EXPECT_TRUE(f.controller.IsResizing());
    f.controller.OnMouseMove(0, {right.x + 20, right.y + 8});
    EXPECT_EQ(f.a.GetRect().right, 55 + 10);
    EXPECT_EQ(f.a.GetRect().left, 15);
    EXPECT_EQ(f.a.GetRect().bottom, 43);
    f.controller.OnLButtonUp(0, {right.x + 20, right.y});
    EXPECT_EQ(f.rec.events, (std::vector<std::string>{"resize begin", "down", "resized", "resize end", "up"}));

    // A content click, relative to the layer's corner.
    f.controller.OnContentClick(0, {40, 40});  // image (20, 20)
    EXPECT_EQ(f.rec.click.x, 5);
    EXPECT_EQ(f.rec.click.y, 7);

    // SelectLayer and the tracker.
    f.controller.SelectLayer(&f.b);
    EXPECT_TRUE(f.b.m_selected);
    EXPECT_FALSE(f.a.m_selected);
    f.controller.SelectLayer(nullptr);
    f.controller.RefreshTracker();
    EXPECT_FALSE(f.view.HasTracker());
}

// A w x h 24-bit picture from f(x, y) (top-down) as one grey level.
template <class F>
CDIBPtr Grey24(int w, int h, F f) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::memset(dib->GetScanLine(h - 1 - y) + x * 3, f(x, y), 3);
    return dib;
}

TEST(ZoomedImageDrawer, ReducingAveragesBlocks) {
    CreateDIBFactory();
    // A picture whose 2 x 2, 4 x 4 and 8 x 8 averages differ from its pixels.
    const CDIBPtr src = Grey24(120, 120, [](int x, int y) { return (x * 7 + y * 13) % 200; });
    struct Case {
        int factor, block;
    } cases[] = {{3, 2}, {5, 4}, {10, 8}, {1, 1}};
    for (const auto& c : cases) {
        CZoomedImageDrawer drawer(120, 120);
        std::vector<std::uint8_t> got;
        int stride = 0;
        const int d = 120 / c.factor;
        ASSERT_EQ(drawer.DrawReduced(nullptr, 0, 0, d, d, &src->GetInfo()->bmiHeader, nullptr, src->GetBits(), 0, 0, 120,
                                     120, true, {},
                                     [&](std::uint8_t* buffer, int, int h, int s) {
                                         got.assign(buffer, buffer + size_t(s) * h);
                                         stride = s;
                                     }),
                  d);
        for (int r : {0, d / 2, d - 1})
            for (int k : {0, d / 3, d - 1}) {
                const int sx = drawer.ColumnMap()[size_t(k)], sy = drawer.RowMap()[size_t(r)];
                EXPECT_EQ(sx, k * c.factor);
                int sum = 0;
                for (int j = 0; j < c.block; ++j)
                    for (int i = 0; i < c.block; ++i) sum += ((sx + i) * 7 + (sy + j) * 13) % 200;
                EXPECT_EQ(got[size_t(r) * stride + size_t(k) * 3], sum / (c.block * c.block))
                    << "factor " << c.factor << " at " << k << "," << r;
            }
    }
}

TEST(ZoomedImageDrawer, PartsAndEnlargement) {
    CreateDIBFactory();
    const CDIBPtr src = Grey24(60, 40, [](int x, int y) { return x + 3 * y; });
    CZoomedImageDrawer drawer(60, 40);
    std::vector<std::uint8_t> whole, part;
    int stride = 0, partStride = 0;
    drawer.DrawReduced(nullptr, 0, 0, 20, 10, &src->GetInfo()->bmiHeader, nullptr, src->GetBits(), 0, 0, 60, 40, false,
                       {}, [&](std::uint8_t* b, int, int h, int s) {
                           whole.assign(b, b + size_t(s) * h);
                           stride = s;
                       });
    // A part drawn from the recorded maps shows what the whole drawing did.
    drawer.DrawReducedPart(nullptr, 0, 0, 5, 2, 6, 4, &src->GetInfo()->bmiHeader, nullptr, src->GetBits(), {},
                           [&](std::uint8_t* b, int, int h, int s) {
                               part.assign(b, b + size_t(s) * h);
                               partStride = s;
                           });
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(part[size_t(3 - r) * partStride + size_t(k) * 3], whole[size_t(10 - 1 - (2 + r)) * stride + size_t(5 + k) * 3]);

    // Enlarging shows the nearest pixel.
    std::vector<std::uint8_t> row(3 * 180);
    drawer.BuildRow(row.data(), 7, 180, 120, &src->GetInfo()->bmiHeader, src->GetBits(), 0, 0, 60, 40);
    EXPECT_EQ(drawer.RowMap()[7], 2);
    EXPECT_EQ(row[3 * 100], 100 / 3 + 3 * 2);
    EXPECT_EQ(drawer.DrawMapped(nullptr, 0, 0, 180, 120, &src->GetInfo()->bmiHeader, src->GetBits(), 0, 0, 60, 40), 120);
}

TEST(DrawingCursors, Layout) {
    CreateDIBFactory();
    const sys::SIZE monitor{1920, 1080};
    EXPECT_EQ(CursorWindowSize({1000, 1000}, monitor).cx, 1000);
    EXPECT_EQ(CursorWindowSize({3000, 3000}, monitor).cx, 1920);
    EXPECT_EQ(CursorWindowSize({3000, 3000}, monitor).cy, 1920);

    // A feather margin grows the window and keeps the brush centred.
    CDrawingCursor brush;
    brush.SetButtonDownForTesting(0);
    ASSERT_TRUE(brush.Create(nullptr, {5, 300, 105, 400}, 20, {0, 0, 140, 140}, CDIBPtr{}, monitor, false));
    EXPECT_EQ(brush.WindowRect().left, 0);  // moved back onto the screen
    EXPECT_EQ(brush.WindowRect().right - brush.WindowRect().left, 140);
    EXPECT_EQ(brush.OuterRect().left, 20);
    EXPECT_EQ(brush.OuterRect().right, 120);
    // The outline pens show on the picture, and nothing outside the circle.
    const auto& img = brush.Image();
    ASSERT_TRUE(img);
    EXPECT_GT(img->Data()[70 * img->Stride() + 23 * 4 + 3], 0);  // left of the circle, on the outline
    EXPECT_EQ(img->Data()[2 * img->Stride() + 2 * 4 + 3], 0);

    // A brush tip from a 32-bit brush: alpha scaled by the soft disc.
    CDIBPtr dot = GetDIBFactory()->GetDIB(32, 32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            std::uint8_t* p = dot->GetScanLine(y) + x * 4;
            p[0] = 40, p[1] = 80, p[2] = 160, p[3] = 255;
        }
    const gfx::BitmapPtr tip = MakeBrushTipImage(dot, {0, 0, 64, 64}, {0, 0, 80, 80});
    ASSERT_TRUE(tip);
    EXPECT_GT(tip->Data()[16 * tip->Stride() + 16 * 4 + 3], 200);  // the middle: opaque
    EXPECT_EQ(tip->Data()[0 * tip->Stride() + 0 * 4 + 3], 0);      // the corner: outside the disc
    EXPECT_EQ(tip->Data()[16 * tip->Stride() + 16 * 4 + 2], 160);

    // The clone-and-heal cursor makes room for the source circle.
    CCloneHealCursor heal;
    heal.SetButtonDownForTesting(1);
    const sys::POINT dest{500, 400};
    ASSERT_TRUE(heal.Create(nullptr, {450, 350, 550, 450}, 0, {0, 0, 100, 100}, CDIBPtr{}, monitor, &dest, {400, 380},
                            1.0, false));
    EXPECT_GE(heal.WindowRect().right - heal.WindowRect().left, 100 + 100 / 2);
    EXPECT_GE(heal.SourceRect().left, 0);
    EXPECT_LT(heal.SourceRect().left, heal.OuterRect().left);

    // The gradient cursor's grips: none in the middle of a short gradient.
    CGradientCursor gradient;
    ASSERT_TRUE(gradient.Create(nullptr, {400, 300}, monitor, false));
    gradient.SetPoints({100, 100}, {130, 140}, false, 0);  // 50 long
    EXPECT_EQ(gradient.Grips(), (std::vector<int>{CGradientCursor::kStart, CGradientCursor::kEnd}));
    gradient.SetPoints({100, 100}, {200, 180}, false, 0);
    EXPECT_EQ(gradient.Grips().size(), 4u);
    gradient.SetPoints({100, 100}, {200, 180}, true, 80);
    EXPECT_EQ(gradient.Grips().size(), 6u);
}

}  // namespace
