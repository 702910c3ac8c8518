// The smallest toolkit program: shows one frame, says "ready" on stderr when
// the frame is up and waits to be ended.
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>

class MinimalApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "minimal");
        frame->Show();
        CallAfter([] { std::fprintf(stderr, "ready\n"); });
        return true;
    }
};

wxIMPLEMENT_APP(MinimalApp);
