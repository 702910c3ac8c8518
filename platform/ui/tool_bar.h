// Tool bars from the resource library, docked through the dock manager, with
// their customisation state.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/bmpbndl.h>

#include "platform/ui/dock_manager.h"
#include "platform/ui/window.h"

class wxAuiToolBar;

namespace ui {

class FrameWnd;

// Registered messages a frame receives from its tool bars: a right click on
// a tool bar (lParam: the signed screen x and y in its low and high words,
// wParam: the tool bar's id), and customisation starting (wParam non-zero)
// or ending (wParam 0).
inline constexpr const char* kToolBarContextMenuMessage = "BCGTOOLBAR_POPUPMENU";
inline constexpr const char* kToolBarCustomizeMessage = "BCGTOOLBAR_CUSTOMIZE";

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

}  // namespace ui
