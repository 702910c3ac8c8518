// The toolkit of a benchmark that draws on a display (run it under
// xvfb-run): started with the deterministic theme the tests use, our message
// pump on its loop, and stopped again.
#pragma once

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ui/app.h"

namespace bench_toolkit {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// False, said on the error stream, when there is no display.
inline bool Start(char* program) {
    setenv("GTK_THEME", "Adwaita", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    wxApp::SetInstance(new BenchApp);
    int wxArgc = 1;
    char* wxArgv[] = {program, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display? run it under xvfb-run)\n");
        return false;
    }
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    ui::InstallToolkitPump();
    return true;
}

inline void Stop() {
    ui::RemoveToolkitPump();
    wxEntryCleanup();
}

}  // namespace bench_toolkit
