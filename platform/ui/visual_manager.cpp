#include "platform/ui/visual_manager.h"

#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>
#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>

#include "platform/system/syscolors.h"
#include "platform/ui/dc.h"
#include "platform/ui/dock_art.h"
#include "platform/ui/dock_manager.h"
#include "platform/ui/dpi.h"

namespace ui {
namespace {

struct ManagerState {
    std::unique_ptr<VisualManager> vm;
    VisualManagerFactory factory;
};
ManagerState& State() {
    static ManagerState s;
    return s;
}

}  // namespace

GlobalColors& GetGlobalColors() {
    static GlobalColors colors = SystemGlobalColors();
    return colors;
}

GlobalColors SystemGlobalColors() {
    auto c = [](int i) { return sys::GetSysColor(i); };
    GlobalColors g{};
    g.barFace = g.btnFace = c(sys::COLOR_BTNFACE);
    g.barShadow = g.btnShadow = c(sys::COLOR_BTNSHADOW);
    g.barDkShadow = g.btnDkShadow = c(sys::COLOR_3DDKSHADOW);
    g.barLight = g.btnLight = c(sys::COLOR_3DLIGHT);
    g.barHilite = g.btnHilite = c(sys::COLOR_BTNHIGHLIGHT);
    g.barText = g.btnText = c(sys::COLOR_BTNTEXT);
    g.windowFrame = c(sys::COLOR_WINDOWFRAME);
    g.hilite = c(sys::COLOR_HIGHLIGHT);
    g.textHilite = c(sys::COLOR_HIGHLIGHTTEXT);
    g.barWindow = g.window = c(sys::COLOR_WINDOW);
    g.windowText = c(sys::COLOR_WINDOWTEXT);
    // The prompt is the window text lightened halfway to the window colour.
    const COLORREF t = g.windowText, w = g.window;
    g.prompt = sys::RGB(static_cast<BYTE>((sys::GetRValue(t) + sys::GetRValue(w)) / 2),
                        static_cast<BYTE>((sys::GetGValue(t) + sys::GetGValue(w)) / 2),
                        static_cast<BYTE>((sys::GetBValue(t) + sys::GetBValue(w)) / 2));
    g.grayedText = c(sys::COLOR_GRAYTEXT);
    g.captionText = c(sys::COLOR_CAPTIONTEXT);
    g.menuText = c(sys::COLOR_MENUTEXT);
    g.activeCaption = c(sys::COLOR_ACTIVECAPTION);
    g.inactiveCaption = c(sys::COLOR_INACTIVECAPTION);
    g.activeCaptionGradient = c(sys::COLOR_GRADIENTACTIVECAPTION);
    g.inactiveCaptionGradient = c(sys::COLOR_GRADIENTINACTIVECAPTION);
    g.activeBorder = c(sys::COLOR_ACTIVEBORDER);
    g.inactiveBorder = c(sys::COLOR_INACTIVEBORDER);
    g.inactiveCaptionText = c(sys::COLOR_INACTIVECAPTIONTEXT);
    g.hotText = c(sys::COLOR_HOTLIGHT);
    g.hotLinkText = c(sys::COLOR_HOTLIGHT);
    return g;
}

bool ThemedColorsPossible() {
    const int depth = wxTheApp ? wxDisplayDepth() : 24;
    if (depth <= 8) return false;
    const COLORREF light = sys::GetSysColor(sys::COLOR_3DLIGHT), face = sys::GetSysColor(sys::COLOR_BTNFACE),
                   dark = sys::GetSysColor(sys::COLOR_3DDKSHADOW);
    return !((light == 0xFFFFFF && face == 0) || (dark == 0 && face == 0xFFFFFF));
}

KitSettings& GetKitSettings() {
    static KitSettings s;
    return s;
}

// ---- VisualManager -------------------------------------------------------------------------

void VisualManager::RefreshStyle() { UpdateGlobalColors(); }

void VisualManager::UpdateGlobalColors() { GetGlobalColors() = SystemGlobalColors(); }

COLORREF VisualManager::GetColor(ColorId id) const {
    const GlobalColors& g = GetGlobalColors();
    switch (id) {
        case Background: return g.barFace;
        case Text: return g.barText;
        case Caption: return g.inactiveCaption;
        case CaptionText: return g.barText;
        case ActiveCaption: return g.activeCaption;
        case Border: return g.barShadow;
        case TabBackground: return g.barFace;
        case TabSelected: return g.window;
        case ToolBarBackground: return g.barFace;
        case TabText: return g.barText;
        case ToolBarText: return g.barText;
        case Highlight: return g.hilite;
        case EditBackground: return g.window;
        case EditText: return g.windowText;
        case EditBackgroundReadOnly: return g.barFace;
        case EditBackgroundDisabled: return g.barFace;
        case EditTextDisabled: return g.grayedText;
    }
    return 0;
}

int VisualManager::GetCaptionHeight() const { return DpiScaleY(22); }

int VisualManager::GetSlideStep() const { return DpiScaleX(40); }

int VisualManager::GetCustomizeButtonSize() const { return DpiScaleX(1); }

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

void VisualManager::DrawDialogBackground(DC& dc, const RECT& rc, const Window*) { dc.FillSolidRect(rc, GetGlobalColors().btnFace); }

// ---- the current manager -------------------------------------------------------------------

VisualManager& GetVisualManager() {
    ManagerState& s = State();
    if (!s.vm) {
        s.vm = s.factory ? s.factory() : nullptr;
        if (!s.vm) s.vm = std::make_unique<VisualManager>();
        s.vm->RefreshStyle();
    }
    return *s.vm;
}

void SetVisualManager(std::unique_ptr<VisualManager> vm) {
    State().vm = vm ? std::move(vm) : std::make_unique<VisualManager>();
    State().vm->RefreshStyle();
    RedrawVisuals();
}

void SetDefaultVisualManagerClass(VisualManagerFactory factory) {
    State().vm.reset();
    State().factory = std::move(factory);
}

void RedrawVisuals() {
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
