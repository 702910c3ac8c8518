#include "common/themelib/visual/docking_control_bar.h"

#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdio>

#include "common/themelib/model/theme_manager.h"
#include "platform/system/registry.h"
#include "platform/ui/dpi.h"
#include "platform/ui/resources.h"
#include "platform/ui/visual_manager.h"

const sys::UINT QEL_ON_SHOW_CONTROLBAR = ui::RegisterWindowMessage("QEL_ON_SHOW_CONTROLBAR");
const sys::UINT BCGM_ON_PRESS_CLOSE_BUTTON = ui::RegisterWindowMessage("BCGM_ON_PRESS_CLOSE_BUTTON");

namespace {

struct PaneRegistry {
    std::string key = "QEL Systems";
    std::string profile = "Tolvex Photo Editor";
};
PaneRegistry& Registry() {
    static PaneRegistry r;
    return r;
}

// n scaled by the kit's own DPI factor, rounded.
int KitScaled(int n) { return static_cast<int>(n * ui::ScreenDpi().GetDpiX() / 96.0 + 0.5); }

// The kit's caption text height: what its own pane caption takes.
int KitCaptionTextHeight() { return ui::GetVisualManager().GetCaptionHeight() + KitScaled(7); }

Theme::RenderablePtr CurrentElement(const char* name) {
    if (!g_ThemeManager) return nullptr;
    const ThemePtr theme = g_ThemeManager->GetCurrentTheme();
    return theme ? theme->GetElement(name) : nullptr;
}

bool Contains(const sys::RECT& r, sys::POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

void SetPaneStateRegistry(const std::string& registryKey, const std::string& profileName) {
    Registry().key = registryKey;
    Registry().profile = profileName;
}

// ---- caption buttons -----------------------------------------------------------------------

std::string CTolvexCaptionButton::GetToolTipText(bool frameMaximized, bool frameMinimized) const {
    switch (m_hit) {
        case kCaptionHitPin: return ui::res::LoadString(16033);
        case kCaptionHitClose: return ui::res::LoadString(29249);
        case kCaptionHitMaximize: return ui::res::LoadString(frameMaximized ? 29252 : 29251);
        case kCaptionHitMinimize: return ui::res::LoadString(frameMinimized ? 29252 : 29250);
        default: return {};
    }
}

void CTolvexCaptionButtons::CreateButtons() {
    m_buttons.clear();
    m_buttons.push_back(std::make_unique<CTolvexCaptionButton>(kCaptionHitClose, ui::DpiScaleX(16), ui::DpiScaleX(2)));
}

int CTolvexCaptionButtons::HitTest(sys::POINT pt) const {
    for (const auto& b : m_buttons)
        if (!b->m_hidden && Contains(b->m_rect, pt)) return b->m_hit;
    return -1;
}

CTolvexCaptionButton* CTolvexCaptionButtons::FindButton(int id) {
    for (auto& b : m_buttons)
        if (b->m_hit == id) return b.get();
    return nullptr;
}

bool CTolvexCaptionButtons::UpdateHover(sys::POINT pt) {
    const int hot = HitTest(pt);
    if (hot == m_hot) return false;
    if (CTolvexCaptionButton* old = FindButton(m_hot)) RedrawButton(*old);
    m_hot = hot;
    if (CTolvexCaptionButton* now = FindButton(m_hot)) RedrawButton(*now);
    if (m_owner && m_owner->GetWx()) {
        // The tool tip of the hot button goes on the window the strip is drawn on.
        wxWindow* host = m_owner->GetWx()->GetParent() ? m_owner->GetWx()->GetParent() : m_owner->GetWx();
        if (CTolvexCaptionButton* b = FindButton(m_hot)) host->SetToolTip(wxString::FromUTF8(b->GetToolTipText()));
        else host->UnsetToolTip();
    }
    if (m_trackLeave) m_leaveTracking = m_hot >= 0;
    return true;
}

int CTolvexCaptionButtons::PressHot() {
    if (m_hot < 0) return -1;
    m_pressed = true;
    if (CTolvexCaptionButton* b = FindButton(m_hot)) RedrawButton(*b);
    return m_hot;
}

int CTolvexCaptionButtons::Release() {
    const int id = m_pressed ? m_hot : -1;
    m_pressed = false;
    if (CTolvexCaptionButton* b = FindButton(m_hot)) RedrawButton(*b);
    return id;
}

int CTolvexCaptionButtons::OnMouseLeave() {
    if (CTolvexCaptionButton* b = FindButton(m_hot)) RedrawButton(*b);
    m_hot = -1;
    m_leaveTracking = false;
    return 0;
}

void CTolvexCaptionButtons::Cancel() {
    m_pressed = false;
    OnMouseLeave();
}

void CTolvexCaptionButtons::RedrawButton(CTolvexCaptionButton&) {
    if (m_owner) m_owner->Invalidate(false);
}

void CTolvexCaptionButtons::RedrawAll() {
    for (auto& b : m_buttons) RedrawButton(*b);
}

void CTolvexCaptionButtons::LayoutButtons(const sys::RECT& strip) {
    int right = strip.right;
    m_union = sys::RECT{right, strip.top, right, strip.bottom};
    for (auto& b : m_buttons) {
        if (b->m_hidden) {
            b->m_rect = sys::RECT{0, 0, 0, 0};
            continue;
        }
        right -= b->m_gap;
        const int h = strip.bottom - strip.top;
        const int top = strip.top + std::max(0, (h - b->m_width) / 2);
        b->m_rect = sys::RECT{right - b->m_width, top, right, top + std::min(h, b->m_width)};
        right -= b->m_width;
        m_union.left = b->m_rect.left;
    }
}

int CTolvexCaptionButtons::DrawButtons(ui::DC& dc, const sys::RECT&, sys::COLORREF glyph, sys::COLORREF hot,
                                       sys::COLORREF pressed) {
    int leftmost = m_union.right;
    for (auto& b : m_buttons) {
        if (b->m_hidden) continue;
        const sys::RECT& r = b->m_rect;
        leftmost = std::min(leftmost, static_cast<int>(r.left));
        if (b->m_hit == m_hot) dc.FillSolidRect(r, m_pressed ? pressed : hot);
        dc.SetPen(glyph, 1);
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, s = std::max(3, (r.right - r.left) / 4);
        if (b->m_hit == kCaptionHitClose) {
            dc.MoveTo(cx - s, cy - s);
            dc.LineTo(cx + s + 1, cy + s + 1);
            dc.MoveTo(cx + s, cy - s);
            dc.LineTo(cx - s - 1, cy + s + 1);
        } else if (b->m_hit == kCaptionHitPin) {
            if (b->m_drawState) {  // folded away: the pin lies on its side
                dc.FrameRect(sys::RECT{cx - s, cy - s / 2, cx + s / 2, cy + s / 2 + 1}, glyph);
                dc.MoveTo(cx + s / 2, cy);
                dc.LineTo(cx + s + 1, cy);
                dc.MoveTo(cx - s, cy - s);
                dc.LineTo(cx - s, cy + s + 1);
            } else {
                dc.FrameRect(sys::RECT{cx - s / 2, cy - s, cx + s / 2 + 1, cy + s / 2}, glyph);
                dc.MoveTo(cx, cy + s / 2);
                dc.LineTo(cx, cy + s + 1);
                dc.MoveTo(cx - s, cy + s / 2);
                dc.LineTo(cx + s + 1, cy + s / 2);
            }
        }
    }
    return leftmost;
}

// ---- the header ----------------------------------------------------------------------------

void CTabHeaderLayout::CreateButtons() {
    m_buttons.clear();
    auto close = std::make_unique<CTolvexCaptionButton>(kCaptionHitClose, ui::DpiScaleX(16), ui::DpiScaleX(2));
    close->m_drawState = 1;
    m_buttons.push_back(std::move(close));
    m_buttons.push_back(std::make_unique<CTolvexCaptionButton>(kCaptionHitPin, ui::DpiScaleX(16), ui::DpiScaleX(2)));
}

void CTabHeaderLayout::RedrawButton(CTolvexCaptionButton&) {
    // The buttons lie in the caption, which the docking manager draws.
    if (m_pane && m_pane->GetOwningFrame()) m_pane->GetOwningFrame()->Dock().RedrawCaption(m_pane->GetDlgCtrlID());
}

void CTabHeaderLayout::LayoutButtons(const sys::RECT& strip) {
    if (m_pane) {
        if (CTolvexCaptionButton* pin = FindButton(kCaptionHitPin)) {
            pin->m_drawState = m_pane->IsAutoHideMode() ? 1 : 0;
            pin->m_hidden = !m_pane->CanAutoHideHere();
        }
    }
    CTolvexCaptionButtons::LayoutButtons(strip);
}

void CTabHeaderLayout::Layout(const sys::RECT& caption, const std::string& text) {
    m_windowRect = caption;
    m_headerHeight = 0;
    m_hasText = !text.empty();
    m_headerRect = sys::RECT{0, 0, 0, 0};
    const int h = KitCaptionTextHeight() - KitScaled(7);
    if (h <= 0 || !m_hasText) return;
    m_headerHeight = h;
    m_headerRect = sys::RECT{caption.left + 3, caption.top + 3, caption.right - 3, caption.top + h - 1};
    LayoutButtons(sys::RECT{caption.left, caption.top, caption.right, caption.top + h});
}

// ---- the static content layout -------------------------------------------------------------

void CStaticContentLayout::AddAnchor(ui::Window* child, int moveX, int moveY, int sizeX, int sizeY) {
    sys::RECT r{0, 0, 0, 0};
    if (child && child->GetWx()) {
        const wxRect w = child->GetWx()->GetRect();
        r = sys::RECT{w.x, w.y, w.GetRight() + 1, w.GetBottom() + 1};
    }
    m_anchors.push_back(Anchor{child, moveX, moveY, sizeX, sizeY, r});
}

void CStaticContentLayout::Adjust(int cx, int cy) {
    if (m_cx < 0) {
        m_cx = cx;
        m_cy = cy;
    }
    const int dx = cx - m_cx, dy = cy - m_cy;
    for (const Anchor& a : m_anchors) {
        if (!a.child) continue;
        sys::RECT r = a.start;
        r.left += dx * a.moveX / 100;
        r.right += dx * a.moveX / 100 + dx * a.sizeX / 100;
        r.top += dy * a.moveY / 100;
        r.bottom += dy * a.moveY / 100 + dy * a.sizeY / 100;
        a.child->MoveWindow(r);
    }
}

// ---- the pane --------------------------------------------------------------------------------

CTolvexDockingControlBar::CTolvexDockingControlBar() : m_header(this) {
    m_header.SetOwner(this);
    m_header.SetDrawObject(this);
    m_header.EnableLeaveTracking(true);
    m_savedLastPercent = m_lastPercent;
}

CTolvexDockingControlBar::~CTolvexDockingControlBar() {
    m_layout.reset();
    m_dialog.reset();
    DestroyWindow();
}

sys::BOOL CTolvexDockingControlBar::Create(const std::string& caption, ui::FrameWnd* frame, const sys::RECT& rc, sys::BOOL,
                                      sys::UINT id, sys::DWORD style, sys::DWORD tabbedStyle, sys::DWORD paneStyle) {
    return CreatePane(caption, frame, rc, id, style, tabbedStyle, paneStyle);
}

sys::BOOL CTolvexDockingControlBar::CreateWithDialog(const std::string& caption, ui::FrameWnd* frame,
                                                std::unique_ptr<ui::Window> dialog, sys::UINT templateId, sys::BOOL,
                                                sys::UINT id, sys::DWORD style, sys::DWORD tabbedStyle,
                                                sys::DWORD paneStyle) {
    m_dialog = std::move(dialog);
    m_dialogTemplate = templateId;
    return CreatePane(caption, frame, sys::RECT{0, 0, 200, 200}, id, style, tabbedStyle, paneStyle);
}

sys::BOOL CTolvexDockingControlBar::CreatePane(const std::string& caption, ui::FrameWnd* frame, const sys::RECT& rc,
                                          sys::UINT id, sys::DWORD style, sys::DWORD tabbedStyle, sys::DWORD paneStyle) {
    if (!frame || !frame->GetWx()) return sys::FALSE_;
    m_frame = frame;
    m_caption = caption;
    if (!CreateChild(frame, id, rc, ui::WS_CHILD | ui::WS_VISIBLE)) return sys::FALSE_;
    SetWindowText(caption);
    const int w = std::max(1, static_cast<int>(rc.right - rc.left)), h = std::max(1, static_cast<int>(rc.bottom - rc.top));
    if (!frame->Dock().AddPane(id, GetWx(), caption, style, tabbedStyle, paneStyle, w, h, this)) return sys::FALSE_;
    // A minimum size of 100 x 100 (not scaled); the visual manager paints the background.
    frame->Dock().GetWx()->GetPane(GetWx()).MinSize(100, 100);
    OnCreated();
    frame->Dock().Update();
    return sys::TRUE_;
}

void CTolvexDockingControlBar::OnCreated() {
    // The dialog's template becomes the pane's content.
    if (m_dialog && m_dialogTemplate) {
        auto* panel = new wxPanel;
        if (ui::res::LoadPanel(panel, GetWx(), m_dialogTemplate)) m_dialog->Attach(panel, true, m_dialogTemplate);
        else delete panel;
    }
    if (!m_bContentCreated && !m_bDeferContent) {
        OnPaneCreated();
        m_bContentCreated = sys::TRUE_;
    }
    m_header.CreateButtons();
}

void CTolvexDockingControlBar::EnableContentLayout(sys::BOOL enable, ContentLayoutFactory layout) {
    m_layout.reset();
    if (!enable) return;
    m_layout = layout ? layout() : std::make_unique<CStaticContentLayout>();
}

bool CTolvexDockingControlBar::InTabGroup() const {
    return m_frame && m_frame->Dock().GetTabGroup(GetDlgCtrlID()).size() > 1;
}

bool CTolvexDockingControlBar::FloatingAlone() const {
    return m_frame && m_frame->Dock().GetPaneSide(GetDlgCtrlID()) == ui::DockSide::Float && !InTabGroup();
}

bool CTolvexDockingControlBar::IsAutoHideMode() const { return m_frame && m_frame->Dock().IsAutoHidden(GetDlgCtrlID()); }

bool CTolvexDockingControlBar::CanAutoHideHere() const {
    if (!m_frame || FloatingAlone()) return false;
    return (m_frame->Dock().GetPaneStyle(GetDlgCtrlID()) & ui::PANE_CAN_AUTOHIDE) != 0;
}

int CTolvexDockingControlBar::GetCaptionHeight() const {
    // In a tab group the group's caption is the tabbed pane's.
    if (InTabGroup()) return -1;
    if (GetWindowText().empty()) return 0;
    return KitCaptionTextHeight() - KitScaled(7);
}

bool CTolvexDockingControlBar::OnNcPaint(ui::DC& dc, const sys::RECT& caption, bool active) {
    if (InTabGroup()) return false;
    m_lastCaption = caption;
    m_header.Layout(caption, GetWindowText());
    if (m_header.m_headerHeight <= 0) return true;
    const sys::RECT strip{caption.left, caption.top, caption.right, caption.top + m_header.m_headerHeight};
    DrawCaption(dc, strip, active);
    const auto frameCaption = CurrentElement("Frame");
    sys::COLORREF hot = ui::GetVisualManager().GetColor(ui::VisualManager::Highlight), pressed = hot;
    if (frameCaption) {
        const auto button = frameCaption->GetChild("Caption")->GetChild(m_header.GetHot() == kCaptionHitClose ? "PaneClose"
                                                                                                              : "PaneButton");
        hot = button->GetColor("Highlight");
        pressed = button->GetColor("Pressed");
    }
    const auto captionEl = CurrentElement("ControlBar");
    const sys::COLORREF glyph =
        captionEl ? captionEl->GetChild("Caption")->GetColor(active ? "TextActive" : "TextInactive")
                  : ui::GetVisualManager().GetColor(ui::VisualManager::CaptionText);
    m_header.DrawButtons(dc, strip, glyph, hot, pressed);
    return true;
}

void CTolvexDockingControlBar::DrawCaption(ui::DC& dc, const sys::RECT& rc, bool active) {
    dc.SelectFont(ui::DefaultGuiFont());
    const std::string text = GetWindowText();
    const int textWidth = dc.GetTextExtent(text).cx;
    sys::RECT textRect{rc.left, rc.top, rc.left + 4 * (KitScaled(3) + KitScaled(4)) + textWidth, rc.bottom};
    const auto bar = CurrentElement("ControlBar");
    const auto caption = bar ? bar->GetChild("Caption") : nullptr;
    if (caption && active) {
        dc.GradientFill(rc, caption->GetColor("TabBackground"), caption->GetColor("TabBackground2"), false);
        dc.SetPen(caption->GetColor("TabBackgroundLineTop"), 1);
        dc.MoveTo(rc.left, rc.top);
        dc.LineTo(rc.right, rc.top);
        dc.SetPen(caption->GetColor("BorderActive"), 1);
        dc.MoveTo(rc.left, rc.bottom - 2);
        dc.LineTo(rc.right, rc.bottom - 2);
    } else if (caption) {
        dc.GradientFill(rc, caption->GetColor("Background"), caption->GetColor("Background2"), false);
    } else {
        ui::GetVisualManager().DrawPaneCaption(dc, rc, {}, active);
    }
    const sys::COLORREF textColour = caption ? caption->GetColor(active ? "TextActive" : "TextInactive")
                                             : ui::GetVisualManager().GetColor(ui::VisualManager::CaptionText);
    const int savedMode = dc.SetBkMode(ui::TRANSPARENT);
    const sys::COLORREF savedText = dc.SetTextColor(textColour);
    sys::RECT inner{textRect.left + 2 * KitScaled(3), textRect.top, textRect.right - 2 * KitScaled(3), textRect.bottom};
    inner.right = std::min(inner.right, m_header.GetUnionRect().left);
    dc.DrawText(text, &inner, ui::DT_SINGLELINE | ui::DT_VCENTER | ui::DT_END_ELLIPSIS | ui::DT_NOPREFIX);
    dc.SetBkMode(savedMode);
    dc.SetTextColor(savedText);
}

int CTolvexDockingControlBar::HitTest(sys::POINT pt) const {
    const int hit = m_header.HitTest(pt);
    return hit >= 0 ? hit : ui::HTNOWHERE;
}

bool CTolvexDockingControlBar::OnCaptionMouse(sys::UINT msg, sys::POINT pt) {
    switch (msg) {
        case sys::WM_MOUSEMOVE:
            m_header.UpdateHover(pt);
            return m_header.GetHot() >= 0;
        case sys::WM_LBUTTONDOWN:
            m_header.UpdateHover(pt);
            return m_header.PressHot() >= 0;
        case sys::WM_LBUTTONUP: {
            const bool wasPressed = m_header.IsPressed();
            const int id = m_header.Release();
            m_header.UpdateHover(pt);
            if (id == kCaptionHitPin && m_header.HitTest(pt) == kCaptionHitPin) {
                if (CanAutoHideHere()) m_frame->Dock().SetAutoHide(GetDlgCtrlID(), !IsAutoHideMode());
                return true;
            }
            if (id == kCaptionHitClose && m_header.HitTest(pt) == kCaptionHitClose) {
                OnPressCloseButton();
                return true;
            }
            return wasPressed;
        }
        case sys::WM_MOUSELEAVE:
            m_header.Cancel();
            return false;
        default:
            return false;
    }
}

void CTolvexDockingControlBar::SendAreaChanged(const sys::RECT& area) {
    if (!m_frame) return;
    m_frame->SendMessage(WM_PANE_AREA_CHANGED, reinterpret_cast<sys::WPARAM>(new sys::RECT(area)),
                         reinterpret_cast<sys::LPARAM>(GetSafeHwnd()));
}

void CTolvexDockingControlBar::OnSlideStep(const sys::RECT& screenArea) { SendAreaChanged(screenArea); }

void CTolvexDockingControlBar::OnPaneShown(bool shown) { OnShowWindowNotifyParentBar(shown); }

void CTolvexDockingControlBar::OnShowWindowNotifyParentBar(bool show) {
    if (!m_frame) return;
    m_frame->SendMessage(QEL_ON_SHOW_CONTROLBAR, reinterpret_cast<sys::WPARAM>(static_cast<ui::Window*>(this)), show ? 1 : 0);
    if (!show) SendAreaChanged(sys::RECT{0, 0, 0, 0});
}

void CTolvexDockingControlBar::ShowControlBar(bool show, bool, bool activate) {
    if (!m_frame) return;
    m_savedLastPercent = m_lastPercent;
    m_frame->Dock().ShowPane(GetDlgCtrlID(), show, activate);
    m_lastPercent = m_savedLastPercent;
}

void CTolvexDockingControlBar::OnPressCloseButton() {
    if (!m_frame) return;
    if (m_frame->SendMessage(BCGM_ON_PRESS_CLOSE_BUTTON, 0, reinterpret_cast<sys::LPARAM>(static_cast<ui::Window*>(this))))
        return;
    if (IsAutoHideMode()) {
        SendAreaChanged(sys::RECT{0, 0, 0, 0});
        m_frame->Dock().SetAutoHide(GetDlgCtrlID(), false);
    }
    ShowControlBar(false);
    // The docking re-layout keeps the saved share.
    m_lastPercent = m_savedLastPercent;
    m_frame->Dock().Update();
}

std::string CTolvexDockingControlBar::StateSection(const std::string& profile, int id, int index) const {
    std::string path = profile;
    if (path.empty()) {
        path = "SOFTWARE\\";
        if (!Registry().key.empty()) path += Registry().key + "\\";
        path += Registry().profile + "\\TolvexDockingControlBar\\";
    }
    if (id == -1) id = static_cast<int>(GetDlgCtrlID());
    char name[64];
    if (index == -1) std::snprintf(name, sizeof name, "TolvexDockingControlBar-%d", id);
    else std::snprintf(name, sizeof name, "TolvexDockingControlBar-%d%x", id, index);
    return path + name;
}

sys::BOOL CTolvexDockingControlBar::LoadState(const std::string& profile, int id, int index) {
    sys::HKEY key = nullptr;
    if (sys::RegOpenKeyEx(sys::HKEY_CURRENT_USER, StateSection(profile, id, index).c_str(), 0, sys::KEY_READ, &key) ==
        sys::ERROR_SUCCESS) {
        sys::DWORD v = 0;
        if (sys::RegGetDWORD(key, "LastPercent", &v) == sys::ERROR_SUCCESS) m_lastPercent = static_cast<int>(v);
        sys::RegCloseKey(key);
    }
    return sys::TRUE_;
}

sys::BOOL CTolvexDockingControlBar::SaveState(const std::string& profile, int id, int index) {
    sys::HKEY key = nullptr;
    if (sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, StateSection(profile, id, index).c_str(), 0, nullptr, 0,
                            sys::KEY_WRITE, nullptr, &key, nullptr) == sys::ERROR_SUCCESS) {
        sys::RegSetDWORD(key, "LastPercent", static_cast<sys::DWORD>(m_lastPercent));
        sys::RegCloseKey(key);
    }
    return sys::TRUE_;
}

sys::LRESULT CTolvexDockingControlBar::WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) {
    switch (msg) {
        case sys::WM_SIZE: {
            const int cx = sys::LOWORD(static_cast<sys::DWORD_PTR>(lp)), cy = sys::HIWORD(static_cast<sys::DWORD_PTR>(lp));
            if (m_layout) m_layout->Adjust(cx, cy);
            if (m_dialog && m_dialog->GetWx()) m_dialog->MoveWindow(sys::RECT{0, 0, cx, cy});
            RepositionContent(0, 0, cx, cy);
            if (IsAutoHideMode() && IsWindowVisible() && GetWx()) {
                const wxRect r = GetWx()->GetScreenRect();
                SendAreaChanged(sys::RECT{r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1});
            }
            Invalidate(true);
            return 0;
        }
        case sys::WM_ERASEBKGND:
            return sys::TRUE_;
        case ui::WM_PRINTCLIENT: {
            // What lies behind a child: the pane's background.
            auto* dc = reinterpret_cast<ui::DC*>(wp);
            const auto* area = reinterpret_cast<const sys::RECT*>(lp);
            if (!dc || !area) return 0;
            ui::GetVisualManager().DrawPaneBackground(*dc, sys::RECT{0, 0, area->right - area->left, area->bottom - area->top});
            return 1;
        }
        case sys::WM_PAINT: {
            ui::PaintDC dc(this);
            sys::RECT rc{0, 0, 0, 0};
            GetClientRect(&rc);
            if (dc.IsValid()) ui::GetVisualManager().DrawPaneBackground(dc, rc);
            return 0;
        }
        case sys::WM_LBUTTONDOWN:
        case sys::WM_MOUSEMOVE:
        case sys::WM_LBUTTONUP: {
            sys::POINT pt{sys::GET_X_LPARAM(lp), sys::GET_Y_LPARAM(lp)};
            const sys::UINT flags = static_cast<sys::UINT>(wp);
            const sys::BOOL handled = msg == sys::WM_LBUTTONDOWN ? OnPaneLButtonDown(flags, &pt)
                                 : msg == sys::WM_MOUSEMOVE ? OnPaneMouseMove(flags, &pt)
                                                            : OnPaneLButtonUp(flags, &pt);
            if (handled) return 0;
            break;
        }
        case sys::WM_CONTEXTMENU: {
            sys::POINT pt{sys::GET_X_LPARAM(lp), sys::GET_Y_LPARAM(lp)};
            if (OnPaneContextMenu(sys::TRUE_, ui::Window::FromHandle(reinterpret_cast<sys::HWND>(wp)), &pt)) return 0;
            break;
        }
        case sys::WM_LBUTTONDBLCLK:
            return 0;  // double-clicking a pane neither docks nor floats it
        case sys::WM_DESTROY:
            m_bContentCreated = sys::FALSE_;
            break;
        default:
            break;
    }
    return ui::Window::WindowProc(msg, wp, lp);
}
