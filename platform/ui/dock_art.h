// The toolkit's art providers drawn through the visual manager (docking art
// with the panes' hooks, tab groups, tool bars), and the registry of dock
// managers whose art a new visual manager refreshes. Internal to the
// user-interface layer.
#pragma once

#include <set>

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "platform/ui/window.h"

class wxAuiDockArt;
class wxAuiTabArt;
class wxAuiToolBar;
class wxWindow;

namespace ui {

class DockManager;

// Every dock manager alive (each adds and removes itself).
std::set<DockManager*>& AllDockManagers();

// The docking art of `dock` and the tab art of its tab groups.
wxAuiDockArt* MakeDockArt(const DockManager* dock);
wxAuiTabArt* MakeTabArt();
// Gives a tool bar the visual manager's art and text colour.
void ApplyToolBarArt(wxAuiToolBar* bar);
// The tool bar behind a docked window, or null.
wxAuiToolBar* AsToolBar(wxWindow* w);

inline RECT ToRect(const wxRect& r) { return RECT{r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1}; }
inline wxColour ToWx(COLORREF c) { return wxColour(sys::GetRValue(c), sys::GetGValue(c), sys::GetBValue(c)); }

}  // namespace ui
