// The drawing cursors' windows over a view: made, replaced and looked at.
#include "common/layerengine/drawing_cursors.h"
#include "common/pimage/bitmap/dib_factory.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <filesystem>

namespace {

wxImage ToImage(const gfx::BitmapPtr& b) {
    const int w = int(b->GetPixelSize().width), h = int(b->GetPixelSize().height);
    wxImage img(w, h);
    img.InitAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = b->Data() + y * b->Stride() + x * 4;
            // Shown over mid-grey, as on a picture.
            const int a = p[3];
            img.SetRGB(x, y, std::uint8_t(p[2] + (255 - a) * 128 / 255), std::uint8_t(p[1] + (255 - a) * 128 / 255),
                       std::uint8_t(p[0] + (255 - a) * 128 / 255));
            img.SetAlpha(x, y, 255);
        }
    return img;
}

TEST(DrawingCursorWindows, MadeReplacedAndDrawn) {
    CreateDIBFactory();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(100, 100), wxSize(500, 400));
    frame->Show();
    ui::Window view;
    ASSERT_TRUE(view.Attach(frame, true));
    CDrawingCursorManager manager;
    EXPECT_FALSE(manager.HasBrushCursorWindow());

    auto* brush = new CDrawingCursor();
    ASSERT_TRUE(brush->Create(&view, {200, 200, 280, 280}, 10, {0, 0, 100, 100}, CDIBPtr{}, {1600, 1200}));
    manager.SetBrushCursor(brush);
    EXPECT_TRUE(manager.HasBrushCursorWindow());
    auto* gradient = new CGradientCursor();
    ASSERT_TRUE(gradient->Create(&view, {500, 400}, {1600, 1200}));
    gradient->SetPoints({60, 80}, {300, 260}, false, 0);
    gradient->SetHotGrip(CGradientCursor::kEnd);
    manager.SetGradientCursor(gradient);
    EXPECT_TRUE(manager.HasGradientCursorWindow());
    brush->Fade(128);
    wxYield();

    const auto dir = std::filesystem::path(TOLVEX_TEST_BUILD_DIR);
    ASSERT_TRUE(ToImage(brush->Image()).SaveFile(wxString::FromUTF8((dir / "ui-test-brush-cursor.png").string()),
                                                 wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(ToImage(gradient->Image()).SaveFile(
        wxString::FromUTF8((dir / "ui-test-gradient-cursor.png").string()), wxBITMAP_TYPE_PNG));

    // Replacing a cursor takes its window down first.
    manager.SetBrushCursor(nullptr);
    EXPECT_FALSE(manager.HasBrushCursorWindow());
    manager.RestartStopwatch();
    EXPECT_GE(manager.ElapsedSeconds(), 0.0);
    manager.SetGradientCursor(nullptr);
    view.DestroyWindow();
}

}  // namespace
