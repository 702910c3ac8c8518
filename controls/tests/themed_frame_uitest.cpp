// The common controls together on a display, under the dark and the light
// theme: a frame with a themed docking pane that holds a grouped list of
// 100,000 items, a fancy slider and a themed numeric edit. Screenshots go
// into the build folder and are checked at known pixels for the theme's
// colours; band and key selection run on the real windows.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <filesystem>
#include <memory>

#include "common/themelib/model/theme_manager.h"
#include "common/themelib/visual/docking_control_bar.h"
#include "common/themelib/visual/visual_style.h"
#include "controls/edit/tolvex_edit.h"
#include "controls/slider/fancy_slider.h"
#include "controls/tests/sample_list.h"
#include "platform/system/testing/temp_dir.h"
#include "platform/ui/dpi.h"
#include "platform/ui/frame.h"
#include "platform/ui/messages.h"
#include "platform/ui/tests/widget_render.h"

namespace {

namespace fs = std::filesystem;
constexpr sys::COLORREF kNoColor = 0xFFFFFFFF;

sys::COLORREF ThemeColor(const char* path, const char* key) {
    Theme::RenderablePtr e = g_ThemeManager->GetCurrentTheme()->GetElementAt(path);
    return e ? e->GetColor(key) : kNoColor;
}

// The file list's colours from the current theme, taken again on every
// theme change.
class ThemedList : public SampleList {
public:
    void TakeThemeColors() {
        Colors c;
        c.background = ThemeColor("FileListController/Thumbnail", "ListBackground");
        c.text = ThemeColor("FileListController", "LabelText");
        c.tile = ThemeColor("FileListController/Thumbnail", "Background");
        c.selected = ThemeColor("FileListController/Thumbnail", "BackgroundSelectedActive");
        c.selectedText = ThemeColor("FileListController/Thumbnail", "SelectedText");
        c.header = ThemeColor("FileListController/Group", "HeaderBackgroundTop");
        c.headerText = ThemeColor("FileListController/Group", "Text");
        SetColors(c);
    }
    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override {
        if (msg == ui::WM_SYSCOLORCHANGE) TakeThemeColors();
        return SampleList::WindowProc(msg, wp, lp);
    }
};

// The pane: slider and edit in a strip along the top, the list below.
class ControlsPane : public CTolvexDockingControlBar {
public:
    static constexpr int kStrip = 40;
    ThemedList list;
    CTolvexFancySlider slider;
    CTolvexNumericEdit edit{3, 0};

    void OnPaneCreated() override {
        ASSERT_TRUE(slider.Create(sys::RECT{8, 7, 8 + 239, 7 + 26}, this, 3001));
        slider.SetRange("Exposure", -100, 100, 0, sys::FALSE_);
        slider.InitSlider(0);
        slider.SetPos(35, sys::FALSE_);
        ASSERT_TRUE(edit.Create(ui::WS_CHILD | ui::WS_VISIBLE, sys::RECT{270, 8, 350, 34}, this, 3002));
        edit.Numeric().SetRange(0, 255);
        edit.SetWindowText("128");
        ASSERT_TRUE(list.Create(ui::WS_CHILD | ui::WS_VISIBLE, sys::RECT{0, kStrip, 400, 400}, this, 3003));
        list.AddColumns();
        sys::SIZE tile{ui::DpiScaleX(112), ui::DpiScaleY(84)};
        list.SetItemSize(&tile);
        list.TakeThemeColors();
        list.FillTable(std::vector<int>(100, 1000));
    }
    void RepositionContent(int, int, int cx, int cy) override {
        if (list.GetWx()) list.MoveWindow(sys::RECT{0, kStrip, cx, std::max(kStrip + 1, cy)});
    }
};

class ThemedFrame : public ::testing::Test {
protected:
    ThemedFrame()
        : env{{"TOLVEX_REGISTRY_DIR", (dir / "registry").c_str()},
              {"TOLVEX_ROAMINGAPPDATA_DIR", (dir / "roaming").c_str()}} {}
    void SetUp() override {
        SetEditFeedback(EditFeedback{[this] { ++beeps; }, [this](ui::Window*, const std::string& m) { messages.push_back(m); }});
        InstallTolvexVisualStyle();
        ui::GetVisualManager();
        uitest::DisableToolkitAnimations();
        frame = std::make_unique<ui::FrameWnd>();
        ASSERT_TRUE(frame->Create("Controls", sys::RECT{0, 0, 1100, 720}));
        // Room for the pane's list beside the empty middle.
        frame->Dock().GetWx()->SetDockSizeConstraint(0.7, 0.7);
        ASSERT_TRUE(pane.Create("Photos", frame.get(), sys::RECT{0, 0, 700, 600}, sys::TRUE_, 2301,
                                ui::WS_CHILD | ui::WS_VISIBLE | ui::CBRS_ALIGN_LEFT));
        frame->GetWx()->Show();
        Settle();
    }
    void TearDown() override {
        pane.DestroyWindow();
        frame.reset();
        ui::SetVisualManager(nullptr);
        SetEditFeedback({});
    }
    void Settle() {
        for (int i = 0; i < 10; ++i) wxTheApp->Yield(true);
        ui::PumpPendingMessages();
        frame->GetWx()->Refresh();
        frame->GetWx()->Update();
    }
    // The pixel at a point of a window of ours, in the frame's screenshot.
    static sys::COLORREF At(const wxImage& shot, wxWindow* frameWx, ui::Window& w, int x, int y) {
        const wxPoint p = frameWx->ScreenToClient(w.GetWx()->ClientToScreen(wxPoint(x, y)));
        const wxPoint origin = frameWx->GetClientAreaOrigin();
        const int px = p.x + origin.x, py = p.y + origin.y;
        if (px < 0 || py < 0 || px >= shot.GetWidth() || py >= shot.GetHeight()) return kNoColor;
        return sys::RGB(shot.GetRed(px, py), shot.GetGreen(px, py), shot.GetBlue(px, py));
    }
    void Mouse(sys::UINT msg, int x, int y, sys::WPARAM flags = 0) {
        pane.list.SendMessage(msg, flags, sys::MAKELPARAM(static_cast<sys::WORD>(x), static_cast<sys::WORD>(y)));
    }
    void Key(sys::UINT vk, bool shift = false, bool ctrl = false) {
        ui::SetKeyStateForTesting(ui::VK_SHIFT, shift);
        ui::SetKeyStateForTesting(ui::VK_CONTROL, ctrl);
        pane.list.SendMessage(sys::WM_KEYDOWN, vk, 1);
        ui::ClearKeyStatesForTesting();
    }

    sys::testing::TempDir dir;
    sys::testing::ScopedEnv env;
    std::unique_ptr<ui::FrameWnd> frame;
    ControlsPane pane;
    int beeps = 0;
    std::vector<std::string> messages;
};

TEST_F(ThemedFrame, DarkAndLightScreenshotsShowTheThemesColours) {
    ThemedList& list = pane.list;
    list.SelectItem(1 + 2);  // the third tile of the first group (entry 0 is its header)
    list.SetCurrent(1);
    for (const char* name : {"Dark", "Light"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ChangeTheme(name));
        Settle();
        const wxImage shot = uitest::RenderWidgets(frame->GetWx());
        ASSERT_TRUE(shot.IsOk());
        const fs::path out = fs::path(TOLVEX_TEST_BUILD_DIR) / (std::string("controls-themed-frame-") + (name[0] == 'D' ? "dark" : "light") + ".png");
        ASSERT_TRUE(shot.SaveFile(wxString::FromUTF8(out.string()), wxBITMAP_TYPE_PNG));
        wxWindow* f = frame->GetWx();

        // The pane's background behind the slider and the edit.
        const sys::COLORREF paneBg = ThemeColor("ControlBar", "Background");
        EXPECT_EQ(At(shot, f, pane, 400, 20), paneBg);
        // The slider stands on the colour it sampled from the pane.
        EXPECT_EQ(pane.slider.GetRenderer().m_baseColour, paneBg);
        EXPECT_EQ(At(shot, f, pane.slider, 2, 24), paneBg);
        // The list: its background right of the last tile column, the group
        // header, a plain and the selected tile.
        sys::RECT header, plain, selected;
        ASSERT_TRUE(list.GetEntryRect(0, &header, sys::TRUE_));
        ASSERT_TRUE(list.GetEntryRect(1 + 4, &plain, sys::TRUE_));
        ASSERT_TRUE(list.GetEntryRect(1 + 2, &selected, sys::TRUE_));
        EXPECT_EQ(At(shot, f, list, header.left + 2, header.bottom - 2), ThemeColor("FileListController/Group", "HeaderBackgroundTop"));
        // Tiles: the upper middle of the cell, above the name.
        auto upper = [](const sys::RECT& r) { return sys::POINT{(r.left + r.right) / 2, r.top + (r.bottom - r.top) / 4}; };
        EXPECT_EQ(At(shot, f, list, upper(plain).x, upper(plain).y), ThemeColor("FileListController/Thumbnail", "Background"));
        EXPECT_EQ(At(shot, f, list, upper(selected).x, upper(selected).y),
                  ThemeColor("FileListController/Thumbnail", "BackgroundSelectedActive"));
        // Between the tiles.
        EXPECT_EQ(At(shot, f, list, plain.left + 1, plain.top + 1), ThemeColor("FileListController/Thumbnail", "ListBackground"));
        // The edit's field in the theme's edit colours.
        EXPECT_EQ(pane.edit.GetWx()->GetBackgroundColour(), wxColour(sys::GetRValue(ThemeColor("Edit", "Background")),
                                                                     sys::GetGValue(ThemeColor("Edit", "Background")),
                                                                     sys::GetBValue(ThemeColor("Edit", "Background"))));
        EXPECT_EQ(At(shot, f, pane.edit, 6, 12), ThemeColor("Edit", "Background"));
    }
}

TEST_F(ThemedFrame, DetailsRowsUnderTheColumnHeader) {
    ThemedList& list = pane.list;
    ASSERT_TRUE(ChangeTheme("Dark"));
    list.SetViewMode(1);
    list.SelectItem(1 + 3);
    Settle();
    const wxImage shot = uitest::RenderWidgets(frame->GetWx());
    ASSERT_TRUE(shot.IsOk());
    ASSERT_TRUE(shot.SaveFile(wxString::FromUTF8((fs::path(TOLVEX_TEST_BUILD_DIR) / "controls-themed-frame-details.png").string()),
                              wxBITMAP_TYPE_PNG));
    wxWindow* f = frame->GetWx();
    sys::RECT header, row, selected;
    ASSERT_TRUE(list.GetEntryRect(0, &header, sys::TRUE_));
    ASSERT_TRUE(list.GetEntryRect(1 + 1, &row, sys::TRUE_));
    ASSERT_TRUE(list.GetEntryRect(1 + 3, &selected, sys::TRUE_));
    // The column header on top, then the group header and the rows.
    EXPECT_GE(header.top, ui::DpiScaleY(20));
    EXPECT_EQ(At(shot, f, list, header.right - 3, header.top + 3), ThemeColor("FileListController/Group", "HeaderBackgroundTop"));
    EXPECT_EQ(At(shot, f, list, row.right - 3, row.top + 3), ThemeColor("FileListController/Thumbnail", "ListBackground"));
    EXPECT_EQ(At(shot, f, list, selected.right - 3, selected.top + 3),
              ThemeColor("FileListController/Thumbnail", "BackgroundSelectedActive"));
}

TEST_F(ThemedFrame, TheHundredThousandItemListSelectsByBandAndKeys) {
    ThemedList& list = pane.list;
    ASSERT_EQ(list.GetSelectedCount(), 0u);
    const int columns = list.GetColumns();
    ASSERT_GT(columns, 2);
    // A band from the margin of the first tile over two rows and two columns.
    sys::RECT first;
    ASSERT_TRUE(list.GetEntryRect(1, &first, sys::TRUE_));
    Mouse(sys::WM_LBUTTONDOWN, first.left + 2, first.top + 2, ui::MK_LBUTTON);
    ASSERT_TRUE(list.IsBanding());
    Mouse(sys::WM_MOUSEMOVE, first.right + 20, first.bottom + 20, ui::MK_LBUTTON);
    Mouse(sys::WM_LBUTTONUP, first.right + 20, first.bottom + 20);
    EXPECT_EQ(list.GetSelectedCount(), 4u);
    EXPECT_TRUE(list.IsItemSelected(1 + 1));
    EXPECT_TRUE(list.IsItemSelected(1 + columns + 1));

    // Keys over the whole table, each with its repaint (their speed is
    // measured in bench/controls).
    auto step = [&](auto&& what) {
        what();
        ui::PumpPendingMessages();  // the list posts its repaints to itself
        list.GetWx()->Update();
    };
    const auto paints = list.PaintCount();
    step([&] { Key(ui::VK_END); });
    EXPECT_EQ(list.GetCurrent(), 100099);
    EXPECT_TRUE(list.IsEntryFullyVisible(100099));
    EXPECT_GT(list.PaintCount(), paints);
    step([&] { Key(ui::VK_HOME, true); });  // Shift+Home: everything up to the first item
    EXPECT_EQ(list.GetSelectedCount(), 100000u);
    EXPECT_EQ(list.GetCurrent(), 1);
    step([&] { Key(ui::VK_NEXT); });  // a plain move clears the selection
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    for (int i = 0; i < 4; ++i) step([&] { Key(ui::VK_NEXT); });
    const int afterPages = list.GetCurrent();
    EXPECT_GT(afterPages, 5 * columns);
    EXPECT_TRUE(list.IsEntryFullyVisible(afterPages));
    EXPECT_TRUE(list.IsItemSelected(afterPages));
    const int top = list.GetVScrollPos();
    step([&] { list.SendMessage(sys::WM_VSCROLL, ui::SB_PAGEDOWN, 0); });
    EXPECT_GT(list.GetVScrollPos(), top);
    step([&] { list.SelectAll(); });
    EXPECT_EQ(list.GetSelectedCount(), 100000u);
    EXPECT_GT(list.PaintCount(), 0u);
}

TEST_F(ThemedFrame, TheEditRefusesBadInputAndTheSliderTakesKeys) {
    CTolvexNumericEdit& edit = pane.edit;
    edit.SetSel(0, -1);
    edit.TypeChar('x');
    EXPECT_EQ(edit.GetText(), "128");
    EXPECT_EQ(beeps, 0);  // a letter is refused without a sound
    // Typed past the maximum, the value is held at it at once.
    edit.SetWindowText("300");
    EXPECT_EQ(edit.GetText(), "255");
    // Left empty: a beep, the range shown, the text mended.
    edit.Numeric().ModifyFlags(0xFF, 0);
    edit.SetWindowText("");
    edit.LoseFocus();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(edit.GetText(), "0");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("255"), std::string::npos);
    // The slider's renderer steps on the real window and its value box follows.
    pane.slider.GetRenderer().SendMessage(sys::WM_KEYDOWN, ui::VK_END, 0);
    ui::PumpPendingMessages();
    EXPECT_EQ(pane.slider.GetPos(), 100);
    EXPECT_EQ(pane.slider.GetRenderer().m_valueText, "100");
}

}  // namespace
