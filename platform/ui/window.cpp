#include "platform/ui/window.h"

#include <wx/wx.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace ui {
namespace {

// Toolkit windows to our windows (user-interface thread only).
std::unordered_map<const wxWindow*, Window*>& WxMap() {
    static std::unordered_map<const wxWindow*, Window*> m;
    return m;
}

// Child lists for windows without a toolkit window.
std::unordered_map<HWND, std::vector<HWND>>& ChildMap() {
    static std::unordered_map<HWND, std::vector<HWND>> m;
    return m;
}

UINT VirtualKeyFromWx(int code) {
    switch (code) {
        case WXK_BACK: return VK_BACK;
        case WXK_TAB: return VK_TAB;
        case WXK_RETURN: case WXK_NUMPAD_ENTER: return VK_RETURN;
        case WXK_ESCAPE: return VK_ESCAPE;
        case WXK_SPACE: return VK_SPACE;
        case WXK_PAGEUP: return VK_PRIOR;
        case WXK_PAGEDOWN: return VK_NEXT;
        case WXK_END: return VK_END;
        case WXK_HOME: return VK_HOME;
        case WXK_LEFT: return VK_LEFT;
        case WXK_UP: return VK_UP;
        case WXK_RIGHT: return VK_RIGHT;
        case WXK_DOWN: return VK_DOWN;
        case WXK_INSERT: return VK_INSERT;
        case WXK_DELETE: return VK_DELETE;
        case WXK_SHIFT: return VK_SHIFT;
        case WXK_CONTROL: return VK_CONTROL;
        case WXK_ALT: return VK_MENU;
        default: break;
    }
    if (code >= WXK_F1 && code <= WXK_F24) return VK_F1 + static_cast<UINT>(code - WXK_F1);
    if (code >= 'a' && code <= 'z') return static_cast<UINT>(code - 'a' + 'A');
    if (code > 0 && code < 128) return static_cast<UINT>(code);
    return 0;
}

WPARAM MouseFlags(const wxMouseState& e) {
    WPARAM f = 0;
    if (e.LeftIsDown()) f |= MK_LBUTTON;
    if (e.RightIsDown()) f |= MK_RBUTTON;
    if (e.MiddleIsDown()) f |= MK_MBUTTON;
    if (e.ShiftDown()) f |= MK_SHIFT;
    if (e.ControlDown()) f |= MK_CONTROL;
    return f;
}

}  // namespace

// Translates the toolkit's events of one window into messages.
class WxEventBridge {
public:
    Window* m_w;

    explicit WxEventBridge(Window* w) : m_w(w) {}

    // Dispatches and answers whether the window left the message to the default.
    bool Dispatch(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r = nullptr) {
        const bool saved = m_w->m_defaulted;
        m_w->m_defaulted = false;
        LRESULT res = m_w->WindowProc(msg, wp, lp);
        if (r) *r = res;
        const bool defaulted = m_w->m_defaulted;
        m_w->m_defaulted = saved;
        return defaulted;
    }

    static void Bind(wxWindow* wx, const std::shared_ptr<WxEventBridge>& b) {
        wx->Bind(wxEVT_SIZE, [b](wxSizeEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            wxSize s = b->m_w->m_wx->GetClientSize();
            if (b->Dispatch(sys::WM_SIZE, SIZE_RESTORED, sys::MAKELPARAM(static_cast<WORD>(s.x), static_cast<WORD>(s.y)))) e.Skip();
        });
        wx->Bind(wxEVT_PAINT, [b](wxPaintEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            if (b->Dispatch(sys::WM_PAINT, 0, 0)) e.Skip();
        });
        wx->Bind(wxEVT_ERASE_BACKGROUND, [b](wxEraseEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            LRESULT r = 0;
            if (b->Dispatch(sys::WM_ERASEBKGND, reinterpret_cast<WPARAM>(e.GetDC()), 0, &r) || r == 0) e.Skip();
        });
        auto mouse = [b](UINT msg) {
            return [b, msg](wxMouseEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
                if (b->Dispatch(msg, MouseFlags(e), sys::MAKELPARAM(static_cast<WORD>(e.GetX()), static_cast<WORD>(e.GetY()))))
                    e.Skip();
            };
        };
        wx->Bind(wxEVT_LEFT_DOWN, mouse(sys::WM_LBUTTONDOWN));
        wx->Bind(wxEVT_LEFT_UP, mouse(sys::WM_LBUTTONUP));
        wx->Bind(wxEVT_LEFT_DCLICK, mouse(sys::WM_LBUTTONDBLCLK));
        wx->Bind(wxEVT_RIGHT_DOWN, mouse(sys::WM_RBUTTONDOWN));
        wx->Bind(wxEVT_RIGHT_UP, mouse(sys::WM_RBUTTONUP));
        wx->Bind(wxEVT_RIGHT_DCLICK, mouse(sys::WM_RBUTTONDBLCLK));
        wx->Bind(wxEVT_MIDDLE_DOWN, mouse(sys::WM_MBUTTONDOWN));
        wx->Bind(wxEVT_MIDDLE_UP, mouse(sys::WM_MBUTTONUP));
        wx->Bind(wxEVT_MOTION, mouse(sys::WM_MOUSEMOVE));
        wx->Bind(wxEVT_LEAVE_WINDOW, [b](wxMouseEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            if (b->Dispatch(sys::WM_MOUSELEAVE, 0, 0)) e.Skip();
        });
        wx->Bind(wxEVT_MOUSEWHEEL, [b](wxMouseEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            const int delta = e.GetWheelDelta() ? e.GetWheelRotation() * 120 / e.GetWheelDelta() : 0;
            wxPoint p = b->m_w->m_wx->ClientToScreen(e.GetPosition());
            const UINT msg = e.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? sys::WM_MOUSEHWHEEL : sys::WM_MOUSEWHEEL;
            if (b->Dispatch(msg, sys::MAKEWPARAM(static_cast<WORD>(MouseFlags(e)), static_cast<WORD>(static_cast<short>(delta))),
                         sys::MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y))))
                e.Skip();
        });
        if (wx->IsTopLevel()) {
            // Keys reach the top level first: pre-translation (accelerators,
            // dialog keys) runs from the focused window up.
            wx->Bind(wxEVT_CHAR_HOOK, [b](wxKeyEvent& e) {
                if (!b->m_w) { e.Skip(); return; }
                Window* target = b->m_w;
                for (wxWindow* f = wxWindow::FindFocus(); f; f = f->GetParent()) {
                    if (Window* w = Window::FromWx(f)) {
                        target = w;
                        break;
                    }
                }
                const UINT vk = VirtualKeyFromWx(e.GetKeyCode());
                MSG m{target->GetSafeHwnd(), e.AltDown() ? sys::WM_SYSKEYDOWN : sys::WM_KEYDOWN, vk, 1, TickCount()};
                if (!Window::WalkPreTranslateTree(target, &m)) e.Skip();
            });
        }
        wx->Bind(wxEVT_KEY_DOWN, [b](wxKeyEvent& e) {
            if (!b->m_w) { e.Skip(); return; } b->Key(e, e.AltDown() ? sys::WM_SYSKEYDOWN : sys::WM_KEYDOWN); });
        wx->Bind(wxEVT_KEY_UP, [b](wxKeyEvent& e) {
            if (!b->m_w) { e.Skip(); return; } b->Key(e, e.AltDown() ? sys::WM_SYSKEYUP : sys::WM_KEYUP); });
        wx->Bind(wxEVT_CHAR, [b](wxKeyEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            if (b->Dispatch(sys::WM_CHAR, static_cast<WPARAM>(e.GetUnicodeKey()), 1)) e.Skip();
        });
        wx->Bind(wxEVT_SET_FOCUS, [b](wxFocusEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            b->Dispatch(sys::WM_SETFOCUS, 0, 0);
            e.Skip();
        });
        wx->Bind(wxEVT_KILL_FOCUS, [b](wxFocusEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            b->Dispatch(sys::WM_KILLFOCUS, 0, 0);
            e.Skip();
        });
        wx->Bind(wxEVT_SHOW, [b](wxShowEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            b->Dispatch(sys::WM_SHOWWINDOW, e.IsShown() ? 1 : 0, 0);
            e.Skip();
        });
        wx->Bind(wxEVT_CLOSE_WINDOW, [b](wxCloseEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            // The default answer to WM_CLOSE destroys the window; a handler
            // that does not call it keeps the window open.
            Window* w = b->m_w;
            HWND h = w->m_hWnd;
            if (!b->Dispatch(sys::WM_CLOSE, 0, 0) && IsWindow(h) && e.CanVeto()) e.Veto();
        });
        wx->Bind(wxEVT_DESTROY, [b](wxWindowDestroyEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            if (e.GetEventObject() == b->m_w->m_wx) b->m_w->OnToolkitDestroyed();
            e.Skip();
        });
        auto command = [b](UINT code) {
            return [b, code](wxCommandEvent& e) {
            if (!b->m_w) { e.Skip(); return; } b->Command(e, code); };
        };
        wx->Bind(wxEVT_BUTTON, command(BN_CLICKED));
        wx->Bind(wxEVT_CHECKBOX, command(BN_CLICKED));
        wx->Bind(wxEVT_RADIOBUTTON, command(BN_CLICKED));
        wx->Bind(wxEVT_TEXT, command(EN_CHANGE));
        wx->Bind(wxEVT_COMBOBOX, command(CBN_SELCHANGE));
        wx->Bind(wxEVT_CHOICE, command(CBN_SELCHANGE));
        wx->Bind(wxEVT_LISTBOX, command(LBN_SELCHANGE));
        wx->Bind(wxEVT_LISTBOX_DCLICK, command(LBN_DBLCLK));
        wx->Bind(wxEVT_MENU, [b](wxCommandEvent& e) {
            if (!b->m_w) { e.Skip(); return; }
            if (!b->m_w->OnCommand(sys::MAKEWPARAM(static_cast<WORD>(e.GetId()), 0), 0)) e.Skip();
        });
    }

private:
    void Key(wxKeyEvent& e, UINT msg) {
        const UINT vk = VirtualKeyFromWx(e.GetKeyCode());
        if (Dispatch(msg, vk, 1)) e.Skip();
    }


    void Command(wxCommandEvent& e, UINT code) {
        wxWindow* src = dynamic_cast<wxWindow*>(e.GetEventObject());
        if (!src || src == m_w->m_wx) {
            e.Skip();
            return;
        }
        // Controls made by the resource loader get a handle on first use.
        Window* child = Window::FromWx(src);
        if (!child) {
            auto* wrap = new Window;
            wrap->m_autoDelete = true;
            wrap->Attach(src, false, static_cast<UINT>(src->GetId()));
            child = wrap;
        }
        const WPARAM wp = sys::MAKEWPARAM(static_cast<WORD>(src->GetId()), static_cast<WORD>(code));
        if (!m_w->OnCommand(wp, reinterpret_cast<LPARAM>(child->GetSafeHwnd()))) e.Skip();
    }
};

// ---- handler thunks -----------------------------------------------------------------

namespace detail {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <typename P>
P Back(GenericPmf f) {
    return reinterpret_cast<P>(f);
}
#pragma GCC diagnostic pop
LRESULT Raw(Window* w, GenericPmf f, const MapCall& c) { return (w->*Back<PmfRaw>(f))(c.wp, c.lp); }
LRESULT Void0(Window* w, GenericPmf f, const MapCall&) {
    (w->*Back<PmfVoid>(f))();
    return 1;
}
LRESULT VoidMsg(Window* w, GenericPmf f, const MapCall&) {
    (w->*Back<PmfVoid>(f))();
    return 0;
}
LRESULT VoidId(Window* w, GenericPmf f, const MapCall& c) {
    (w->*Back<PmfId>(f))(c.id);
    return 1;
}
LRESULT BoolId(Window* w, GenericPmf f, const MapCall& c) { return (w->*Back<PmfBoolId>(f))(c.id) ? 1 : 0; }
LRESULT UpdateUI(Window* w, GenericPmf f, const MapCall& c) {
    (w->*Back<PmfUpdate>(f))(c.cmdUI);
    return 1;
}
LRESULT Notify(Window* w, GenericPmf f, const MapCall& c) {
    (w->*Back<PmfNotify>(f))(c.hdr, c.result);
    return 1;
}
LRESULT NotifyRange(Window* w, GenericPmf f, const MapCall& c) {
    (w->*Back<PmfNotifyRange>(f))(c.id, c.hdr, c.result);
    return 1;
}
LRESULT NotifyEx(Window* w, GenericPmf f, const MapCall& c) { return (w->*Back<PmfNotifyEx>(f))(c.hdr, c.result) ? 1 : 0; }
LRESULT NotifyExRange(Window* w, GenericPmf f, const MapCall& c) {
    return (w->*Back<PmfNotifyExRange>(f))(c.id, c.hdr, c.result) ? 1 : 0;
}
LRESULT OnTimer(Window* w, GenericPmf f, const MapCall& c) {
    (w->*Back<PmfTimer>(f))(static_cast<UINT_PTR>(c.wp));
    return 0;
}
LRESULT OnSize(Window* w, GenericPmf f, const MapCall& c) {
    (w->*Back<PmfSize>(f))(static_cast<UINT>(c.wp), static_cast<short>(sys::LOWORD(static_cast<sys::DWORD_PTR>(c.lp))),
                            static_cast<short>(sys::HIWORD(static_cast<sys::DWORD_PTR>(c.lp))));
    return 0;
}
LRESULT OnMouse(Window* w, GenericPmf f, const MapCall& c) {
    (w->*Back<PmfMouse>(f))(static_cast<UINT>(c.wp), POINT{sys::GET_X_LPARAM(c.lp), sys::GET_Y_LPARAM(c.lp)});
    return 0;
}
}  // namespace detail

// ---- key state -----------------------------------------------------------------

namespace {
std::unordered_map<UINT, bool>& KeyOverrides() {
    static std::unordered_map<UINT, bool> m;
    return m;
}
}  // namespace

bool IsKeyDown(UINT vk) {
    auto& o = KeyOverrides();
    if (auto it = o.find(vk); it != o.end()) return it->second;
    if (!wxTheApp || !wxTheApp->IsGUI()) return false;
    switch (vk) {
        case VK_SHIFT: return wxGetKeyState(WXK_SHIFT);
        case VK_CONTROL: return wxGetKeyState(WXK_CONTROL);
        case VK_MENU: return wxGetKeyState(WXK_ALT);
        case VK_LBUTTON: return wxGetMouseState().LeftIsDown();
        case VK_RBUTTON: return wxGetMouseState().RightIsDown();
        default: return false;
    }
}

void SetKeyStateForTesting(UINT vk, bool down) { KeyOverrides()[vk] = down; }
void ClearKeyStatesForTesting() { KeyOverrides().clear(); }

// ---- CmdUI -------------------------------------------------------------------

bool CmdUI::DoUpdate(Window* target, bool disableIfNoHandler) {
    if (!target) return false;
    m_bEnableChanged = false;
    m_bContinueRouting = false;
    const bool handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr) != 0;
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        HandlerProbe probe{};
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, &probe) ? TRUE_ : FALSE_);
    }
    return handled;
}

// ---- Window ------------------------------------------------------------------

Window::Window() = default;

Window::~Window() {
    if (m_hWnd || m_wx) DestroyWindow();
}

const MessageMap* Window::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {MessageMapEntry{}};
    static const MessageMap map{nullptr, &entries[0]};
    return &map;
}

Window* Window::FromHandle(HWND h) { return dynamic_cast<Window*>(SinkFromHandle(h)); }

Window* Window::FromWx(const wxWindow* w) {
    auto& m = WxMap();
    auto it = m.find(w);
    return it == m.end() ? nullptr : it->second;
}

bool Window::CreateMessageOnly(Window* parent, UINT id) {
    if (m_hWnd) return false;
    m_hWnd = RegisterHandle(this);
    m_id = id;
    SetParent(parent);
    WindowProc(sys::WM_CREATE, 0, 0);
    return true;
}

bool Window::CreateChild(Window* parent, UINT id, const RECT& rc, DWORD style) {
    if (m_hWnd || !parent || !parent->m_wx) return false;
    long wxStyle = wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS;
    if (style & WS_VSCROLL) wxStyle |= wxVSCROLL;
    if (style & WS_HSCROLL) wxStyle |= wxHSCROLL;
    if (style & WS_BORDER) wxStyle |= wxBORDER_SIMPLE;
    auto* w = new wxWindow(parent->m_wx, static_cast<int>(id), wxPoint(rc.left, rc.top),
                           wxSize(rc.right - rc.left, rc.bottom - rc.top), wxStyle);
    w->SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!(style & WS_VISIBLE)) w->Hide();
    if (!Attach(w, true, id)) return false;
    return true;
}

bool Window::Attach(wxWindow* w, bool owns, UINT id) {
    if (!w || m_wx) return false;
    if (!m_hWnd) m_hWnd = RegisterHandle(this);
    m_wx = w;
    m_ownsWx = owns;
    m_id = id ? id : (w->GetId() > 0 ? static_cast<UINT>(w->GetId()) : 0);
    WxMap()[w] = this;
    for (wxWindow* p = w->GetParent(); p; p = p->GetParent()) {
        if (Window* pw = FromWx(p)) {
            m_parent = pw->m_hWnd;
            break;
        }
    }
    BindToolkitEvents();
    WindowProc(sys::WM_CREATE, 0, 0);
    return true;
}

void Window::BindToolkitEvents() {
    m_bridge = std::make_shared<WxEventBridge>(this);
    WxEventBridge::Bind(m_wx, m_bridge);
}

void Window::SetParent(Window* parent) {
    auto& cm = ChildMap();
    if (m_parent) {
        auto& v = cm[m_parent];
        v.erase(std::remove(v.begin(), v.end(), m_hWnd), v.end());
    }
    m_parent = parent ? parent->m_hWnd : nullptr;
    if (m_parent && m_hWnd) cm[m_parent].push_back(m_hWnd);
    if (parent && parent->m_wx && m_wx && m_wx->GetParent() != parent->m_wx) m_wx->Reparent(parent->m_wx);
}

Window* Window::GetParent() const { return FromHandle(m_parent); }

Window* Window::GetDlgItem(UINT id) const {
    auto& cm = ChildMap();
    auto it = cm.find(m_hWnd);
    if (it != cm.end()) {
        for (HWND h : it->second) {
            Window* c = FromHandle(h);
            if (c && c->m_id == id) return c;
        }
    }
    if (m_wx) {
        if (wxWindow* c = m_wx->FindWindow(static_cast<long>(id))) {
            if (Window* w = FromWx(c)) return w;
            auto* wrap = new Window;  // deleted when the control is destroyed
            wrap->m_autoDelete = true;
            wrap->Attach(c, false, id);
            return wrap;
        }
    }
    return nullptr;
}

Window* Window::GetTopLevelParent() {
    Window* w = this;
    while (Window* p = w->GetParent()) w = p;
    return w;
}

void Window::OnToolkitDestroyed() {
    // The toolkit is destroying the window (its parent went away, or
    // DestroyWindow): tell the window, drop the handle.
    if (m_wx) WxMap().erase(m_wx);
    m_wx = nullptr;
    m_ownsWx = false;
    FinishDestroy();
}

void Window::FinishDestroy() {
    if (!m_hWnd) return;
    WindowProc(sys::WM_DESTROY, 0, 0);
    WindowProc(WM_NCDESTROY, 0, 0);
    HWND h = m_hWnd;
    SetParent(nullptr);
    ChildMap().erase(h);
    m_hWnd = nullptr;
    UnregisterHandle(h);
    if (m_bridge) m_bridge->m_w = nullptr;  // the toolkit's bindings outlive us
    m_bridge.reset();
    PostNcDestroy();
    // A wrapper made for a control on first use belongs to nobody else.
    if (m_autoDelete) delete this;
}

void Window::DestroyWindow() {
    if (m_destroying) return;
    m_destroying = true;
    if (m_wx) {
        wxWindow* w = m_wx;
        const bool owns = m_ownsWx;
        WxMap().erase(w);
        m_wx = nullptr;
        FinishDestroy();
        if (owns) w->Destroy();
    } else {
        FinishDestroy();
    }
    m_destroying = false;
}

LRESULT Window::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (!OnWndMsg(msg, wp, lp, &r)) r = DefWindowProc(msg, wp, lp);
    return r;
}

LRESULT Window::DefWindowProc(UINT msg, WPARAM, LPARAM) {
    m_defaulted = true;
    if (msg == sys::WM_CLOSE) DestroyWindow();
    return 0;
}

const MessageMapEntry* Window::FindEntry(const MessageMap* map, MapKind kind, UINT msg, UINT code, UINT id) {
    for (; map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->kind != MapKind::End; ++e) {
            if (e->kind != kind) continue;
            switch (kind) {
                case MapKind::Message:
                    if (e->msg == msg) return e;
                    break;
                case MapKind::Registered:
                    if (e->regMsg && *e->regMsg == msg && msg != 0) return e;
                    break;
                case MapKind::NotifyReflect:
                case MapKind::NotifyReflectEx:
                case MapKind::CommandReflect:
                    if ((e->code & 0xFFFF) == (code & 0xFFFF)) return e;
                    break;
                default:
                    if ((e->code & 0xFFFF) == (code & 0xFFFF) && id >= e->idFirst && id <= e->idLast) return e;
            }
        }
    }
    return nullptr;
}

BOOL Window::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg == sys::WM_COMMAND) {
        if (!OnCommand(wp, lp)) return FALSE_;
        *result = 1;
        return TRUE_;
    }
    if (msg == sys::WM_NOTIFY) {
        LRESULT r = 0;
        if (!OnNotify(wp, lp, &r)) return FALSE_;
        *result = r;
        return TRUE_;
    }
    const MessageMap* map = GetMessageMap();
    const MessageMapEntry* e = FindEntry(map, MapKind::Message, msg, 0, 0);
    if (!e && msg >= 0xC000) e = FindEntry(map, MapKind::Registered, msg, 0, 0);
    if (!e) return FALSE_;
    MapCall c;
    c.msg = msg;
    c.wp = wp;
    c.lp = lp;
    *result = e->fn(this, e->pmf, c);
    return TRUE_;
}

BOOL Window::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = sys::LOWORD(wp);
    const UINT code = sys::HIWORD(wp);
    HWND ctl = reinterpret_cast<HWND>(lp);
    if (ctl) {
        // Reflection: the control handles its own notification first.
        if (Window* child = FromHandle(ctl); child && child != this) {
            if (const MessageMapEntry* e = FindEntry(child->GetMessageMap(), MapKind::CommandReflect, 0, code, 0)) {
                MapCall c;
                c.id = id;
                e->fn(child, e->pmf, c);
                return TRUE_;
            }
        }
    } else {
        // Menu (code 0), accelerator (code 1) or tool-bar command: routed as
        // a plain command; a command its update handler disables is ignored.
        if (id == 0) return FALSE_;
        CmdUI state;
        state.m_nID = id;
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (state.m_bEnableChanged && !state.enabled) return TRUE_;
        return OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    }
    return OnCmdMsg(id, static_cast<int>(code), nullptr, nullptr);
}

BOOL Window::ReflectChildNotify(UINT, WPARAM, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    Window* child = FromHandle(hdr->hwndFrom);
    if (!child || child == this) return FALSE_;
    const MessageMap* map = child->GetMessageMap();
    MapCall c;
    c.hdr = hdr;
    c.result = result;
    if (const MessageMapEntry* e = FindEntry(map, MapKind::NotifyReflect, 0, hdr->code, 0)) {
        e->fn(child, e->pmf, c);
        return TRUE_;
    }
    if (const MessageMapEntry* e = FindEntry(map, MapKind::NotifyReflectEx, 0, hdr->code, 0)) return e->fn(child, e->pmf, c) ? TRUE_ : FALSE_;
    return FALSE_;
}

BOOL Window::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (!hdr) return FALSE_;
    if (ReflectChildNotify(sys::WM_NOTIFY, wp, lp, result)) return TRUE_;
    NotifyArgs args{hdr, result};
    const int code = static_cast<int>(sys::MAKELONG(static_cast<WORD>(hdr->code & 0xFFFF), static_cast<WORD>(sys::WM_NOTIFY)));
    return OnCmdMsg(static_cast<UINT>(hdr->idFrom), code, &args, nullptr);
}

BOOL Window::OnCmdMsg(UINT id, int code, void* extra, HandlerProbe* probe) { return DispatchCmd(id, code, extra, probe); }

BOOL Window::DispatchCmd(UINT id, int code, void* extra, HandlerProbe* probe) {
    MapCall c;
    c.id = id;
    const bool update = code == CN_UPDATE_COMMAND_UI;
    const bool notify = !update && sys::HIWORD(static_cast<sys::DWORD>(code)) == sys::WM_NOTIFY;
    const UINT sub = update ? 0 : sys::LOWORD(static_cast<sys::DWORD>(code));
    if (notify) {
        auto* a = static_cast<NotifyArgs*>(extra);
        c.hdr = a ? a->hdr : nullptr;
        c.result = a ? a->result : nullptr;
    }
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->kind != MapKind::End; ++e) {
            if (id < e->idFirst || id > e->idLast) continue;
            if (update) {
                if (e->kind != MapKind::Update) continue;
                if (probe) return TRUE_;
                auto* ui = static_cast<CmdUI*>(extra);
                ui->m_bContinueRouting = false;
                c.cmdUI = ui;
                e->fn(this, e->pmf, c);
                if (ui->m_bContinueRouting) return FALSE_;
                return TRUE_;
            }
            if ((e->code & 0xFFFF) != sub) continue;
            if (notify) {
                if (e->kind == MapKind::Notify) {
                    if (probe) return TRUE_;
                    e->fn(this, e->pmf, c);
                    return TRUE_;
                }
                if (e->kind == MapKind::NotifyEx) {
                    if (probe) return TRUE_;
                    if (e->fn(this, e->pmf, c)) return TRUE_;
                }
                continue;
            }
            if (e->kind == MapKind::Command) {
                if (probe) {
                    probe->target = this;
                    return TRUE_;
                }
                e->fn(this, e->pmf, c);
                return TRUE_;
            }
            if (e->kind == MapKind::CommandEx) {
                if (probe) {
                    probe->target = this;
                    return TRUE_;
                }
                if (e->fn(this, e->pmf, c)) return TRUE_;
            }
        }
    }
    return FALSE_;
}

BOOL Window::PreTranslateMessage(MSG*) { return FALSE_; }

BOOL Window::WalkPreTranslateTree(Window* target, MSG* msg) {
    for (Window* w = target; w; w = w->GetParent()) {
        if (w->PreTranslateMessage(msg)) return TRUE_;
    }
    return FALSE_;
}

LRESULT Window::NotifyParent(NMHDR& hdr) {
    hdr.hwndFrom = m_hWnd;
    hdr.idFrom = m_id;
    Window* p = GetParent();
    if (!p) return 0;
    return p->SendMessage(sys::WM_NOTIFY, m_id, reinterpret_cast<LPARAM>(&hdr));
}

void Window::NotifyParentCommand(UINT code) {
    if (Window* p = GetParent())
        p->SendMessage(sys::WM_COMMAND, sys::MAKEWPARAM(static_cast<WORD>(m_id), static_cast<WORD>(code)),
                       reinterpret_cast<LPARAM>(m_hWnd));
}

void Window::GetClientRect(RECT* rc) const {
    *rc = RECT{0, 0, 0, 0};
    if (!m_wx) return;
    wxSize s = m_wx->GetClientSize();
    *rc = RECT{0, 0, s.x, s.y};
}

void Window::GetWindowRect(RECT* rc) const {
    *rc = RECT{0, 0, 0, 0};
    if (!m_wx) return;
    wxRect r = m_wx->GetScreenRect();
    *rc = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

void Window::MoveWindow(const RECT& rc, bool repaint) {
    if (!m_wx) return;
    m_wx->SetSize(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    if (repaint) m_wx->Refresh();
}

void Window::ShowWindow(bool show) {
    if (m_wx) m_wx->Show(show);
}
bool Window::IsWindowVisible() const { return m_wx && m_wx->IsShown(); }
void Window::EnableWindow(bool on) {
    if (m_wx) m_wx->Enable(on);
}
bool Window::IsWindowEnabled() const { return m_wx && m_wx->IsEnabled(); }
void Window::Invalidate(bool erase) {
    if (m_wx) m_wx->Refresh(erase);
}
void Window::UpdateWindow() {
    if (m_wx) m_wx->Update();
}
void Window::SetWindowText(const std::string& s) {
    if (m_wx) m_wx->SetLabel(wxString::FromUTF8(s));
}
std::string Window::GetWindowText() const { return m_wx ? m_wx->GetLabel().utf8_string() : std::string(); }
void Window::SetFocus() {
    if (m_wx) m_wx->SetFocus();
}

bool Window::GetDlgItemText(UINT id, std::string* out) const {
    if (!m_wx) return false;
    wxWindow* c = m_wx->FindWindow(static_cast<long>(id));
    if (!c) return false;
    if (auto* t = dynamic_cast<wxTextEntry*>(c)) {
        *out = t->GetValue().utf8_string();
    } else if (auto* ch = dynamic_cast<wxChoice*>(c)) {
        *out = ch->GetStringSelection().utf8_string();
    } else {
        *out = c->GetLabel().utf8_string();
    }
    return true;
}

bool Window::SetDlgItemText(UINT id, const std::string& s) {
    if (!m_wx) return false;
    wxWindow* c = m_wx->FindWindow(static_cast<long>(id));
    if (!c) return false;
    if (auto* t = dynamic_cast<wxTextEntry*>(c)) {
        t->ChangeValue(wxString::FromUTF8(s));
    } else {
        c->SetLabel(wxString::FromUTF8(s));
    }
    return true;
}

}  // namespace ui
