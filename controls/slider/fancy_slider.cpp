#include "controls/slider/fancy_slider.h"

#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/pimage/gpu/direct2d_utils.h"
#include "platform/ui/dpi.h"

namespace {

constexpr CTolvexFancySlider::Style kStyles[] = {{0, 0, 210, 26, 1, 1, 1}};

int BoxWidth() { return ui::DpiScaleX(29); }
int BoxTop() { return ui::DpiScaleY(13); }
int BoxHeight() { return ui::DpiScaleY(13); }

}  // namespace

CTolvexFancySlider::Style CTolvexFancySlider::LookupStyle(int id) {
    for (const Style& s : kStyles) {
        if (s.id != id) continue;
        Style scaled = s;
        scaled.width = ui::DpiScaleX(s.width);
        scaled.height = ui::DpiScaleY(s.height);
        return scaled;
    }
    return kStyles[0];
}

CTolvexFancySlider::CTolvexFancySlider() : m_style(LookupStyle(0)) {}

CTolvexFancySlider::~CTolvexFancySlider() {
    m_destroying = true;
    m_valueEdit.reset();
    m_renderer.DestroyWindow();
    DestroyWindow();
}

bool CTolvexFancySlider::Create(const sys::RECT& rc, ui::Window* parent, sys::UINT id) {
    m_ownClient = sys::RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    if (parent && parent->GetWx()) return CreateChild(parent, id, rc, ui::WS_CHILD | ui::WS_VISIBLE);
    return CreateMessageOnly(parent, id);
}

sys::RECT CTolvexFancySlider::Client() const {
    if (GetWx()) {
        sys::RECT rc;
        GetClientRect(&rc);
        return rc;
    }
    return m_ownClient;
}

// ---- set-up -----------------------------------------------------------------------------------

void CTolvexFancySlider::SetRange(const std::string& label, float minimum, float maximum, float defaultValue,
                                  sys::BOOL decimalMode) {
    m_renderer.m_label = label;
    m_minimum = minimum;
    m_maximum = maximum;
    if (defaultValue != kKeepDefault && defaultValue >= minimum && defaultValue <= maximum) m_default = defaultValue;
    m_decimalMode = decimalMode;
}

void CTolvexFancySlider::InitSlider(int style) {
    m_style = LookupStyle(style);
    m_renderer.Create(Client(), this, kRendererId);
    m_renderer.SetTrackStyle(m_renderer.m_colourType);
    m_renderer.m_valueInLabel = m_style.valueInLabel != 0;
    m_renderer.m_maximum = static_cast<int>(m_maximum);
    m_renderer.m_minimum = static_cast<int>(m_minimum);
    const float span = m_minimum < 0 && 0 < m_maximum ? std::max(-m_minimum, m_maximum) : m_maximum - m_minimum;
    m_renderer.m_page = static_cast<int>(span / 10);
    if (m_lineStep > 1) m_renderer.m_lineStep = m_lineStep;
    m_renderer.m_position =
        std::clamp(static_cast<int>(m_default), m_renderer.m_minimum, std::max(m_renderer.m_minimum, m_renderer.m_maximum));
    m_renderer.Invalidate(false);
    m_lastNotified = m_renderer.m_position;
    Layout();
    SetValueText(m_renderer.m_position);
}

void CTolvexFancySlider::ResetRange(float minimum, float maximum, float defaultValue, const char* label) {
    if (label) m_renderer.m_label = label;
    m_minimum = minimum;
    m_maximum = maximum;
    m_default = defaultValue;
    m_renderer.m_maximum = static_cast<int>(maximum);
    m_renderer.m_minimum = static_cast<int>(minimum);
    const float span = minimum < 0 && 0 < maximum ? std::max(-minimum, maximum) : maximum - minimum;
    m_renderer.m_page = static_cast<int>(span / 10);
    SetPos(static_cast<int>(defaultValue), sys::TRUE_);
    m_lastNotified = GetPos();
}

void CTolvexFancySlider::Layout() {
    const sys::RECT r = Client();
    if (m_renderer.GetSafeHwnd()) m_renderer.MoveWindow(r);
    m_renderer.m_clientRect = r;
    m_renderer.m_width = r.right - r.left;
    m_renderer.m_height = r.bottom - r.top;
    sys::RECT box{0, 0, 0, 0};
    const int w = BoxWidth();
    if (m_renderer.m_layoutMode == 0)
        box = sys::RECT{r.right - w, r.top, r.right, static_cast<int>((r.bottom - r.top) * 0.7)};
    else if (m_renderer.m_layoutMode == 1)
        box = sys::RECT{r.right - w + ui::DpiScaleY(3), BoxTop(), r.right, BoxTop() + BoxHeight()};
    m_renderer.m_valueBox = box;
    m_renderer.m_boxWidth = box.right - box.left;
    if (m_valueEdit) m_valueEdit->MoveWindow(box);
}

void CTolvexFancySlider::SetLayoutMode(int mode) {
    m_renderer.m_layoutMode = mode;
    Layout();
}

void CTolvexFancySlider::SetValueBoxWidth(int quarters) {
    const sys::RECT r = Client();
    int width = static_cast<int>(quarters * 0.25 * BoxWidth());
    if (m_renderer.m_layoutMode == 1) width -= ui::DpiScaleY(3);
    sys::RECT box{0, 0, 0, 0};
    if (m_renderer.m_layoutMode == 0) box = sys::RECT{r.right - width, r.top, r.right, static_cast<int>((r.bottom - r.top) * 0.7)};
    else if (m_renderer.m_layoutMode == 1) box = sys::RECT{r.right - width, BoxTop(), r.right, BoxTop() + BoxHeight()};
    m_renderer.m_valueBox = box;
    m_renderer.m_boxWidth = box.right - box.left;
}

void CTolvexFancySlider::SetTrackColors(const std::vector<sys::COLORREF>& colours) {
    std::vector<gfx::ColorF> c;
    for (sys::COLORREF x : colours) c.push_back(pgpu::ColorRefToD2DColor(x, 100));
    m_renderer.SetGradientColors(c);
}

void CTolvexFancySlider::SetHighlighted(sys::BOOL highlighted) {
    if ((highlighted != 0) == m_renderer.m_highlighted) return;
    m_renderer.m_highlighted = highlighted != 0;
    m_renderer.Invalidate(false);
}

void CTolvexFancySlider::CentreInWidth(int width) {
    ui::Window* p = GetParent();
    if (!p || !GetWx()) return;
    const wxRect r = GetWx()->GetRect();
    const int x = std::max(0, (width - r.width) / 2);
    MoveWindow(sys::RECT{x, r.y, x + r.width, r.y + r.height});
}

sys::BOOL CTolvexFancySlider::HasFocus() const {
    wxWindow* f = wxWindow::FindFocus();
    return f && ((m_renderer.GetWx() && f == m_renderer.GetWx()) || (m_valueEdit && f == m_valueEdit->GetWx())) ? sys::TRUE_
                                                                                                               : sys::FALSE_;
}

sys::BOOL CTolvexFancySlider::IsAltNotifyHeld() const { return m_altNotify && ui::IsKeyDown(ui::VK_MENU) ? sys::TRUE_ : sys::FALSE_; }

void CTolvexFancySlider::GetIdealSize(sys::SIZE* size) {
    size->cx = m_style.width;
    if (m_style.valueBoxShown) {
        sys::RECT r{0, 0, 0, 0};
        if (m_valueEdit && m_valueEdit->GetWx()) m_valueEdit->GetClientRect(&r);
        size->cx += r.right - r.left + (m_style.extraPixel ? 1 : 0);
    }
    size->cy = m_style.height;
}

// ---- positions and notifications -------------------------------------------------------------

int CTolvexFancySlider::GetPos() { return m_renderer.m_position; }

void CTolvexFancySlider::Notify(sys::UINT msg, sys::LPARAM lp) {
    if (ui::Window* p = GetParent()) p->SendMessage(msg, reinterpret_cast<sys::WPARAM>(GetSafeHwnd()), lp);
}

void CTolvexFancySlider::NotifyIfChanged() {
    if (m_notifyParent && GetPos() != m_lastNotified) {
        Notify(WM_SLIDER_CHANGED, 0);
        m_lastNotified = GetPos();
    }
}

void CTolvexFancySlider::SetPos(int pos, sys::BOOL notify) {
    const int clamped = std::clamp(pos, m_renderer.m_minimum, std::max(m_renderer.m_minimum, m_renderer.m_maximum));
    m_renderer.m_position = clamped;
    m_renderer.Invalidate(false);
    SetValueText(clamped);
    if (!m_style.valueBoxShown && notify) OnRendererPosition(0, 0);
}

void CTolvexFancySlider::ResetToDefault() {
    SetPos(static_cast<int>(m_default), sys::TRUE_);
    if (m_notifyParent) {
        Notify(WM_SLIDER_CHANGED, 0);
        m_lastNotified = GetPos();
    }
}

void CTolvexFancySlider::SetValueText(int pos) {
    if (!m_style.valueBoxShown) return;
    m_renderer.m_valueText = std::to_string(pos);
    if (m_valueEdit && (m_valueEdit->IsWindowVisible() || !m_valueEdit->GetWx())) m_valueEdit->SetWindowText(m_renderer.m_valueText);
    else OnRendererPosition(0, 0);
    m_renderer.Invalidate(false);
    m_renderer.UpdateWindow();
}

sys::LRESULT CTolvexFancySlider::OnRendererPosition(sys::WPARAM wp, sys::LPARAM) {
    m_renderer.m_valueText = std::to_string(m_renderer.m_position);
    if (m_style.valueBoxShown && wp != 0) SetValueText(m_renderer.m_position);
    NotifyIfChanged();
    return 0;
}

// ---- the value edit -------------------------------------------------------------------------

void CTolvexFancySlider::CreateValueEdit() {
    m_valueEdit.reset();
    if (m_decimalMode) m_valueEdit = std::make_unique<CAMSNumericEdit>(9, 4);
    else m_valueEdit = std::make_unique<CAMSIntegerEdit>(9);
    m_valueEdit->Numeric().SetRange(m_minimum, m_maximum);
    m_valueEdit->Numeric().ModifyFlags(CTolvexEdit::NumericBehavior::KillFocusFixIfInvalid, 0);
    m_valueEdit->Numeric().m_refocus = false;
    m_valueEdit->Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::ES_RIGHT, m_renderer.m_valueBox, this, kRendererId);
    m_valueEdit->SetBackgroundColor(sys::RGB(180, 180, 180));
    if (m_minimum >= 0) m_valueEdit->Numeric().AllowNegative(sys::FALSE_);
    SetValueText(m_renderer.m_position);
    m_renderer.Invalidate(false);
    m_renderer.UpdateWindow();
}

void CTolvexFancySlider::OpenValueEdit() {
    CreateValueEdit();
    m_valueEdit->ShowWindow(true);
    m_renderer.m_editing = true;
    m_valueEdit->SetFocus();
    m_valueEdit->SetSel(0, -1);
}

void CTolvexFancySlider::UpdateFromEdit() {
    if (!m_valueEdit) return;
    std::u32string text = m_valueEdit->GetText32();
    char32_t point = U'.', group = U',';
    m_valueEdit->Numeric().GetSeparators(&point, &group);
    const size_t p = text.rfind(point);
    if (p != std::u32string::npos && p != 0) text.resize(p);
    text.erase(std::remove(text.begin(), text.end(), group), text.end());
    const std::string ascii = FromU32(text);
    char* end = nullptr;
    const long v = std::strtol(ascii.c_str(), &end, 10);
    const int number = end == ascii.c_str() ? 0 : static_cast<int>(v);
    if (number != m_renderer.m_position && number >= static_cast<int>(m_minimum)) {
        m_renderer.m_position = std::clamp(number, m_renderer.m_minimum, std::max(m_renderer.m_minimum, m_renderer.m_maximum));
        m_renderer.Invalidate(false);
        OnRendererPosition(0, 0);
    }
}

// ---- input -----------------------------------------------------------------------------------

void CTolvexFancySlider::OnLButtonDown(sys::UINT flags, sys::POINT pt) {
    const sys::RECT& box = m_renderer.m_valueBox;
    if (m_style.valueBoxShown && pt.x >= box.left && pt.x < box.right && pt.y >= box.top && pt.y < box.bottom) {
        OpenValueEdit();
        return;
    }
    if (m_style.valueBoxShown && pt.x >= box.left) return;
    m_renderer.StartDrag(flags, pt);
}

void CTolvexFancySlider::OnMouseMove() {
    if (!m_tracking) {
        m_tracking = true;
        if (!m_renderer.m_hot) {
            m_renderer.m_hot = true;
            m_renderer.Invalidate(false);
            m_renderer.UpdateWindow();
        }
    }
    if (m_hoverNotify && GetParent()) Notify(WM_SLIDER_HOVER, m_hoverCookie);
}

sys::BOOL CTolvexFancySlider::OnMouseWheel(sys::UINT keyFlags, short delta) {
    int steps = delta / 120;
    if (keyFlags & ui::MK_SHIFT) steps *= m_renderer.m_page;
    m_renderer.m_position = std::clamp(m_renderer.m_position + steps, m_renderer.m_minimum,
                                       std::max(m_renderer.m_minimum, m_renderer.m_maximum));
    m_renderer.Invalidate(false);
    OnRendererPosition(1, 0);
    return sys::TRUE_;
}

void CTolvexFancySlider::OnEnable(bool enable) {
    m_renderer.m_enabled = enable;
    if (!enable && m_renderer.m_dragging) {
        m_renderer.m_dragging = m_renderer.m_pressed = false;
        if (m_renderer.GetWx() && m_renderer.GetWx()->HasCapture()) m_renderer.GetWx()->ReleaseMouse();
    }
    m_renderer.SetTrackStyle(m_renderer.m_colourType);
    m_renderer.Invalidate(false);
    if (m_valueEdit) m_valueEdit->SendMessage(sys::WM_ENABLE, enable ? 1 : 0, 0);
    Invalidate(true);
}

sys::BOOL CTolvexFancySlider::PreTranslateMessage(ui::MSG* msg) {
    switch (msg->message) {
        case sys::WM_RBUTTONDOWN:
        case sys::WM_RBUTTONUP:
        case sys::WM_CONTEXTMENU:
            if (m_resetOnRightClick) {
                if (msg->message == sys::WM_RBUTTONDOWN) ResetToDefault();
                return sys::TRUE_;
            }
            break;
        case sys::WM_SYSKEYDOWN:
        case sys::WM_SYSKEYUP:
            if (msg->wParam == ui::VK_MENU && m_altNotify && m_notifyParent) {
                const bool first = !(msg->lParam & (1 << 30)) && !(msg->lParam & (1u << 31));
                const bool released = (msg->lParam & (1u << 31)) != 0 || msg->message == sys::WM_SYSKEYUP;
                if (first || released) {
                    Notify(WM_SLIDER_ALTKEY, 0);
                    return sys::TRUE_;
                }
            }
            break;
        case sys::WM_KEYDOWN:
            switch (msg->wParam) {
                case ui::VK_ESCAPE:
                    Notify(WM_SLIDER_ESCAPE, 0);
                    return sys::TRUE_;
                case ui::VK_UP:
                case ui::VK_RIGHT:
                case ui::VK_DOWN:
                case ui::VK_LEFT: {
                    const bool sideways = msg->wParam == ui::VK_LEFT || msg->wParam == ui::VK_RIGHT;
                    if (sideways && m_valueEdit) return sys::FALSE_;  // the caret moves in the edit
                    const bool up = msg->wParam == ui::VK_UP || msg->wParam == ui::VK_RIGHT;
                    SetPos(GetPos() + (up ? 1 : -1), sys::TRUE_);
                    NotifyIfChanged();
                    return sys::TRUE_;
                }
                default:
                    break;
            }
            break;
        case sys::WM_LBUTTONUP:
            if (m_buttonUpNotify && GetParent()) Notify(WM_SLIDER_BUTTONUP, m_buttonUpCookie);
            break;
        default:
            break;
    }
    return ui::Window::PreTranslateMessage(msg);
}

sys::LRESULT CTolvexFancySlider::WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) {
    const sys::POINT pt{sys::GET_X_LPARAM(lp), sys::GET_Y_LPARAM(lp)};
    switch (msg) {
        case sys::WM_LBUTTONDOWN:
            OnLButtonDown(static_cast<sys::UINT>(wp), pt);
            return 0;
        case sys::WM_SETFOCUS:
            ui::Window::WindowProc(msg, wp, lp);
            if (!m_destroying && m_style.valueBoxShown && m_renderer.GetSafeHwnd() &&
                !(m_valueEdit && reinterpret_cast<sys::HWND>(wp) == m_valueEdit->GetSafeHwnd())) {
                CreateValueEdit();
                m_renderer.m_editing = true;
                m_valueEdit->SetFocus();
                m_valueEdit->SetSel(0, -1);
                m_renderer.Invalidate(false);
                m_renderer.UpdateWindow();
            }
            return 0;
        case sys::WM_PAINT: {
            ui::PaintDC dc(this);  // validates; the renderer paints
            return 0;
        }
        case ui::WM_PRINTCLIENT:
            return 0;
        case sys::WM_MOUSEMOVE:
            OnMouseMove();
            return 0;
        case sys::WM_MOUSEWHEEL:
            return OnMouseWheel(sys::LOWORD(static_cast<sys::DWORD_PTR>(wp)),
                                static_cast<short>(sys::HIWORD(static_cast<sys::DWORD_PTR>(wp))));
        case sys::WM_CONTEXTMENU:
            if (m_resetOnRightClick) {
                ResetToDefault();
                return 0;
            }
            break;
        case WM_SLIDER_POSITION:
            return OnRendererPosition(wp, lp);
        case sys::WM_MOUSELEAVE:
            m_tracking = false;
            m_renderer.m_hot = false;
            m_renderer.Invalidate(false);
            m_renderer.UpdateWindow();
            return 0;
        case sys::WM_ENABLE:
            OnEnable(wp != 0);
            return 0;
        case WM_EDIT_END:
            m_valueEdit.reset();
            m_renderer.m_editing = false;
            m_renderer.Invalidate(false);
            m_renderer.UpdateWindow();
            return 0;
        case sys::WM_SIZE:
            if (!GetWx()) m_ownClient = sys::RECT{0, 0, sys::LOWORD(static_cast<sys::DWORD_PTR>(lp)), sys::HIWORD(static_cast<sys::DWORD_PTR>(lp))};
            Layout();
            return 0;
        case sys::WM_ERASEBKGND:
            return sys::TRUE_;
        case sys::WM_COMMAND:
            if (m_valueEdit && m_style.valueBoxShown && reinterpret_cast<sys::HWND>(lp) == m_valueEdit->GetSafeHwnd() &&
                sys::HIWORD(static_cast<sys::DWORD_PTR>(wp)) == ui::EN_CHANGE) {
                UpdateFromEdit();
                return 1;
            }
            break;
        default:
            break;
    }
    return ui::Window::WindowProc(msg, wp, lp);
}
