// Test entry for the tests that need a display: starts the toolkit, connects
// our message queue to its loop, runs the tests.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/image.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/ui/app.h"
#include "platform/ui/dock_manager.h"

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
}  // namespace

int main(int argc, char** argv) {
    // Output goes out line by line: a test the runner stops (a hang past its
    // time-out, a crash) leaves the steps it got through in the log rather
    // than nothing at all.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does so before running them) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    setenv("GTK_THEME", "Adwaita", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    // Desktop settings the tests change stay in this process.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    // Messages logged while the toolkit starts go to stderr. Left to itself the
    // toolkit would gather them for a message box, shown when it starts: a
    // failed first connection below then left the program waiting on a box
    // that nobody closes.
    wxLog::SetActiveTarget(new wxLogStderr);
    // A display server busy with many test programs starting at once can
    // refuse a connection now and then: try again a few times before giving up.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        wxApp::SetInstance(new TestApp);  // a failed start deletes the instance
        int wxArgc = 1;
        char* wxArgv[] = {argv[0], nullptr};
        started = wxEntryStart(wxArgc, wxArgv);
    }
    // A successful start drops the sink above; never a message box from logging.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (!started) {
        fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    // glvnd unloads the display's GL vendor library from its own destructor
    // at exit, before the sanitizer build's leak check: what that library
    // keeps for the display would then show as leaks of an unknown module.
    dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    ui::InstallToolkitPump();
    ui::SetAnimationsEnabled(false);  // slides complete at once unless a test drives them
    const int rc = RUN_ALL_TESTS();
    ui::RemoveToolkitPump();
    wxEntryCleanup();
    return rc;
}
