// Frame windows: command routing through the active view, update handlers
// for menus, tool bars and the status bar, accelerators, context menus, tool
// bars from the resource library, and the docking manager.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/gdicmn.h>

#include "platform/ui/resources.h"
#include "platform/ui/window.h"

class wxFrame;
class wxMenu;
class wxAuiManager;
class wxAuiToolBar;
class wxAuiNotebook;
class wxStatusBar;
class wxUpdateUIEvent;
class wxTimer;
class wxTimerEvent;
class wxMouseEvent;

namespace ui {

class DockManager;
class VisualManager;

inline constexpr UINT AFX_IDW_TOOLBAR = 59392;
inline constexpr UINT AFX_IDW_STATUS_BAR = 59393;
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 61440;


class ToolBar;

// Registered messages a frame receives from its tool bars: a right click on
// a tool bar (lParam: the signed screen x and y in its low and high words,
// wParam: the tool bar's id), and customisation starting (wParam non-zero)
// or ending (wParam 0).
inline constexpr const char* kToolBarContextMenuMessage = "BCGTOOLBAR_POPUPMENU";
inline constexpr const char* kToolBarCustomizeMessage = "BCGTOOLBAR_CUSTOMIZE";

enum class DockSide { Left, Right, Top, Bottom, Float };

// The docking side a control-bar window style asks for: its alignment bit
// (left, top, right, bottom, in that order of preference); none floats.
DockSide DockSideFromStyle(DWORD style);

// Slide animations of auto-hidden panes. Off, a pane slides out at once
// (tests switch them off to stay deterministic); TOLVEX_NO_ANIMATIONS=1 in
// the environment turns them off too.
void SetAnimationsEnabled(bool on);
bool AnimationsEnabled();

class FrameWnd : public Window {
public:
    FrameWnd();
    ~FrameWnd() override;

    bool Create(const std::string& title, const RECT& rc, UINT menuBarId = 0);
    wxFrame* GetWxFrame() const;

    // Routing: the active view, then the frame, then the extra targets (the
    // application's handlers).
    void SetActiveView(Window* view) { m_activeView = view; }
    Window* GetActiveView() const { return m_activeView; }
    void AddCommandTarget(Window* target) { m_extraTargets.push_back(target); }
    BOOL OnCmdMsg(UINT id, int code, void* extra, HandlerProbe* probe) override;

    // Runs the update handlers of every menu item, tool-bar button and
    // status-bar pane now (the toolkit also does it while idle).
    void UpdateCommandUI();

    // Menus.
    bool LoadMenuBar(UINT id);
    // Shows a menu from the library at a screen point; its commands go
    // through this frame's routing. Answers the chosen command with
    // `returnCmd` (nothing is dispatched then), else 0.
    UINT TrackPopupMenu(UINT menuId, int subMenu, POINT screenPt, bool returnCmd = false);
    UINT TrackPopupMenu(wxMenu* menu, POINT screenPt, bool returnCmd = false);

    // Accelerators: translated in PreTranslateMessage.
    void SetAccelerators(std::vector<Accel> table) { m_accels = std::move(table); }
    bool LoadAccelTable(UINT id) {
        auto t = res::LoadAccelerators(id);
        if (t) m_accels = std::move(*t);
        return t.has_value();
    }
    BOOL PreTranslateMessage(MSG* msg) override;

    // Status bar: pane 0 is the message pane; the others show the update
    // handlers' texts for their indicator ids.
    bool CreateStatusBar(const std::vector<UINT>& indicators);
    void SetMessageText(const std::string& text);
    std::string GetPaneText(int index) const;
    void SetPaneText(int index, const std::string& text);

    DockManager& Dock();
    void RecalcLayout();

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnUpdateUI(wxUpdateUIEvent& e);

private:
    Window* m_activeView = nullptr;
    std::vector<Window*> m_extraTargets;
    std::vector<Accel> m_accels;
    std::vector<UINT> m_indicators;
    std::unique_ptr<DockManager> m_dock;
    bool m_inRouting = false;
};

// A tool bar from a resource definition, docked through the dock manager.
class ToolBar {
public:
    // Buttons from tool-bar resource `resId`. Images: the strip `bitmapId`
    // (the caller picks it by DPI; 0: the definition's own) cut at the
    // strip's height; else each command's own icon at the DPI-scaled size.
    // `style`: a left or right alignment makes a vertical bar docked on that
    // side, CBRS_TOOLTIPS gives tool tips, CBRS_GRIPPER a gripper.
    static constexpr DWORD kDefaultStyle = 0x50402834;
    bool Create(FrameWnd* frame, UINT id, UINT resId, UINT bitmapId = 0, DWORD style = kDefaultStyle);
    // The button list (customisation), as text and in the registry under
    // HKEY_CURRENT_USER\<section>, value "ToolBar-<id>".
    std::string SaveState() const;
    bool LoadState(const std::string& state);
    bool SaveStateToRegistry(const std::string& section) const;
    bool LoadStateFromRegistry(const std::string& section);
    wxAuiToolBar* GetWx() const { return m_bar; }
    UINT GetId() const { return m_id; }
    std::vector<UINT> GetButtons() const;
    // Every button the definition offers, in its order (0: separator).
    const std::vector<UINT>& GetAvailableButtons() const { return m_all; }
    // Shows exactly these buttons in this order; false (nothing changes)
    // when one is not offered by the definition.
    bool SetButtons(const std::vector<UINT>& buttons);
    bool RemoveButton(UINT cmd);
    DWORD GetStyle() const { return m_style; }
    HWND GetFrameHwnd() const { return m_frame; }
    DockSide GetDockSide() const;
    // Runs the customisation dialog; true when the user applied a change.
    bool Customize(const std::string& title = {});
    void SetCaption(const std::string& caption) { m_caption = caption; }
    const std::string& GetCaption() const { return m_caption; }

private:
    void AddButtons(const std::vector<UINT>& buttons);
    wxAuiToolBar* m_bar = nullptr;
    UINT m_id = 0;
    HWND m_frame = nullptr;
    DWORD m_style = kDefaultStyle;
    std::string m_caption;
    std::vector<UINT> m_all;  // every button the definition offers
    std::map<UINT, wxBitmapBundle> m_images;
};

// Hooks a themed pane implements.
class PaneHooks {
public:
    virtual ~PaneHooks() = default;
    // -1: the visual manager's; 0: the pane has no caption. The toolkit draws
    // one caption height for all panes: the tallest asked for.
    virtual int GetCaptionHeight() const { return -1; }
    // Non-client paint: draws the caption itself and answers true, or false
    // to let the visual manager draw it.
    virtual bool OnNcPaint(class DC&, const RECT& /*caption*/, bool /*active*/) { return false; }
    // A point of the pane (frame client coordinates): HTNOWHERE for the
    // default answer (HTCAPTION on the caption, HTCLIENT below), or an own
    // answer. A click on HTCLOSE hides the pane; on HTCLIENT in the caption
    // it starts no drag.
    virtual int HitTest(POINT) const { return HTNOWHERE; }
    // Pixels per animation step when sliding out; 0: the visual manager's,
    // negative: at once.
    virtual int GetSlideStep() const { return 0; }
    virtual void OnPaneShown(bool) {}
};

// Docking panes by id over the toolkit's dock manager, with our own tab
// groups and auto-hide, and layouts saved as text (and in the registry).
class DockManager {
public:
    explicit DockManager(FrameWnd* frame);
    ~DockManager();

    wxAuiManager* GetWx() const { return m_aui.get(); }

    // A pane hosting `content` (a child of the frame). Width and height are
    // the docked size in pixels.
    bool AddPane(UINT id, wxWindow* content, const std::string& caption, DockSide side, int width, int height,
                 PaneHooks* hooks = nullptr);
    bool AddPane(UINT id, Window* content, const std::string& caption, DockSide side, int width, int height,
                 PaneHooks* hooks = nullptr);
    // A pane described by its styles: the window style gives the side (its
    // alignment bit; none floats), the pane style what it may do
    // (PANE_CAN_*), the tabbed style whether it may take part in tab groups.
    bool AddPane(UINT id, wxWindow* content, const std::string& caption, DWORD windowStyle, DWORD tabbedStyle,
                 DWORD paneStyle, int width, int height, PaneHooks* hooks = nullptr);
    // The sides a pane or tool bar may dock to (CBRS_ALIGN_* bits; 0: it
    // only floats).
    bool EnableDocking(UINT id, DWORD align);
    DWORD GetPaneStyle(UINT id) const;
    bool AddToolBar(ToolBar* bar, int row = 0);
    // The window that fills what the panes leave.
    bool SetCenter(wxWindow* content);
    bool HasPane(UINT id) const { return m_panes.count(id) != 0; }
    std::vector<UINT> GetPaneIds() const;

    void ShowPane(UINT id, bool show, bool activate = false);
    bool IsPaneVisible(UINT id) const;
    void FloatPane(UINT id);
    void DockPane(UINT id, DockSide side);
    DockSide GetPaneSide(UINT id) const;
    std::string GetPaneCaption(UINT id) const;

    // Tab groups: `id` becomes a tab of the group that holds `target` (made
    // when `target` is alone).
    bool AttachToTabGroup(UINT target, UINT id, bool activate = false);
    bool DetachFromTabGroup(UINT id);
    std::vector<UINT> GetTabGroup(UINT id) const;  // the ids of its group in tab order, or {id}
    UINT GetActiveTab(UINT id) const;
    void SetActiveTab(UINT id);

    // Auto-hide: the pane folds into a button on its side's bar; SlideOut
    // shows it over the frame until SlideIn.
    bool SetAutoHide(UINT id, bool on);
    bool IsAutoHidden(UINT id) const;
    void SlideOut(UINT id);
    void SlideIn();
    UINT GetSlidOutPane() const { return m_slidOut; }

    // Slide animation: one step now (the timer calls it too); true while
    // the pane is still growing.
    bool StepSlide();
    bool IsSliding() const;
    int GetSlideExtent() const { return m_slideExtent; }

    // The hooks at work: the caption height the toolkit draws, and what a
    // point of the frame's client area hits (0 when no pane is there).
    int GetCaptionHeight() const;
    int HitTest(POINT clientPt, UINT* paneId = nullptr) const;
    // The pane (for a tab group: its active tab) behind a toolkit pane name.
    UINT PaneIdFromName(const std::string& name) const;
    PaneHooks* GetHooks(UINT id) const;

    void Update();

    // Layouts: everything above plus sizes and positions, as text.
    std::string SaveLayout() const;
    bool LoadLayout(const std::string& layout);
    // In the registry under HKEY_CURRENT_USER\<section>, value "DockLayout".
    bool SaveLayoutToRegistry(const std::string& section) const;
    bool LoadLayoutFromRegistry(const std::string& section);

    // Size helper: a percentage of the primary screen height, in integers.
    static int PercentOfScreenHeight(int percent);

private:
    struct Pane;
    struct Group;
    Pane* Find(UINT id);
    const Pane* Find(UINT id) const;
    void RebuildAutoHideBars();
    std::string GroupName(int group) const;
    int NewGroup(Pane& first);
    void RemoveFromGroup(Pane& p);
    void PlaceGroupPage(Pane& p, Group& g);
    void SyncGroupVisibility(int group);
    wxRect SlideArea(const Pane& p) const;
    void PlaceSlide(Pane& p);
    void OnSlideTimer(wxTimerEvent& e);
    void OnManagerLeftDown(wxMouseEvent& e);

    FrameWnd* m_frame;
    std::unique_ptr<wxAuiManager> m_aui;
    std::map<UINT, std::unique_ptr<Pane>> m_panes;
    std::map<int, std::unique_ptr<Group>> m_groups;
    int m_nextGroup = 1;
    UINT m_slidOut = 0;
    int m_slideExtent = 0, m_slideFull = 0, m_slideStep = 0;
    std::unique_ptr<wxTimer> m_slideTimer;
    std::map<DockSide, wxAuiToolBar*> m_autoHideBars;
};

// Draw and colour operations of a look; the program installs its light or
// dark manager, the neutral default draws plain system colours.
class VisualManager {
public:
    enum ColorId { Background, Text, Caption, CaptionText, ActiveCaption, Border, TabBackground, TabSelected, ToolBarBackground,
                   TabText, ToolBarText, Highlight };
    virtual ~VisualManager() = default;
    virtual COLORREF GetColor(ColorId id) const;
    virtual int GetCaptionHeight() const;
    // Pixels per step of the auto-hide slide (0: at once).
    virtual int GetSlideStep() const;
    virtual bool IsDark() const { return false; }
    virtual void DrawPaneCaption(class DC& dc, const RECT& rc, const std::string& caption, bool active);
    virtual void DrawPaneBackground(class DC& dc, const RECT& rc);
    virtual void DrawTab(class DC& dc, const RECT& rc, const std::string& text, bool selected);
    virtual void DrawToolBarBackground(class DC& dc, const RECT& rc);
    virtual void DrawTabAreaBackground(class DC& dc, const RECT& rc);
    virtual void DrawSash(class DC& dc, const RECT& rc);
    virtual void DrawPaneBorder(class DC& dc, const RECT& rc);
};

// The dark look: the same drawing over dark colours.
class DarkVisualManager : public VisualManager {
public:
    COLORREF GetColor(ColorId id) const override;
    bool IsDark() const override { return true; }
};
VisualManager& GetVisualManager();
// Installs a manager (null: the neutral one) and refreshes the docking art
// of every frame that uses it.
void SetVisualManager(std::unique_ptr<VisualManager> vm);

}  // namespace ui
