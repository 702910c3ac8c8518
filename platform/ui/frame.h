// Frame windows: command routing through the active view, update handlers
// for menus, tool bars and the status bar, accelerators, context menus and
// the status bar. Tool bars are in tool_bar.h, the docking manager every
// frame owns in dock_manager.h, the looks in visual_manager.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dock_manager.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"

class wxFrame;
class wxMenu;
class wxUpdateUIEvent;

namespace ui {

inline constexpr UINT AFX_IDW_TOOLBAR = 59392;
inline constexpr UINT AFX_IDW_STATUS_BAR = 59393;
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 61440;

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

}  // namespace ui
