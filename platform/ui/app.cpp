#include "platform/ui/app.h"

#include <clocale>

#include <wx/wx.h>

#include "platform/system/syscolors.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

// One timer per UI thread keeps our window timers running while the
// toolkit's loop (or a modal loop) waits.
class PumpTimer : public wxTimer {
public:
    void Notify() override;
};

struct PumpState {
    std::atomic<bool> scheduled{false};
    std::unique_ptr<PumpTimer> timer;
    bool installed = false;
};

PumpState& State() {
    static PumpState s;
    return s;
}

void PumpNow() {
    PumpState& s = State();
    s.scheduled = false;
    if (!s.installed) return;
    PumpPendingMessages();
    const long long delay = NextTimerDelay();
    if (delay >= 0) {
        s.timer->StartOnce(static_cast<int>(std::max<long long>(1, std::min<long long>(delay, 1 << 30))));
    } else if (s.timer->IsRunning()) {
        s.timer->Stop();
    }
}

void PumpTimer::Notify() { PumpNow(); }

// Command ids above 0x7FFF (the standard frame and edit commands among them)
// are valid for us; the toolkit complains about such window and menu-item
// ids (a limit of other platforms) but keeps and uses them unchanged.
wxAssertHandler_t g_prevAssert = nullptr;
void AssertFilter(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    if (msg.Contains("invalid itemid value") || msg.Contains("invalid id value")) return;
    if (g_prevAssert) g_prevAssert(file, line, func, cond, msg);
}

// The system colours are the desktop theme's, as the toolkit reports them
// (its colour indexes are the system colours'); off the interface thread
// the classic scheme answers.
sys::COLORREF ToolkitSysColor(int index) {
    if (!wxTheApp || !wxThread::IsMain() || index == 25) return sys::GetClassicSysColor(index);
    const wxColour c = wxSystemSettings::GetColour(static_cast<wxSystemColour>(index));
    return c.IsOk() ? sys::RGB(c.Red(), c.Green(), c.Blue()) : sys::GetClassicSysColor(index);
}

}  // namespace

void InstallToolkitPump() {
    PumpState& s = State();
    if (s.installed) return;
    s.installed = true;
    g_prevAssert = wxSetAssertHandler(&AssertFilter);
    s.timer = std::make_unique<PumpTimer>();
    sys::SetSysColorSource(&ToolkitSysColor);
    SetWakeHook([] {
        PumpState& st = State();
        if (st.scheduled.exchange(true)) return;
        if (wxTheApp) {
            wxTheApp->CallAfter([] { PumpNow(); });
        } else {
            st.scheduled = false;
        }
    });
    // Anything queued before the hook existed.
    if (wxTheApp) wxTheApp->CallAfter([] { PumpNow(); });
}

void RemoveToolkitPump() {
    PumpState& s = State();
    if (!s.installed) return;
    SetWakeHook(nullptr);
    sys::SetSysColorSource(nullptr);
    s.installed = false;
    s.timer.reset();
}

App::App() { Bind(wxEVT_IDLE, &App::HandleIdle, this); }
App::~App() = default;

bool App::OnInit() {
    // The toolkit takes the user's locale for every category at start-up.
    // Numbers in files, documents and the catalog are read and written with
    // '.', and several libraries format them through the C runtime: keep
    // that one category neutral; displayed numbers use the locale's formats
    // explicitly.
    std::setlocale(LC_NUMERIC, "C");
    InstallToolkitPump();
    return InitInstance();
}

int App::OnExit() {
    const int rc = ExitInstance();
    RemoveToolkitPump();
    return rc;
}

bool App::OnIdle(long count) {
    if (count == 0 && m_pMainWnd) m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE_, 0);
    return false;
}

void App::HandleIdle(wxIdleEvent& e) {
    if (OnIdle(m_idleCount++)) {
        e.RequestMore();
    } else {
        m_idleCount = 0;
    }
    e.Skip();
}

App* GetApp() { return dynamic_cast<App*>(wxTheApp); }

}  // namespace ui
