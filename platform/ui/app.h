// The application object over the toolkit's event loop: pumps our message
// queue whenever work arrives (also inside modal loops), drives our timers and
// runs idle processing.
#pragma once

#include <wx/app.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>

#include "platform/ui/constants.h"

namespace ui {

class Window;

// Connects the calling (user-interface) thread's message queue to the
// toolkit's event loop. App does this itself; a program or test with its own
// wxApp calls it once after the toolkit is initialised.
void InstallToolkitPump();
void RemoveToolkitPump();

class App : public wxApp {
public:
    App();
    ~App() override;

    bool OnInit() override;
    int OnExit() override;

    // Idle processing: called with a growing count while the loop is idle;
    // answer true to be called again. Count 0 updates the main window's
    // commands (tool bars, status bar).
    virtual bool OnIdle(long count);
    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }

    Window* m_pMainWnd = nullptr;

private:
    void HandleIdle(wxIdleEvent& e);
    long m_idleCount = 0;
};

App* GetApp();

}  // namespace ui
