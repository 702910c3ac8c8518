// The tolvex program: the toolkit's application over the application object.
// Start-up and shut-down run in the application object's order; the main
// loop runs until the tray icon's Exit, Ctrl-C (SIGINT) or SIGTERM asks it to
// end, and then shut-down runs in order as well.
#include <pthread.h>
#include <signal.h>

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalog/ui/catalog_ui.h"
#include "platform/system/dynlib.h"
#include "platform/system/eventlog.h"
#include "platform/ui/app.h"
#include "platform/ui/dpi.h"
#include "platform/ui/resources.h"
#include "products/tolvex/app/tolvex_app.h"
#include "products/tolvex/app/tray_window.h"
#include "products/tolvex/options/app_options.h"
#include "products/tolvex/options/options.h"

namespace {

std::filesystem::path g_startFolder;
std::vector<std::string> g_args;

std::atomic<bool> g_quitRequested{false};

// Asks the program to end, from any thread: a modal box still open (one of
// start-up's messages) is closed, and the main loop ends; a start-up still
// running ends once it is through.
void PostQuit() {
    g_quitRequested = true;
    if (!wxTheApp) return;
    wxTheApp->CallAfter([] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(w);
            if (dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
        }
        if (wxTheApp) wxTheApp->ExitMainLoop();
    });
}

// The command line's frames and messages as the program has them now: no
// View frame yet, so files cannot be opened; messages are warning boxes.
class CommandLineHost : public ICommandLineHost {
public:
    ICommandLineViewer* OpenViewerFrame(bool) override {
        sys::DebugOut("Open a viewer: skipped, the View frame is not built yet\n");
        return nullptr;
    }
    void FitModeToolBarsOnFirstRun() override {}
    void HideSplash(ICommandLineViewer*) override {}
    void CloseAllModeFramesAndQuit() override { PostQuit(); }
    int PrintFromCommandLine(const std::vector<std::string>& files, int silent) override {
        return ::PrintFromCommandLine(files, silent, [this](const std::string& t) { ShowWarning(t); });
    }
    void ShowWarning(const std::string& text) override {
        // The toolkit's own box, so that a quit request can close it.
        wxGenericMessageDialog box(nullptr, wxString::FromUTF8(text), wxString::FromUTF8(kAppTitle),
                                   wxOK | wxICON_WARNING);
        box.ShowModal();
    }
};

class TolvexProgram : public ui::App {
public:
    bool InitInstance() override {
        SetExitOnFrameDelete(false);
        opt::SetScreenDpiSource([](int* x, int* y) {
            *x = ui::GetEffectiveDpiX();
            *y = ui::GetEffectiveDpiY();
        });
        SetOptionsStringLoader([](unsigned id, std::string* out) { return ui::res::TryLoadString(id, out); });
        StartupEnvironment env;
        env.args = g_args;
        env.startFolder = g_startFolder;
        env.programFile = sys::GetModuleFileName(nullptr);
        env.resourceFolder = ui::res::ResourceDir();
        env.toolkitRunning = true;
        env.host = &m_host;
        env.addCatalogWindows = [](cat::CCatalogCallbacks& table) { catui::AddCatalogWindows(table); };
        env.onLanguageLoaded = [](std::uint16_t language) { ui::res::SetLanguage(language); };
        if (!m_app.InitInstance(env) || g_quitRequested) {
            ExitProgram();
            return false;
        }
        m_tray = new CTrayWnd(TrayHost());
        SetTopWindow(m_tray);
        return true;
    }

    int ExitInstance() override {
        ExitProgram();
        return 0;
    }

private:
    void ExitProgram() {
        if (m_exited) return;
        m_exited = true;
        if (m_tray) {
            CTrayWnd* tray = m_tray;
            m_tray = nullptr;
            tray->Destroy();
        }
        m_app.ExitInstance();
        catui::RemoveCatalogWindows();
    }

    CTolvexApp m_app;
    CommandLineHost m_host;
    CTrayWnd* m_tray = nullptr;  // destroys itself

    CTrayWnd::Host TrayHost() {
        CTrayWnd::Host host;
        host.modeWindowsHidden = [this] { return m_app.AreModeWindowsHidden(); };
        host.bringModeFramesToFront = [this] {
            m_app.ForEachModeInterface([](IModeInterface* frame) {
                if (frame->IsVisible()) frame->RestoreWindow();
                return true;
            });
        };
        host.closeAllModeFrames = [] {};  // frames close themselves through their own windows
        host.openBrowserFrame = [this] { OpenFrame(ModeKind::Manage); };
        host.openViewerFrame = [this] { OpenFrame(ModeKind::View); };
        host.showAboutBox = [] { sys::DebugOut("About box: skipped, not built yet\n"); };
        host.onClosed = [this] {
            m_tray = nullptr;
            PostQuit();
        };
        return host;
    }
    void OpenFrame(ModeKind kind) {
        ModeFrameParams params(m_app.GetCatalogBasePath(), nullptr, std::make_unique<COptions>(kAppRegistryRoot));
        m_app.SaveAllFrameAccelerators();
        if (kind == ModeKind::Manage)
            m_app.CreateBrowserFrame(params);
        else
            m_app.CreateViewerFrame(params);
    }
    bool m_exited = false;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TolvexProgram);

int main(int argc, char** argv) {
    std::error_code ec;
    g_startFolder = std::filesystem::current_path(ec);
    for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i]);

    // SIGINT and SIGTERM are taken by one thread of ours, which asks the main
    // loop to end; every other thread has them blocked.
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGINT);
    sigaddset(&quit, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);
    std::thread([quit] {
        pthread_setname_np(pthread_self(), "tolvex-signals");
        for (;;) {
            int sig = 0;
            if (sigwait(&quit, &sig) == 0) {
                sys::DebugOut("Signal %d: shutting down\n", sig);
                PostQuit();
            }
        }
    }).detach();

    return wxEntry(argc, argv);
}
