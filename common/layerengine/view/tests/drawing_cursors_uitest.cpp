// The drawing cursors' windows over a layer view: made, faded, replaced and
// looked at. Screenshots go into the build folder.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <filesystem>
#include <memory>

#include "common/layerengine/view/drawing_cursors.h"
#include "common/layerengine/view/layer_view.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "platform/ui/tests/widget_render.h"

namespace {

namespace fs = std::filesystem;

// A picture with a different colour at every pixel.
CDIBPtr Picture(int w, int h) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = dib->GetScanLine(h - 1 - y) + x * 3;
            p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = 40;
        }
    return dib;
}

// A 32-bit brush: one colour, opaque.
CDIBPtr Brush(int side) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(side, side, 32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = dib->GetScanLine(y) + x * 4;
            p[0] = 30, p[1] = 200, p[2] = 250, p[3] = 255;
        }
    return dib;
}

// A premultiplied picture shown over the view's pixels at a screen offset.
wxImage Over(wxImage below, const gfx::BitmapPtr& picture, int atX, int atY, int fade) {
    for (int y = 0; y < int(picture->GetPixelSize().height); ++y)
        for (int x = 0; x < int(picture->GetPixelSize().width); ++x) {
            const int bx = atX + x, by = atY + y;
            if (bx < 0 || by < 0 || bx >= below.GetWidth() || by >= below.GetHeight()) continue;
            const std::uint8_t* p = picture->Data() + y * picture->Stride() + x * 4;
            const int a = p[3] * fade / 255;
            auto mix = [&](int c, int under) { return std::uint8_t(c * fade / 255 + under * (255 - a) / 255); };
            below.SetRGB(bx, by, mix(p[2], below.GetRed(bx, by)), mix(p[1], below.GetGreen(bx, by)),
                         mix(p[0], below.GetBlue(bx, by)));
        }
    return below;
}

// Lets the toolkit and the window system catch up (windows map and take
// their shapes a little after they show).
void Settle() {
    for (int i = 0; i < 10; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(30);
    }
    wxTheApp->Yield(true);
}

TEST(DrawingCursorWindows, MadeReplacedAndDrawn) {
    CreateDIBFactory();
    ui::Window frame;
    auto* wx = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(100, 100), wxDefaultSize);
    wx->SetClientSize(400, 300);
    ASSERT_TRUE(frame.Attach(wx, true));
    CLayerView view;
    ASSERT_TRUE(view.Create(&frame, 1001, RECT{0, 0, 400, 300}));
    view.SetDirect2DPainting(0);
    view.SetImage(Picture(400, 300), 1, 0);
    view.SetZoom(1, 1);
    wx->Show();
    Settle();
    RECT screen;
    view.GetWindowRect(&screen);

    CDrawingCursorManager manager;
    EXPECT_FALSE(manager.HasBrushCursor());
    // A brush cursor with its tip: an 80-pixel brush, a 110-pixel tip.
    auto brush = std::make_unique<CDrawingCursor>();
    brush->SetButtonDownForTesting(0);
    brush->m_brush = Brush(32);
    ASSERT_TRUE(brush->Init(&view, {80, 80}, 110, CDIBPtr()));
    EXPECT_EQ(brush->GetWindowSize().cx, 110);
    const POINT at{screen.left + 150, screen.top + 140};
    brush->CentreOn(at);
    brush->Show(true);
    CDrawingCursor* shownBrush = brush.get();
    manager.SetBrushCursor(std::move(brush));
    EXPECT_TRUE(manager.HasBrushCursor());

    auto gradient = std::make_unique<CGradientCursor>(&view);
    gradient->SetPoints({240, 60}, {360, 220}, {0, 0}, {0, 0}, 0);
    gradient->SetHighlightedHandle(CGradientCursor::kHandleB);
    gradient->Cover(screen);
    CGradientCursor* shownGradient = gradient.get();
    manager.SetGradientCursor(std::move(gradient));
    EXPECT_TRUE(manager.HasGradientCursor());
    EXPECT_TRUE(shownGradient->IsVisible());
    Settle();

    // The brush window shows its picture: the tip's colour in the middle.
    const wxImage drawn = uitest::RenderWidgets(shownBrush->GetWindow());
    ASSERT_TRUE(drawn.IsOk());
    EXPECT_EQ(drawn.GetWidth(), 110);
    EXPECT_NEAR(drawn.GetRed(55, 55), 250, 8);
    EXPECT_NEAR(drawn.GetGreen(55, 55), 200, 8);
    EXPECT_NEAR(drawn.GetBlue(55, 55), 30, 8);
    const wxRect placed = shownBrush->GetWindow()->GetScreenRect();
    EXPECT_EQ(placed.x + placed.width / 2, at.x);

    // Fading keeps the window and its picture.
    shownBrush->Fade(128);
    EXPECT_TRUE(shownBrush->IsVisible());
    Settle();

    // What a user sees: the view with both cursors over it (at the fade).
    const wxImage under = uitest::RenderWidgets(view.GetWx());
    ASSERT_TRUE(under.IsOk());
    wxImage seen = Over(under, shownGradient->GetImage(), 0, 0, 255);
    seen = Over(seen, shownBrush->GetImage(), placed.x - screen.left, placed.y - screen.top, 128);
    const fs::path dir(TOLVEX_TEST_BUILD_DIR);
    EXPECT_TRUE(seen.SaveFile(wxString::FromUTF8((dir / "ui-test-drawing-cursors.png").string()), wxBITMAP_TYPE_PNG));

    // Replacing a cursor takes its window down first.
    manager.SetBrushCursor(nullptr);
    EXPECT_FALSE(manager.HasBrushCursor());
    manager.StampTime();
    EXPECT_GE(manager.ElapsedSeconds(), 0.0);
    EXPECT_LT(manager.ElapsedSeconds(), 60.0);
    manager.SetGradientCursor(nullptr);
    EXPECT_FALSE(manager.HasGradientCursor());
    view.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
