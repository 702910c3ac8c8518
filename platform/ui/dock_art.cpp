#include "platform/ui/dock_art.h"

#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>

#include "platform/ui/dc.h"
#include "platform/ui/dock_manager.h"
#include "platform/ui/visual_manager.h"

namespace ui {

std::set<DockManager*>& AllDockManagers() {
    static std::set<DockManager*> s;
    return s;
}

namespace {

// The docking art drawn through the visual manager and the panes' hooks.
class VisualDockArt : public wxAuiDefaultDockArt {
public:
    explicit VisualDockArt(const DockManager* dock) : m_dock(dock) {}
    int GetMetric(int id) override {
        if (id == wxAUI_DOCKART_CAPTION_SIZE) return m_dock->GetCaptionHeight();
        return wxAuiDefaultDockArt::GetMetric(id);
    }
    void DrawCaption(wxDC& dc, wxWindow*, const wxString& text, const wxRect& r, wxAuiPaneInfo& pane) override {
        DC d(&dc);
        d.SelectFont(MakeFont(DefaultGuiFont()));
        const bool active = (pane.state & wxAuiPaneInfo::optionActive) != 0;
        if (PaneHooks* h = m_dock->GetHooks(m_dock->PaneIdFromName(pane.name.utf8_string())))
            if (h->OnNcPaint(d, ToRect(r), active)) return;
        GetVisualManager().DrawPaneCaption(d, ToRect(r), text.utf8_string(), active);
    }
    void DrawBackground(wxDC& dc, wxWindow*, int, const wxRect& r) override {
        DC d(&dc);
        GetVisualManager().DrawPaneBackground(d, ToRect(r));
    }
    void DrawSash(wxDC& dc, wxWindow*, int, const wxRect& r) override {
        DC d(&dc);
        GetVisualManager().DrawSash(d, ToRect(r));
    }
    void DrawBorder(wxDC& dc, wxWindow* w, const wxRect& r, wxAuiPaneInfo& pane) override {
        if (pane.IsToolbar()) return wxAuiDefaultDockArt::DrawBorder(dc, w, r, pane);
        DC d(&dc);
        GetVisualManager().DrawPaneBorder(d, ToRect(r));
    }

private:
    const DockManager* m_dock;
};

// Tabs of our tab groups drawn through the visual manager.
class VisualTabArt : public wxAuiGenericTabArt {
public:
    wxAuiTabArt* Clone() override { return new VisualTabArt(*this); }
    void DrawBackground(wxDC& dc, wxWindow*, const wxRect& r) override {
        DC d(&dc);
        GetVisualManager().DrawTabAreaBackground(d, ToRect(r));
    }
    void DrawBorder(wxDC& dc, wxWindow*, const wxRect& r) override {
        DC d(&dc);
        d.FrameRect(ToRect(r), GetVisualManager().GetColor(VisualManager::Border));
    }
    void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& in, int closeState, wxRect* outTab,
                 wxRect* outButton, int* xExtent) override {
        if (closeState != wxAUI_BUTTON_STATE_HIDDEN)  // tabs with close buttons: the toolkit's own drawing
            return wxAuiGenericTabArt::DrawTab(dc, wnd, page, in, closeState, outTab, outButton, xExtent);
        int extent = 0;
        const wxSize size = GetTabSize(dc, wnd, page.caption, page.bitmap, page.active, closeState, &extent);
        const wxRect tab(in.x, in.y, size.x, in.height);
        DC d(&dc);
        d.SelectFont(MakeFont(DefaultGuiFont()));
        GetVisualManager().DrawTab(d, ToRect(tab), page.caption.utf8_string(), page.active);
        if (outTab) *outTab = tab;
        if (outButton) *outButton = wxRect();
        if (xExtent) *xExtent = extent;
    }
};

// Tool-bar backgrounds and labels through the visual manager.
class VisualToolBarArt : public wxAuiDefaultToolBarArt {
public:
    wxAuiToolBarArt* Clone() override { return new VisualToolBarArt(*this); }
    void DrawBackground(wxDC& dc, wxWindow*, const wxRect& r) override {
        DC d(&dc);
        GetVisualManager().DrawToolBarBackground(d, ToRect(r));
    }
    void DrawPlainBackground(wxDC& dc, wxWindow* w, const wxRect& r) override { DrawBackground(dc, w, r); }
    void DrawLabel(wxDC& dc, wxWindow*, const wxAuiToolBarItem& item, const wxRect& r) override {
        DC d(&dc);
        d.SelectFont(MakeFont(DefaultGuiFont()));
        d.SetBkMode(TRANSPARENT);
        d.SetTextColor(GetVisualManager().GetColor(VisualManager::ToolBarText));
        RECT rc = ToRect(r);
        d.DrawText(item.GetLabel().utf8_string(), &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
};

}  // namespace

wxAuiDockArt* MakeDockArt(const DockManager* dock) { return new VisualDockArt(dock); }

wxAuiTabArt* MakeTabArt() { return new VisualTabArt; }

void ApplyToolBarArt(wxAuiToolBar* bar) {
    auto* art = new VisualToolBarArt;
    art->SetTextOrientation(wxAUI_TBTOOL_TEXT_RIGHT);
    bar->SetArtProvider(art);
    bar->SetForegroundColour(ToWx(GetVisualManager().GetColor(VisualManager::ToolBarText)));
}

wxAuiToolBar* AsToolBar(wxWindow* w) { return dynamic_cast<wxAuiToolBar*>(w); }

}  // namespace ui
