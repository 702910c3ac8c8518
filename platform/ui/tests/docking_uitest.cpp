// Themed docking on a real display: the tab, tool-bar and pane art drawn
// through the visual manager (neutral and dark), the pane hooks (caption
// height, caption painting, hit test, slide step), the slide animation, the
// pane and tool-bar styles, the tool-bar customisation dialog, drops through
// our data objects and the application's idle processing.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/dpi.h"
#include "platform/ui/frame.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "platform/ui/tool_bar.h"
#include "platform/ui/toolbar_customize.h"
#include "platform/ui/visual_manager.h"

namespace {

namespace fs = std::filesystem;
using namespace ui;

// A second look with colours of its own, to see the art follow the manager.
class OtherLook : public VisualManager {
public:
    COLORREF GetColor(ColorId id) const override {
        switch (id) {
            case TabSelected: return sys::RGB(0x45, 0x45, 0x45);
            case TabBackground: return sys::RGB(0x33, 0x33, 0x33);
            case ToolBarBackground: return sys::RGB(0x30, 0x30, 0x30);
            case ActiveCaption: return sys::RGB(0x26, 0x4F, 0x78);
            case Caption: return sys::RGB(0x3A, 0x3A, 0x3A);
            default: return sys::RGB(0xE6, 0xE6, 0xE6);
        }
    }
    bool IsDark() const override { return true; }
};

constexpr UINT ID_NEW = 57600, ID_OPEN = 57601, ID_SAVE = 57603, ID_COPY = 57634, ID_ABOUT = 57637;
constexpr UINT PANE_A = 3001, PANE_B = 3002, PANE_C = 3003;
// Window styles of panes as the frames create them.
constexpr DWORD STYLE_LEFT = 0x46001440, STYLE_RIGHT = 0x46004140, STYLE_BOTTOM = 0x46008240;

void Settle() {
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

COLORREF PixelAt(const wxBitmap& bmp, int x, int y) {
    const wxImage img = bmp.ConvertToImage();
    return sys::RGB(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

struct Hooks : PaneHooks {
    int caption = -1;
    int slideStep = 0;
    bool ownCaption = false;
    int ncPaints = 0;
    RECT closeBox{0, 0, 0, 0};  // frame client coordinates
    std::vector<bool> shown;
    int GetCaptionHeight() const override { return caption; }
    bool OnNcPaint(DC& dc, const RECT& rc, bool) override {
        ++ncPaints;
        if (ownCaption) dc.FillSolidRect(rc, sys::RGB(0x12, 0x34, 0x56));
        return ownCaption;
    }
    int HitTest(POINT pt) const override {
        const bool in = pt.x >= closeBox.left && pt.x < closeBox.right && pt.y >= closeBox.top && pt.y < closeBox.bottom;
        return in ? HTCLOSE : HTNOWHERE;
    }
    int GetSlideStep() const override { return slideStep; }
    void OnPaneShown(bool s) override { shown.push_back(s); }
};

// Keeps the registered messages its tool bars send.
struct RecordingFrame : FrameWnd {
    struct Got {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
    };
    std::vector<Got> got;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg >= 0xC000 && msg <= 0xFFFF) got.push_back({msg, wp, lp});
        return FrameWnd::WindowProc(msg, wp, lp);
    }
};

class DockingTest : public ::testing::Test {
protected:
    void SetUp() override {
        res::SetLanguage(1033);
        frame = std::make_unique<RecordingFrame>();
        ASSERT_TRUE(frame->Create("Docking test", RECT{0, 0, 1000, 700}));
    }
    void TearDown() override {
        SetVisualManager(nullptr);
        SetAnimationsEnabled(false);
        frame.reset();
    }
    wxPanel* NewPanel() { return new wxPanel(frame->GetWx()); }
    void ShowFrame() {
        frame->Dock().Update();
        frame->GetWx()->Show();
        Settle();
    }
    DockManager& Dock() { return frame->Dock(); }
    // Hooks outlive the frame that calls them.
    Hooks& NewHooks() { return *hooks.emplace_back(std::make_unique<Hooks>()); }

    std::vector<std::unique_ptr<Hooks>> hooks;
    std::unique_ptr<RecordingFrame> frame;
};

// ---- art through the visual manager -----------------------------------------------

TEST_F(DockingTest, TabToolBarAndCaptionArtDrawWithTheInstalledLook) {
    Hooks& alpha = NewHooks();
    ASSERT_TRUE(Dock().AddPane(PANE_A, NewPanel(), "Alpha", DockSide::Left, 200, 300, &alpha));
    ASSERT_TRUE(Dock().AddPane(PANE_B, NewPanel(), "Beta", DockSide::Left, 200, 300));
    ASSERT_TRUE(Dock().AttachToTabGroup(PANE_A, PANE_B));
    ToolBar bar;
    ASSERT_TRUE(bar.Create(frame.get(), AFX_IDW_TOOLBAR, 59392));
    ASSERT_TRUE(Dock().AddToolBar(&bar));
    ShowFrame();

    wxAuiNotebook* book = nullptr;
    wxAuiPaneInfoArray& panes = Dock().GetWx()->GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        if (auto* b = dynamic_cast<wxAuiNotebook*>(panes[i].window)) book = b;
    ASSERT_NE(book, nullptr);

    struct Look {
        const char* name;
        std::unique_ptr<VisualManager> vm;
    };
    std::vector<Look> looks;
    looks.push_back({"neutral", std::make_unique<VisualManager>()});
    looks.push_back({"other", std::make_unique<OtherLook>()});
    for (Look& look : looks) {
        SCOPED_TRACE(look.name);
        const VisualManager& expect = *look.vm;
        const COLORREF selected = expect.GetColor(VisualManager::TabSelected);
        const COLORREF unselected = expect.GetColor(VisualManager::TabBackground);
        const COLORREF barBack = expect.GetColor(VisualManager::ToolBarBackground);
        const COLORREF active = expect.GetColor(VisualManager::ActiveCaption);
        const COLORREF caption = expect.GetColor(VisualManager::Caption);
        SetVisualManager(std::move(look.vm));

        wxBitmap bmp(300, 60, 24);
        wxMemoryDC dc(bmp);
        // Tabs: selected and not.
        wxAuiNotebookPage page;
        page.window = nullptr;
        page.hover = false;
        page.caption = "Alpha";
        int extent = 0;
        wxRect tab, button;
        for (bool isActive : {true, false}) {
            page.active = isActive;
            book->GetArtProvider()->DrawTab(dc, book, page, wxRect(10, 5, 200, 30), wxAUI_BUTTON_STATE_HIDDEN, &tab, &button,
                                            &extent);
            dc.SelectObject(wxNullBitmap);
            EXPECT_EQ(PixelAt(bmp, tab.x + 3, tab.y + 3), isActive ? selected : unselected);
            EXPECT_GT(tab.width, 0);
            dc.SelectObject(bmp);
        }
        // Tool-bar background.
        bar.GetWx()->GetArtProvider()->DrawBackground(dc, bar.GetWx(), wxRect(0, 0, 300, 60));
        dc.SelectObject(wxNullBitmap);
        EXPECT_EQ(PixelAt(bmp, 150, 30), barBack);
        dc.SelectObject(bmp);
        // Pane captions, active and not, with and without the hook's own painting.
        wxAuiPaneInfo info = Dock().GetWx()->GetPane("group:1");
        ASSERT_TRUE(info.IsOk());
        for (bool isActive : {true, false}) {
            if (isActive) info.state |= wxAuiPaneInfo::optionActive;
            else info.state &= ~wxAuiPaneInfo::optionActive;
            Dock().GetWx()->GetArtProvider()->DrawCaption(dc, frame->GetWx(), "Alpha", wxRect(0, 0, 300, 22), info);
            dc.SelectObject(wxNullBitmap);
            EXPECT_EQ(PixelAt(bmp, 290, 10), isActive ? active : caption);
            dc.SelectObject(bmp);
        }
        const int paintsBefore = alpha.ncPaints;
        alpha.ownCaption = true;
        Dock().GetWx()->GetArtProvider()->DrawCaption(dc, frame->GetWx(), "Alpha", wxRect(0, 0, 300, 22), info);
        alpha.ownCaption = false;
        dc.SelectObject(wxNullBitmap);
        EXPECT_EQ(PixelAt(bmp, 290, 10), sys::RGB(0x12, 0x34, 0x56));
        EXPECT_GT(alpha.ncPaints, paintsBefore);
    }
}

// ---- pane hooks -----------------------------------------------------------------------

TEST_F(DockingTest, CaptionHeightAndHitTestComeFromTheHooks) {
    Hooks& tall = NewHooks();
    Hooks& plain = NewHooks();
    Hooks& bare = NewHooks();
    tall.caption = DpiScaleY(22) + 9;
    bare.caption = 0;
    ASSERT_TRUE(Dock().AddPane(PANE_A, NewPanel(), "Tall", DockSide::Left, 220, 300, &tall));
    ASSERT_TRUE(Dock().AddPane(PANE_B, NewPanel(), "Plain", DockSide::Right, 220, 300, &plain));
    ASSERT_TRUE(Dock().AddPane(PANE_C, NewPanel(), "Bare", DockSide::Bottom, 220, 150, &bare));
    Dock().SetCenter(NewPanel());
    ShowFrame();

    // The toolkit draws one height: the tallest a pane asks for.
    EXPECT_EQ(Dock().GetCaptionHeight(), tall.caption);
    EXPECT_EQ(Dock().GetWx()->GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE), tall.caption);
    EXPECT_FALSE(Dock().GetWx()->GetPane("pane:" + std::to_string(PANE_C)).HasCaption());

    const wxRect right = Dock().GetWx()->GetPane("pane:" + std::to_string(PANE_B)).rect;
    const wxRect bottom = Dock().GetWx()->GetPane("pane:" + std::to_string(PANE_C)).rect;
    ASSERT_FALSE(right.IsEmpty());
    ASSERT_FALSE(bottom.IsEmpty());
    struct Case {
        const char* what;
        POINT pt;
        int hit;
        UINT pane;
    } cases[] = {
        {"caption of a pane", {right.x + right.width / 2, right.y + 3}, HTCAPTION, PANE_B},
        {"body of a pane", {right.x + right.width / 2, right.y + right.height / 2}, HTCLIENT, PANE_B},
        {"top of a pane without caption", {bottom.x + bottom.width / 2, bottom.y + 3}, HTCLIENT, PANE_C},
        {"outside every pane", {-5, -5}, HTNOWHERE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UINT pane = 99;
        EXPECT_EQ(Dock().HitTest(c.pt, &pane), c.hit);
        EXPECT_EQ(pane, c.pane);
    }

    // A hook's own answer wins, and a click on its close box hides the pane.
    plain.closeBox = RECT{right.GetRight() - 20, right.y, right.GetRight() + 1, right.y + 10};
    const POINT close{right.GetRight() - 10, right.y + 5};
    EXPECT_EQ(Dock().HitTest(close), HTCLOSE);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(close.x, close.y));
    down.SetEventObject(frame->GetWx());
    Dock().GetWx()->ProcessEvent(down);
    EXPECT_FALSE(Dock().IsPaneVisible(PANE_B));
    EXPECT_EQ(plain.shown, std::vector<bool>{false});
}

TEST_F(DockingTest, AutoHiddenPaneSlidesOutInStepsFromItsBar) {
    struct Case {
        DockSide side;
        bool animations;
        int step;  // the hook's
        std::vector<int> extents;  // after SlideOut, then after each step
    } cases[] = {
        {DockSide::Left, true, 60, {60, 120, 180, 200}},
        {DockSide::Right, true, 60, {60, 120, 180, 200}},
        {DockSide::Left, false, 60, {200}},  // animations off: at once
        {DockSide::Right, true, -1, {200}},  // the hook asks for no animation
    };
    Dock().SetCenter(NewPanel());
    ShowFrame();
    UINT id = PANE_A;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << static_cast<int>(c.side) << " animations " << c.animations);
        Hooks& hooks = NewHooks();
        hooks.slideStep = c.step;
        wxPanel* content = NewPanel();
        ASSERT_TRUE(Dock().AddPane(id, content, "Sliding", c.side, 200, 300, &hooks));
        Dock().Update();
        ASSERT_TRUE(Dock().SetAutoHide(id, true));
        SetAnimationsEnabled(c.animations);
        Dock().SlideOut(id);
        EXPECT_EQ(Dock().GetSlidOutPane(), id);
        const int barEdge = c.side == DockSide::Left ? content->GetRect().x : content->GetRect().GetRight();
        std::vector<int> extents{content->GetSize().x};
        while (Dock().IsSliding()) {
            Dock().StepSlide();
            extents.push_back(content->GetSize().x);
            // The edge by the bar stays where it was.
            EXPECT_EQ(c.side == DockSide::Left ? content->GetRect().x : content->GetRect().GetRight(), barEdge);
            ASSERT_LT(extents.size(), 20u);
        }
        EXPECT_EQ(extents, c.extents);
        EXPECT_TRUE(content->IsShown());
        Dock().SlideIn();
        EXPECT_FALSE(content->IsShown());
        EXPECT_FALSE(Dock().IsSliding());
        EXPECT_EQ(hooks.shown, (std::vector<bool>{true, false}));
        Dock().SetAutoHide(id, false);
        Dock().ShowPane(id, false);
        ++id;
    }
}

TEST_F(DockingTest, SlideTimerFinishesTheSlideInTheEventLoop) {
    Dock().SetCenter(NewPanel());
    ShowFrame();
    Hooks& hooks = NewHooks();
    hooks.slideStep = 25;
    wxPanel* content = NewPanel();
    ASSERT_TRUE(Dock().AddPane(PANE_A, content, "Timed", DockSide::Bottom, 300, 150, &hooks));
    ASSERT_TRUE(Dock().SetAutoHide(PANE_A, true));
    SetAnimationsEnabled(true);
    Dock().SlideOut(PANE_A);
    ASSERT_TRUE(Dock().IsSliding());
    EXPECT_EQ(content->GetSize().y, 25);
    // The loop runs until the timer has grown the pane to its full height.
    wxGUIEventLoop loop;
    wxTimer poll;
    int polls = 0;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!Dock().IsSliding() || ++polls > 2000) loop.Exit();
    });
    poll.Start(5);
    loop.Run();
    poll.Stop();
    EXPECT_FALSE(Dock().IsSliding());
    EXPECT_EQ(content->GetSize().y, 150);
    EXPECT_EQ(Dock().GetSlidOutPane(), PANE_A);
}

// ---- styles -------------------------------------------------------------------------

TEST_F(DockingTest, PaneStylesDecideSideFloatingClosingAutoHideAndTabs) {
    ASSERT_TRUE(Dock().AddPane(PANE_A, NewPanel(), "Free", STYLE_LEFT, PANE_TABS_REGULAR, PANE_STYLE_ALL, 200, 300));
    ASSERT_TRUE(Dock().AddPane(PANE_B, NewPanel(), "Progress", 0x52002800, 0, 0, 400, 22));  // top, nothing allowed
    ASSERT_TRUE(Dock().AddPane(PANE_C, NewPanel(), "Props", STYLE_RIGHT, PANE_TABS_REGULAR, PANE_CAN_CLOSE, 200, 300));
    Dock().SetCenter(NewPanel());
    ShowFrame();

    EXPECT_EQ(Dock().GetPaneSide(PANE_A), DockSide::Left);
    EXPECT_EQ(Dock().GetPaneSide(PANE_B), DockSide::Top);
    EXPECT_EQ(Dock().GetPaneSide(PANE_C), DockSide::Right);
    wxAuiManager& aui = *Dock().GetWx();
    EXPECT_TRUE(aui.GetPane("pane:" + std::to_string(PANE_A)).HasCloseButton());
    EXPECT_FALSE(aui.GetPane("pane:" + std::to_string(PANE_B)).HasCloseButton());
    EXPECT_FALSE(aui.GetPane("pane:" + std::to_string(PANE_B)).IsResizable());

    // Floating and folding away only where the pane style allows.
    Dock().FloatPane(PANE_B);
    EXPECT_EQ(Dock().GetPaneSide(PANE_B), DockSide::Top);
    EXPECT_FALSE(Dock().SetAutoHide(PANE_B, true));
    EXPECT_FALSE(Dock().SetAutoHide(PANE_C, true));
    EXPECT_FALSE(Dock().IsAutoHidden(PANE_C));
    EXPECT_TRUE(Dock().SetAutoHide(PANE_A, true));
    EXPECT_TRUE(Dock().SetAutoHide(PANE_A, false));
    Dock().FloatPane(PANE_A);
    EXPECT_EQ(Dock().GetPaneSide(PANE_A), DockSide::Float);
    Dock().DockPane(PANE_A, DockSide::Left);

    // Tab groups: both sides need a tabbed style.
    EXPECT_FALSE(Dock().AttachToTabGroup(PANE_A, PANE_B));
    EXPECT_FALSE(Dock().AttachToTabGroup(PANE_B, PANE_A));
    EXPECT_TRUE(Dock().AttachToTabGroup(PANE_A, PANE_C));
    EXPECT_EQ(Dock().GetTabGroup(PANE_C), (std::vector<UINT>{PANE_A, PANE_C}));

    // Docking sides: top and bottom only.
    ASSERT_TRUE(Dock().EnableDocking(PANE_B, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM));
    const wxAuiPaneInfo& b = aui.GetPane("pane:" + std::to_string(PANE_B));
    EXPECT_TRUE(b.IsTopDockable());
    EXPECT_TRUE(b.IsBottomDockable());
    EXPECT_FALSE(b.IsLeftDockable());
    EXPECT_FALSE(b.IsRightDockable());
    EXPECT_FALSE(Dock().EnableDocking(4242, CBRS_ALIGN_ANY));
}

TEST_F(DockingTest, ToolBarStyleGivesOrientationSideTipsAndGripper) {
    struct Case {
        const char* what;
        DWORD style;
        DockSide side;
        bool vertical, tips, gripper;
    } cases[] = {
        {"frame tool bar", ToolBar::kDefaultStyle, DockSide::Top, false, true, true},
        {"left, no tips", WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT, DockSide::Left, true, false, false},
        {"bottom with tips", WS_CHILD | CBRS_ALIGN_BOTTOM | CBRS_TOOLTIPS, DockSide::Bottom, false, true, false},
        {"no alignment", WS_CHILD, DockSide::Top, false, false, false},
    };
    UINT id = 40001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolBar bar;
        ASSERT_TRUE(bar.Create(frame.get(), id, 59392, 0, c.style));
        ASSERT_TRUE(Dock().AddToolBar(&bar));
        EXPECT_EQ(bar.GetDockSide(), c.side);
        const long st = bar.GetWx()->GetWindowStyleFlag();
        EXPECT_EQ((st & wxAUI_TB_VERTICAL) != 0, c.vertical);
        EXPECT_EQ((st & wxAUI_TB_NO_TOOLTIPS) == 0, c.tips);
        EXPECT_EQ((st & wxAUI_TB_GRIPPER) != 0, c.gripper);
        const wxAuiPaneInfo& info = Dock().GetWx()->GetPane(bar.GetWx());
        EXPECT_EQ(info.IsLeftDockable(), c.vertical);
        EXPECT_EQ(info.IsTopDockable(), !c.vertical);
        Dock().GetWx()->DetachPane(bar.GetWx());
        bar.GetWx()->Destroy();
        ++id;
    }
}

// ---- tool-bar customisation -----------------------------------------------------------

TEST_F(DockingTest, CustomizeDialogHidesReordersAndTheStateKeepsIt) {
    ToolBar bar;
    ASSERT_TRUE(bar.Create(frame.get(), AFX_IDW_TOOLBAR, 59392));
    ASSERT_TRUE(bar.RemoveButton(ID_COPY));
    {
        ToolBarCustomizeDialog dlg(bar);
        // Shown buttons first, then what the definition offers and is hidden.
        using Item = ToolBarCustomizeDialog::Item;
        EXPECT_EQ(dlg.GetItems(), (std::vector<Item>{{ID_NEW, true}, {ID_OPEN, true}, {ID_SAVE, true}, {0, true},
                                                     {ID_ABOUT, true}, {ID_COPY, false}}));
        ASSERT_TRUE(dlg.Create(frame->GetWx(), "Customize"));
        EXPECT_EQ(dlg.GetList()->GetCount(), 6u);
        EXPECT_FALSE(dlg.GetList()->IsChecked(5));
        EXPECT_EQ(dlg.ItemLabel(3), "Separator");

        EXPECT_FALSE(dlg.MoveUp(0));
        EXPECT_FALSE(dlg.MoveDown(5));
        EXPECT_FALSE(dlg.SetShown(6, true));
        EXPECT_FALSE(dlg.RemoveSeparator(0));  // a button: hidden, never removed
        ASSERT_TRUE(dlg.SetShown(5, true));      // copy back
        ASSERT_TRUE(dlg.MoveUp(5));
        ASSERT_TRUE(dlg.MoveUp(4));              // copy before the separator
        ASSERT_TRUE(dlg.SetShown(0, false));     // no "new"
        EXPECT_TRUE(dlg.GetList()->IsChecked(3));
        EXPECT_FALSE(dlg.GetList()->IsChecked(0));
        EXPECT_EQ(dlg.GetResult(), (std::vector<UINT>{ID_OPEN, ID_SAVE, ID_COPY, 0, ID_ABOUT}));
        ASSERT_TRUE(dlg.Apply());
        EXPECT_FALSE(dlg.Apply());  // nothing more to change
    }
    EXPECT_EQ(bar.GetButtons(), (std::vector<UINT>{ID_OPEN, ID_SAVE, ID_COPY, 0, ID_ABOUT}));

    // The saved state carries the choice to a new tool bar.
    ToolBar again;
    ASSERT_TRUE(again.Create(frame.get(), AFX_IDW_TOOLBAR + 100, 59392));
    ASSERT_TRUE(again.LoadState(bar.SaveState()));
    EXPECT_EQ(again.GetButtons(), bar.GetButtons());
    // A command the definition does not offer is refused as a whole.
    EXPECT_FALSE(again.SetButtons({ID_OPEN, 4711}));
    EXPECT_EQ(again.GetButtons(), bar.GetButtons());
}

TEST_F(DockingTest, CustomizeResultDropsStraySeparators) {
    ToolBar bar;
    ASSERT_TRUE(bar.Create(frame.get(), AFX_IDW_TOOLBAR, 59392));
    ToolBarCustomizeDialog dlg(bar);
    ASSERT_TRUE(dlg.InsertSeparator(0));    // leading
    ASSERT_TRUE(dlg.InsertSeparator(4));    // next to the existing one
    ASSERT_TRUE(dlg.InsertSeparator(100));  // trailing
    ASSERT_TRUE(dlg.SetShown(6, false));    // the button between two separators
    EXPECT_EQ(dlg.GetResult(), (std::vector<UINT>{ID_NEW, ID_OPEN, ID_SAVE, 0, ID_ABOUT}));
    ASSERT_TRUE(dlg.RemoveSeparator(0));
    dlg.Reset();
    EXPECT_EQ(dlg.GetResult(), (std::vector<UINT>{ID_NEW, ID_OPEN, ID_SAVE, 0, ID_COPY, ID_ABOUT}));
}

TEST_F(DockingTest, CustomizeRunsModallyAndOkApplies) {
    ToolBar bar;
    ASSERT_TRUE(bar.Create(frame.get(), AFX_IDW_TOOLBAR, 59392));
    ShowFrame();
    struct Run {
        int button;
        bool applied;
    } runs[] = {{wxID_CANCEL, false}, {wxID_OK, true}};
    for (const Run& r : runs) {
        SCOPED_TRACE(r.button);
        ToolBarCustomizeDialog dlg(bar);
        ASSERT_TRUE(dlg.Create(frame->GetWx()));
        wxTheApp->CallAfter([&] {
            // Untick "new" as the user would, then press the button.
            wxCheckListBox* list = dlg.GetList();
            list->Check(0, false);
            wxCommandEvent tick(wxEVT_CHECKLISTBOX, list->GetId());
            tick.SetInt(0);
            tick.SetEventObject(list);
            list->ProcessWindowEvent(tick);
            wxCommandEvent press(wxEVT_BUTTON, r.button);
            press.SetEventObject(dlg.GetWx()->FindWindow(r.button));
            dlg.GetWx()->FindWindow(r.button)->ProcessWindowEvent(press);
        });
        frame->got.clear();
        EXPECT_EQ(dlg.DoModal(frame->GetWx()), r.applied ? IDOK : IDCANCEL);
        const std::vector<UINT> buttons = bar.GetButtons();
        EXPECT_EQ(std::count(buttons.begin(), buttons.end(), ID_NEW), r.applied ? 0 : 1);
        // The frame heard customisation start and end.
        const UINT mode = RegisterWindowMessage(kToolBarCustomizeMessage);
        ASSERT_EQ(frame->got.size(), 2u);
        EXPECT_EQ(frame->got[0].msg, mode);
        EXPECT_NE(frame->got[0].wp, 0u);
        EXPECT_EQ(frame->got[1].msg, mode);
        EXPECT_EQ(frame->got[1].wp, 0u);
    }
}

TEST_F(DockingTest, RightClickOnAToolBarAsksTheFrameForItsMenuWithTheScreenPoint) {
    ToolBar bar;
    ASSERT_TRUE(bar.Create(frame.get(), AFX_IDW_TOOLBAR, 59392));
    const UINT popup = RegisterWindowMessage(kToolBarContextMenuMessage);
    // Negative coordinates (a monitor left of or above the primary) keep their sign.
    for (wxPoint at : {wxPoint(120, 45), wxPoint(-300, -20)}) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        frame->got.clear();
        wxContextMenuEvent e(wxEVT_CONTEXT_MENU, bar.GetWx()->GetId(), at);
        e.SetEventObject(bar.GetWx());
        bar.GetWx()->ProcessWindowEvent(e);
        ASSERT_EQ(frame->got.size(), 1u);
        EXPECT_EQ(frame->got[0].msg, popup);
        EXPECT_EQ(frame->got[0].wp, AFX_IDW_TOOLBAR);
        EXPECT_EQ(sys::GET_X_LPARAM(frame->got[0].lp), at.x);
        EXPECT_EQ(sys::GET_Y_LPARAM(frame->got[0].lp), at.y);
    }
}

// ---- drops ------------------------------------------------------------------------------

struct Catcher : DropTarget {
    bool refuse = false;
    int drops = 0, leaves = 0;
    TransferData got;
    POINT at{};
    DWORD OnDragOver(POINT, DWORD suggested) override { return refuse ? DROPEFFECT_NONE : suggested; }
    DWORD OnDrop(const TransferData& data, POINT pt, DWORD effect) override {
        ++drops;
        got = data;
        at = pt;
        return effect;
    }
    void OnDragLeave() override { ++leaves; }
};

TEST_F(DockingTest, DropsArriveThroughOurDataObjects) {
    Window target;
    ASSERT_TRUE(target.CreateChild(frame.get(), 100, RECT{0, 0, 100, 100}));
    const UINT ratings = RegisterClipboardFormat("Tolvex Ratings");
    const UINT other = RegisterClipboardFormat("Tolvex Other");
    Catcher catcher;
    ASSERT_TRUE(catcher.Register(&target, {ratings}));

    // Files as text/uri-list: spaces, non-ASCII and percent signs survive.
    const std::vector<fs::path> files{"/tmp/My Photos/été 100%.jpg", "/tmp/a#b.png"};
    EXPECT_EQ(catcher.Simulate(TransferData{std::nullopt, files, {}}, POINT{5, 7}, DROPEFFECT_COPY), DROPEFFECT_COPY);
    EXPECT_EQ(catcher.got.files, files);
    EXPECT_EQ(catcher.at.x, 5);
    EXPECT_EQ(catcher.at.y, 7);

    // Custom bytes, zeros included, in a registered format.
    const std::string bytes("\x01\x00\x05rated", 8);
    EXPECT_EQ(catcher.Simulate(TransferData{std::nullopt, {}, {{ratings, bytes}}}, POINT{}, DROPEFFECT_MOVE), DROPEFFECT_MOVE);
    ASSERT_EQ(catcher.got.custom.size(), 1u);
    EXPECT_EQ(catcher.got.custom[0].first, ratings);
    EXPECT_EQ(catcher.got.custom[0].second, bytes);

    // Text in UTF-8.
    EXPECT_EQ(catcher.Simulate(TransferData{std::string("Grüße"), {}, {}}, POINT{}, DROPEFFECT_COPY), DROPEFFECT_COPY);
    EXPECT_EQ(catcher.got.text, std::optional<std::string>("Grüße"));
    EXPECT_EQ(catcher.drops, 3);

    // A format the target did not ask for, and a target that refuses.
    EXPECT_EQ(catcher.Simulate(TransferData{std::nullopt, {}, {{other, "x"}}}, POINT{}, DROPEFFECT_COPY), DROPEFFECT_NONE);
    catcher.refuse = true;
    EXPECT_EQ(catcher.Simulate(TransferData{std::string("no"), {}, {}}, POINT{}, DROPEFFECT_COPY), DROPEFFECT_NONE);
    EXPECT_EQ(catcher.drops, 3);
    EXPECT_EQ(catcher.leaves, 1);

    // A target that goes away leaves the window's newer target in place.
    auto first = std::make_unique<Catcher>();
    ASSERT_TRUE(first->Register(&target));
    Catcher second;
    ASSERT_TRUE(second.Register(&target));
    first.reset();
    EXPECT_EQ(second.Simulate(TransferData{std::string("still"), {}, {}}, POINT{}, DROPEFFECT_COPY), DROPEFFECT_COPY);
    EXPECT_EQ(second.got.text, std::optional<std::string>("still"));
}

// ---- idle processing ----------------------------------------------------------------------

struct IdleApp : App {
    std::vector<long> counts;
    long moreUntil = 0;
    bool OnIdle(long count) override {
        counts.push_back(count);
        App::OnIdle(count);
        return count < moreUntil;
    }
};

struct UpdateCounter : Window {
    int updates = 0;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_IDLEUPDATECMDUI) ++updates;
        return Window::WindowProc(msg, wp, lp);
    }
};

TEST_F(DockingTest, IdleCountsUpWhileMoreIsAskedAndUpdatesCommandsAtZero) {
    wxAppConsole* real = wxApp::GetInstance();
    {
        IdleApp app;
        wxApp::SetInstance(real);  // the test program's app stays in charge
        UpdateCounter main;
        ASSERT_TRUE(main.CreateMessageOnly());
        app.m_pMainWnd = &main;
        app.moreUntil = 2;
        std::vector<bool> more;
        for (int i = 0; i < 5; ++i) {
            wxIdleEvent idle;
            app.ProcessEvent(idle);
            more.push_back(idle.MoreRequested());
        }
        // 0, 1, 2 (no more wanted: the count starts over), 0, 1.
        EXPECT_EQ(app.counts, (std::vector<long>{0, 1, 2, 0, 1}));
        EXPECT_EQ(more, (std::vector<bool>{true, true, false, true, true}));
        EXPECT_EQ(main.updates, 2);
        app.m_pMainWnd = nullptr;
    }
    wxApp::SetInstance(real);
}

}  // namespace
