#include "platform/ui/display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <cstdlib>

#include "platform/ui/window.h"

namespace ui {

namespace {

// Profiles larger than this are refused (real ones are well below 1 MB).
constexpr long kMaxProfileBytes = 64L << 20;

bool HaveToolkit() { return wxTheApp != nullptr; }

}  // namespace

int GetDisplayBitDepth() {
    const int depth = HaveToolkit() ? wxDisplayDepth() : 24;
    if (depth == 15) return 16;
    return depth > 24 ? 24 : depth;
}

int GetMonitorCount() { return HaveToolkit() ? static_cast<int>(wxDisplay::GetCount()) : 1; }

int GetPrimaryMonitor() {
    if (!HaveToolkit()) return 0;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        if (wxDisplay(i).IsPrimary()) return static_cast<int>(i);
    return 0;
}

int MonitorFromWindow(sys::HWND window) {
    if (!HaveToolkit() || !window) return GetPrimaryMonitor();
    Window* w = Window::FromHandle(window);
    if (!w || !w->GetWx()) return GetPrimaryMonitor();
    const int index = wxDisplay::GetFromWindow(w->GetWx());
    return index == wxNOT_FOUND ? GetPrimaryMonitor() : index;
}

std::string GetMonitorDeviceName(int monitor) { return "DISPLAY" + std::to_string(monitor + 1); }

int MonitorFromDeviceName(const std::string& name) {
    if (name.rfind("DISPLAY", 0) != 0 || name.size() == 7) return -1;
    int n = 0;
    for (size_t i = 7; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > 9999) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n >= 1 ? n - 1 : -1;
}

std::string MonitorProfileAtomName(int monitor) {
    return monitor <= 0 ? std::string("_ICC_PROFILE") : "_ICC_PROFILE_" + std::to_string(monitor);
}

std::vector<std::uint8_t> GetMonitorICCProfile(int monitor) {
    std::vector<std::uint8_t> bytes;
    const char* name = std::getenv("DISPLAY");
    if (monitor < 0 || !name || !*name) return bytes;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return bytes;
    const Atom atom = XInternAtom(dpy, MonitorProfileAtomName(monitor).c_str(), True);
    if (atom != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Ask for the size first, then for the whole property.
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom, 0, 0, False, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success) {
            if (data) XFree(data);
            data = nullptr;
            if (format == 8 && after > 0 && after <= static_cast<unsigned long>(kMaxProfileBytes) &&
                XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom, 0, static_cast<long>((after + 3) / 4), False,
                                   AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
                data && format == 8)
                bytes.assign(data, data + count);
            if (data) XFree(data);
        }
    }
    XCloseDisplay(dpy);
    return bytes;
}

}  // namespace ui
