// The docking manager: panes by id over the toolkit's dock manager, with our
// own tab groups and auto-hide, layouts saved as text (and in the registry),
// and the hooks a themed pane implements.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "platform/ui/animation.h"
#include "platform/ui/window.h"

class wxAuiManager;
class wxAuiToolBar;
class wxTimer;
class wxTimerEvent;
class wxMouseEvent;

namespace ui {

class FrameWnd;
class ToolBar;

enum class DockSide { Left, Right, Top, Bottom, Float };

// The docking side a control-bar window style asks for: its alignment bit
// (left, top, right, bottom, in that order of preference); none floats.
DockSide DockSideFromStyle(DWORD style);

// Slide animations of auto-hidden panes follow the program-wide animation
// switch (animation.h): off, a pane slides out at once (tests switch them off
// to stay deterministic).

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
    // Mouse messages over the pane's caption (frame client coordinates):
    // WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, and WM_MOUSELEAVE when the
    // pointer leaves it. True consumes the message (no drag starts).
    virtual bool OnCaptionMouse(UINT /*msg*/, POINT /*pt*/) { return false; }
    // The screen area the pane covers changed while it slides out of its
    // auto-hide bar (after each step) or in (an empty rectangle).
    virtual void OnSlideStep(const RECT& /*screenArea*/) {}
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
    // The caption rectangle of a docked pane (frame client coordinates);
    // empty when it has none on screen.
    RECT GetCaptionRect(UINT id) const;
    // Draws a pane's caption again.
    void RedrawCaption(UINT id);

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
    void OnManagerMouse(wxMouseEvent& e);
    // The pane whose caption the pointer is over (0: none).
    UINT CaptionPaneAt(POINT pt) const;

    FrameWnd* m_frame;
    std::unique_ptr<wxAuiManager> m_aui;
    std::map<UINT, std::unique_ptr<Pane>> m_panes;
    std::map<int, std::unique_ptr<Group>> m_groups;
    int m_nextGroup = 1;
    UINT m_slidOut = 0;
    int m_slideExtent = 0, m_slideFull = 0, m_slideStep = 0;
    std::unique_ptr<wxTimer> m_slideTimer;
    std::map<DockSide, wxAuiToolBar*> m_autoHideBars;
    UINT m_mousePane = 0;  // the pane whose caption last had the pointer or a press
};

}  // namespace ui
