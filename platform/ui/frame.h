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

#include "platform/ui/resources.h"
#include "platform/ui/window.h"

class wxFrame;
class wxMenu;
class wxAuiManager;
class wxAuiToolBar;
class wxAuiNotebook;
class wxStatusBar;
class wxUpdateUIEvent;

namespace ui {

class DockManager;
class VisualManager;

inline constexpr UINT AFX_IDW_TOOLBAR = 59392;
inline constexpr UINT AFX_IDW_STATUS_BAR = 59393;
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 61440;


class ToolBar;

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
    bool Create(FrameWnd* frame, UINT id, UINT resId, UINT bitmapId = 0);
    // The button list (customisation), as text and in the registry under
    // HKEY_CURRENT_USER\<section>, value "ToolBar-<id>".
    std::string SaveState() const;
    bool LoadState(const std::string& state);
    bool SaveStateToRegistry(const std::string& section) const;
    bool LoadStateFromRegistry(const std::string& section);
    wxAuiToolBar* GetWx() const { return m_bar; }
    UINT GetId() const { return m_id; }
    std::vector<UINT> GetButtons() const;
    bool RemoveButton(UINT cmd);
    void SetCaption(const std::string& caption) { m_caption = caption; }
    const std::string& GetCaption() const { return m_caption; }

private:
    void AddButtons(const std::vector<UINT>& buttons);
    wxAuiToolBar* m_bar = nullptr;
    UINT m_id = 0;
    std::string m_caption;
    std::vector<UINT> m_all;  // every button the definition offers
    std::map<UINT, wxBitmapBundle> m_images;
};

enum class DockSide { Left, Right, Top, Bottom, Float };

// Hooks a themed pane implements.
class PaneHooks {
public:
    virtual ~PaneHooks() = default;
    virtual int GetCaptionHeight() const { return -1; }  // -1: the visual manager's
    virtual int HitTest(POINT) const { return 0; }
    virtual int GetSlideStep() const { return 0; }      // 0: show at once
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

    FrameWnd* m_frame;
    std::unique_ptr<wxAuiManager> m_aui;
    std::map<UINT, std::unique_ptr<Pane>> m_panes;
    std::map<int, std::unique_ptr<Group>> m_groups;
    int m_nextGroup = 1;
    UINT m_slidOut = 0;
    std::map<DockSide, wxAuiToolBar*> m_autoHideBars;
};

// Draw and colour operations of a look; the program installs its light or
// dark manager, the neutral default draws plain system colours.
class VisualManager {
public:
    enum ColorId { Background, Text, Caption, CaptionText, ActiveCaption, Border, TabBackground, TabSelected, ToolBarBackground };
    virtual ~VisualManager() = default;
    virtual COLORREF GetColor(ColorId id) const;
    virtual int GetCaptionHeight() const;
    virtual void DrawPaneCaption(class DC& dc, const RECT& rc, const std::string& caption, bool active);
    virtual void DrawPaneBackground(class DC& dc, const RECT& rc);
    virtual void DrawTab(class DC& dc, const RECT& rc, const std::string& text, bool selected);
    virtual void DrawToolBarBackground(class DC& dc, const RECT& rc);
};
VisualManager& GetVisualManager();
// Installs a manager (null: the neutral one) and refreshes the docking art
// of every frame that uses it.
void SetVisualManager(std::unique_ptr<VisualManager> vm);

}  // namespace ui
