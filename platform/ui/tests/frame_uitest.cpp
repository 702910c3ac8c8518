// The layer on a real display (Xvfb): a frame with docking panes, a tool bar
// and a status bar; commands and update handlers; posting from a worker; a
// dialog from a resource template with data exchange; a virtual list of
// 100,000 rows; a layout with a tab group and an auto-hidden pane saved and
// restored; a screenshot of the test frame for people to look at.
#include <gtest/gtest.h>

#include "platform/system/testing/temp_dir.h"

#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/webview.h>
#include <wx/xrc/xmlres.h>

#include <atomic>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dpi.h"
#include "platform/ui/frame.h"
#include "platform/ui/list_view.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "platform/ui/tool_bar.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/tests/widget_render.h"

namespace {

namespace fs = std::filesystem;
using namespace ui;
using uitest::RenderWidgets;

constexpr UINT ID_NEW = 57600, ID_OPEN = 57601, ID_SAVE = 57603, ID_COPY = 57634;
constexpr UINT ID_FOLDERS = 2001, ID_CATEGORIES = 2002, ID_PROPERTIES = 2003, ID_LIST = 59648;
constexpr UINT ID_INDICATOR_COUNT = 30001;
const UINT WM_WORKER = sys::WM_APP + 12;

// Runs the toolkit's loop until `done` or the time is up.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    if (done()) return true;
    wxGUIEventLoop loop;
    wxTimer poll;
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done()) {
            ok = true;
            loop.Exit();
        } else if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
            loop.Exit();
        }
    });
    poll.Start(5);
    loop.Run();
    poll.Stop();
    return ok;
}

void Settle() {
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

class TestFrame : public FrameWnd {
public:
    int newCount = 0, openCount = 0, saveCount = 0;
    bool canSave = false;
    std::vector<WPARAM> fromWorker;
    std::thread::id workerMessagesOn;

    void OnNew() { ++newCount; }
    void OnOpen() { ++openCount; }
    void OnSave() { ++saveCount; }
    void OnUpdateSave(CmdUI* ui) { ui->Enable(canSave); }
    void OnUpdateCount(CmdUI* ui) { ui->SetText("42 files"); }
    LRESULT OnWorker(WPARAM wp, LPARAM lp) {
        fromWorker.push_back(wp);
        workerMessagesOn = std::this_thread::get_id();
        return static_cast<LRESULT>(wp) + lp;
    }
    void OnDispInfo(NMHDR* h, LRESULT*) {
        auto* di = reinterpret_cast<NMLVDISPINFO*>(h);
        di->item.text = di->item.iSubItem == 0 ? "IMG_" + std::to_string(100000 + di->item.iItem) + ".JPG"
                                               : std::to_string(di->item.iItem % 977) + " KB";
        ++dispInfoCalls;
    }
    void OnCacheHint(NMHDR* h, LRESULT*) {
        auto* ch = reinterpret_cast<NMLVCACHEHINT*>(h);
        hintFrom = ch->iFrom;
        hintTo = ch->iTo;
    }
    void OnCustomDraw(NMHDR* h, LRESULT* r) {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
            *r = CDRF_NOTIFYITEMDRAW;
        } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            ++itemPrepaints;
            if (cd->nmcd.dwItemSpec % 2 && !(cd->nmcd.uItemState & CDIS_SELECTED)) cd->clrTextBk = sys::RGB(0xF4, 0xF7, 0xFB);
            *r = CDRF_DODEFAULT;
        }
    }
    int dispInfoCalls = 0, hintFrom = -1, hintTo = -1, itemPrepaints = 0;
    ListView list;
    ToolBar toolbar;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestFrame, FrameWnd)
    ON_COMMAND(ID_NEW, OnNew)
    ON_COMMAND(ID_OPEN, OnOpen)
    ON_COMMAND(ID_SAVE, OnSave)
    ON_UPDATE_COMMAND_UI(ID_SAVE, OnUpdateSave)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_COUNT, OnUpdateCount)
    ON_MESSAGE(WM_WORKER, OnWorker)
    ON_NOTIFY(LVN_GETDISPINFO, ID_LIST, OnDispInfo)
    ON_NOTIFY(LVN_ODCACHEHINT, ID_LIST, OnCacheHint)
    ON_NOTIFY(NM_CUSTOMDRAW, ID_LIST, OnCustomDraw)
END_MESSAGE_MAP()

struct View : Window {
    int news = 0;
    void OnNew() { ++news; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(View, Window)
    ON_COMMAND(ID_NEW, OnNew)
END_MESSAGE_MAP()

struct Ticker : Window {
    int ticks = 0;
    void OnTimer(UINT_PTR id) {
        if (id == 20 && ++ticks == 3) KillTimer(20);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Ticker, Window)
    ON_WM_TIMER()
END_MESSAGE_MAP()

wxPanel* ColouredPane(wxWindow* parent, const wxColour& c) {
    auto* p = new wxPanel(parent);
    p->SetBackgroundColour(c);
    return p;
}

std::unique_ptr<TestFrame> BuildFrame() {
    auto f = std::make_unique<TestFrame>();
    EXPECT_TRUE(f->Create("Tolvex layer test", RECT{0, 0, 1200, 800}, 128));
    EXPECT_TRUE(f->toolbar.Create(f.get(), AFX_IDW_TOOLBAR, 59392));
    f->Dock().AddToolBar(&f->toolbar);
    EXPECT_TRUE(f->CreateStatusBar({0, ID_INDICATOR_COUNT}));
    wxWindow* w = f->GetWx();
    f->Dock().AddPane(ID_FOLDERS, ColouredPane(w, wxColour(0xE8, 0xF0, 0xE0)), res::LoadString(984), DockSide::Left,
                      DpiScaleX(250), DockManager::PercentOfScreenHeight(60));
    f->Dock().AddPane(ID_CATEGORIES, ColouredPane(w, wxColour(0xF0, 0xE8, 0xE0)), res::LoadString(985), DockSide::Left,
                      DpiScaleX(250), DockManager::PercentOfScreenHeight(40));
    f->Dock().AddPane(ID_PROPERTIES, ColouredPane(w, wxColour(0xE0, 0xE8, 0xF0)), res::LoadString(988), DockSide::Right,
                      DpiScaleX(330), DockManager::PercentOfScreenHeight(60));
    f->list.Create(LVS_REPORT | LVS_OWNERDATA, RECT{0, 0, 400, 400}, f.get(), ID_LIST);
    f->list.InsertColumn(0, "Name", LVCFMT_LEFT, 220);
    f->list.InsertColumn(1, "Size", LVCFMT_RIGHT, 100);
    f->list.SetItemCount(100000);
    f->Dock().SetCenter(f->list.GetWx());
    f->Dock().Update();
    f->GetWx()->Show();
    Settle();
    return f;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        res::SetLanguage(1033);
        SetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDOK; });
    }
    void TearDown() override {
        SetMessageBoxHook(nullptr);
        ClearKeyStatesForTesting();
    }
};

TEST_F(FrameTest, FrameWithPanesToolBarAndStatusBar_CommandsAndUpdateHandlers) {
    auto f = BuildFrame();
    wxFrame* wf = f->GetWxFrame();
    ASSERT_NE(wf->GetMenuBar(), nullptr);
    EXPECT_EQ(f->toolbar.GetButtons(), (std::vector<UINT>{ID_NEW, ID_OPEN, ID_SAVE, 0, ID_COPY, 57637}));
    EXPECT_EQ(f->GetPaneText(0), "Ready");
    for (UINT id : {ID_FOLDERS, ID_CATEGORIES, ID_PROPERTIES}) EXPECT_TRUE(f->Dock().IsPaneVisible(id));
    EXPECT_EQ(f->Dock().GetPaneSide(ID_PROPERTIES), DockSide::Right);
    EXPECT_EQ(f->Dock().GetPaneCaption(ID_FOLDERS), "Folders");

    // Update handlers: explicit state, and disabled for want of a handler.
    f->UpdateCommandUI();
    wxMenuBar* mb = wf->GetMenuBar();
    EXPECT_TRUE(mb->FindItem(ID_NEW)->IsEnabled());
    EXPECT_FALSE(mb->FindItem(ID_SAVE)->IsEnabled());
    EXPECT_FALSE(mb->FindItem(ID_COPY)->IsEnabled());
    EXPECT_FALSE(f->toolbar.GetWx()->GetToolEnabled(ID_SAVE));
    EXPECT_EQ(f->GetPaneText(1), "42 files");
    f->canSave = true;
    f->UpdateCommandUI();
    EXPECT_TRUE(mb->FindItem(ID_SAVE)->IsEnabled());
    EXPECT_TRUE(f->toolbar.GetWx()->GetToolEnabled(ID_SAVE));

    // Menu and tool-bar commands arrive as WM_COMMAND through the routing.
    wxCommandEvent menu(wxEVT_MENU, ID_NEW);
    menu.SetEventObject(wf);
    wf->ProcessWindowEvent(menu);
    wxCommandEvent tool(wxEVT_TOOL, ID_OPEN);
    tool.SetEventObject(f->toolbar.GetWx());
    f->toolbar.GetWx()->ProcessWindowEvent(tool);
    EXPECT_EQ(f->newCount, 1);
    EXPECT_EQ(f->openCount, 1);
    f->canSave = false;
    f->SendMessage(sys::WM_COMMAND, ID_SAVE, 0);  // disabled: ignored
    EXPECT_EQ(f->saveCount, 0);

    // An active view sees commands first.
    View view;
    view.CreateMessageOnly(f.get());
    f->SetActiveView(&view);
    f->SendMessage(sys::WM_COMMAND, ID_NEW, 0);
    EXPECT_EQ(view.news, 1);
    EXPECT_EQ(f->newCount, 1);
    f->SetActiveView(nullptr);

    // Accelerators.
    f->SetAccelerators({{FVIRTKEY | FCONTROL, 'N', static_cast<WORD>(ID_NEW)}});
    SetKeyStateForTesting(VK_CONTROL, true);
    MSG key{f->GetSafeHwnd(), sys::WM_KEYDOWN, 'N', 1, 0};
    EXPECT_TRUE(Window::WalkPreTranslateTree(&f->list, &key));
    EXPECT_EQ(f->newCount, 2);
    SetKeyStateForTesting(VK_CONTROL, false);
    EXPECT_FALSE(Window::WalkPreTranslateTree(&f->list, &key));
    ASSERT_TRUE(f->LoadAccelTable(128));  // the library's table: Shift+Ins pastes, Ctrl+O opens
    SetKeyStateForTesting(VK_CONTROL, true);
    MSG open{f->GetSafeHwnd(), sys::WM_KEYDOWN, 'O', 1, 0};
    EXPECT_TRUE(Window::WalkPreTranslateTree(&f->list, &open));
    EXPECT_EQ(f->openCount, 2);
}


TEST_F(FrameTest, PostsAndSendsFromAWorkerAreHandledOnTheUiThreadByTheToolkitLoop) {
    auto f = BuildFrame();
    HWND h = f->GetSafeHwnd();
    std::atomic<LRESULT> sent{0};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (WPARAM i = 0; i < 500; ++i) ui::PostMessage(h, WM_WORKER, i, 0);
        sent = ui::SendMessage(h, WM_WORKER, 1000, 5);
        finished = true;
    });
    // Only the toolkit's loop runs here; the wake hook gets our queue pumped.
    EXPECT_TRUE(RunLoopUntil([&] { return finished.load() && f->fromWorker.size() == 501; }));
    worker.join();
    EXPECT_EQ(sent.load(), 1005);
    EXPECT_EQ(f->workerMessagesOn, std::this_thread::get_id());
    // The send may overtake posts still queued (sent messages are served
    // first); the posts keep their order.
    ASSERT_EQ(f->fromWorker.size(), 501u);
    std::vector<WPARAM> posted;
    for (WPARAM v : f->fromWorker)
        if (v != 1000) posted.push_back(v);
    ASSERT_EQ(posted.size(), 500u);
    for (WPARAM i = 0; i < 500; ++i) ASSERT_EQ(posted[i], i);

    // Timers run on the toolkit loop too.
    Ticker t;
    t.CreateMessageOnly();
    t.SetTimer(20, 10);
    EXPECT_TRUE(RunLoopUntil([&] { return t.ticks == 3; }));
}


class ExportDialog : public Dialog {
public:
    ExportDialog() : Dialog(9100) {}
    std::string name = "holiday";
    int quality = 90;
    int format = 1;
    int profile = 2;
    int sharpen = 30;
    int keepMetadata = 1;
    std::string seenName;
    void DoDataExchange(DataExchange* dx) override {
        DDX_Text(dx, 1001, name);
        DDX_Text(dx, 1002, quality);
        DDV_MinMaxInt(dx, quality, 1, 100);
        DDX_Radio(dx, 1003, format);
        DDX_CBIndex(dx, 1006, profile);
        DDX_Slider(dx, 1007, sharpen);
        DDX_Check(dx, 1008, keepMetadata);
    }
};

TEST_F(FrameTest, DialogFromTemplateWithDataExchangeRoundTrip) {
    ASSERT_TRUE(wxXmlResource::Get()->Load(TOLVEX_TEST_FIXTURES "/test_dialogs.xrc"));
    ExportDialog dlg;
    std::vector<std::string> errors;
    SetMessageBoxHook([&](const std::string& t, const std::string&, UINT) {
        errors.push_back(t);
        return IDOK;
    });
    Dialog::SetModalHookForTesting([&](Dialog* d) {
        wxWindow* w = d->GetWx();
        // The controls show the members, found by their numeric ids.
        auto* name = wxDynamicCast(w->FindWindow(1001), wxTextCtrl);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->GetValue(), "holiday");
        EXPECT_EQ(wxDynamicCast(w->FindWindow(1002), wxTextCtrl)->GetValue(), "90");
        EXPECT_TRUE(wxDynamicCast(w->FindWindow(1004), wxRadioButton)->GetValue());
        EXPECT_EQ(wxDynamicCast(w->FindWindow(1006), wxChoice)->GetSelection(), 2);
        EXPECT_EQ(wxDynamicCast(w->FindWindow(1007), wxSlider)->GetValue(), 30);
        // The user edits; a bad number keeps the dialog open.
        name->ChangeValue("beach");
        wxDynamicCast(w->FindWindow(1002), wxTextCtrl)->ChangeValue("150");
        wxDynamicCast(w->FindWindow(1005), wxRadioButton)->SetValue(true);
        wxDynamicCast(w->FindWindow(1006), wxChoice)->SetSelection(0);
        wxDynamicCast(w->FindWindow(1007), wxSlider)->SetValue(75);
        wxDynamicCast(w->FindWindow(1008), wxCheckBox)->SetValue(false);
        wxWindow* ok = w->FindWindow(wxID_OK);
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(ok);
        ok->ProcessWindowEvent(click);
        EXPECT_TRUE(d->IsModal());
        EXPECT_EQ(errors, (std::vector<std::string>{"Enter an integer between 1 and 100."}));
        wxDynamicCast(w->FindWindow(1002), wxTextCtrl)->ChangeValue("75");
        ok->ProcessWindowEvent(click);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    Dialog::SetModalHookForTesting(nullptr);
    EXPECT_EQ(dlg.name, "beach");
    EXPECT_EQ(dlg.quality, 75);
    EXPECT_EQ(dlg.format, 2);
    EXPECT_EQ(dlg.profile, 0);
    EXPECT_EQ(dlg.sharpen, 75);
    EXPECT_EQ(dlg.keepMetadata, 0);
    EXPECT_FALSE(IsWindow(dlg.GetSafeHwnd()));

    // Cancel leaves the members alone; a missing template answers -1.
    ExportDialog again;
    Dialog::SetModalHookForTesting([](Dialog* d) {
        wxDynamicCast(d->GetWx()->FindWindow(1001), wxTextCtrl)->ChangeValue("changed");
        d->SendMessage(sys::WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(again.name, "holiday");
    Dialog::SetModalHookForTesting(nullptr);
    Dialog missing(54321);
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(FrameTest, VirtualListOf100000RowsScrollsAndSelects) {
    auto f = BuildFrame();
    ListView& l = f->list;
    const int perPage = l.GetCountPerPage();
    ASSERT_GT(perPage, 5);
    l.GetWx()->Refresh();
    l.GetWx()->Update();
    Settle();
    // Painting asks only for the visible rows.
    MemoryDC dc(600, 600);
    f->dispInfoCalls = 0;
    l.Paint(dc);
    EXPECT_EQ(f->hintFrom, 0);
    EXPECT_EQ(f->hintTo, perPage);
    EXPECT_LE(f->dispInfoCalls, 2 * (perPage + 1));
    EXPECT_GT(f->itemPrepaints, 0);

    l.EnsureVisible(54321);
    EXPECT_LE(l.GetTopIndex(), 54321);
    EXPECT_GT(l.GetTopIndex() + perPage, 54321);
    f->dispInfoCalls = 0;
    l.Paint(dc);
    EXPECT_EQ(f->hintFrom, l.GetTopIndex());
    EXPECT_LE(f->dispInfoCalls, 2 * (perPage + 1));
    // The toolkit's scroll bar follows.
    EXPECT_EQ(l.GetWx()->GetScrollPos(wxVERTICAL), l.GetTopIndex());
    EXPECT_EQ(l.GetWx()->GetScrollRange(wxVERTICAL), 100000);

    RECT rc;
    ASSERT_TRUE(l.GetItemRect(54321, &rc));
    l.SendMessage(sys::WM_LBUTTONDOWN, MK_LBUTTON, sys::MAKELPARAM(20, static_cast<WORD>(rc.top + 3)));
    EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 54321);
    l.SendMessage(sys::WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(l.GetNextItem(-1, LVNI_FOCUSED), 99999);
    EXPECT_EQ(l.GetTopIndex(), 100000 - perPage);
    EXPECT_EQ(l.GetItemText(99999, 0), "IMG_199999.JPG");
    Settle();
}

// The scroll bar of both own-drawn views of rows: lines, pages, the two ends
// and the thumb move the top row, which stays in range.
TEST_F(FrameTest, ScrollBarEventsMoveTheTopRowOfListAndTree) {
    auto f = BuildFrame();
    TreeView tree;
    ASSERT_TRUE(tree.Create(0, RECT{0, 0, 200, 150}, f.get(), 4321));
    for (int i = 0; i < 60; ++i) ASSERT_NE(tree.InsertItem("node " + std::to_string(i)), nullptr);
    Settle();

    struct Target {
        const char* name;
        wxWindow* wx;
        std::function<int()> top;
        int perPage;
        int rows;
    };
    const Target targets[] = {
        {"list", f->list.GetWx(), [&] { return f->list.GetTopIndex(); }, f->list.GetCountPerPage(), 100000},
        {"tree", tree.GetWx(), [&] { return tree.GetTopIndex(); }, tree.GetVisibleCount(), 60},
    };
    for (const Target& t : targets) {
        ASSERT_NE(t.wx, nullptr) << t.name;
        ASSERT_GT(t.perPage, 1) << t.name;
        ASSERT_LT(t.perPage, t.rows) << t.name;
        struct Step {
            wxEventType type;
            int position;
            int expectedTop;
        };
        const Step steps[] = {
            {wxEVT_SCROLLWIN_BOTTOM, 0, t.rows - t.perPage},
            {wxEVT_SCROLLWIN_LINEDOWN, 0, t.rows - t.perPage},  // already at the end
            {wxEVT_SCROLLWIN_TOP, 0, 0},
            {wxEVT_SCROLLWIN_LINEUP, 0, 0},  // already at the start
            {wxEVT_SCROLLWIN_LINEDOWN, 0, 1},
            {wxEVT_SCROLLWIN_PAGEDOWN, 0, 1 + t.perPage},
            {wxEVT_SCROLLWIN_PAGEUP, 0, 1},
            {wxEVT_SCROLLWIN_LINEUP, 0, 0},
            {wxEVT_SCROLLWIN_THUMBTRACK, 7, 7},
            {wxEVT_SCROLLWIN_THUMBRELEASE, 3, 3},
            {wxEVT_SCROLLWIN_THUMBTRACK, t.rows + 50, t.rows - t.perPage},
        };
        for (const Step& s : steps) {
            wxScrollWinEvent e(s.type, s.position, wxVERTICAL);
            e.SetEventObject(t.wx);
            t.wx->GetEventHandler()->ProcessEvent(e);
            EXPECT_EQ(t.top(), s.expectedTop) << t.name << " event " << s.type << " at " << s.position;
        }
    }
    tree.DestroyWindow();
    Settle();
}

TEST_F(FrameTest, LayoutWithTabGroupAndAutoHiddenPaneIsRestoredIdentically) {
    const sys::testing::TempDir regDir("uireg");
    const fs::path& reg = regDir.path();
    ASSERT_FALSE(reg.empty());
    setenv("TOLVEX_REGISTRY_DIR", reg.c_str(), 1);
    std::string saved;
    {
        auto f = BuildFrame();
        DockManager& d = f->Dock();
        ASSERT_TRUE(d.AttachToTabGroup(ID_FOLDERS, ID_CATEGORIES, true));
        EXPECT_EQ(d.GetTabGroup(ID_CATEGORIES), (std::vector<UINT>{ID_FOLDERS, ID_CATEGORIES}));
        EXPECT_EQ(d.GetActiveTab(ID_FOLDERS), ID_CATEGORIES);
        ASSERT_TRUE(d.SetAutoHide(ID_PROPERTIES, true));
        EXPECT_TRUE(d.IsAutoHidden(ID_PROPERTIES));
        Settle();
        // The folded pane slides out over the frame and back.
        d.SlideOut(ID_PROPERTIES);
        EXPECT_EQ(d.GetSlidOutPane(), ID_PROPERTIES);
        d.SlideIn();
        EXPECT_EQ(d.GetSlidOutPane(), 0u);
        saved = d.SaveLayout();
        ASSERT_TRUE(d.SaveLayoutToRegistry("Software\\QEL Systems\\Tolvex\\Workspace\\Browser"));
        f->DestroyWindow();
        Settle();
    }
    auto f = BuildFrame();
    DockManager& d = f->Dock();
    EXPECT_EQ(d.GetTabGroup(ID_CATEGORIES), (std::vector<UINT>{ID_CATEGORIES}));  // a fresh default layout
    ASSERT_TRUE(d.LoadLayoutFromRegistry("Software\\QEL Systems\\Tolvex\\Workspace\\Browser"));
    Settle();
    EXPECT_EQ(d.SaveLayout(), saved);
    EXPECT_EQ(d.GetTabGroup(ID_FOLDERS), (std::vector<UINT>{ID_FOLDERS, ID_CATEGORIES}));
    EXPECT_EQ(d.GetActiveTab(ID_FOLDERS), ID_CATEGORIES);
    EXPECT_TRUE(d.IsAutoHidden(ID_PROPERTIES));
    // Unfolding restores the pane where it was docked.
    ASSERT_TRUE(d.SetAutoHide(ID_PROPERTIES, false));
    EXPECT_EQ(d.GetPaneSide(ID_PROPERTIES), DockSide::Right);
    EXPECT_FALSE(d.LoadLayout("not a layout"));
    EXPECT_FALSE(d.LoadLayoutFromRegistry("Software\\QEL Systems\\Tolvex\\Nothing"));
}

TEST_F(FrameTest, ScreenshotOfTheTestFrame) {
    auto f = BuildFrame();
    f->Dock().AttachToTabGroup(ID_FOLDERS, ID_CATEGORIES);
    f->list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    f->canSave = true;
    f->UpdateCommandUI();
    Settle();
    RunLoopUntil([] { return false; }, 200);  // let the window manager map and paint
    // Drawn off screen by the widgets themselves: windows of other tests on
    // the same display cannot cover it.
    wxImage shot = RenderWidgets(f->GetWx());
    ASSERT_TRUE(shot.IsOk());
    // Something was drawn: the status bar's grey and the list's white at least.
    std::set<COLORREF> colours;
    for (int y = 0; y < shot.GetHeight(); y += 7)
        for (int x = 0; x < shot.GetWidth(); x += 7) colours.insert(sys::RGB(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)));
    EXPECT_GT(colours.size(), 4u);
    const fs::path out = fs::path(TOLVEX_TEST_BUILD_DIR) / "ui-test-frame.png";
    ASSERT_TRUE(shot.SaveFile(wxString::FromUTF8(out.string()), wxBITMAP_TYPE_PNG));
    EXPECT_GT(fs::file_size(out), 1000u);
}

}  // namespace

namespace {

TEST_F(FrameTest, ClipboardCarriesTextFilesAndCustomFormatsTogether) {
    const UINT fmt = RegisterClipboardFormat("Tolvex Test Items");
    TransferData d;
    d.text = "two photos";
    d.files = {"/photos/a b.jpg", "/photos/c.jpg"};
    d.custom.emplace_back(fmt, std::string("\x01\x00\x02payload", 10));
    ASSERT_TRUE(SetClipboard(d));
    EXPECT_TRUE(IsClipboardFormatAvailable(fmt));
    EXPECT_EQ(GetClipboardCustom(fmt).value_or(""), std::string("\x01\x00\x02payload", 10));
    EXPECT_EQ(GetClipboardFiles(), (std::vector<fs::path>{"/photos/a b.jpg", "/photos/c.jpg"}));
    EXPECT_EQ(GetClipboardText().value_or(""), "two photos");
    EXPECT_FALSE(GetClipboardCustom(RegisterClipboardFormat("Tolvex Other")).has_value());
}

}  // namespace

namespace {

class NamePage : public PropertyPage {
public:
    NamePage() : PropertyPage(9200) {}
    std::string name = "Album";
    bool skipDetails = false;
    void DoDataExchange(DataExchange* dx) override {
        DDX_Text(dx, 1101, name);
        DDV_MaxChars(dx, name, 10);
    }
    BOOL OnSetActive() override {
        GetSheet()->SetWizardButtons(PSWIZB_NEXT);
        return PropertyPage::OnSetActive();
    }
    LRESULT OnWizardNext() override { return skipDetails ? 9202 : 0; }
};

class DetailsPage : public PropertyPage {
public:
    DetailsPage() : PropertyPage(9201) {}
    int count = 3;
    int activations = 0;
    void DoDataExchange(DataExchange* dx) override { DDX_Text(dx, 1102, count); }
    BOOL OnSetActive() override {
        ++activations;
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        return PropertyPage::OnSetActive();
    }
};

class DonePage : public PropertyPage {
public:
    DonePage() : PropertyPage(9202) {}
    int open = 0;
    void DoDataExchange(DataExchange* dx) override { DDX_Check(dx, 1103, open); }
    BOOL OnSetActive() override {
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        return PropertyPage::OnSetActive();
    }
};

TEST_F(FrameTest, WizardPagesValidateSkipAndFinish) {
    ASSERT_TRUE(wxXmlResource::Get()->Load(TOLVEX_TEST_FIXTURES "/test_dialogs.xrc"));
    NamePage name;
    DetailsPage details;
    DonePage done;
    name.skipDetails = true;
    PropertySheet sheet("New album");
    sheet.AddPage(&name);
    sheet.AddPage(&details);
    sheet.AddPage(&done);
    sheet.SetWizardMode();
    PropertySheet::SetModalHookForTesting([&](PropertySheet* s) {
        EXPECT_EQ(s->GetActiveIndex(), 0);
        EXPECT_FALSE(s->PressButton(PSBTN_BACK));    // disabled on the first page
        EXPECT_FALSE(s->PressButton(PSBTN_FINISH));  // not offered yet
        auto* edit = wxDynamicCast(name.GetWx()->FindWindow(1101), wxTextCtrl);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->GetValue(), "Album");
        edit->ChangeValue("far too long a name");
        EXPECT_FALSE(s->PressButton(PSBTN_NEXT));  // validation keeps the page
        EXPECT_EQ(s->GetActiveIndex(), 0);
        edit->ChangeValue("Summer");
        EXPECT_TRUE(s->PressButton(PSBTN_NEXT));
        EXPECT_EQ(s->GetActiveIndex(), 2);  // details skipped
        EXPECT_EQ(details.activations, 0);
        wxDynamicCast(done.GetWx()->FindWindow(1103), wxCheckBox)->SetValue(true);
        EXPECT_TRUE(s->PressButton(PSBTN_FINISH));
    });
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    PropertySheet::SetModalHookForTesting(nullptr);
    EXPECT_EQ(name.name, "Summer");
    EXPECT_EQ(done.open, 1);
    EXPECT_EQ(details.count, 3);
}

TEST_F(FrameTest, TabbedSheetAppliesModifiedPagesAndCancelLeavesMembers) {
    ASSERT_TRUE(wxXmlResource::Get()->Load(TOLVEX_TEST_FIXTURES "/test_dialogs.xrc"));
    NamePage name;
    DetailsPage details;
    PropertySheet sheet("Properties", nullptr, 1);
    sheet.AddPage(&name);
    sheet.AddPage(&details);
    PropertySheet::SetModalHookForTesting([&](PropertySheet* s) {
        EXPECT_EQ(s->GetActiveIndex(), 1);  // the start page
        EXPECT_EQ(name.GetSafeHwnd(), nullptr);  // pages are made when first shown
        wxDynamicCast(details.GetWx()->FindWindow(1102), wxTextCtrl)->ChangeValue("x");
        EXPECT_FALSE(s->SetActivePage(0));  // leaving validates
        wxDynamicCast(details.GetWx()->FindWindow(1102), wxTextCtrl)->ChangeValue("12");
        EXPECT_TRUE(s->SetActivePage(0));
        EXPECT_TRUE(s->PressButton(PSBTN_CANCEL));
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(details.count, 12);  // exchanged when its page was left
    PropertySheet::SetModalHookForTesting([&](PropertySheet* s) {
        EXPECT_EQ(details.count, 12);
        wxDynamicCast(details.GetWx()->FindWindow(1102), wxTextCtrl)->ChangeValue("20");
        EXPECT_TRUE(s->PressButton(PSBTN_OK));
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    PropertySheet::SetModalHookForTesting(nullptr);
    EXPECT_EQ(details.count, 20);
}

}  // namespace

namespace {

TEST_F(FrameTest, ControlWrappersKeepCommonControlRules) {
    FrameWnd host;
    ASSERT_TRUE(host.Create("controls", RECT{0, 0, 400, 300}));
    ComboBox combo;
    ASSERT_TRUE(combo.Create(true, RECT{0, 0, 150, 30}, &host, 3001));
    combo.AddString("Medium");
    combo.InsertString(0, "Low");
    combo.AddString("High");
    combo.SetItemData(2, 99);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.FindStringExact(-1, "HIGH"), 2);
    EXPECT_EQ(combo.FindStringExact(-1, "Hi"), CB_ERR);
    EXPECT_EQ(combo.SelectString(-1, "me"), 1);
    EXPECT_EQ(combo.GetText(combo.GetCurSel()), "Medium");
    EXPECT_EQ(combo.SetCurSel(7), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.DeleteString(0), 2);
    EXPECT_EQ(combo.GetItemData(1), 99u);  // data moves with its item

    ProgressCtrl progress;
    ASSERT_TRUE(progress.Create(RECT{0, 40, 150, 60}, &host, 3002));
    progress.SetRange32(10, 30);
    progress.SetStep(8);
    EXPECT_EQ(progress.SetPos(5), 10);  // the range clamped the old position
    EXPECT_EQ(progress.GetPos(), 10);  // clamped
    progress.StepIt();
    progress.StepIt();
    EXPECT_EQ(progress.GetPos(), 26);
    progress.StepIt();  // past the top: wraps
    EXPECT_EQ(progress.GetPos(), 14);

    SliderCtrl slider;
    ASSERT_TRUE(slider.Create(false, RECT{0, 70, 150, 100}, &host, 3003));
    slider.SetRange(-50, 50);
    slider.SetPos(80);
    EXPECT_EQ(slider.GetPos(), 50);

    ImageList images;
    ASSERT_TRUE(images.Create(16, 16));
    wxBitmap strip(16 * 5 + 3, 16, 24);
    EXPECT_EQ(images.Add(strip), 0);
    EXPECT_EQ(images.GetImageCount(), 5);  // the partial tail is not an image
    EXPECT_EQ(images.Add(wxBitmap(8, 8, 24)), -1);
    MemoryDC dc(40, 40);
    EXPECT_TRUE(images.Draw(dc, 4, POINT{2, 2}));
    EXPECT_FALSE(images.Draw(dc, 5, POINT{2, 2}));
    host.DestroyWindow();
}

}  // namespace

namespace {

COLORREF PixelAt(const wxImage& img, int x, int y) { return sys::RGB(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)); }

TEST_F(FrameTest, DrawingOnAMemoryDc) {
    MemoryDC dc(120, 60, sys::RGB(255, 255, 255));
    // A mirrored horizontal gradient: dark at both ends, light in the middle,
    // also when the rectangle does not start at 0.
    const RECT half1{10, 0, 60, 10}, half2{60, 0, 110, 10};
    dc.GradientFill(half1, 0, sys::RGB(255, 255, 255), true);
    dc.GradientFill(half2, sys::RGB(255, 255, 255), 0, true);
    wxImage img = dc.ToImage();
    EXPECT_EQ(PixelAt(img, 10, 5), 0u);
    EXPECT_EQ(PixelAt(img, 60, 5), sys::RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(img, 109, 5), sys::RGB(5, 5, 5));
    EXPECT_EQ(PixelAt(img, 5, 5), sys::RGB(255, 255, 255));  // outside untouched

    // An inverting pattern drawn twice restores what was there.
    dc.FillSolidRect(RECT{0, 20, 120, 40}, sys::RGB(10, 120, 200));
    const wxImage before = dc.ToImage();
    ASSERT_TRUE(dc.PatBlt(5, 22, 50, 10, sys::RGB(0xFF, 0x00, 0x80), PATINVERT));
    EXPECT_EQ(PixelAt(dc.ToImage(), 6, 23), sys::RGB(10 ^ 0xFF, 120, 200 ^ 0x80));
    ASSERT_TRUE(dc.PatBlt(5, 22, 50, 10, sys::RGB(0xFF, 0x00, 0x80), PATINVERT));
    const wxImage after = dc.ToImage();
    EXPECT_EQ(0, memcmp(before.GetData(), after.GetData(), static_cast<size_t>(120 * 60 * 3)));

    // Text measured with DT_CALCRECT, clipped by a saved and restored clip.
    RECT calc{0, 0, 0, 0};
    const int h = dc.DrawText("Beach", &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(calc.right, 10);
    EXPECT_EQ(calc.bottom, h);
    RECT two{0, 0, 40, 0};
    dc.DrawText("one two three", &two, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(two.bottom, 2 * h);
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(RECT{0, 45, 20, 60});
    dc.FillSolidRect(RECT{0, 45, 120, 60}, 0);
    dc.RestoreDC(saved);
    img = dc.ToImage();
    EXPECT_EQ(PixelAt(img, 10, 50), 0u);
    EXPECT_EQ(PixelAt(img, 30, 50), sys::RGB(255, 255, 255));

    // Half-transparent blend of a premultiplied BGRA source over white.
    std::vector<std::uint8_t> px(4 * 4 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = 0;
        px[i + 1] = 0;
        px[i + 2] = 128;  // red, premultiplied at alpha 128
        px[i + 3] = 128;
    }
    wxBitmap src = BitmapFromBgra(BgraBuffer{px.data(), 4, 4, 16, true});
    dc.FillSolidRect(RECT{100, 40, 120, 60}, sys::RGB(255, 255, 255));
    ASSERT_TRUE(dc.AlphaBlend(100, 40, 4, 4, src, 0, 0, 4, 4, 255, true));
    const COLORREF blended = PixelAt(dc.ToImage(), 101, 41);
    EXPECT_NEAR(sys::GetRValue(blended), 255, 2);
    EXPECT_NEAR(sys::GetGValue(blended), 127, 3);
    EXPECT_FALSE(dc.AlphaBlend(0, 0, 4, 4, src, 2, 2, 4, 4, 255, true));  // source rectangle outside
}

}  // namespace

namespace {

TEST_F(FrameTest, ToolBarFromADpiStripAndItsSavedButtons) {
    const sys::testing::TempDir libDir("uires");
    const fs::path& lib = libDir.path();
    ASSERT_FALSE(lib.empty());
    fs::copy(res::ResourceDir(), lib, fs::copy_options::recursive);
    {
        std::ofstream(lib / "toolbars" / "700.tsv") << "image\t701\nsize\t16\t16\nbutton\t57600\nseparator\nbutton\t57601\nbutton\t57603\n";
        wxBitmap strip(24 * 3, 24, 24);  // the 144-dpi strip: 24-pixel buttons
        {
            wxMemoryDC dc(strip);
            dc.SetBackground(*wxRED_BRUSH);
            dc.Clear();
        }
        ASSERT_TRUE(strip.SaveFile(wxString::FromUTF8((lib / "icons" / "702.png").string()), wxBITMAP_TYPE_PNG));
    }
    res::SetResourceDir(lib);
    const sys::testing::TempDir regDir("uireg");
    const fs::path& reg = regDir.path();
    setenv("TOLVEX_REGISTRY_DIR", reg.c_str(), 1);
    {
        FrameWnd frame;
        ASSERT_TRUE(frame.Create("strip", RECT{0, 0, 500, 300}));
        ToolBar bar;
        ASSERT_TRUE(bar.Create(&frame, 700, 700, DpiScale(144, 144).ChooseValue(701, 0, 702, 0)));
        EXPECT_EQ(bar.GetWx()->FindTool(57603)->GetBitmapBundle().GetDefaultSize(), wxSize(24, 24));
        EXPECT_EQ(bar.GetButtons(), (std::vector<UINT>{57600, 0, 57601, 57603}));
        EXPECT_TRUE(bar.RemoveButton(57601));
        ASSERT_TRUE(bar.SaveStateToRegistry("Software\\QEL Systems\\Tolvex\\Workspace"));
        frame.DestroyWindow();
    }
    FrameWnd frame;
    ASSERT_TRUE(frame.Create("strip", RECT{0, 0, 500, 300}));
    ToolBar bar;
    ASSERT_TRUE(bar.Create(&frame, 700, 700));  // no strip 701: each command's icon
    EXPECT_EQ(bar.GetButtons().size(), 4u);
    ASSERT_TRUE(bar.LoadStateFromRegistry("Software\\QEL Systems\\Tolvex\\Workspace"));
    EXPECT_EQ(bar.GetButtons(), (std::vector<UINT>{57600, 0, 57603}));
    EXPECT_TRUE(bar.LoadState("toolbar 1 57603 4242 57600"));  // commands it never had are dropped
    EXPECT_EQ(bar.GetButtons(), (std::vector<UINT>{57603, 57600}));
    EXPECT_FALSE(bar.LoadState("toolbar 2 57600"));
    EXPECT_FALSE(bar.LoadState("toolbar 1 57600 x"));
    frame.DestroyWindow();
    res::SetResourceDir({});
}

}  // namespace

namespace {

TEST_F(FrameTest, WebViewScriptBridgeBothWays) {
    FrameWnd frame;
    ASSERT_TRUE(frame.Create("web", RECT{0, 0, 600, 400}));
    frame.GetWx()->Show();
    WebHost web;
    if (!web.Create(&frame, 4001, RECT{0, 0, 600, 400})) GTEST_SKIP() << "no web view back end";
    std::vector<std::string> received;
    web.SetScriptHandler([&](const std::string& m) { received.push_back(m); });
    bool loaded = false;
    web.GetWebView()->Bind(wxEVT_WEBVIEW_LOADED, [&](wxWebViewEvent&) { loaded = true; });
    web.SetPage("<html><body><script>function add(a,b){return a+b;}</script>ok</body></html>");
    if (!RunLoopUntil([&] { return loaded; }, 15000)) GTEST_SKIP() << "web view did not load in time";
    std::string result;
    ASSERT_TRUE(web.RunScript("add(40, 2)", &result));
    EXPECT_EQ(result, "42");
    ASSERT_TRUE(web.RunScript("window.tolvex.postMessage('{\"cmd\":\"open\"}'); 1"));
    EXPECT_TRUE(RunLoopUntil([&] { return !received.empty(); }, 5000));
    if (!received.empty()) {
        EXPECT_EQ(received[0], "{\"cmd\":\"open\"}");
    }
    frame.DestroyWindow();
}

}  // namespace

namespace {

// Ends a modal dialog from a message that a worker sends while the dialog's
// own loop runs.
struct Closer : Window {
    Dialog* dialog = nullptr;
    std::thread::id servedOn;
    LRESULT OnClose(WPARAM wp, LPARAM) {
        servedOn = std::this_thread::get_id();
        if (dialog) dialog->EndDialog(static_cast<int>(wp));
        return 7;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Closer, Window)
    ON_MESSAGE(WM_WORKER, OnClose)
END_MESSAGE_MAP()

TEST_F(FrameTest, SendsFromAWorkerAreServedInsideAModalLoop) {
    ASSERT_TRUE(wxXmlResource::Get()->Load(TOLVEX_TEST_FIXTURES "/test_dialogs.xrc"));
    Closer closer;
    closer.CreateMessageOnly();
    ExportDialog dlg;
    closer.dialog = &dlg;
    std::atomic<LRESULT> answer{0};
    std::thread worker;
    Dialog::SetModalHookForTesting([&](Dialog*) {
        HWND h = closer.GetSafeHwnd();
        worker = std::thread([h, &answer] { answer = ui::SendMessage(h, WM_WORKER, IDRETRY, 0); });
    });
    EXPECT_EQ(dlg.DoModal(), IDRETRY);
    Dialog::SetModalHookForTesting(nullptr);
    worker.join();
    EXPECT_EQ(answer.load(), 7);
    EXPECT_EQ(closer.servedOn, std::this_thread::get_id());
}

}  // namespace
