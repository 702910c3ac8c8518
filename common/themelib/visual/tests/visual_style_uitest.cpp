// The visual style on a display: the themes it loads and selects at start-up
// (the options' name, the resource's table, the program's and the user's
// files, the user's edited themes read back), the kit's colours it copies
// from the theme, and the themed docking pane (its caption, share and
// messages to the frame).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/window.h>

#include <fstream>

#include "common/themelib/visual/docking_control_bar.h"
#include "common/themelib/visual/visual_style.h"
#include "platform/system/registry.h"
#include "platform/system/testing/temp_dir.h"
#include "platform/ui/dpi.h"
#include "platform/ui/frame.h"

namespace {

namespace fs = std::filesystem;

constexpr sys::COLORREF Rgb(unsigned rrggbb) {
    return sys::RGB(static_cast<sys::BYTE>(rrggbb >> 16), static_cast<sys::BYTE>(rrggbb >> 8),
                    static_cast<sys::BYTE>(rrggbb));
}

// A scratch registry and user data folder for every test.
class VisualStyle : public ::testing::Test {
protected:
    VisualStyle()
        : env{{"TOLVEX_REGISTRY_DIR", (dir / "registry").c_str()},
              {"TOLVEX_ROAMINGAPPDATA_DIR", (dir / "roaming").c_str()}} {}
    void TearDown() override {
        ui::SetVisualManager(nullptr);
        SetThemeEditorRunner(nullptr);
    }
    void SetThemeOption(const char* name) {
        sys::HKEY key = nullptr;
        ASSERT_EQ(sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, kProductRegistryRoot, 0, nullptr, 0, sys::KEY_WRITE, nullptr,
                                      &key, nullptr),
                  sys::ERROR_SUCCESS);
        sys::RegSetString(key, kThemeOptionValue, name);
        sys::RegCloseKey(key);
    }
    std::string CurrentName() { return g_ThemeManager->GetCurrentTheme()->GetName(); }
    sys::testing::TempDir dir;
    sys::testing::ScopedEnv env;
};

TEST_F(VisualStyle, StartUpSelectsTheOptionsThemeElseDark) {
    struct Case {
        const char* option;  // null: no value
        const char* selected;
    } const cases[] = {{nullptr, "Dark"}, {"", "Dark"}, {"Light", "Light"}, {"Medium", "Medium"}, {"Nope", "Dark"}};
    for (const Case& c : cases) {
        if (c.option) SetThemeOption(c.option);
        CTolvexVisualStyle style;
        EXPECT_EQ(g_ThemeManager, &style.GetThemeManager());
        EXPECT_EQ(CurrentName(), c.selected) << (c.option ? c.option : "(none)");
        // The resource's table made "Medium" and coloured the light theme.
        EXPECT_TRUE(style.GetThemeManager().GetTheme("Medium"));
        EXPECT_EQ(style.GetThemeManager().GetTheme("Light")->GetElement("Globals")->GetColor("BarFace"), Rgb(0xF0F0F0));
    }
    EXPECT_EQ(g_ThemeManager, nullptr);
}

TEST_F(VisualStyle, TheUsersFilesApplyAfterTheResourceAndEditedThemesAreReadBack) {
    fs::create_directories(UserThemesFolder());
    {
        std::ofstream out(UserThemesFolder() / kThemesFileName);
        out << R"({"Dark": {"Colors": {"Label": {"Text": "#010203"}, "Globals": {"BarFace": "#111111"}}}})";
    }
    // An editor that changes a colour and closes with OK: the themes go to
    // the user's "Saved.json" ...
    SetThemeEditorRunner([](ui::Window*, CTolvexThemeManager& themes, const std::function<void()>&) {
        themes.GetTheme("Dark")->GetElement("Label")->SetColor("Text", Rgb(0x0A0B0C));
        return ui::IDOK;
    });
    {
        CTolvexVisualStyle style;
        EXPECT_EQ(style.GetThemeManager().GetTheme("Dark")->GetElement("Label")->GetColor("Text"), Rgb(0x010203));
        EXPECT_EQ(style.ShowThemeEditor(nullptr), ui::IDOK);
        EXPECT_TRUE(fs::exists(UserThemesFolder() / kSavedThemesFileName));
    }
    // ... and the next start reads them back, after the other files.
    CTolvexVisualStyle next;
    EXPECT_EQ(next.GetThemeManager().GetTheme("Dark")->GetElement("Label")->GetColor("Text"), Rgb(0x0A0B0C));
    // Cancel writes nothing.
    fs::remove(UserThemesFolder() / kSavedThemesFileName);
    SetThemeEditorRunner([](ui::Window*, CTolvexThemeManager&, const std::function<void()>&) { return ui::IDCANCEL; });
    EXPECT_EQ(next.ShowThemeEditor(nullptr), ui::IDCANCEL);
    EXPECT_FALSE(fs::exists(UserThemesFolder() / kSavedThemesFileName));
}

TEST_F(VisualStyle, TheKitTakesItsColoursFromTheCurrentTheme) {
    InstallTolvexVisualStyle();
    CTolvexVisualStyle* style = GetTolvexVisualStyle();  // made on first use, and refreshed
    ASSERT_NE(style, nullptr);
    EXPECT_NE(dynamic_cast<CTolvexCCVisualStyle*>(style), nullptr);
    const ThemePtr dark = g_ThemeManager->GetTheme("Dark");
    EXPECT_TRUE(style->IsDark());
    EXPECT_EQ(ui::GetGlobalColors().barFace, dark->GetElement("Globals")->GetColor("BarFace"));
    EXPECT_EQ(ui::GetGlobalColors().window, dark->GetElement("Globals")->GetColor("Window"));
    EXPECT_EQ(style->GetColor(ui::VisualManager::Background), dark->GetElement("ControlBar")->GetColor("Background"));
    EXPECT_EQ(style->GetColor(ui::VisualManager::ToolBarBackground), dark->GetElement("ToolBar")->GetColor("Background"));
    EXPECT_EQ(style->GetColors().accent, Rgb(0x648FB4));
    EXPECT_EQ(style->GetBaseColors().pressed0, dark->GetElement("ToolBar")->GetColor("BackgroundPressed0"));
    EXPECT_EQ(style->GetCachedElement("ControlBar/Caption"), dark->GetElement("ControlBar")->GetChild("Caption"));
    EXPECT_TRUE(ui::GetKitSettings().guides.on);
    EXPECT_EQ(ui::GetKitSettings().guides.firstImage, 29210u);
    EXPECT_EQ(ui::GetKitSettings().splitterWidth, 4);
    EXPECT_TRUE(ui::GetKitSettings().smartDocking);
    EXPECT_EQ(style->GetStyleImagesBitmapId(), 25643u);  // dark, 96 dpi
    EXPECT_EQ(style->GetDockingGuideStyle(), 4);
    EXPECT_TRUE(style->DrawsScrollBars());
    // The mode fonts: 1.5 and 1.4 times the kit's font, in "MS Shell Dlg".
    EXPECT_EQ(style->GetModeFontHorizontal().faceName, "MS Shell Dlg");
    EXPECT_EQ(style->GetModeFontVertical().faceName, "MS Shell Dlg");
    EXPECT_GT(std::abs(style->GetModeFontHorizontal().height), std::abs(style->GetModeFontVertical().height));

    // A theme change reaches the kit's colours, the images and the guides.
    ASSERT_TRUE(ChangeTheme("Light"));
    const ThemePtr light = g_ThemeManager->GetTheme("Light");
    EXPECT_FALSE(style->IsDark());
    EXPECT_EQ(ui::GetGlobalColors().barFace, Rgb(0xF0F0F0));
    EXPECT_EQ(style->GetColor(ui::VisualManager::Background), light->GetElement("ControlBar")->GetColor("Background"));
    EXPECT_EQ(style->GetStyleImagesBitmapId(), 22131u);
    EXPECT_FALSE(ui::GetKitSettings().guides.on);
    // The name went into the options: the next start selects it.
    CTolvexVisualStyle next;
    EXPECT_EQ(next.GetThemeManager().GetCurrentTheme()->GetName(), "Light");
}

// ---- the themed docking pane -------------------------------------------------------------

class PaneFrame : public ui::FrameWnd {
public:
    std::vector<sys::RECT> areas;
    std::vector<std::pair<ui::Window*, sys::LPARAM>> shows;
    sys::LRESULT closeAnswer = 0;
    int closeAsks = 0;
    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override {
        if (msg == WM_PANE_AREA_CHANGED) {
            std::unique_ptr<sys::RECT> r(reinterpret_cast<sys::RECT*>(wp));
            areas.push_back(*r);
            return 0;
        }
        if (msg == QEL_ON_SHOW_CONTROLBAR) {
            shows.emplace_back(reinterpret_cast<ui::Window*>(wp), lp);
            return 0;
        }
        if (msg == BCGM_ON_PRESS_CLOSE_BUTTON) {
            ++closeAsks;
            return closeAnswer;
        }
        return ui::FrameWnd::WindowProc(msg, wp, lp);
    }
};

class CountingPane : public CTolvexDockingControlBar {
public:
    int created = 0;
    sys::RECT content{0, 0, 0, 0};
    void OnPaneCreated() override { ++created; }
    void RepositionContent(int x, int y, int cx, int cy) override { content = sys::RECT{x, y, cx, cy}; }
};

class DockingPane : public VisualStyle {
protected:
    void SetUp() override {
        InstallTolvexVisualStyle();
        ui::GetVisualManager();
        frame = std::make_unique<PaneFrame>();
        ASSERT_TRUE(frame->Create("Panes", sys::RECT{0, 0, 800, 600}));
        ASSERT_TRUE(pane.Create("Folders", frame.get(), sys::RECT{0, 0, 220, 300}, sys::TRUE_, 2101,
                                ui::WS_CHILD | ui::WS_VISIBLE | ui::CBRS_ALIGN_LEFT));
        frame->GetWx()->Show();
        for (int i = 0; i < 10; ++i) wxTheApp->Yield(true);
    }
    void TearDown() override {
        pane.DestroyWindow();
        frame.reset();
        VisualStyle::TearDown();
    }
    std::unique_ptr<PaneFrame> frame;
    CountingPane pane;
};

TEST_F(DockingPane, ContentIsMadeOnceAndTheHeaderHasItsButtons) {
    EXPECT_EQ(pane.created, 1);
    EXPECT_TRUE(pane.m_bContentCreated);
    EXPECT_GT(pane.GetCaptionHeight(), 0);
    const sys::RECT caption = frame->Dock().GetCaptionRect(2101);
    ASSERT_GT(caption.right, caption.left);
    // Drawn once: the header lays its two buttons out from the right.
    frame->GetWx()->Refresh();
    frame->GetWx()->Update();
    CTabHeaderLayout& h = pane.GetHeader();
    ASSERT_EQ(h.Buttons().size(), 2u);
    EXPECT_EQ(h.Buttons()[0]->m_hit, kCaptionHitClose);
    EXPECT_EQ(h.Buttons()[1]->m_hit, kCaptionHitPin);
    EXPECT_FALSE(h.Buttons()[1]->m_hidden);
    EXPECT_LT(h.Buttons()[1]->m_rect.right, h.Buttons()[0]->m_rect.left + 1);
    EXPECT_EQ(pane.HitTest(sys::POINT{(h.Buttons()[0]->m_rect.left + h.Buttons()[0]->m_rect.right) / 2,
                                      (h.Buttons()[0]->m_rect.top + h.Buttons()[0]->m_rect.bottom) / 2}),
              kCaptionHitClose);
    EXPECT_EQ(pane.HitTest(sys::POINT{caption.left + 2, caption.top + 2}), ui::HTNOWHERE);  // the caption drags
    // A pane without text has no header.
    pane.SetWindowText("");
    EXPECT_EQ(pane.GetCaptionHeight(), 0);
}

TEST_F(DockingPane, ClosingAsksTheFrameAndHidingTellsIt) {
    const sys::RECT caption = frame->Dock().GetCaptionRect(2101);
    frame->GetWx()->Refresh();
    frame->GetWx()->Update();
    const sys::RECT close = pane.GetHeader().FindButton(kCaptionHitClose)->m_rect;
    const sys::POINT at{(close.left + close.right) / 2, (close.top + close.bottom) / 2};
    ASSERT_GT(caption.right, caption.left);
    // A frame that answers non-zero keeps the pane.
    frame->closeAnswer = 1;
    EXPECT_TRUE(pane.OnCaptionMouse(sys::WM_MOUSEMOVE, at));
    EXPECT_TRUE(pane.OnCaptionMouse(sys::WM_LBUTTONDOWN, at));
    EXPECT_TRUE(pane.OnCaptionMouse(sys::WM_LBUTTONUP, at));
    EXPECT_EQ(frame->closeAsks, 1);
    EXPECT_TRUE(frame->Dock().IsPaneVisible(2101));
    // Otherwise it hides, and the frame hears of it.
    frame->closeAnswer = 0;
    pane.SetLastPercent(37);
    pane.OnCaptionMouse(sys::WM_LBUTTONDOWN, at);
    pane.OnCaptionMouse(sys::WM_LBUTTONUP, at);
    EXPECT_EQ(frame->closeAsks, 2);
    EXPECT_FALSE(frame->Dock().IsPaneVisible(2101));
    ASSERT_FALSE(frame->shows.empty());
    EXPECT_EQ(frame->shows.back().first, &pane);
    EXPECT_EQ(frame->shows.back().second, 0);
    ASSERT_FALSE(frame->areas.empty());
    EXPECT_EQ(frame->areas.back().right - frame->areas.back().left, 0);  // no area of its own any more
    EXPECT_EQ(pane.GetLastPercent(), 37);  // showing and hiding keep the share
    pane.ShowControlBar(true);
    EXPECT_TRUE(frame->Dock().IsPaneVisible(2101));
    EXPECT_EQ(pane.GetLastPercent(), 37);
    EXPECT_EQ(frame->shows.back().second, 1);
    // Moving off a button without releasing on it does nothing.
    pane.OnCaptionMouse(sys::WM_LBUTTONDOWN, at);
    pane.OnCaptionMouse(sys::WM_LBUTTONUP, sys::POINT{caption.left + 1, caption.top + 1});
    EXPECT_TRUE(frame->Dock().IsPaneVisible(2101));
}

TEST_F(DockingPane, TheShareIsKeptInTheRegistry) {
    struct Case {
        int id, index;
        const char* suffix;
    } const cases[] = {{-1, -1, "TolvexDockingControlBar-2101"}, {-1, 10, "TolvexDockingControlBar-2101a"},
                       {77, 255, "TolvexDockingControlBar-77ff"}};
    for (const Case& c : cases) {
        const std::string section = pane.StateSection({}, c.id, c.index);
        EXPECT_EQ(section, std::string("SOFTWARE\\QEL Systems\\Tolvex Photo Editor\\TolvexDockingControlBar\\") + c.suffix);
        pane.SetLastPercent(42);
        EXPECT_TRUE(pane.SaveState({}, c.id, c.index));
        pane.SetLastPercent(100);
        EXPECT_TRUE(pane.LoadState({}, c.id, c.index));
        EXPECT_EQ(pane.GetLastPercent(), 42) << section;
    }
    EXPECT_EQ(pane.StateSection("Software\\Mine", -1, -1), "Software\\MineTolvexDockingControlBar-2101");
    // A missing section keeps the value.
    pane.SetLastPercent(55);
    EXPECT_TRUE(pane.LoadState("Software\\Nothing\\", 5, -1));
    EXPECT_EQ(pane.GetLastPercent(), 55);
}

TEST_F(DockingPane, TheCaptionIsDrawnInTheThemesColours) {
    for (const char* name : {"Dark", "Light"}) {
        ASSERT_TRUE(ChangeTheme(name));
        const auto caption = g_ThemeManager->GetCurrentTheme()->GetElement("ControlBar")->GetChild("Caption");
        ui::MemoryDC dc(300, 40, 0);
        pane.DrawCaption(dc, sys::RECT{0, 0, 300, 20}, false);
        const wxImage inactive = dc.ToImage();
        const sys::COLORREF top = caption->GetColor("Background");
        EXPECT_EQ(sys::RGB(inactive.GetRed(290, 0), inactive.GetGreen(290, 0), inactive.GetBlue(290, 0)), top) << name;
        pane.DrawCaption(dc, sys::RECT{0, 0, 300, 20}, true);
        const wxImage active = dc.ToImage();
        const sys::COLORREF line = caption->GetColor("BorderActive");
        EXPECT_EQ(sys::RGB(active.GetRed(290, 18), active.GetGreen(290, 18), active.GetBlue(290, 18)), line) << name;
        const sys::COLORREF lineTop = caption->GetColor("TabBackgroundLineTop");
        EXPECT_EQ(sys::RGB(active.GetRed(290, 0), active.GetGreen(290, 0), active.GetBlue(290, 0)), lineTop) << name;
    }
}

}  // namespace
