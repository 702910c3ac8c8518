// Window base: static message maps, command routing, update handlers,
// notifications and the bridge from toolkit events to window messages.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "platform/ui/constants.h"
#include "platform/ui/messages.h"

class wxWindow;
class wxEvent;

namespace ui {

class Window;
class CmdUI;

struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// Command codes used by routing.
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;
inline constexpr int CN_NOTIFY = 0x4E;  // high word of the routed code for WM_NOTIFY

struct NotifyArgs {
    NMHDR* hdr;
    LRESULT* result;
};

// Everything a thunk may need of the message being dispatched.
struct MapCall {
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
    UINT id = 0;
    CmdUI* cmdUI = nullptr;
    NMHDR* hdr = nullptr;
    LRESULT* result = nullptr;
};

enum class MapKind : unsigned char {
    End,
    Message,       // ON_MESSAGE and the ON_WM_ family
    Registered,    // ON_REGISTERED_MESSAGE
    Command,       // ON_COMMAND / ON_CONTROL (code), ON_COMMAND_RANGE
    CommandEx,     // ON_COMMAND_EX / ON_COMMAND_EX_RANGE: FALSE_ continues routing
    Update,        // ON_UPDATE_COMMAND_UI (_RANGE)
    Notify,        // ON_NOTIFY (_RANGE)
    NotifyEx,      // ON_NOTIFY_EX (_RANGE): FALSE_ continues routing
    NotifyReflect,  // ON_NOTIFY_REFLECT
    NotifyReflectEx,
    CommandReflect,  // ON_CONTROL_REFLECT
};

// Handlers are kept as member pointers of Window (converted with a checked
// static_cast from the derived class's member, as the macros do) plus the
// thunk that knows their signature. No template is instantiated per
// handler, so classes with equal names in different files cannot share one.
using GenericPmf = void (Window::*)();
using MapThunk = LRESULT (*)(Window*, GenericPmf, const MapCall&);

struct MessageMapEntry {
    MapKind kind = MapKind::End;
    UINT msg = 0;
    const UINT* regMsg = nullptr;
    UINT code = 0;
    UINT idFirst = 0;
    UINT idLast = 0;
    MapThunk fn = nullptr;
    GenericPmf pmf = nullptr;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

namespace detail {
using PmfRaw = LRESULT (Window::*)(WPARAM, LPARAM);
using PmfVoid = void (Window::*)();
using PmfId = void (Window::*)(UINT);
using PmfBoolId = BOOL (Window::*)(UINT);
using PmfUpdate = void (Window::*)(CmdUI*);
using PmfNotify = void (Window::*)(NMHDR*, LRESULT*);
using PmfNotifyRange = void (Window::*)(UINT, NMHDR*, LRESULT*);
using PmfNotifyEx = BOOL (Window::*)(NMHDR*, LRESULT*);
using PmfNotifyExRange = BOOL (Window::*)(UINT, NMHDR*, LRESULT*);
using PmfTimer = void (Window::*)(UINT_PTR);
using PmfSize = void (Window::*)(UINT, int, int);
using PmfMouse = void (Window::*)(UINT, POINT);

LRESULT Raw(Window* w, GenericPmf f, const MapCall& c);
LRESULT Void0(Window* w, GenericPmf f, const MapCall& c);
LRESULT VoidMsg(Window* w, GenericPmf f, const MapCall& c);
LRESULT VoidId(Window* w, GenericPmf f, const MapCall& c);
LRESULT BoolId(Window* w, GenericPmf f, const MapCall& c);
LRESULT UpdateUI(Window* w, GenericPmf f, const MapCall& c);
LRESULT Notify(Window* w, GenericPmf f, const MapCall& c);
LRESULT NotifyRange(Window* w, GenericPmf f, const MapCall& c);
LRESULT NotifyEx(Window* w, GenericPmf f, const MapCall& c);
LRESULT NotifyExRange(Window* w, GenericPmf f, const MapCall& c);
LRESULT OnTimer(Window* w, GenericPmf f, const MapCall& c);
LRESULT OnSize(Window* w, GenericPmf f, const MapCall& c);
LRESULT OnMouse(Window* w, GenericPmf f, const MapCall& c);

// The static_cast checks the handler's signature; the stored pointer is
// cast back to exactly that type before it is called.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <typename To, typename From>
GenericPmf Erase(From f) {
    return reinterpret_cast<GenericPmf>(static_cast<To>(f));
}
#pragma GCC diagnostic pop
}  // namespace detail

// Checks for and reports the presence of a handler without running it.
struct HandlerProbe {
    Window* target = nullptr;
};

// Update-handler argument: one command of a menu, tool bar or status bar.
class CmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    bool m_bEnableChanged = false;
    bool m_bContinueRouting = false;

    virtual ~CmdUI() = default;
    virtual void Enable(BOOL on = TRUE_) {
        enabled = on != 0;
        m_bEnableChanged = true;
    }
    virtual void SetCheck(int check = 1) { checked = check; }
    virtual void SetRadio(BOOL on = TRUE_) { SetCheck(on ? 1 : 0); }
    virtual void SetText(const std::string& s) {
        text = s;
        textSet = true;
    }
    void ContinueRouting() { m_bContinueRouting = true; }

    // Routes the update through `target`; when no update handler answers and
    // `disableIfNoHandler`, enables the command exactly when a command
    // handler exists. Answers whether a handler ran.
    bool DoUpdate(Window* target, bool disableIfNoHandler);

    // The state the handlers left.
    bool enabled = true;
    int checked = 0;
    std::string text;
    bool textSet = false;
};

// Whether a key or mouse button is down now (shift, control, alt, the left
// and right buttons); tests set
// the answer with SetKeyStateForTesting.
bool IsKeyDown(UINT vk);
void SetKeyStateForTesting(UINT vk, bool down);
void ClearKeyStatesForTesting();

class Window : public MessageSink {
public:
    Window();
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- creation ----------------------------------------------------------
    // A window without a toolkit window: message-only windows, and windows
    // that exist for routing (tests, hidden owners). `parent` may be null.
    bool CreateMessageOnly(Window* parent = nullptr, UINT id = 0);
    // A plain own-drawn child window.
    bool CreateChild(Window* parent, UINT id, const RECT& rc, DWORD style = WS_CHILD | WS_VISIBLE);
    // Wraps an existing toolkit window; `owns` destroys it with this object.
    bool Attach(wxWindow* w, bool owns, UINT id = 0);
    void DestroyWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }
    wxWindow* GetWx() const { return m_wx; }
    static Window* FromHandle(HWND h);
    static Window* FromWx(const wxWindow* w);

    UINT GetDlgCtrlID() const { return m_id; }
    void SetDlgCtrlID(UINT id) { m_id = id; }
    Window* GetParent() const;
    void SetParent(Window* parent);
    Window* GetDlgItem(UINT id) const;  // among children that are our windows
    Window* GetTopLevelParent();

    // ---- messages ----------------------------------------------------------
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return ui::SendMessage(m_hWnd, msg, wp, lp); }
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0, PayloadDeleter d = nullptr) {
        return ui::PostMessage(m_hWnd, msg, wp, lp, d);
    }
    UINT_PTR SetTimer(UINT_PTR id, UINT ms) { return ui::SetTimer(m_hWnd, id, ms); }
    BOOL KillTimer(UINT_PTR id) { return ui::KillTimer(m_hWnd, id); }

    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) final { return WindowProc(msg, wp, lp); }
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);
    virtual BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wp, LPARAM lp);
    virtual BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result);
    // Command routing: CN_COMMAND (with the control's notification code in
    // the low word), CN_UPDATE_COMMAND_UI (extra = CmdUI*), or
    // MAKELONG(code, WM_NOTIFY) (extra = NotifyArgs*).
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, HandlerProbe* probe);
    // Lets a window see keyboard and mouse messages before they are
    // dispatched; TRUE_ consumes the message.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Runs PreTranslateMessage on `target` and its ancestors.
    static BOOL WalkPreTranslateTree(Window* target, MSG* msg);
    // A notification a child sends to its parent (WM_NOTIFY with this id).
    LRESULT NotifyParent(NMHDR& hdr);
    void NotifyParentCommand(UINT code);

    // Called after WM_NCDESTROY; the window handle is gone by then.
    virtual void PostNcDestroy() {}

    // ---- geometry and state (toolkit-backed; no-ops without one) ------------
    void GetClientRect(RECT* rc) const;
    void GetWindowRect(RECT* rc) const;  // screen coordinates
    void MoveWindow(const RECT& rc, bool repaint = true);
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    void EnableWindow(bool on);
    bool IsWindowEnabled() const;
    void Invalidate(bool erase = true);
    void UpdateWindow();
    void SetWindowText(const std::string& s);
    std::string GetWindowText() const;
    void SetFocus();

    // Dialog-item text (also used by data exchange).
    virtual bool GetDlgItemText(UINT id, std::string* out) const;
    virtual bool SetDlgItemText(UINT id, const std::string& s);

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }
    // Finds the handler entry of a message map chain.
    static const MessageMapEntry* FindEntry(const MessageMap* map, MapKind kind, UINT msg, UINT code, UINT id);
    BOOL DispatchCmd(UINT id, int code, void* extra, HandlerProbe* probe);
    BOOL ReflectChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);

    HWND m_hWnd = nullptr;
    wxWindow* m_wx = nullptr;

private:
    friend class WxEventBridge;
    void BindToolkitEvents();
    void OnToolkitDestroyed();
    void FinishDestroy();

    bool m_ownsWx = false;
    bool m_defaulted = false;
    bool m_destroying = false;
    UINT m_id = 0;
    HWND m_parent = nullptr;
    bool m_autoDelete = false;
    std::shared_ptr<class WxEventBridge> m_bridge;
};

}  // namespace ui

// ---- message map macros ------------------------------------------------------

#define DECLARE_MESSAGE_MAP()                                 \
protected:                                                    \
    static const ::ui::MessageMap* GetThisMessageMap();       \
    const ::ui::MessageMap* GetMessageMap() const override;   \
                                                              \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                        \
    const ::ui::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }            \
    const ::ui::MessageMap* theClass::GetThisMessageMap() {                                          \
        using ThisClass = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                               \
        static const ::ui::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                               \
    ::ui::MessageMapEntry{}                                                             \
    }                                                                                   \
    ;                                                                                   \
    static const ::ui::MessageMap map{&TheBaseClass::GetThisMessageMap, &entries[0]}; \
    return &map;                                                                        \
    }

#define UI_ENTRY_(kind, msg, reg, code, first, last, thunk, sig, fxn)                                        \
    ::ui::MessageMapEntry{::ui::MapKind::kind, (msg), (reg), static_cast<::ui::UINT>(code), (first), (last), \
                          &::ui::detail::thunk, ::ui::detail::Erase<::ui::detail::sig>(&ThisClass::fxn)},

#define ON_MESSAGE(msg, memberFxn) UI_ENTRY_(Message, msg, nullptr, 0, 0, 0, Raw, PmfRaw, memberFxn)
#define ON_REGISTERED_MESSAGE(msgVar, memberFxn) UI_ENTRY_(Registered, 0, &(msgVar), 0, 0, 0, Raw, PmfRaw, memberFxn)
#define ON_COMMAND(id, memberFxn) UI_ENTRY_(Command, 0, nullptr, 0, id, id, Void0, PmfVoid, memberFxn)
#define ON_COMMAND_RANGE(first, last, memberFxn) UI_ENTRY_(Command, 0, nullptr, 0, first, last, VoidId, PmfId, memberFxn)
#define ON_COMMAND_EX(id, memberFxn) UI_ENTRY_(CommandEx, 0, nullptr, 0, id, id, BoolId, PmfBoolId, memberFxn)
#define ON_COMMAND_EX_RANGE(first, last, memberFxn) \
    UI_ENTRY_(CommandEx, 0, nullptr, 0, first, last, BoolId, PmfBoolId, memberFxn)
#define ON_CONTROL(code, id, memberFxn) UI_ENTRY_(Command, 0, nullptr, code, id, id, Void0, PmfVoid, memberFxn)
#define ON_CONTROL_RANGE(code, first, last, memberFxn) \
    UI_ENTRY_(Command, 0, nullptr, code, first, last, VoidId, PmfId, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(::ui::BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(::ui::EN_CHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(::ui::CBN_SELCHANGE, id, memberFxn)
#define ON_CONTROL_REFLECT(code, memberFxn) UI_ENTRY_(CommandReflect, 0, nullptr, code, 0, 0, Void0, PmfVoid, memberFxn)
#define ON_UPDATE_COMMAND_UI(id, memberFxn) UI_ENTRY_(Update, 0, nullptr, 0, id, id, UpdateUI, PmfUpdate, memberFxn)
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, memberFxn) \
    UI_ENTRY_(Update, 0, nullptr, 0, first, last, UpdateUI, PmfUpdate, memberFxn)
#define ON_UPDATE(id, memberFxn) ON_UPDATE_COMMAND_UI(id, memberFxn)
#define ON_NOTIFY(code, id, memberFxn) UI_ENTRY_(Notify, 0, nullptr, code, id, id, Notify, PmfNotify, memberFxn)
#define ON_NOTIFY_RANGE(code, first, last, memberFxn) \
    UI_ENTRY_(Notify, 0, nullptr, code, first, last, NotifyRange, PmfNotifyRange, memberFxn)
#define ON_NOTIFY_EX(code, id, memberFxn) \
    UI_ENTRY_(NotifyEx, 0, nullptr, code, id, id, NotifyExRange, PmfNotifyExRange, memberFxn)
#define ON_NOTIFY_REFLECT(code, memberFxn) UI_ENTRY_(NotifyReflect, 0, nullptr, code, 0, 0, Notify, PmfNotify, memberFxn)
#define ON_NOTIFY_REFLECT_EX(code, memberFxn) \
    UI_ENTRY_(NotifyReflectEx, 0, nullptr, code, 0, 0, NotifyEx, PmfNotifyEx, memberFxn)
#define ON_WM_TIMER() UI_ENTRY_(Message, ::sys::WM_TIMER, nullptr, 0, 0, 0, OnTimer, PmfTimer, OnTimer)
#define ON_WM_SIZE() UI_ENTRY_(Message, ::sys::WM_SIZE, nullptr, 0, 0, 0, OnSize, PmfSize, OnSize)
#define ON_WM_PAINT() UI_ENTRY_(Message, ::sys::WM_PAINT, nullptr, 0, 0, 0, VoidMsg, PmfVoid, OnPaint)
#define ON_WM_DESTROY() UI_ENTRY_(Message, ::sys::WM_DESTROY, nullptr, 0, 0, 0, VoidMsg, PmfVoid, OnDestroy)
#define ON_WM_CLOSE() UI_ENTRY_(Message, ::sys::WM_CLOSE, nullptr, 0, 0, 0, VoidMsg, PmfVoid, OnClose)
#define ON_WM_LBUTTONDOWN() UI_ENTRY_(Message, ::sys::WM_LBUTTONDOWN, nullptr, 0, 0, 0, OnMouse, PmfMouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() UI_ENTRY_(Message, ::sys::WM_LBUTTONUP, nullptr, 0, 0, 0, OnMouse, PmfMouse, OnLButtonUp)
#define ON_WM_MOUSEMOVE() UI_ENTRY_(Message, ::sys::WM_MOUSEMOVE, nullptr, 0, 0, 0, OnMouse, PmfMouse, OnMouseMove)
