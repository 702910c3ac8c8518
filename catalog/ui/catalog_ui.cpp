#include "catalog/ui/catalog_ui.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "catalog/ui/unable_to_connect_dialog.h"
#include "platform/system/eventlog.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"

namespace catui {

namespace {

constexpr ui::UINT kHelpLinkString = 29726;
constexpr ui::UINT kCaptionString = 1;

// Messages the receiver serves on the user-interface thread.
constexpr ui::UINT kShowBox = sys::WM_APP + 0x120;
constexpr ui::UINT kRunDialog = sys::WM_APP + 0x121;

struct BoxRequest {
    std::string text;
    unsigned kind = 0;
};

struct DialogRequest {
    int code = 0;
    std::string link;
};

int ShowBox(const std::string& text, unsigned kind) {
    return ui::MessageBox(nullptr, text, ui::res::LoadString(kCaptionString), kind);
}

int RunDialog(int code, const std::string& link) {
    CUnableToConnectToDatabaseDialog dialog(code, link);
    return dialog.DoModal() == ui::IDOK ? cat::kDialogOk : cat::kDialogCancel;
}

// A window without a toolkit window, owned by the user-interface thread.
class Receiver : public ui::Window {
public:
    ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM wp, ui::LPARAM lp) override {
        if (msg == kShowBox) {
            std::unique_ptr<BoxRequest> box(reinterpret_cast<BoxRequest*>(lp));
            return ShowBox(box->text, box->kind);
        }
        if (msg == kRunDialog) {
            const auto* request = reinterpret_cast<const DialogRequest*>(lp);
            return RunDialog(request->code, request->link);
        }
        return ui::Window::WindowProc(msg, wp, lp);
    }
};

struct State {
    std::mutex lock;
    std::unique_ptr<Receiver> receiver;
    std::thread::id uiThread;
};

State& state() {
    static State s;
    return s;
}

// Whether the caller is the user-interface thread; otherwise the receiver's
// handle (null once the windows were removed: nothing is shown then).
bool OnUiThread(ui::HWND& receiver) {
    State& s = state();
    std::lock_guard<std::mutex> l(s.lock);
    if (std::this_thread::get_id() == s.uiThread) return true;
    receiver = s.receiver ? s.receiver->GetSafeHwnd() : nullptr;
    return false;
}

}  // namespace

void AddCatalogWindows(cat::CCatalogCallbacks& table) {
    {
        State& s = state();
        std::lock_guard<std::mutex> l(s.lock);
        if (!s.receiver) {
            s.receiver = std::make_unique<Receiver>();
            s.receiver->CreateMessageOnly();
            s.uiThread = std::this_thread::get_id();
        }
    }
    table.GetConnectionHelpLink = [] { return ui::res::LoadString(kHelpLinkString); };
    table.ShowMessageBox = [](cat::WindowHandle, const std::string& text, unsigned kind) {
        ui::HWND receiver = nullptr;
        if (OnUiThread(receiver)) return ShowBox(text, kind);
        auto* box = new BoxRequest{text, kind};
        if (!receiver ||
            !ui::PostMessage(receiver, kShowBox, 0, reinterpret_cast<ui::LPARAM>(box), ui::DeletePayload<BoxRequest>)) {
            if (!receiver) delete box;
            sys::DebugOutString("catalog: a message box could not reach the user interface: " + text + "\n");
            return 0;
        }
        return ui::IDOK;
    };
    table.RunUnableToConnectDialog = [](int code, const std::string& link) {
        ui::HWND receiver = nullptr;
        if (OnUiThread(receiver)) return RunDialog(code, link);
        if (!receiver) return cat::kDialogCancel;
        DialogRequest request{code, link};
        const auto answer = ui::SendMessage(receiver, kRunDialog, 0, reinterpret_cast<ui::LPARAM>(&request));
        return answer == cat::kDialogOk ? cat::kDialogOk : cat::kDialogCancel;
    };
}

void RemoveCatalogWindows() {
    State& s = state();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.receiver) s.receiver->DestroyWindow();
    s.receiver.reset();
}

}  // namespace catui
