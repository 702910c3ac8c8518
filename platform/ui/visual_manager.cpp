#include "platform/ui/visual_manager.h"

#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>

#include "platform/ui/dc.h"
#include "platform/ui/dock_art.h"
#include "platform/ui/dock_manager.h"
#include "platform/ui/dpi.h"

namespace ui {
namespace {

std::unique_ptr<VisualManager>& CurrentVisualManager() {
    static std::unique_ptr<VisualManager> vm = std::make_unique<VisualManager>();
    return vm;
}

}  // namespace

// ---- VisualManager -------------------------------------------------------------------------

COLORREF VisualManager::GetColor(ColorId id) const {
    switch (id) {
        case Background: return sys::RGB(0xF3, 0xF3, 0xF3);
        case Text: return sys::RGB(0x1E, 0x1E, 0x1E);
        case Caption: return sys::RGB(0xE1, 0xE1, 0xE1);
        case CaptionText: return sys::RGB(0x1E, 0x1E, 0x1E);
        case ActiveCaption: return sys::RGB(0xC9, 0xDA, 0xF2);
        case Border: return sys::RGB(0xC8, 0xC8, 0xC8);
        case TabBackground: return sys::RGB(0xE8, 0xE8, 0xE8);
        case TabSelected: return sys::RGB(0xFF, 0xFF, 0xFF);
        case ToolBarBackground: return sys::RGB(0xF0, 0xF0, 0xF0);
        case TabText: return sys::RGB(0x1E, 0x1E, 0x1E);
        case ToolBarText: return sys::RGB(0x1E, 0x1E, 0x1E);
        case Highlight: return sys::RGB(0x99, 0xC2, 0xEB);
    }
    return 0;
}

COLORREF DarkVisualManager::GetColor(ColorId id) const {
    switch (id) {
        case Background: return sys::RGB(0x2B, 0x2B, 0x2B);
        case Text: return sys::RGB(0xE6, 0xE6, 0xE6);
        case Caption: return sys::RGB(0x3A, 0x3A, 0x3A);
        case CaptionText: return sys::RGB(0xE6, 0xE6, 0xE6);
        case ActiveCaption: return sys::RGB(0x26, 0x4F, 0x78);
        case Border: return sys::RGB(0x50, 0x50, 0x50);
        case TabBackground: return sys::RGB(0x33, 0x33, 0x33);
        case TabSelected: return sys::RGB(0x45, 0x45, 0x45);
        case ToolBarBackground: return sys::RGB(0x30, 0x30, 0x30);
        case TabText: return sys::RGB(0xE6, 0xE6, 0xE6);
        case ToolBarText: return sys::RGB(0xE6, 0xE6, 0xE6);
        case Highlight: return sys::RGB(0x3D, 0x6A, 0x99);
    }
    return 0;
}

int VisualManager::GetCaptionHeight() const { return DpiScaleY(22); }

int VisualManager::GetSlideStep() const { return DpiScaleX(40); }

void VisualManager::DrawTabAreaBackground(DC& dc, const RECT& rc) { dc.FillSolidRect(rc, GetColor(Background)); }

void VisualManager::DrawSash(DC& dc, const RECT& rc) { dc.FillSolidRect(rc, GetColor(Background)); }

void VisualManager::DrawPaneBorder(DC& dc, const RECT& rc) { dc.FrameRect(rc, GetColor(Border)); }

void VisualManager::DrawPaneCaption(DC& dc, const RECT& rc, const std::string& caption, bool active) {
    dc.FillSolidRect(rc, GetColor(active ? ActiveCaption : Caption));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetColor(CaptionText));
    RECT tr{rc.left + DpiScaleX(6), rc.top, rc.right - DpiScaleX(40), rc.bottom};
    dc.DrawText(caption, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void VisualManager::DrawPaneBackground(DC& dc, const RECT& rc) { dc.FillSolidRect(rc, GetColor(Background)); }

void VisualManager::DrawTab(DC& dc, const RECT& rc, const std::string& text, bool selected) {
    dc.FillSolidRect(rc, GetColor(selected ? TabSelected : TabBackground));
    dc.FrameRect(rc, GetColor(Border));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetColor(TabText));
    RECT tr = rc;
    dc.DrawText(text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void VisualManager::DrawToolBarBackground(DC& dc, const RECT& rc) { dc.FillSolidRect(rc, GetColor(ToolBarBackground)); }

VisualManager& GetVisualManager() { return *CurrentVisualManager(); }

void SetVisualManager(std::unique_ptr<VisualManager> vm) {
    CurrentVisualManager() = vm ? std::move(vm) : std::make_unique<VisualManager>();
    const wxColour barText = ToWx(GetVisualManager().GetColor(VisualManager::ToolBarText));
    for (DockManager* d : AllDockManagers()) {
        wxAuiPaneInfoArray& panes = d->GetWx()->GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i)
            if (wxAuiToolBar* bar = AsToolBar(panes[i].window)) bar->SetForegroundColour(barText);
        d->GetWx()->Update();
        if (wxWindow* w = d->GetWx()->GetManagedWindow()) w->Refresh();
    }
}

}  // namespace ui
